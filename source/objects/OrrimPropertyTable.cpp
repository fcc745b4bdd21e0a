#include "objects/OrrimPropertyTable.h"

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <vector>

#include "base/Log.h"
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

// The key of a descriptor's entry: its name, not copied (the layout keeps the descriptor).
baseString KeyOf(OrrimBaseProperty* property)
{
    const baseString& name = property->GetName();
    return baseString::External(const_cast<char*>(name.data()), name.length(), name.capacity());
}

}  // namespace

// A name map shared by every table that holds the same descriptors, added in the same order.
struct OrrimPropertyTable::Layout {
    static constexpr int32_t kNodesPerChunk = 10;

    NameMap names{kNodesPerChunk};
    int32_t tables = 0;
    // Never reused: a layout made where a gone one was is told apart from it.
    const uint64_t serial = NextSerial();
    // The layout this one was made from by adding `added` (kept alive by this one; null for the
    // layouts made from an empty table), and the layouts made from this one.
    Layout* parent = nullptr;
    OrrimBaseProperty* added = nullptr;
    // The parent's descriptor of the added one's name, which `added` took the place of (or null).
    OrrimBaseProperty* replaced = nullptr;
    std::vector<Layout*> children;

    static uint64_t NextSerial()
    {
        static std::atomic<uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // The layouts made from an empty table.
    static std::vector<Layout*>& Roots()
    {
        static std::vector<Layout*>* roots = new std::vector<Layout*>;
        return *roots;
    }

    // The layout of `from` (null: an empty table) with the descriptor added, replacing an entry
    // of the same name: the one already made, or a new one.
    static Layout* With(Layout* from, OrrimBaseProperty* property)
    {
        std::vector<Layout*>& made = from ? from->children : Roots();
        for (Layout* layout : made)
            if (layout->added == property) return layout;
        auto* layout = new Layout;
        if (from) {
            for (auto it = from->names.Begin(); !it.IsEnd(); ++it) {
                if (it.GetValue()->GetName() == property->GetName()) {
                    layout->replaced = it.GetValue();
                    continue;
                }
                layout->names.Insert(KeyOf(it.GetValue()), it.GetValue());
            }
        }
        layout->names.Insert(KeyOf(property), property);
        for (auto it = layout->names.Begin(); !it.IsEnd(); ++it) it.GetValue()->Keep();
        layout->parent = from;
        layout->added = property;
        made.push_back(layout);
        return layout;
    }

    // One table less; a layout that no table and no later layout uses goes, and so may its parent.
    static void Leave(Layout* layout)
    {
        if (layout) --layout->tables;
        while (layout && layout->tables == 0 && layout->children.empty()) {
            Layout* parent = layout->parent;
            std::vector<Layout*>& siblings = parent ? parent->children : Roots();
            siblings.erase(std::find(siblings.begin(), siblings.end(), layout));
            for (auto it = layout->names.Begin(); !it.IsEnd(); ++it) OrrimBaseProperty::LetGo(it.GetValue());
            delete layout;
            layout = parent;
        }
    }
};

OrrimPropertyTable::~OrrimPropertyTable()
{
    // The layout keeps the descriptors while the table lets go of its references.
    for (auto it = names().Begin(); !it.IsEnd(); ++it) OrrimBaseProperty::Release(it.GetValue());
    Layout::Leave(m_layout);
}

const OrrimPropertyTable::NameMap& OrrimPropertyTable::names() const
{
    static const NameMap* empty = new NameMap(1);
    return m_layout ? m_layout->names : *empty;
}

uint32_t OrrimPropertyTable::getCount() const { return names().GetCount(); }

void OrrimPropertyTable::addProperty(OrrimBaseProperty* property)
{
    if (!property) return;
    // A layout's names never change, so the one made from this table's by adding the descriptor
    // knows which entry it replaced.
    Layout* next = Layout::With(m_layout, property);
    OrrimBaseProperty* replaced = next->replaced;
    ++next->tables;
    Layout::Leave(m_layout);
    m_layout = next;
    // The replaced descriptor loses this table's reference, so its count can reach 0.
    if (replaced) OrrimBaseProperty::Release(replaced);
}

bool OrrimPropertyTable::hasProperty(const baseString& name) const { return !names().Find(name).IsEnd(); }

OrrimBaseProperty* OrrimPropertyTable::getProperty(const baseString& name) const
{
    auto it = names().Find(name);
    return it.IsEnd() ? nullptr : it.GetValue();
}

void OrrimPropertyTable::getValueMap(tvk::PropertyValueMap& out) const
{
    for (auto it = names().Begin(); !it.IsEnd(); ++it) {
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
    // The names are in the same order, so one walk over both finds every value's descriptor; a
    // setter that changes the table's layout sends the rest of the values to the lookup.
    const Layout* layout = m_layout;
    NameMap::ConstIterator it = names().Begin();
    for (uint32_t i = 0; i < count; ++i) {
        const tvk::PropertyValueText& value = values[i];
        if (m_layout != layout) {
            applyValue(value.name, value.type, value.text);
            continue;
        }
        const uint32_t length = baseStringOp<char>::length(value.name);
        const auto order = [&](const baseString& key) { return baseString::Compare(key.data(), key.length(), value.name, length); };
        while (!it.IsEnd() && order(it.GetKey()) < 0) ++it;
        if (!it.IsEnd() && order(it.GetKey()) == 0) applyValue(it.GetValue(), value.name, value.type, value.text);
    }
}

OrrimProperty<float>* OrrimPropertyTable::getFloatProperty(const baseString& name) const
{
    OrrimBaseProperty* property = getProperty(name);
    return property && property->GetType() == ORRIM_PROPERTY_FLOAT ? dynamic_cast<OrrimProperty<float>*>(property) : nullptr;
}

bool OrrimPropertyTable::setFloat(const char* name, float value, FloatSlot& slot)
{
    if (!m_layout) return false;
    if (slot.layout != m_layout->serial) {
        const uint32_t length = baseStringOp<char>::length(name);
        slot.property = getFloatProperty(baseString::External(const_cast<char*>(name), length, length + 1));
        slot.layout = m_layout->serial;
    }
    if (!slot.property) return false;
    slot.property->setValue(m_object, &value);
    return true;
}

void OrrimPropertyTable::applyValue(const char* name, OrrimPropertyType type, const char* text)
{
    auto it = names().Find(name);
    if (!it.IsEnd()) applyValue(it.GetValue(), name, type, text);
}

void OrrimPropertyTable::applyValue(OrrimBaseProperty* property, const char* name, OrrimPropertyType type, const char* text)
{
    if (uint32_t(type) != uint32_t(property->GetType())) {
        _LOG(0, 0, 0,
             "OrrimPropertyTable::setValueMap: Property type and value type differ! (prop name: %s, val type = "
             "%s / prop. type = %s)",
             name, OrrimPropertyTypeName(type), OrrimPropertyTypeName(property->GetType()));
        return;
    }
    ReadText(property, m_object, text);
}
