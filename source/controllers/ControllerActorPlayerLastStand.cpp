// csControllerActorPlayer: last stand, the knocked-down state of a multiplayer game from which a
// team-mate revives the player. Outside a multiplayer game there is none.
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/SessionManager.h"

namespace {

// A random clip of the descriptor holding both categories; -1 when none (or a category is unknown).
int32_t RandomClip(const asAnimationDescriptor& descriptor, const char* first, const char* second)
{
    // An unknown category would reach the draw as -1, so both indices are checked before it.
    const int32_t categories[] = {descriptor.GetCategoryIndex(first), descriptor.GetCategoryIndex(second)};
    if (categories[0] < 0 || categories[1] < 0) return -1;
    return descriptor.GetRandomAnimationIndex(2, categories);
}

constexpr float kLastStandBlend = 0.15f;

}  // namespace

// An injured player outside a multiplayer game is therefore not in last stand.
bool csControllerActorPlayer::IsLastStand() { return SessionManager::IsMultiplayer() && IsInjuried(); }

// Goes by the clip being played, not by the injured state, so a player still in the enter clip is
// not yet reported as ready for revival.
bool csControllerActorPlayer::CanRevive()
{
    asActorAnimationMixer* mixer = Mixer();
    return SessionManager::IsMultiplayer() && mixer && mixer->IsPlayingAnimation(2, "last_stand", "stand");
}

void csControllerActorPlayer::LastStandEnter()
{
    const asAnimationDescriptor* descriptor = Descriptor();
    asActorAnimationMixer* mixer = Mixer();
    // An already knocked-down player is turned away here, so a repeated call does not restart the
    // clips.
    if (!SessionManager::IsMultiplayer() || !descriptor || !mixer || IsLastStand()) return;
    Stop();
    const int32_t enter = RandomClip(*descriptor, "last_stand", "enter");
    const int32_t stand = RandomClip(*descriptor, "last_stand", "stand");
    // Both clips are needed; with one missing neither plays, though Stop has already run.
    if (enter < 0 || stand < 0) return;
    mixer->PlayAnimationExF(2.0f, kLastStandBlend, 0.0f, true, 0, stand, nullptr);
    mixer->PlayAnimationExF(2.0f, kLastStandBlend, 0.0f, true, 1, enter, nullptr);
}

void csControllerActorPlayer::LastStandRevival()
{
    const asAnimationDescriptor* descriptor = Descriptor();
    asActorAnimationMixer* mixer = Mixer();
    if (!SessionManager::IsMultiplayer() || !descriptor || !mixer || !IsLastStand()) return;
    const int32_t revival = RandomClip(*descriptor, "last_stand", "revival");
    // Without a revival clip the method ends before the die timer and the health are touched.
    if (revival < 0) return;
    ChangeStage(GetStage());
    mixer->PlayAnimationExF(2.0f, kLastStandBlend, 0.0f, true, 1, revival, nullptr);
    if (!m_actor) return;
    // Hit sets this timer to kKnockDownDieTimer at the knock-down; revival overwrites it with -1
    // and then puts health back to its base value.
    m_actor->SetDieTimer(-1.0f);
    if (ActorProperties* properties = Properties()) properties->SetHealth(properties->GetBaseHealth());
}
