#include "objects/OrrimPropertyTable.h"

#include <algorithm>
#include <type_traits>

#include "foundation/Log.h"
#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "objects/OrrimPropertyText.h"

namespace {

// Writes the property's value as text; false when the descriptor is not of its code's value type.
bool WriteText(OrrimBaseProperty* property, void* object, baseString& text)
{
    return tvk::WithValueType(property->GetType(), [&](auto type) {
        using T = typename decltype(type)::Value;
        using Printed = typename decltype(type)::Print;
        auto* typed = dynamic_cast<OrrimProperty<T>*>(property);
        if (!typed) return false;
        text = tvk::PropertyText(Printed(typed->getValue(object)));
        return true;
    });
}

// Parses the text and stores the value; false when the descriptor is not of its code's value type.
bool ReadText(OrrimBaseProperty* property, void* object, const char* text)
{
    return tvk::WithValueType(property->GetType(), [&](auto type) {
        using T = typename decltype(type)::Value;
        auto* typed = dynamic_cast<OrrimProperty<T>*>(property);
        if (!typed) return false;
        if constexpr (std::is_same_v<T, baseString>) {
            // A string value is the text itself: the setter is handed the text without a copy
            // (it copies what it keeps).
            const uint32_t length = baseStringOp<char>::length(text);
            const baseString value =
                length ? baseString::External(const_cast<char*>(text), length, length + 1) : baseString();
            typed->setValue(object, &value);
        } else {
            const T value = tvk::ParsePropertyText<T>(text);
            typed->setValue(object, &value);
        }
        return true;
    });
}

}  // namespace

OrrimPropertyTable::~OrrimPropertyTable()
{
    for (auto it = m_properties.Begin(); !it.IsEnd(); ++it) OrrimBaseProperty::Release(it.GetValue());
}

void OrrimPropertyTable::addProperty(OrrimBaseProperty* property)
{
    if (!property) return;
    auto it = m_properties.Find(property->GetName());
    if (!it.IsEnd()) {
        // The entry's key is the replaced descriptor's name: the entry is made again under the new
        // one's. The replaced descriptor loses this table's reference, so its count can reach 0.
        OrrimBaseProperty* replaced = it.GetValue();
        m_properties.EraseAt(it);
        m_properties.Insert(KeyOf(property), property);
        OrrimBaseProperty::Release(replaced);
        return;
    }
    m_properties.Insert(KeyOf(property), property);
}

baseString OrrimPropertyTable::KeyOf(OrrimBaseProperty* property)
{
    // The table holds a reference to the descriptor for as long as the entry exists, so the key
    // can be the descriptor's own name: no object copies a property name.
    const baseString& name = property->GetName();
    return baseString::External(const_cast<char*>(name.data()), name.length(), name.capacity());
}

bool OrrimPropertyTable::hasProperty(const baseString& name) const { return !m_properties.Find(name).IsEnd(); }

OrrimBaseProperty* OrrimPropertyTable::getProperty(const baseString& name) const
{
    auto it = m_properties.Find(name);
    return it.IsEnd() ? nullptr : it.GetValue();
}

void OrrimPropertyTable::getValueMap(tvk::PropertyValueMap& out) const
{
    for (auto it = m_properties.Begin(); !it.IsEnd(); ++it) {
        OrrimBaseProperty* property = it.GetValue();
        OrrimPropertyValue value;
        value.type = property->GetType();
        if (WriteText(property, m_object, value.text)) out.Insert(it.GetKey(), value);
    }
}

void OrrimPropertyTable::setValueMap(const tvk::PropertyValueMap& values)
{
    for (auto it = values.Begin(); !it.IsEnd(); ++it)
        applyValue(it.GetKey().c_str(), it.GetValue().type, it.GetValue().text.c_str());
}

void OrrimPropertyTable::setValues(tvk::PropertyValueText* values, uint32_t count)
{
    // The value map's order: names bytewise over the common length, the shorter first.
    const auto less = [](const tvk::PropertyValueText& a, const tvk::PropertyValueText& b) {
        return baseString::Compare(a.name, baseStringOp<char>::length(a.name), b.name,
                                   baseStringOp<char>::length(b.name)) < 0;
    };
    // A record's few values are sorted in place; the library's stable sort takes a buffer first.
    constexpr uint32_t kInPlaceSort = 32;
    if (count <= kInPlaceSort) {
        for (uint32_t i = 1; i < count; ++i) {
            const tvk::PropertyValueText value = values[i];
            uint32_t j = i;
            for (; j > 0 && less(value, values[j - 1]); --j) values[j] = values[j - 1];
            values[j] = value;
        }
    } else {
        std::stable_sort(values, values + count, less);
    }
    for (uint32_t i = 0; i < count; ++i) applyValue(values[i].name, values[i].type, values[i].text);
}

void OrrimPropertyTable::applyValue(const char* name, OrrimPropertyType type, const char* text)
{
    auto it = m_properties.Find(name);
    if (it.IsEnd()) return;
    OrrimBaseProperty* property = it.GetValue();
    if (uint32_t(type) != uint32_t(property->GetType())) {
        _LOG(0, 0, 0,
             "OrrimPropertyTable::setValueMap: Property type and value type differ! (prop name: %s, val type = "
             "%s / prop. type = %s)",
             name, OrrimPropertyTypeName(type), OrrimPropertyTypeName(property->GetType()));
        return;
    }
    ReadText(property, m_object, text);
}
