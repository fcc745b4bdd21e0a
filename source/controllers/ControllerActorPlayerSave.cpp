// csControllerActorPlayer: the player's save block, after the actor controller's: the view angles
// (pitch, yaw, roll), the input mask of the switched-off abilities joined with the weapons' mask,
// and the gameplay modes' block (empty while the player has no modes to save).
//
// A save is outside input: the load reads the actor controller's block and the player's whole
// block before anything is applied, takes only the bits an input mask has, and refuses a block
// that ends early or holds an angle that is not finite with nothing applied.
#include <cmath>

#include "actors/Actor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerAbilityLink.h"
#include "foundation/scStream.h"

namespace {

struct PlayerBlock {
    VECTOR3 angles{0.0f, 0.0f, 0.0f};
    uint32_t mask = 0;
};

bool ReadPlayerBlock(scStream& stream, PlayerBlock& out)
{
    float* angles[] = {&out.angles.x, &out.angles.y, &out.angles.z};
    for (float* angle : angles)
        if (!stream.ReadFloat(*angle) || !std::isfinite(*angle)) return false;
    if (!stream.ReadDWord(out.mask)) return false;
    out.mask &= csBaseController::MI_ALL;
    return true;
}

}  // namespace

uint32_t csControllerActorPlayer::GetDisabledAbilitiesMask() const
{
    uint32_t mask = 0;
    if (!m_translation_enabled) mask |= MI_TRANSLATION;
    if (!m_rotation_enabled) mask |= MI_ROTATION;
    if (!m_look_x_enabled) mask |= MI_LOOK_X;
    if (!m_look_y_enabled) mask |= MI_LOOK_Y;
    if (!m_turn180_enabled) mask |= MI_TURN_180;
    if (!m_autoframe_enabled) mask |= MI_AUTOFRAME;
    if (!m_huntersense_enabled) mask |= MI_HUNTER_SENSE;
    return mask;
}

bool csControllerActorPlayer::SaveState(scStream& stream)
{
    const bool base = csControllerActor::SaveState(stream);
    const uint32_t mask = GetDisabledAbilitiesMask() | tvk::PlayerAbilityLink::Get().GetWeaponMaskInput();
    return base && stream.WriteFloat(m_camera_rotation.x) && stream.WriteFloat(m_camera_rotation.y) &&
           stream.WriteFloat(m_camera_rotation.z) && stream.WriteDWord(mask);
}

bool csControllerActorPlayer::LoadState(scStream& stream)
{
    // A dry read of everything first: the script object's index (one word), the actor
    // controller's block and the player's.
    const uint32_t start = stream.GetDataSize();
    uint16_t objectIndex = 0;
    SavedBlock base;
    PlayerBlock player;
    const bool whole = stream.ReadWord(objectIndex) && ReadSavedBlock(stream, base) && ReadPlayerBlock(stream, player);
    stream.Seek(start);
    if (!whole) return false;
    if (!csControllerActor::LoadState(stream) || !ReadPlayerBlock(stream, player)) return false;
    m_camera_rotation = player.angles;
    if (m_human_actor && player.mask != 0) m_human_actor->SetMaskInput(player.mask);
    return true;
}
