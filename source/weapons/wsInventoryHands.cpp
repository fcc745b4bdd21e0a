// wsInventory: the first-person hands of a local player (mesh, animation descriptor, offset),
// read from the "inventory" element of the actor's template, and the close-combat and
// third-person-combat items that the inventory keeps beside its slots.
#include <cstdio>
#include <cstring>

#include "actors/Actor.h"
#include "anim/AnimDescManager.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationMixer.h"
#include "anim/asWeaponAnimationMixer.h"
#include "files/MeshFileManager.h"
#include "files/XMLElement.h"
#include "foundation/BuildSwitches.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"

namespace {

// The level the hands mesh loads at (the item meshes' level).
constexpr uint32_t kHandsMeshLevel = 1;

// The "path" of the element's first "resource" child; null without one.
const char* FirstResourcePathOf(const XMLElement& element)
{
    for (XMLElement* child = element.GetFirstElement(); child; child = child->GetNextElement()) {
        if (!child->GetName() || std::strcmp(child->GetName(), "resource") != 0) continue;
        XMLAttribute* path = child->GetAttribute("path");
        return path ? path->GetValue() : nullptr;
    }
    return nullptr;
}

const char* AttributeOf(const XMLElement& element, const char* name)
{
    XMLAttribute* attribute = element.GetAttribute(name);
    return attribute ? attribute->GetValue() : nullptr;
}

MeshFile* LoadHandsMesh(const char* path)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (!path || !meshes) return nullptr;
    return g_is_editor_version ? meshes->createAndLoad(path, kHandsMeshLevel)
                               : meshes->loadAsync(path, kHandsMeshLevel, 0);
}

}  // namespace

bool wsInventory::IsLocalPlayerOwner() const { return m_owner && m_owner->IsLocalPlayer(); }

void wsInventory::ParseXMLElement(const XMLElement* element)
{
    if (!element) return;
    if (const char* offset = AttributeOf(*element, "hands_vector_offset")) {
        VECTOR3 value(0.0f, 0.0f, 0.0f);
        if (std::sscanf(offset, "%f,%f,%f", &value.x, &value.y, &value.z) == 3)
            SetHandsVectorOffset(value.x, value.y, value.z);
    }
    for (XMLElement* child = element->GetFirstElement(); child; child = child->GetNextElement()) {
        const char* name = child->GetName();
        if (!name) continue;
        if (std::strcmp(name, "close_combat_item") == 0) {
            const char* script = AttributeOf(*child, "script");
            const char* type = AttributeOf(*child, "type");
            if (script && type) SetCloseCombatItem(script, type);
        } else if (std::strcmp(name, "hands_mesh") == 0) {
            if (const char* path = FirstResourcePathOf(*child)) SetHandsMesh(path);
        } else if (std::strcmp(name, "animation_descriptor") == 0) {
            if (const char* path = FirstResourcePathOf(*child)) SetHandsAnimationDescriptor(path);
        }
    }
}

void wsInventory::SetHandsMesh(const char* path)
{
    if (!IsLocalPlayerOwner()) return;
    m_hands_mesh = LoadHandsMesh(path);
    if (!m_hands_mesh) return;
    // Until an item is taken the hands are all the first-person view shows.
    MakeWeaponMixer();
    MeshContainer::MeshList meshes;
    meshes.Add(m_hands_mesh);
    m_weapon_mixer->SetMeshList(meshes);
    EnableZBias(true);
}

void wsInventory::SetHandsAnimationDescriptor(const char* path)
{
    // The descriptor animates the hands mesh: without one there is nothing for it to drive.
    if (!IsLocalPlayerOwner() || !m_hands_mesh || !path) return;
    AnimDescManager* descriptors = AnimDescManager::getInstance();
    if (!descriptors) return;
    m_hands_anim_desc = descriptors->create(path);
    MakeWeaponMixer();
    m_weapon_mixer->SetAnimationDescriptor(m_hands_anim_desc);
    PlayHandsDefault();
}

void wsInventory::PlayHandsDefault()
{
    // The first entry of both categories, chosen without a draw from the shared generator: the
    // template is read while a seeded level loads, and the hands have one such entry.
    if (m_hands_anim_desc.isNull()) return;
    const int32_t categories[2] = {m_hands_anim_desc->GetCategoryIndex("hands"),
                                   m_hands_anim_desc->GetCategoryIndex("default")};
    if (categories[0] < 0 || categories[1] < 0) return;
    int32_t entry = -1, found = 0;
    m_hands_anim_desc->GetAnimationIndices(1, found, &entry, 2, categories);
    if (found > 0) m_weapon_mixer->PlayAnimationF(asAnimationMixer::AM_MASTER, entry);
}

void wsInventory::SetHandsVectorOffset(float x, float y, float z) { m_hands_vector_offset = VECTOR3(x, y, z); }

// ---- Close-combat and third-person-combat items ----------------------------------------------------

wsItem* wsInventory::MakeSideItem(const char* file)
{
    // A local player shows these items in its hands: without hands it gets none.
    if (IsLocalPlayerOwner() && !m_hands_mesh) return nullptr;
    wsItem* item = CreateItemFor(file, false);
    if (!item) return nullptr;
    if (!item->GetMesh()) {
        DestroyItem(item);
        return nullptr;
    }
    item->LoadFPResources(0);
    if (asAnimationMixer* mixer = item->GetAnimationMixer()) mixer->SetMesh(item->GetMesh());
    return item;
}

wsItem* wsInventory::SetCloseCombatItem(const char* file, const char* /*type_name*/)
{
    wsItem* old = m_close_combat_item;
    m_close_combat_item = nullptr;
    DestroyItem(old);
    m_close_combat_item = MakeSideItem(file);
    return m_close_combat_item;
}

void wsInventory::SetCloseCombatItemMesh(const char* path) { m_close_combat_item_mesh = LoadHandsMesh(path); }

void wsInventory::SetTPCItem(const char* file, const char* /*type_name*/)
{
    if (m_tpc_item) return;
    m_tpc_item = MakeSideItem(file);
}
