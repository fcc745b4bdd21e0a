/*
 * Reads sphere types from XML attributes and removes open spheres once their time is used up.
 */
#include "actors/DamageSpheres.h"

#include "files/XMLElement.h"
#include "foundation/CRC32.h"

namespace {

uint32_t CrcOrNone(const XMLElement& element, const char* name)
{
    const XMLAttribute* attribute = element.GetAttribute(name);
    const char* text = attribute ? attribute->GetValue() : nullptr;
    return text ? CalcStringCRC32(text) : 0xFFFFFFFFu;
}

}  // namespace

namespace tvk {

bool ReadDamageSphereType(const XMLElement& element, DamageSphereType& type)
{
    type.name_crc = CrcOrNone(element, "name");
    type.hit_effect_crc = CrcOrNone(element, "hit_effect");
    // An absent attribute keeps the field's value; only a present one that does not parse fails
    // the read.
    if (element.GetAttribute("damage") && !element.GetAttributeRange("damage", type.damage_min, type.damage_max))
        return false;
    return !element.GetAttribute("radius") || element.GetAttributeValue("radius", type.radius);
}

void AgeDamageSpheres(DamageSphereList& spheres, float dt)
{
    for (int32_t i = 0; i < spheres.GetCount();) {
        spheres[i].time_left -= dt;
        // Removal moves the next sphere into slot i, so the index advances only when nothing was
        // removed.
        if (spheres[i].time_left <= 0.0f) spheres.RemoveAt(i);
        else ++i;
    }
}

}  // namespace tvk
