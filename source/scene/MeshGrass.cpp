// The mesh's grass slots: collections, mask-driven generators and the billboard generator.
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassGenerator.h"
#include "scene/Mesh.h"

namespace {

bool IsGrassSlot(int slot) { return slot >= 0 && slot < Mesh::kGrassSlots; }

}  // namespace

GrassCollection* Mesh::GetGrassCollection(int slot) const
{
    return IsGrassSlot(slot) ? m_grass_collections[size_t(slot)] : nullptr;
}

void Mesh::SetGrassCollection(int slot, GrassCollection* collection)
{
    if (IsGrassSlot(slot)) m_grass_collections[size_t(slot)] = collection;
}

GrassGenerator* Mesh::GetGrassGenerator(int slot) const
{
    return IsGrassSlot(slot) ? m_grass_generators[size_t(slot)] : nullptr;
}

void Mesh::SetGrassGenerator(int slot, GrassGenerator* generator)
{
    if (!IsGrassSlot(slot)) {
        delete generator;
        return;
    }
    GrassGenerator*& held = m_grass_generators[size_t(slot)];
    if (held != generator && GrassGenerator::IsListed(held)) delete held;
    held = generator;
}

void Mesh::ReleaseGrass()
{
    for (GrassGenerator*& generator : m_grass_generators) {
        if (GrassGenerator::IsListed(generator)) delete generator;
        generator = nullptr;
    }
    delete m_billboard_grass;
    m_billboard_grass = nullptr;
}
