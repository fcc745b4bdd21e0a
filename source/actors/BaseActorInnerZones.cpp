// BaseActor: the inner damage zones (organs drawn as render blocks of the actor's mesh) that the
// hunter-sense and adrenalin effects reveal: showing and hiding them by inner-zone kind, their
// x-ray highlight, and the ray a shot at a shown hot spot is resolved with.
#include "actors/ActorController.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "actors/DamageZones.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MeshTypes.h"
#include "anim/asAbstractAnimableObject.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderXRAY.h"
#include "physics/PhyWorld.h"
#include "world/World.h"

namespace {

// The shader type of x-ray materials.
constexpr uint8_t kXRayShaderType = 6;
// The inner-zone ray starts this far behind the point and ends this far beyond it.
constexpr float kInnerRayBehind = 10.0f;
constexpr float kInnerRayAhead = 20.0f;
// The inner-zone ray's filter info (PhyFilter.h): a bullet's kind that passes through the kinds
// 0x40 and 0x400.
constexpr uint32_t kInnerRayFilter = 0x4400008;

bool InZoneList(const SimpleListDynamic<uint32_t, 4, 0>& list, uint32_t value)
{
    for (uint32_t entry : list)
        if (entry == value) return true;
    return false;
}

// Removes the first entry of the value; the last entry takes its place.
void RemoveZoneSwappingLast(SimpleListDynamic<uint32_t, 4, 0>& list, uint32_t value)
{
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list[i] != value) continue;
        list[i] = list[list.GetCount() - 1];
        list.Resize(list.GetCount() - 1);
        return;
    }
}

// The zone key of a block of a mesh file: the name CRC of the mesh object it draws.
bool BlockZoneKey(const MeshFile* mesh, int32_t block, uint32_t& key)
{
    const OBJECT_HEADER* header = mesh ? mesh->GetObjectHeader(block) : nullptr;
    if (!header) return false;
    key = header->nameCRC;
    return true;
}

// Whether the local player's controller says its gameplay runs.
bool IsPlayerGamePlayActive()
{
    World* world = BaseObject::GetWorld();
    auto* player = world ? dynamic_cast<BaseActor*>(world->GetLocalPlayer()) : nullptr;
    ActorController* controller = player ? player->GetControllerActor() : nullptr;
    return controller && controller->IsGamePlayActive();
}

}  // namespace

const SimpleListDynamic<uint32_t, 4, 0>* BaseActor::GetInnerDamageZonesList()
{
    return m_actor_properties ? m_actor_properties->GetInnerDamageZonesList() : nullptr;
}

const DamageZonesParams* BaseActor::GetDamageZoneParams(uint32_t zone)
{
    return m_actor_properties ? m_actor_properties->GetDamageZoneParams(zone) : nullptr;
}

bool BaseActor::HasInnerDamageZones()
{
    const SimpleListDynamic<uint32_t, 4, 0>* zones = GetInnerDamageZonesList();
    return zones && zones->GetCount() > 0;
}

void BaseActor::ShowInnerDamageZones(uint32_t type, bool adrenalin_only)
{
    SetInnerDamageZonesVisible(true, type, adrenalin_only);
}

void BaseActor::HideInnerDamageZones(uint32_t type, bool adrenalin_only)
{
    SetInnerDamageZonesVisible(false, type, adrenalin_only);
}

void BaseActor::SetInnerDamageZonesVisible(bool show, uint32_t type, bool adrenalin_only)
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    const SimpleListDynamic<uint32_t, 4, 0>* inner = GetInnerDamageZonesList();
    if (!animable || !inner || inner->GetCount() == 0) return;
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    animable->GetRenderableObjects(renderables);
    for (RenderableObject* renderable : renderables) {
        // The blocks of the renderable's own set: hidden ones are no longer in its drawn list.
        GeometrySet* own = renderable ? renderable->GetGeometrySet() : nullptr;
        const MeshFile* mesh = renderable ? renderable->GetMeshFile() : nullptr;
        for (int32_t block = 0; own && block < own->GetRenderBlockCount(); ++block) {
            uint32_t key = 0;
            if (!BlockZoneKey(mesh, block, key) || !InZoneList(*inner, key)) continue;
            const DamageZonesParams* zone = GetDamageZoneParams(key);
            if (!zone) continue;
            const uint32_t zone_type = static_cast<uint32_t>(zone->inner_zone_type);
            const bool selected = type == kAllInnerZones ? !adrenalin_only || InZoneList(m_adrenalin_zones, zone_type)
                                                          : zone_type == type;
            if (!selected) continue;
            if (show) {
                if (zone->visible_only && !InZoneList(m_visible_inner_zones, zone_type))
                    m_visible_inner_zones.Add(zone_type);
                renderable->UnhideRenderBlock(block);
            } else {
                if (zone->visible_only && (zone->enabled || !adrenalin_only))
                    RemoveZoneSwappingLast(m_visible_inner_zones, zone_type);
                renderable->HideRenderBlock(block);
            }
        }
    }
    m_inner_zones_visible = show;
}

void BaseActor::ShowAdrenalinDamageZone(uint32_t type)
{
    if (InZoneList(m_adrenalin_zones, type)) return;
    m_adrenalin_zones.Add(type);
    if (IsPlayerGamePlayActive()) ShowInnerDamageZones(type, false);
}

void BaseActor::HideAdrenalinDamageZone(uint32_t type)
{
    if (!InZoneList(m_adrenalin_zones, type)) return;
    RemoveZoneSwappingLast(m_adrenalin_zones, type);
    if (IsPlayerGamePlayActive()) HideInnerDamageZones(type, false);
}

void BaseActor::SetInnerZonesIntensity(float intensity)
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    if (!animable) return;
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    animable->GetRenderableObjects(renderables);
    for (RenderableObject* renderable : renderables) {
        for (int32_t i = 0; renderable && i < renderable->GetRenderBlockCount(); ++i) {
            const SPtrReference<Material> material = renderable->GetMaterial(i, false);
            if (material.isNull() || material->GetShaderType() != kXRayShaderType || !material->GetShader()) continue;
            static_cast<ShaderXRAY*>(material->GetShader())->SetXRAYIntensity(intensity);
        }
    }
}

const DamageZonesParams* BaseActor::RaycastInnerDamageZones(const VECTOR3& position, const VECTOR3& direction)
{
    // A direction of no length points nowhere.
    if (!(mtLength(direction) > 0.0f)) return nullptr;
    PhyWorld* physics = PhyWorld::GetExisting();
    if (!physics) return nullptr;
    VECTOR3 along = direction;
    along.MakeNormalized();
    const PhyRaycastInput ray(position - along * kInnerRayBehind, position + along * kInnerRayAhead, kInnerRayFilter,
                              false, nullptr);
    PhyRaycastOutput hit;
    physics->WorldRayCast(ray, hit);
    if (!hit.hit || hit.collidable != this) return nullptr;
    const DamageZonesParams* zone = NearestDrawnInnerZone(ray.start, ray.end - ray.start);
    if (!zone) return nullptr;
    const bool shown = InZoneList(m_visible_inner_zones, static_cast<uint32_t>(zone->inner_zone_type));
    return !zone->visible_only || shown ? zone : nullptr;
}

// The organs lie inside the outer zones, whose drawn skin is always nearer to the shot: the ray
// looks through it for the nearest drawn organ block (a hidden organ is no longer drawn). The
// physics world's refinement cannot tell: it answers the nearest drawn block of any zone, and for
// a skinned body none.
const DamageZonesParams* BaseActor::NearestDrawnInnerZone(const VECTOR3& start, const VECTOR3& segment)
{
    const SimpleListDynamic<uint32_t, 4, 0>* inner = GetInnerDamageZonesList();
    if (!inner) return nullptr;
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    GetRenderableObjects(&renderables, true);
    const DamageZonesParams* nearest = nullptr;
    float t = 1.0f;
    for (RenderableObject* renderable : renderables) {
        for (int32_t i = 0; renderable && i < renderable->GetRenderBlockCount(); ++i) {
            const GeometrySet* set = renderable->GetGeometrySet(i);
            uint32_t key = 0;
            if (!set || !BlockZoneKey(set->GetMeshFile(), renderable->GetRemappedBlockIndex(i), key) ||
                !InZoneList(*inner, key))
                continue;
            const DamageZonesParams* zone = GetDamageZoneParams(key);
            if (!zone || !zone->inner || !renderable->RayIntersectDrawnBlock(i, start, segment, t)) continue;
            nearest = zone;
        }
    }
    return nearest;
}
