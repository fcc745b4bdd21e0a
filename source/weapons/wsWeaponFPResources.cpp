// wsWeapon: the first-person resources a weapon streams with its load group: the item's model and
// clips, and the light-gun set beside them.
#include "anim/AnimDescManager.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationDescriptor.h"
#include "files/ResourceLoader.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"

namespace {

// Loads, joins, releases and hands out a weapon's first-person mesh and animation descriptor.
// Loading, joining and releasing go to the item's own set and to the light-gun set alike, under
// one load group, while the getters choose between the two by whether light-gun play is on.
constexpr const char* kWeaponStream = "WeaponStream";

const char* PathOrNull(const std::string& path) { return path.empty() ? nullptr : path.c_str(); }

}  // namespace

void wsWeapon::LoadFPResources(uint32_t group)
{
    LoadItemFPResources(group);
    m_light_gun_resources.Load(PathOrNull(m_special_fp_mesh), PathOrNull(m_special_anim_desc),
                               PathOrNull(m_special_sound_desc), group);
}

void wsWeapon::ReleaseFPResources()
{
    ReleaseItemFPResources();
    m_light_gun_resources.Release();
}

uint32_t wsWeapon::GetLoadGroup()
{
    ResourceLoader* loader = ResourceLoader::getInstance();
    if (!loader) return 0;
    const char* name = GetItemTemplate() ? GetItemTemplate()->GetName() : nullptr;
    return loader->createLoadGroup(CalcStringCRC32(kWeaponStream), name ? CalcStringCRC32(name) : 0, true);
}

// Counts the item's own resources alone; the light-gun set does not enter the number.
int wsWeapon::GetNeededResourcesToLoadCount() { return MissingItemFPResources(); }

bool wsWeapon::IsLightGunPlay() const
{
    return g_wii_controls || (GetInputController() && GetInputController()->GetIsGun());
}

MeshFile* wsWeapon::GetFPMesh()
{
    MeshFile* light_gun = m_light_gun_resources.mesh;
    // A light-gun mesh that is absent or still loading falls through to the item's mesh.
    if (IsLightGunPlay() && light_gun && light_gun->state() == ResourceOwner::State::Loaded) return light_gun;
    return wsItem::GetFPMesh();
}

SPtrReference<asAnimationDescriptor> wsWeapon::GetAnimationDescriptor()
{
    if (!IsLightGunPlay()) return wsItem::GetAnimationDescriptor();
    SPtrReference<asAnimationDescriptor>& descriptor = m_light_gun_resources.descriptor;
    // `descriptor` is a reference into the light-gun set, so what is created here is kept for
    // later calls. Unlike the mesh there is no fallback to the item's descriptor: an empty path or
    // a failed creation returns a null reference, and a failed creation is tried again on the next
    // call.
    if (descriptor.isNull() && !m_special_anim_desc.empty()) {
        if (AnimDescManager* descriptors = AnimDescManager::getInstance()) {
            descriptor = descriptors->create(m_special_anim_desc.c_str());
            if (!descriptor.isNull()) descriptor->LoadAllSoundsAsync(PathOrNull(m_special_sound_desc));
        }
    }
    return descriptor;
}

void wsWeapon::JoinFPResourceLoads()
{
    wsItem::JoinFPResourceLoads();
    m_light_gun_resources.JoinLoads();
}
