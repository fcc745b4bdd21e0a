/*
 * Turns a parsed "bird" XML element into a BirdDefinition. The readers share one convention: a
 * missing attribute leaves the default alone and succeeds, while an unreadable one fills the error
 * text and returns false. ReadBirdDefinition gathers everything in a local definition, stops at
 * the first failure and copies the result to the caller only at the end.
 */
#include "gameplay/objects/BirdDefinition.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "files/XMLElement.h"

namespace {

// An absent attribute keeps the default; a present one must read as a finite number.
bool ReadFloat(const XMLElement& element, const char* name, float& value, std::string& error)
{
    if (!element.GetAttribute(name)) return true;
    float read = 0.0f;
    // The number goes through a local, so the default survives a failed read. Infinity and NaN
    // parse as floats in some notations but are refused here, before they can reach timers or
    // distances.
    if (element.GetAttributeValue(name, read) && std::isfinite(read)) {
        value = read;
        return true;
    }
    error = std::string("\"") + name + "\" is no number";
    return false;
}

template <class T>
bool ReadValue(const XMLElement& element, const char* name, T& value, std::string& error)
{
    // GetAttributeValue gets the target itself, so after a failure its content should not be
    // relied on; the caller throws the whole local definition away.
    if (!element.GetAttribute(name) || element.GetAttributeValue(name, value)) return true;
    error = std::string("\"") + name + "\" has no value of its kind";
    return false;
}

// "Mesh" and "Animation_def" are matched without case; a repeated one replaces the earlier path.
void ReadPaths(const XMLElement& element, BirdSpawnData& spawn)
{
    for (const XMLAttribute* a = element.GetFirstAttribute(); a; a = a->GetNextAttribute()) {
        const char* name = a->GetName();
        const char* value = a->GetValue();
        if (!name || !value) continue;
        if (strcasecmp(name, "Mesh") == 0) spawn.mesh = value;
        else if (strcasecmp(name, "Animation_def") == 0) spawn.animation_descriptor = value;
    }
}

}  // namespace

namespace tvk {

bool ReadBirdDefinition(const XMLElement& element, BirdDefinition& out, std::string& error)
{
    const char* element_name = element.GetName();
    if (!element_name || std::strcmp(element_name, kBirdElement) != 0) {
        error = "the first element is not \"bird\"";
        return false;
    }
    BirdDefinition read;
    BirdSpawnData& spawn = read.spawn;
    // The chain stops at the first false, so the error names the first bad attribute in this
    // order. With no "Health" the bird keeps 1.0; with one that does not parse, the whole
    // definition is refused.
    if (!ReadFloat(element, "SoundCalmTimeMin", spawn.calm_sound_min, error) ||
        !ReadFloat(element, "SoundCalmTimeMax", spawn.calm_sound_max, error) ||
        !ReadFloat(element, "Health", spawn.health, error) || !ReadValue(element, "IsAttacking", spawn.attacks, error) ||
        !ReadFloat(element, "AttackDistance", read.attack_distance, error) ||
        !ReadValue(element, "name_id", read.name_id, error) || !ReadValue(element, "experience", read.experience, error))
        return false;
    ReadPaths(element, spawn);
    for (const XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        // Unlike the root's name, child names match in any case. Other children are skipped
        // without an error, because the spawner reads the sounds from the same element.
        if (!name || strcasecmp(name, "damage_sphere_type") != 0) continue;
        DamageSphereType type;
        if (!ReadDamageSphereType(*child, type)) {
            error = "a \"damage_sphere_type\" has a damage or radius that is no number";
            return false;
        }
        read.sphere_types.Add(type);
    }
    out = read;
    return true;
}

}  // namespace tvk
