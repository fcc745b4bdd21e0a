/*
 * Looks up printed names of property type codes.
 */
#include "objects/OrrimPropertyType.h"

namespace {

// Indexed by code, so the order must follow the enum's values.
constexpr const char* kTypeNames[kOrrimPropertyTypeCount] = {
    "S8", "U8", "S16", "U16", "int", "unsigned int", "S32", "U32",
    "float", "string", "vector2", "vector3", "vector4", "color", "bool", "quat",
};

}  // namespace

const char* OrrimPropertyTypeName(uint32_t type)
{
    return type < kOrrimPropertyTypeCount ? kTypeNames[type] : "unknown";
}
