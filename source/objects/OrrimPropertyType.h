// OrrimPropertyType.h: the type codes of editable object properties and the value-map entry.
//
// A property's type code travels beside its value text in level files, prefab parameters and the
// editor, so the sixteen codes and their printed names are fixed. Several codes share one value
// type (4 and 6 are both signed 32-bit, 5 and 7 both unsigned 32-bit); a value of one code is
// never applied to a property of another, even when the value types agree.
#pragma once

#include "foundation/ChunkAllocator.h"
#include "foundation/Map.h"
#include "base/Types.h"
#include "foundation/baseString.h"

enum OrrimPropertyType : uint32_t {
    ORRIM_PROPERTY_S8 = 0,
    ORRIM_PROPERTY_U8 = 1,
    ORRIM_PROPERTY_S16 = 2,
    ORRIM_PROPERTY_U16 = 3,
    ORRIM_PROPERTY_INT = 4,
    ORRIM_PROPERTY_UNSIGNED_INT = 5,
    ORRIM_PROPERTY_S32 = 6,
    ORRIM_PROPERTY_U32 = 7,
    ORRIM_PROPERTY_FLOAT = 8,
    ORRIM_PROPERTY_STRING = 9,
    ORRIM_PROPERTY_VECTOR2 = 10,
    ORRIM_PROPERTY_VECTOR3 = 11,
    ORRIM_PROPERTY_VECTOR4 = 12,
    ORRIM_PROPERTY_COLOR = 13,
    ORRIM_PROPERTY_BOOL = 14,
    ORRIM_PROPERTY_QUAT = 15,
};

// The number of defined codes; codes from this value on name no type.
inline constexpr uint32_t kOrrimPropertyTypeCount = 16;

// The printed name of a code ("S8", "U8", ..., "quat"); "unknown" for a code outside the table,
// which only outside data (a level record, a prefab file) can carry.
const char* OrrimPropertyTypeName(uint32_t type);

// One entry of a value map: the value's type code and its text.
struct OrrimPropertyValue {
    OrrimPropertyType type = ORRIM_PROPERTY_S8;
    baseString text;
};

namespace tvk {

// Property name to typed value text, in the engine's name order; equal names keep insertion
// order (inserting never replaces).
using PropertyValueMap = Map<baseString, OrrimPropertyValue, ChunkAllocator>;

// One entry of a value map by reference: a name, a type code and a text that belong to the caller.
struct PropertyValueText {
    const char* name;
    OrrimPropertyType type;
    const char* text;
};

}  // namespace tvk
