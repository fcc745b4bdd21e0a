// Breakable shooting marks: swapping in the broken mesh, choosing the pieces a hit breaks, and the
// trail emitters on the pieces' pins.
#include <cstring>
#include <strings.h>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MeshTypes.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/asTargetAnimableObject.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "weapons/wsBullet.h"
#include "weapons/wsItem.h"
#include "world/World.h"

namespace target_break {

// The repeated ray runs this far on both sides of the hit.
constexpr float kRecastReach = 1.0f;
constexpr const char* kPartWord = "part";
constexpr const char* kFirstPart = "part_00";
constexpr const char* kEmitterPinWord = "pin_emit";

// Matches anywhere in the name and minds case: "wood_part_03" is a part, "Part_03" is not.
bool IsPart(const char* name) { return name && std::strstr(name, kPartWord); }
// Compares the whole name and ignores case. "part_00" also satisfies IsPart, so code gathering
// pieces to break has to test both.
bool IsFirstPart(const char* name) { return name && strcasecmp(name, kFirstPart) == 0; }

// A bullet fired from a sniper weapon.
bool IsSniperShot(const DamageInfo& info)
{
    BaseObject* source = info.GetSource();
    // A null is carried through each step, so a missing source, one that is no bullet, or a bullet
    // without an item weapon all end in false.
    auto* bullet = source && source->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(source) : nullptr;
    auto* weapon = bullet ? dynamic_cast<wsItem*>(bullet->GetFiringWeapon()) : nullptr;
    return weapon && weapon->GetItemType() == WS_ITEM_SNIPER;
}

}  // namespace target_break

namespace tb = target_break;

asTargetAnimableObject* TargetPartMark::GetTargetAnimable()
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    return animable ? dynamic_cast<asTargetAnimableObject*>(animable->GetComponent("Target")) : nullptr;
}

// Turns a render block into the mesh object it belongs to, by way of the block's original index.
// Returns -1 for a missing mesh or a block out of range, on which BreakPointHit stops.
int32_t TargetPartMark::StruckObject(int32_t block)
{
    RenderableObject* renderable = GetPartRenderableObject();
    MeshContainer* container = GetMeshContainer();
    if (!renderable || !container || block < 0 || block >= renderable->GetRenderBlockCount()) return -1;
    return container->GetObjectIndex(0, renderable->GetOriginalIndex(block));
}

// Callers fetch the renderable, container and animable only after this returns, so that they work
// on the broken mesh.
bool TargetPartMark::SwapInBrokenMesh()
{
    // Paper that took a bullet keeps its holes instead of breaking.
    if (!m_broken_mesh || m_holes.Exists()) return false;
    BuildMeshObjects(m_broken_mesh);
    UpdateMatrix();
    return true;
}

// The first hit swaps the mesh and finds the struck block again; then the struck object's parents
// are searched for a part, and that part, its substitute or all remaining parts break. The
// target-break mark on the info is set only when a hit gets through to the pieces.
void TargetPartMark::BreakPointHit(DamageInfo& info)
{
    if (!info.Has(DamageInfo::HIT_ID1) || info.GetHitId1() == -1) return;
    if (!m_broken) {
        if (!SwapInBrokenMesh()) return;
        // The struck block was one of the whole mesh: the ray finds the block of the broken one.
        RenderableObject* renderable = GetPartRenderableObject();
        const VECTOR3 d = Normalize(info.GetDirection());
        int32_t block = -1;
        // The ray starts one unit before the hit and is two units long: for a hit 5 units along
        // the direction it covers 4 to 6, which allows for the broken surface lying slightly off
        // the whole one.
        if (!renderable || !renderable->RayIntersectOff(info.GetHitPosition() - d * tb::kRecastReach,
                                                        d * (2.0f * tb::kRecastReach), &block, nullptr, nullptr,
                                                        nullptr))
            block = -1;
        // StruckObject below reads this id, and the old one numbered a block of the mesh just
        // replaced. On a miss it becomes -1 and m_broken stays false, so the next hit swaps and
        // casts again.
        info.SetHitId1(block);
        m_broken = block >= 0;
        if (!m_broken) return;
    }
    asTargetAnimableObject* pieces = GetTargetAnimable();
    MeshContainer* container = GetMeshContainer();
    const int32_t struck = StruckObject(info.GetHitId1());
    if (!pieces || !container || struck < 0) return;
    // A hit on a piece already loose counts as a break, but nothing is broken a second time.
    if (pieces->IsPieceDetached(struck)) {
        info.SetTargetBreak(true);
        return;
    }
    const int32_t count = container->GetObjectCount();
    const int32_t* parents = container->GetParentMap();
    // The walk begins at the struck object itself. If object 7 is no part and its parent 4 is
    // "part_02", it goes from 7 to 4 and part becomes 4. Without a parent map only the struck
    // object is tried.
    int32_t part = -1;
    // At most one step per object: a damaged mesh's looping parents end the walk.
    for (int32_t node = struck, steps = 0; node >= 0 && node < count && steps < count; ++steps) {
        if (tb::IsPart(container->GetObjectName(node))) {
            part = node;
            break;
        }
        node = parents ? parents[node] : -1;
    }
    if (part < 0) return;
    const VECTOR3 hit = info.GetHitPosition();
    const VECTOR3 direction = info.GetDirection();
    const float impulse = info.GetImpulse();
    // Tested before the first-part case, so a sniper shot breaks all attached parts but the first,
    // whichever part it struck.
    if (m_sniper_effect && tb::IsSniperShot(info)) {
        // Each remaining part gets a break call of its own below, so none needs to be carried
        // along by another.
        pieces->SetCarrySubParts(false);
        // Chosen before any breaks; the list grows with the mesh.
        std::vector<int32_t> chosen;
        for (int32_t i = 0; i < count; ++i) {
            const char* name = container->GetObjectName(i);
            if (tb::IsPart(name) && !tb::IsFirstPart(name) && !pieces->IsPieceDetached(i)) chosen.push_back(i);
        }
        for (int32_t i : chosen)
            pieces->BreakByPointHit(i, hit, direction, impulse, m_part_speed_modifier, m_part_spin_modifier);
    } else if (tb::IsFirstPart(container->GetObjectName(part))) {
        // The first part never breaks itself: the named substitute takes the hit with the same
        // position and impulse. With "part_03" as substitute, a hit on "part_00" breaks "part_03";
        // once that is detached, further hits there return without marking a break.
        if (m_part00_substitute.empty()) return;
        int32_t substitute = -1;
        for (int32_t i = 0; i < count && substitute < 0; ++i) {
            const char* name = container->GetObjectName(i);
            if (name && strcasecmp(name, m_part00_substitute.c_str()) == 0 && !pieces->IsPieceDetached(i)) substitute = i;
        }
        if (substitute < 0) return;
        pieces->BreakByPointHit(substitute, hit, direction, impulse, m_part_speed_modifier, m_part_spin_modifier);
    } else {
        pieces->BreakByPointHit(part, hit, direction, impulse, m_part_speed_modifier, m_part_spin_modifier);
    }
    info.SetTargetBreak(true);
}

// An explosion has no struck block, so no ray is cast and m_broken is set as soon as the swap
// succeeds. It breaks all attached parts except the first.
void TargetPartMark::BreakVolumetricHit(DamageInfo& info)
{
    if (!m_broken) {
        if (!SwapInBrokenMesh()) return;
        m_broken = true;
    }
    asTargetAnimableObject* pieces = GetTargetAnimable();
    MeshContainer* container = GetMeshContainer();
    if (!pieces || !container) return;
    // Collected in full before the first break, since breaking changes which pieces count as
    // detached.
    std::vector<int32_t> chosen;
    for (int32_t i = 0; i < container->GetObjectCount(); ++i) {
        const char* name = container->GetObjectName(i);
        if (tb::IsPart(name) && !tb::IsFirstPart(name) && !pieces->IsPieceDetached(i)) chosen.push_back(i);
    }
    for (int32_t i : chosen)
        pieces->BreakByExplosion(i, info.GetExplosionCenter(), info.GetExplosionValueB(), info.GetExplosionValueA(),
                                 m_part_speed_modifier, m_part_spin_modifier);
    // Set even when no attached part was left to break.
    info.SetTargetBreak(true);
}

// Only the pieces are reset: the broken mesh stays in and m_broken keeps its value, so a later hit
// on a broken mark goes to the pieces without another swap.
void TargetPartMark::ResetBreak()
{
    if (asTargetAnimableObject* pieces = GetTargetAnimable()) pieces->ResetBreak();
}

// ---- Trail emitters

int32_t TargetPartMark::GetEmitterPin(int32_t object)
{
    // The child map starts with its count: {2, 5, 9} means children 5 and 9. Only direct children
    // are looked at, and the first dummy with the pin word in its name wins.
    MeshContainer* container = GetMeshContainer();
    const int32_t* children = container ? container->GetChildMap(object) : nullptr;
    for (int32_t c = 1; children && c <= children[0]; ++c) {
        const int32_t child = children[c];
        const OBJECT_HEADER* header = container->GetObjectHeader(child);
        const char* name = container->GetObjectName(child);
        if (header && header->type == MOT_DUMMY && name && std::strstr(name, tb::kEmitterPinWord)) return child;
    }
    return -1;
}

void TargetPartMark::BindEmitter(int32_t object)
{
    Target* target = m_handler ? m_handler->GetOwner() : nullptr;
    if (!target || target->getBrokenTrailParticle().empty()) return;
    const int32_t pin = GetEmitterPin(object);
    // A pin of 0 or more came out of the mesh container, so the container needs no null check
    // here.
    const OBJECT_HEADER* header = pin >= 0 ? GetMeshContainer()->GetObjectHeader(pin) : nullptr;
    asAbstractAnimableObject* animable = GetAnimableObject();
    if (!header || !animable) return;
    // Created only once the pin and the animable are known, so a failed lookup leaves no unbound
    // emitter behind. It is bound under the pin's name CRC, the key StopEmitter looks it up by.
    BaseObject* emitter = World::CreateParticle(target->getBrokenTrailParticle().c_str(), true);
    if (emitter) animable->BindBaseObject(emitter->GetID(), header->nameCRC, true);
}

void TargetPartMark::StopEmitter(int32_t object)
{
    const int32_t pin = GetEmitterPin(object);
    const OBJECT_HEADER* header = pin >= 0 ? GetMeshContainer()->GetObjectHeader(pin) : nullptr;
    asAbstractAnimableObject* animable = GetAnimableObject();
    BaseObject* bound = header && animable ? animable->GetBindedObject(header->nameCRC) : nullptr;
    // The type is checked because the lookup returns whatever object is bound to the pin. The
    // emitter is deactivated, not deleted or unbound here.
    if (bound && bound->GetType() == OT_PARTICLE_EMITTER) bound->Deactivate();
}
