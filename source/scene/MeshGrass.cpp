// The mesh's grass slots: collections, mask-driven generators and the billboard generator.
#include <string>

#include "files/FileObject.h"
#include "foundation/BuildSwitches.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "materials/GrassGenerator.h"
#include "objects/ObjectTypes.h"
#include "objects/PrefabPosition.h"
#include "scene/Mesh.h"

namespace {

// Guards the slot arrays: an index outside 0 to kGrassSlots - 1 reads as null in the getters and
// stores nothing in the setters.
bool IsGrassSlot(int slot) { return slot >= 0 && slot < Mesh::kGrassSlots; }

constexpr uint32_t kPS2Platform = 2;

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

// Takes ownership of the generator in every case: one meant for a slot that does not exist is
// deleted here, so the caller must not use it afterwards.
void Mesh::SetGrassGenerator(int slot, GrassGenerator* generator)
{
    if (!IsGrassSlot(slot)) {
        delete generator;
        return;
    }
    GrassGenerator*& held = m_grass_generators[size_t(slot)];
    // The held pointer is deleted only while the generator list still knows it, and storing the
    // same generator again must not destroy it.
    if (held != generator && GrassGenerator::IsListed(held)) delete held;
    held = generator;
}

// Frees the generators and the shared billboard generator; the collections are only pointed at, so
// they are not deleted.
void Mesh::ReleaseGrass()
{
    for (GrassGenerator*& generator : m_grass_generators) {
        if (GrassGenerator::IsListed(generator)) delete generator;
        generator = nullptr;
    }
    delete m_billboard_grass;
    m_billboard_grass = nullptr;
}

void Mesh::UpdateGrass(int slot) { UpdateGrass(slot, GetGrassName(slot), GetGrassMaskFile(slot)); }

void Mesh::UpdateGrass(int i, const char* grass, const char* mask)
{
    if (!IsGrassSlot(i) || (g_is_creating_stream && g_saving_platform == kPS2Platform)) return;
    // The names may be the slot's own strings, which the stores below replace.
    const std::string grass_name = grass ? grass : "";
    const std::string mask_name = mask ? mask : "";
    BaseObject* found = grass_name.empty() ? nullptr : BaseObject::GetByName(0, grass_name.c_str());
    // The type is checked before the cast, so an object of another kind under that name counts as
    // no collection.
    auto* collection = found && found->GetType() == OT_GRASS_COLLECTION ? static_cast<GrassCollection*>(found) : nullptr;
    // An unresolved name empties the whole slot, its stored names included, so running this before
    // the level's collections exist would lose them.
    if (!collection) {
        SetGrassName(i, nullptr);
        SetGrassMaskFile(i, nullptr);
        SetGrassCollection(i, nullptr);
        SetGrassGenerator(i, nullptr);
        SetBillboardGrassGenerator(i, nullptr, nullptr);
        return;
    }
    SetGrassName(i, grass_name.c_str());
    SetGrassMaskFile(i, mask_name.c_str());
    SetGrassCollection(i, collection);
    // The editor rebuilds the generator from scratch, while the game keeps the slot's existing one
    // and only updates it below.
    if (g_is_editor_version) SetGrassGenerator(i, nullptr);
    SetBillboardGrassGenerator(i, nullptr, nullptr);
    bool from_prefab = false;
    if (RenderableObject* blade = collection->GetLinkedRenderableObject(&from_prefab)) {
        if (GetRenderableObject()) {
            if (g_is_editor_version) SetGrassGenerator(i, new GrassGenerator(this, blade, collection, mask_name.c_str()));
            else if (GrassGenerator* generator = GetGrassGenerator(i)) generator->Update(this, blade);
        }
    } else if (from_prefab) {
        PrefabPosition::AddGrassMesh(this, i);
    }
    // In the game a mesh without its chain stops here with an empty billboard row; resLoadUpdated
    // later sets m_post_load_refresh, and the next postLoadUpdate runs this again.
    if (!GetRenderableObject() && !g_is_editor_version) return;
    SetBillboardGrassGenerator(i, mask_name.c_str(), collection);
}

void Mesh::updateGrass()
{
    for (int slot = 0; slot < kGrassSlots; ++slot) UpdateGrass(slot);
    m_post_load_refresh = false;
}

// One billboard generator serves all slots, a row each: it is created with the first collection,
// and a null collection empties the row.
void Mesh::SetBillboardGrassGenerator(int row, const char* mask, GrassCollection* collection)
{
    if (!IsGrassSlot(row)) return;
    if (collection) {
        if (!m_billboard_grass) m_billboard_grass = new BillboardGrassGenerator(this);
        m_billboard_grass->SetGrassMaskFile(row, mask ? mask : "");
        m_billboard_grass->SetGrassCollection(row, collection);
    } else {
        if (!m_billboard_grass) return;
        m_billboard_grass->SetGrassMaskFile(row, "");
        m_billboard_grass->SetGrassCollection(row, nullptr);
    }
    if (g_is_editor_version) {
        m_billboard_grass->GenerateNG(row, false);
        m_billboard_grass->GenerateWii(row, false);
    }
    // The generator lives while some row has a collection: with two rows filled, clearing one
    // returns here, and clearing the other reaches the delete.
    for (int slot = 0; slot < kGrassSlots; ++slot)
        if (m_billboard_grass->GetGrassCollection(slot)) return;
    delete m_billboard_grass;
    m_billboard_grass = nullptr;
}
