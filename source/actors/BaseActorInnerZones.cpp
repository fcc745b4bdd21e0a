// BaseActor: the inner damage zones (organs drawn as render blocks of the actor's mesh) that the
// hunter-sense and adrenalin effects reveal: showing and hiding them by inner-zone kind, their
// x-ray highlight, and the ray a shot at a shown hot spot is resolved with.
#include "actors/ActorController.h"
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

bool InZoneList(const SimpleListDynamic<unsigned long int, 4, 0>& list, unsigned long value)
{
    for (unsigned long entry : list)
        if (entry == value) return true;
    return false;
}

// Removes the first entry of the value; the last entry takes its place.
void RemoveZoneSwappingLast(SimpleListDynamic<unsigned long int, 4, 0>& list, unsigned long value)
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

// The actor properties answer these once they keep the zone tables.
SimpleListDynamic<unsigned long int, 4, 0>* BaseActor::GetInnerDamageZonesList() { return nullptr; }

DamageZonesParams* BaseActor::GetDamageZoneParams(unsigned long) { return nullptr; }

bool BaseActor::HasInnerDamageZones()
{
    const SimpleListDynamic<unsigned long int, 4, 0>* zones = GetInnerDamageZonesList();
    return zones && zones->GetCount() > 0;
}

void BaseActor::ShowInnerDamageZones(unsigned long type, bool adrenalin_only)
{
    SetInnerDamageZonesVisible(true, type, adrenalin_only);
}

void BaseActor::HideInnerDamageZones(unsigned long type, bool adrenalin_only)
{
    SetInnerDamageZonesVisible(false, type, adrenalin_only);
}

void BaseActor::SetInnerDamageZonesVisible(bool show, unsigned long type, bool adrenalin_only)
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    const SimpleListDynamic<unsigned long int, 4, 0>* inner = GetInnerDamageZonesList();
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
            const unsigned long zone_type = static_cast<unsigned long>(zone->inner_zone_type);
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

void BaseActor::ShowAdrenalinDamageZone(unsigned long type)
{
    if (InZoneList(m_adrenalin_zones, type)) return;
    m_adrenalin_zones.Add(type);
    if (IsPlayerGamePlayActive()) ShowInnerDamageZones(type, false);
}

void BaseActor::HideAdrenalinDamageZone(unsigned long type)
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

DamageZonesParams* BaseActor::RaycastInnerDamageZones(const VECTOR3& position, const VECTOR3& direction)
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
    if (!hit.hit || hit.collidable != this || hit.renderableIndex < 0 || hit.blockIndex < 0) return nullptr;
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    GetRenderableObjects(&renderables, true);
    if (hit.renderableIndex >= renderables.GetCount() || !renderables[hit.renderableIndex]) return nullptr;
    const RenderableObject& renderable = *renderables[hit.renderableIndex];
    if (hit.blockIndex >= renderable.GetRenderBlockCount()) return nullptr;
    const GeometrySet* set = renderable.GetGeometrySet(hit.blockIndex);
    uint32_t key = 0;
    if (!set || !BlockZoneKey(set->GetMeshFile(), renderable.GetRemappedBlockIndex(hit.blockIndex), key))
        return nullptr;
    DamageZonesParams* zone = GetDamageZoneParams(key);
    if (!zone || !zone->inner) return nullptr;
    const bool shown = InZoneList(m_visible_inner_zones, static_cast<unsigned long>(zone->inner_zone_type));
    return !zone->visible_only || shown ? zone : nullptr;
}
