// TargetXml.h: the small reading rules the shooting-target files share: repeated children named
// without regard to case, "true" without regard to case, and numbers read as the C conversions
// read them.
#pragma once

#include <cstdlib>
#include <strings.h>

#include "files/XMLElement.h"
#include "foundation/math/Vector.h"

namespace tvk::targets {

inline bool NameIs(const XMLElement& element, const char* name)
{
    return element.GetName() && strcasecmp(element.GetName(), name) == 0;
}

// The first child after `after` (or from the first) whose name equals `name` without case.
inline XMLElement* NextChild(const XMLElement& parent, const char* name, XMLElement* after = nullptr)
{
    for (XMLElement* e = after ? after->GetNextElement() : parent.GetFirstElement(); e; e = e->GetNextElement())
        if (NameIs(*e, name)) return e;
    return nullptr;
}

inline bool IsTrueText(const char* text) { return text && strcasecmp(text, "true") == 0; }

inline const char* Attribute(const XMLElement& element, const char* name)
{
    XMLAttribute* a = element.GetAttribute(name);
    return a ? a->GetValue() : nullptr;
}

// The attributes "x", "y", "z" that are present replace the coordinates.
inline void ReadCoordinates(const XMLElement& element, VECTOR3& value)
{
    float f = 0.0f;
    if (element.GetAttributeValue("x", f)) value.x = f;
    if (element.GetAttributeValue("y", f)) value.y = f;
    if (element.GetAttributeValue("z", f)) value.z = f;
}

inline float TextNumber(const char* text) { return text ? std::strtof(text, nullptr) : 0.0f; }

}  // namespace tvk::targets
