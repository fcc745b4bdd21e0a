// BirdDefinition.h: the bird definition file a bird spawner names with "Source": the XML element
// "bird" (the first element of a template file) with the birds' mesh, animation descriptor,
// health, calm-sound interval and attack, the spawner's attack distance, name id and experience,
// and the damage-sphere types of the birds' attack clips. The sound children are read by the
// spawner itself (BirdSpawner.cpp), which also loads the mesh and clips ahead of the birds.
//
// The file is outside input: `ReadBirdDefinition` reads it whole or not at all, so that a file it
// refuses leaves the birds on the default definition.
#pragma once

#include <cstdint>
#include <string>

#include "actors/DamageSpheres.h"

class XMLElement;

// What every bird of a spawner receives (`Bird::SetSpawnData`); empty paths name nothing.
struct BirdSpawnData {
    std::string mesh;
    std::string animation_descriptor;
    float calm_sound_min = 1.0f;
    float calm_sound_max = 2.0f;
    float health = 1.0f;
    bool attacks = false;
};

// Everything the "bird" element gives its spawner.
struct BirdDefinition {
    BirdSpawnData spawn;
    float attack_distance = 0.0f;
    uint32_t name_id = 0;
    int32_t experience = 0;
    DamageSphereTypeList sphere_types;
};

namespace tvk {

// The element's name (compared with case).
inline constexpr const char* kBirdElement = "bird";

// Reads a "bird" element into `out`. False, with `out` untouched and the reason in `error`, when the
// element is not named "bird", or a value it gives is no number of its kind (or not finite), or a
// damage-sphere type's damage or radius is no number.
bool ReadBirdDefinition(const XMLElement& element, BirdDefinition& out, std::string& error);

}  // namespace tvk
