// OrrimPropertyTable.h: one object's table of editable properties.
//
// Maps property names to shared descriptors (OrrimProperty.h) and knows the object (the owner) to
// which their setters and getters apply. Values leave and enter the table as text with a type
// code (OrrimPropertyText.h): `getValueMap` writes every property's current value, `setValueMap`
// applies a map of values. A value whose code differs from its property's is refused with a log
// message; a value for a name the table lacks is ignored.
//
// The table holds one reference to each of its descriptors and releases them when it goes. The
// name map itself is the same for every object of a class (the same descriptors, added in the same
// order), so tables share it: a table points at a shared map, its layout, and adding a property
// moves the table to the layout that holds one more (made once, kept while a table uses it or a
// layout made from it lives). A layout keeps its descriptors alive without counting as a
// reference, so each entry's key is the descriptor's own name rather than a copy. Used by one
// thread at a time, as the objects that contain it are (layouts are shared by the objects of one
// class, as the class's descriptors are).
#pragma once

#include "foundation/ChunkAllocator.h"
#include "foundation/Map.h"
#include "foundation/baseString.h"
#include "objects/OrrimProperty.h"
#include "objects/OrrimPropertyType.h"

class TrackObject;

class OrrimPropertyTable {
public:
    OrrimPropertyTable() = default;
    ~OrrimPropertyTable();
    OrrimPropertyTable(const OrrimPropertyTable&) = delete;
    OrrimPropertyTable& operator=(const OrrimPropertyTable&) = delete;

    void setObj(void* object) { m_object = object; }

    // Enters the descriptor, taking over the reference the caller holds. A descriptor already
    // entered under the name is replaced and its reference released.
    void addProperty(OrrimBaseProperty* property);
    bool hasProperty(const baseString& name) const;
    uint32_t getCount() const;

    // Adds one entry per property, in name order: its type code and current value as text.
    void getValueMap(tvk::PropertyValueMap& out) const;
    // Applies the values in map order (see the header comment for refused entries).
    void setValueMap(const tvk::PropertyValueMap& values);
    // Applies values exactly as `setValueMap` applies a map holding them: in name order, equal
    // names in the order given. Sorts the array in place; the texts stay the caller's. Readers of
    // records use it to apply what they read without building a map.
    void setValues(tvk::PropertyValueText* values, uint32_t count);
    // Where a caller that sets one name again and again keeps the float property found for it:
    // the descriptors of a layout never change, so what the name gave stays right while the table
    // is in the same layout (or the next table asked is in it), and is looked up again otherwise.
    // Kept per name: a caller that changes the name starts a fresh one.
    struct FloatSlot {
        uint64_t layout = 0;  // the serial of the layout it was found in; 0 while none was
        OrrimProperty<float>* property = nullptr;
    };
    // A float property's value straight through its setter, for values animated every frame;
    // false (nothing set) when the table has no float property of that name. The lookup of the
    // name is kept in `slot`.
    bool setFloat(const char* name, float value, FloatSlot& slot);

private:
    // Track objects animate float properties by name.
    friend class TrackObject;

    using NameMap = Map<baseString, OrrimBaseProperty*, ChunkAllocator>;
    struct Layout;

    // The descriptor of that name; null when the table has none.
    OrrimBaseProperty* getProperty(const baseString& name) const;
    // The float descriptor of that name; null when the table has none or its property is of
    // another type.
    OrrimProperty<float>* getFloatProperty(const baseString& name) const;
    // One value of `setValueMap`: refused with the message when the codes differ.
    void applyValue(const char* name, OrrimPropertyType type, const char* text);
    // The same with the descriptor of that name already found.
    void applyValue(OrrimBaseProperty* property, const char* name, OrrimPropertyType type, const char* text);
    // The table's names (an empty map while it has none).
    const NameMap& names() const;

    Layout* m_layout = nullptr;  // null while the table has no property
    void* m_object = nullptr;
};
