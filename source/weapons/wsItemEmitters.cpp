// wsItem: the particle emitters on the item's pins (one record per pin, a first-person and a
// third-person emitter each) and the spawn, pick-up and pull effects.
#include <cstring>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/Quaternion.h"
#include "particles/Emitter.h"
#include "scene/Camera.h"
#include "scene/TrackObject.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "world/World.h"

namespace {

// An empty or missing pin name has CRC 0.
uint32_t PinCRC(const char* pin) { return pin && *pin ? CalcStringCRC32(pin) : 0; }

// A light-gun player's flash starts this far along the shoot ray.
constexpr float kScreenAimEmitterDistance = 0.1f;

// Stops an emitter for good and hands it to the world's reset bin (without a world nothing else
// holds it, so it goes at once).
void DiscardEmitter(Emitter*& emitter)
{
    // An empty slot is left alone, so callers need no null test of their own and may discard the
    // same slot twice.
    if (!emitter) return;
    if (emitter->IsActive()) emitter->Kill();
    if (World* world = World::GetWorld()) {
        world->AddToResetBin(emitter);
    } else {
        emitter->Destructor();
        delete emitter;
    }
    // The parameter is a reference to the caller's pointer, so the slot itself is emptied here and
    // nothing can reach the emitter through it afterwards.
    emitter = nullptr;
}

}  // namespace

void wsItem::ReleaseEmitterSlot(Emitter*& emitter) { DiscardEmitter(emitter); }

// Only the emitters go: the records stay in m_emitters with both slots null, so an index handed
// out earlier still finds its record and EmitParticles simply does nothing for it.
void wsItem::DestroyEmitters()
{
    for (EmitterInfo& info : m_emitters) {
        DiscardEmitter(info.tp_emitter);
        DiscardEmitter(info.fp_emitter);
    }
    DiscardEmitter(m_spawn_emitter);
    DiscardEmitter(m_pickup_emitter);
    DiscardEmitter(m_pull_emitter);
}

// A null pin and an empty one both have CRC 0 and therefore share one record. CreateEmitterFnc
// looks here before it adds, which keeps the records unique by CRC, so the first match is the one
// wanted. An unknown pin gives -1, which GetEmitterInfo turns into a null pointer.
int wsItem::GetEmitterInfoIx(const char* pin) const
{
    const uint32_t crc = PinCRC(pin);
    for (int i = 0; i < m_emitters.GetCount(); ++i)
        if (m_emitters[i].pin_crc == crc) return i;
    return -1;
}

wsItem::EmitterInfo* wsItem::GetEmitterInfo(int index)
{
    return index >= 0 && index < m_emitters.GetCount() ? &m_emitters[index] : nullptr;
}

Emitter* wsItem::GetEmitter(int index, bool first_person)
{
    EmitterInfo* info = GetEmitterInfo(index);
    if (!info) return nullptr;
    return first_person ? info->fp_emitter : info->tp_emitter;
}

int wsItem::CreateEmitter(const char* path, const char* pin) { return CreateEmitterFnc(path, pin, true); }
int wsItem::CreateEmitter3(const char* path, const char* pin) { return CreateEmitterFnc(path, pin, false); }

// Gives the pin's record a new emitter for one of the two views and returns the record's index,
// the number EmitParticles and StopParticles take. For example, CreateEmitter on a new pin adds
// record 0 with only fp_emitter set; CreateEmitter3 on the same pin then finds record 0, fills
// tp_emitter and returns 0 again.
int wsItem::CreateEmitterFnc(const char* path, const char* pin, bool first_person)
{
    int index = GetEmitterInfoIx(pin);
    if (index >= 0) {
        EmitterInfo& info = m_emitters[index];
        // The old emitter goes before the new one is made, so a null path or a failed creation
        // returns -1 and leaves this view's slot empty; the other view's emitter is not touched.
        ReleaseEmitterSlot(first_person ? info.fp_emitter : info.tp_emitter);
    }
    Emitter* emitter = path ? Emitter::CreateParticleEngine(path, MATRIX4::IdentityMatrix) : nullptr;
    if (!emitter) return -1;
    if (GetOwner()) emitter->SetOwner(GetOwner());
    // A new emitter waits inactive until EmitParticles starts it.
    emitter->Deactivate();
    if (index >= 0) {
        EmitterInfo& info = m_emitters[index];
        (first_person ? info.fp_emitter : info.tp_emitter) = emitter;
        return index;
    }
    EmitterInfo info;
    info.fp_emitter = first_person ? emitter : nullptr;
    info.tp_emitter = first_person ? nullptr : emitter;
    info.pin_crc = PinCRC(pin);
    return m_emitters.Add(info);
}

// The result tells whether the record has no emitter left, not whether this call released one. The
// emptied record keeps its place, so the indices of the other pins do not shift.
bool wsItem::ReleaseEmitterFnc(const char* pin, bool first_person)
{
    EmitterInfo* info = GetEmitterInfo(GetEmitterInfoIx(pin));
    if (!info) return false;
    ReleaseEmitterSlot(first_person ? info->fp_emitter : info->tp_emitter);
    return !info->fp_emitter && !info->tp_emitter;
}

bool wsItem::ReleaseEmitter(const char* pin)
{
    // Order matters only for the partial results: with both emitters present the first call
    // returns false because fp_emitter is still there, and the second returns true. A known pin
    // therefore ends in true and an unknown one in false.
    const bool third = ReleaseEmitterFnc(pin, false);
    const bool first = ReleaseEmitterFnc(pin, true);
    return third || first;
}

void wsItem::EmitParticles(int index)
{
    EmitterInfo* info = GetEmitterInfo(index);
    if (!info) return;
    const bool first_person = IsFirstPersonOwner();
    Emitter* emitter = first_person ? info->fp_emitter : info->tp_emitter;
    // The fallback goes one way: a third-person owner may use the first-person emitter, but a
    // first-person owner without an fp_emitter gets no particles.
    if (!first_person && !emitter) emitter = info->fp_emitter;
    if (!emitter) return;
    // The emitter about to start is normally still inactive, so the update must include inactive
    // ones; with true it would be skipped and start from its old place.
    UpdateEmitters(false);
    // First-person particles render with the item's own field of view.
    if (emitter == info->fp_emitter) emitter->SetFovBias(m_model_fov);
    emitter->Activate();
}

void wsItem::StopParticles(int index, bool kill)
{
    EmitterInfo* info = GetEmitterInfo(index);
    if (!info) return;
    // Both views are stopped, because the owner's view may have changed since the start. The
    // pointers stay in their slots either way.
    for (Emitter* emitter : {info->tp_emitter, info->fp_emitter}) {
        if (!emitter) continue;
        if (kill) emitter->Kill();
        else emitter->Deactivate();
    }
}

// Moves the current view's emitters to their pins. With only_active set, emitters at rest are
// skipped; without an owner, a mixer or its animable object nothing moves.
void wsItem::UpdateEmitters(bool only_active)
{
    if (m_emitters.IsEmpty() || !m_owner_actor) return;
    const bool first_person = IsFirstPersonOwner();
    // In first person the pins are those of the inventory's first-person mixer.
    asAnimationMixer* mixer = first_person ? (m_inventory ? m_inventory->GetWeaponMixer() : nullptr)
                                           : m_owner_actor->GetAnimationMixer();
    asAbstractAnimableObject* pins = mixer ? mixer->GetAnimableObject() : nullptr;
    if (!pins) return;
    const bool screen_aim = IsScreenAimEmitterPlay(first_person);
    for (EmitterInfo& info : m_emitters) {
        Emitter* emitter = first_person ? info.fp_emitter : info.tp_emitter;
        if (!emitter || (only_active && !emitter->IsActive())) continue;
        float fov = m_model_fov;
        if (screen_aim) {
            // In screen aim only the shot pin has a place to go, the shoot ray. Emitters on other
            // pins, and the shot emitter when there is no aim camera, keep their last matrix.
            if (info.pin_crc != ShotPinCRC() || !PlaceEmitterAtScreenAim(*emitter, fov)) continue;
        } else {
            // Zero offset and identity rotation are the starting values, so the matrix is built
            // from defined numbers in any case.
            VECTOR3 position(0.0f, 0.0f, 0.0f);
            QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
            pins->GetAffineParts(info.pin_crc, &position, &rotation);
            MATRIX4 matrix;
            mtQuatToMatrix(rotation, matrix);
            matrix.SetTranslation(position);
            emitter->SetMatrix(matrix);
        }
        emitter->UpdatePos();
        if (first_person) emitter->SetFovBias(fov);
    }
}

uint32_t wsItem::ShotPinCRC()
{
    // The CRC is worked out on the first call and kept, since UpdateEmitters compares it for each
    // emitter it places in screen aim.
    static const uint32_t crc = CalcStringCRC32("pin_shot");
    return crc;
}

bool wsItem::IsScreenAimEmitterPlay(bool first_person) const
{
    // Screen aim needs a hidden weapon, whose pins give no useful muzzle position, and either the
    // pointer controls or a shooting gallery weapon. After that first person qualifies at once,
    // while third person also needs a local player in third-person combat.
    if (!m_inventory || !(g_wii_controls || m_inventory->IsWeaponShootingGallery()) || !m_inventory->IsWeaponHidden())
        return false;
    if (first_person) return true;
    const auto* player =
        m_owner_actor ? dynamic_cast<const csControllerActorPlayer*>(m_owner_actor->GetControllerActor()) : nullptr;
    return player && m_owner_actor->IsLocalPlayerInput() && player->IsThirdPersonCombatActive();
}

// Returns false and leaves the emitter and fov as they were when the owner has no player
// controller or no aim camera. On success fov changes only if a camera is found, so the caller's
// default survives otherwise.
bool wsItem::PlaceEmitterAtScreenAim(Emitter& emitter, float& fov) const
{
    auto* player = m_owner_actor ? dynamic_cast<csControllerActorPlayer*>(m_owner_actor->GetControllerActor()) : nullptr;
    const csPlayerCameraScreenAim* aim = player ? player->GetCameraScreenAim() : nullptr;
    if (!aim) return false;
    MATRIX4 matrix = m_owner_actor->GetCurrentMatrix();
    // The actor's rotation is kept and only the position replaced: a shoot position of (0, 1.5, 0)
    // with direction (0, 0, 1) puts the emitter at (0, 1.5, 0.1).
    matrix.SetTranslation(aim->GetShootPosition() + aim->GetShootDirection() * kScreenAimEmitterDistance);
    emitter.SetMatrix(matrix);
    // While a track's camera switch holds the view, the world's camera is the one looked through.
    World* world = World::GetWorld();
    const Camera* camera = g_cutscene_camera_view && world ? dynamic_cast<const Camera*>(world->GetCurrentCamera())
                                                           : m_owner_actor->GetCamera();
    if (camera) fov = camera->GetFov();
    return true;
}

void wsItem::PickUpItemEmitters()
{
    if (m_pickup_particle_path) {
        MATRIX4 matrix = GetCurrentMatrix();
        // An autorotating item floats: its effect starts a unit higher.
        if (getAutorotate()) matrix.SetTranslation(matrix.GetTranslation() + VECTOR3(0.0f, 1.0f, 0.0f));
        // An item can be picked up more than once, so the effect of an earlier pick-up is released
        // before its slot is overwritten.
        ReleaseEmitterSlot(m_pickup_emitter);
        m_pickup_emitter = Emitter::CreateParticleEngine(m_pickup_particle_path.get(), matrix);
    }
    // The spawn and pull effects belong to an item lying in the world and end here even when there
    // is no pick-up effect.
    ReleaseEmitterSlot(m_spawn_emitter);
    ReleaseEmitterSlot(m_pull_emitter);
}
