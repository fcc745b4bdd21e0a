// The save block of csControllerActor, after the script object's own step: position (three
// floats), yaw, the seven state bytes, an aiming byte with the aim point when it is 1, a looking
// byte with the look-at point when it is 1.
//
// A save is outside input and the state bytes index the fixed tables of the animation states: the
// whole block is read before anything is applied, and a block that ends early, holds a state byte
// outside its slot's dimension (255 only where a slot may be empty), a flag byte other than 0 or 1
// or a value that is not finite is refused with nothing applied.
//
// The motion the block leaves out (the input and smoothed velocities, the capsule's velocity after
// its last move and its body's velocity now, the ground state) has a record of its own, which the
// title's checkpoint block carries. Loaded, it waits for the first frame with the clips, after the
// restored state has been played again (which stops the actor first), so that the restored actor's
// first move is the saved one's next move. It is read whole before it is kept; a record that ends
// early, holds a value that is not finite or a ground state outside -1..3 is refused.
#include <cmath>
#include <cstring>

#include <btBulletDynamicsCommon.h>

#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActor.h"
#include "foundation/scStream.h"

namespace {

bool ReadFinite(scStream& stream, float& out) { return stream.ReadFloat(out) && std::isfinite(out); }

bool ReadPoint(scStream& stream, VECTOR3& out)
{
    return ReadFinite(stream, out.x) && ReadFinite(stream, out.y) && ReadFinite(stream, out.z);
}

bool WritePoint(scStream& stream, const VECTOR3& point)
{
    return stream.WriteFloat(point.x) && stream.WriteFloat(point.y) && stream.WriteFloat(point.z);
}

// A flag byte and, when it is 1, the point after it.
bool ReadOptionalPoint(scStream& stream, bool& present, VECTOR3& point)
{
    uint8_t flag = 0;
    if (!stream.ReadByte(flag) || flag > 1) return false;
    present = flag == 1;
    return !present || ReadPoint(stream, point);
}

bool WriteOptionalPoint(scStream& stream, bool present, const VECTOR3& point)
{
    return stream.WriteByte(present ? 1 : 0) && (!present || WritePoint(stream, point));
}

btRigidBody* CapsuleBody(BaseActor* actor) { return actor ? actor->GetPhyCharacter().GetBody() : nullptr; }

}  // namespace

bool csControllerActor::IsStoredStateByte(int32_t slot, uint8_t value)
{
    if (slot < 0 || slot >= AAS_COUNT) return false;
    if (value < csActorAnimStates::s_actor_anim_state_counts[slot]) return true;
    // Standing has no direction; a reset state has no grip and no action position.
    return value == kNone && (slot == AAS_MOVE_DIRECTION || slot == AAS_WEAPON_TYPE || slot == AAS_ACTION_POS);
}

bool csControllerActor::ReadSavedBlock(scStream& stream, SavedBlock& out)
{
    if (!ReadPoint(stream, out.position) || !ReadFinite(stream, out.yaw)) return false;
    for (int32_t slot = 0; slot < AAS_COUNT; ++slot)
        if (!stream.ReadByte(out.state[slot]) || !IsStoredStateByte(slot, out.state[slot])) return false;
    return ReadOptionalPoint(stream, out.aiming, out.aim_target) &&
           ReadOptionalPoint(stream, out.looking, out.look_target);
}

bool csControllerActor::SaveState(scStream& stream)
{
    if (!csBaseController::SaveState(stream)) return false;
    if (!WritePoint(stream, m_position) || !stream.WriteFloat(m_yaw)) return false;
    for (int32_t slot = 0; slot < AAS_COUNT; ++slot)
        if (!stream.WriteByte(m_anim_state[slot])) return false;
    asActorAnimationMixer* mixer = Mixer();
    VECTOR3 aim{0.0f, 0.0f, 0.0f};
    VECTOR3 look{0.0f, 0.0f, 0.0f};
    VECTOR3 start;
    const bool aiming = mixer && mixer->HasAimTarget();
    // Before the mixer's first frame the body points nowhere yet: the requested point stands in.
    if (aiming && !mixer->GetAimVectors(start, aim)) mixer->GetAimDesiredTarget(aim);
    const bool looking = mixer && mixer->IsLookingAt() && mixer->GetActualLookAtTarget(look);
    return WriteOptionalPoint(stream, aiming, aim) && WriteOptionalPoint(stream, looking, look);
}

bool csControllerActor::LoadState(scStream& stream)
{
    if (!csBaseController::LoadState(stream)) return false;
    SavedBlock block;
    if (!ReadSavedBlock(stream, block)) return false;
    SetPositionAndYaw(block.position, block.yaw, true, true);
    // Until the first frame with the clips there, a new description (the clips arriving after
    // the map loader's restore, or the body set up again after it) plays this state again in
    // place of the standing one it resets to.
    m_restored_block = block;
    m_restore_pending = true;
    std::memcpy(m_anim_state, block.state, sizeof(m_anim_state));
    if (m_anim_states) ApplyRestoredState(block);
    if (m_actor) m_fall_reference = m_actor->GetPosition().y;
    m_step_event_pending = false;
    return true;
}

void csControllerActor::ApplyRestoredState(const SavedBlock& block)
{
    SwitchToState(block.state, 1.0f);
    if (block.aiming) AimTo(&block.aim_target, nullptr);
    if (block.looking) LookAt(block.look_target);
}

bool csControllerActor::SaveControllerState(scStream& stream) { return SaveState(stream); }

bool csControllerActor::LoadControllerState(scStream& stream) { return LoadState(stream); }

bool csControllerActor::SaveMotion(scStream& stream)
{
    const btRigidBody* body = CapsuleBody(m_actor);
    const btVector3 zero(0.0f, 0.0f, 0.0f);
    const btVector3 centre = body ? body->getWorldTransform().getOrigin() : zero;
    const btVector3 velocity = body ? body->getLinearVelocity() : zero;
    return WritePoint(stream, m_input_xz_velocity) && WritePoint(stream, m_smoothed_xz_velocity) &&
           stream.WriteFloat(m_capsule_start_velocity[0]) && stream.WriteFloat(m_capsule_start_velocity[1]) &&
           WritePoint(stream, VECTOR3(centre.x(), centre.y(), centre.z())) &&
           WritePoint(stream, VECTOR3(velocity.x(), velocity.y(), velocity.z())) &&
           stream.WriteDWord(uint32_t(m_character_state));
}

bool csControllerActor::ReadMotion(scStream& stream, Motion& out)
{
    Motion motion;
    uint32_t state = 0;
    if (!ReadPoint(stream, motion.input_velocity) || !ReadPoint(stream, motion.smoothed_velocity) ||
        !ReadFinite(stream, motion.capsule_start_velocity[0]) ||
        !ReadFinite(stream, motion.capsule_start_velocity[1]) || !ReadPoint(stream, motion.body_centre) ||
        !ReadPoint(stream, motion.body_velocity) || !stream.ReadDWord(state))
        return false;
    motion.character_state = int32_t(state);
    if (motion.character_state < -1 || motion.character_state > 3) return false;
    out = motion;
    return true;
}

void csControllerActor::ApplyRestoredMotion()
{
    if (!m_restored_motion) return;
    const Motion& motion = *m_restored_motion;
    m_input_xz_velocity = motion.input_velocity;
    m_smoothed_xz_velocity = motion.smoothed_velocity;
    m_capsule_start_velocity[0] = motion.capsule_start_velocity[0];
    m_capsule_start_velocity[1] = motion.capsule_start_velocity[1];
    // Out of the physics (-1) or in it is the restored body's: only the state on the ground or in
    // the air is taken.
    if ((motion.character_state == -1) == (m_character_state == -1)) m_character_state = motion.character_state;
    if (m_character_state != -1) {
        if (btRigidBody* body = CapsuleBody(m_actor)) {
            btTransform transform = body->getWorldTransform();
            transform.setOrigin(btVector3(motion.body_centre.x, motion.body_centre.y, motion.body_centre.z));
            body->setCenterOfMassTransform(transform);
            body->setLinearVelocity(btVector3(motion.body_velocity.x, motion.body_velocity.y, motion.body_velocity.z));
        }
    }
    m_restored_motion.reset();
}
