// csControllerActorAI: the synchronised hand-to-hand fight, its run-up, and the blows it gives and
// takes.
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerActorAI.h"
#include "objects/ActorSeam.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"

namespace {

constexpr float kBlowImpulseFactor = 10.0f;
// A blow from behind (attacker and defender facing the same way) is never blocked.
constexpr float kFromBehindDot = 0.5f;
// Must hold the state's categories plus up to four more: first, second, weapon and opponent.
constexpr int32_t kMaxFightCategories = 16;

// Relies on the three plain attacks being enum values 0 to 2; AttackOutcome then uses the action
// as an array index.
bool InAttack(int32_t action) { return action >= 0 && action <= csControllerActorAI::CFA_ATTACK_RANGED; }

}  // namespace

bool csControllerActorAI::ValidFight(int32_t action, int32_t weapon) const
{
    // Callers test this before they index the category arrays or use Mixer() without a null check.
    return Descriptor() && m_anim_states && action >= 0 && action < CFA_COUNT && weapon >= 0 && weapon < CFW_COUNT;
}

int32_t csControllerActorAI::CloseFightAnimation(int32_t first, int32_t second, int32_t weapon, bool vsPlayer,
                                                 StateCategories withState) const
{
    // Starting CFA_ATTACK_STAND with CFW_BUTT against the player asks for the state's categories
    // followed by close_fight, attack_stand, butt and attacking_player.
    int32_t categories[kMaxFightCategories];
    int32_t count = 0;
    if (withState != StateCategories::None) {
        uint8_t state[AAS_COUNT];
        // The state is edited in a copy, so a mere query leaves the actor's real state untouched.
        for (int32_t slot = 0; slot < AAS_COUNT; ++slot) state[slot] = m_anim_state[slot];
        state[AAS_MOVEMENT_TYPE] = kNone;
        if (withState == StateCategories::Unaimed) state[AAS_AIM_TYPE] = AT_NOAIM;
        count = BuildCategoryIndices(state, categories);
    }
    categories[count++] = first;
    if (second != kNoCategory) categories[count++] = second;
    categories[count++] = m_cf_weapon_categories[weapon];
    categories[count++] = m_cf_action_categories[vsPlayer ? CFA_ATTACKING_PLAYER : CFA_ATTACKING_BOT];
    // One missing category rejects the whole request, so no clip is picked from an incomplete
    // list. kNoCategory is also negative, which is why it is left out above instead of being
    // stored.
    for (int32_t i = 0; i < count; ++i)
        if (categories[i] < 0) return -1;
    return RandomAnimation(count, categories);
}

bool csControllerActorAI::CanStartCloseFight(int32_t action, int32_t weapon, bool vsPlayer)
{
    if (!ValidFight(action, weapon)) return false;
    // Even this check changes the mixer: delta animations may be removed although no fight is
    // started.
    Mixer()->SafeRemoveDeltaAnimations();
    return CloseFightAnimation(m_close_fight_category, m_cf_action_categories[action], weapon, vsPlayer,
                               StateCategories::Unaimed) >= 0;
}

bool csControllerActorAI::StartCloseFight(int32_t action, int32_t weapon, bool vsPlayer)
{
    if (!ValidFight(action, weapon)) return false;
    StopAim();
    const int32_t index = CloseFightAnimation(m_close_fight_category, m_cf_action_categories[action], weapon,
                                              vsPlayer, StateCategories::Unaimed);
    const bool started = index >= 0 && Mixer()->PlayAnimationF(asSlave, index);
    // Opponent, weapon and action are recorded even if no clip was found or played, so a false
    // result still replaces the data of the previous fight.
    m_flags = vsPlayer ? uint8_t(m_flags | kFightingPlayer) : uint8_t(m_flags & ~kFightingPlayer);
    m_close_fight_weapon = weapon;
    m_close_fight_action = action;
    // Arms AdvanceUnansweredAttack, which resolves an attack on the player that gets no answer.
    m_close_fight_started = 1;
    return started;
}

bool csControllerActorAI::CanDoCloseFightRun(int32_t weapon, bool vsPlayer)
{
    if (!ValidFight(CFA_CLOSE_FIGHT_RUN, weapon)) return false;
    return CloseFightAnimation(m_cf_action_categories[CFA_CLOSE_FIGHT_RUN], kNoCategory, weapon, vsPlayer,
                               StateCategories::Whole) >= 0;
}

bool csControllerActorAI::DoCloseFightRun(int32_t weapon, bool vsPlayer)
{
    if (!ValidFight(CFA_CLOSE_FIGHT_RUN, weapon)) return false;
    StopAim();
    const int32_t index = CloseFightAnimation(m_cf_action_categories[CFA_CLOSE_FIGHT_RUN], kNoCategory, weapon,
                                              vsPlayer, StateCategories::Whole);
    // The recorded action, weapon and opponent stay as StartCloseFight left them; an outcome that
    // follows the run-up is derived from those.
    return index >= 0 && Mixer()->PlayAnimationF(asSlave, index);
}

// Plays an outcome or reaction clip chosen by the fight categories alone, whatever state the actor
// is in. The recorded action, weapon and opponent are not changed.
bool csControllerActorAI::DoCloseFight(int32_t action, int32_t weapon, bool vsPlayer)
{
    if (!ValidFight(action, weapon)) return false;
    StopAim();
    // Disarms AdvanceUnansweredAttack, so an attack that already has its outcome is not given a
    // second one.
    m_close_fight_started = 0;
    const int32_t index = CloseFightAnimation(m_close_fight_category, m_cf_action_categories[action], weapon,
                                              vsPlayer, StateCategories::None);
    return index >= 0 && Mixer()->PlayAnimationF(asSlave, index);
}

bool csControllerActorAI::IsDoingCloseFight() { return Descriptor() && IsPlayingCategory(m_close_fight_category); }

bool csControllerActorAI::IsDoingCloseFight(int32_t action)
{
    asActorAnimationMixer* mixer = Mixer();
    // The range test also guards the index into s_cf_action_strings below.
    if (!mixer || !Descriptor() || action < 0 || action >= CFA_COUNT) return false;
    return mixer->IsPlayingAnimation(2, "close_fight", s_cf_action_strings[action]);
}

bool csControllerActorAI::IsDoingCloseFightRun()
{
    return Descriptor() && IsPlayingCategory(m_cf_action_categories[CFA_CLOSE_FIGHT_RUN]);
}

bool csControllerActorAI::IsDoingAnyOf(int32_t first, int32_t last)
{
    // Both ends are included, so the callers depend on each group of three forms being adjacent in
    // the enum.
    for (int32_t action = first; action <= last; ++action)
        if (IsDoingCloseFight(action)) return true;
    return false;
}

bool csControllerActorAI::TestDoingCloseFight() { return IsDoingAnyOf(CFA_ATTACK_RUN, CFA_ATTACK_RANGED); }
bool csControllerActorAI::TestDoingCloseFightSuccess()
{
    return IsDoingAnyOf(CFA_ATTACK_SUCCESS_STAND, CFA_ATTACK_SUCCESS_RANGED);
}
bool csControllerActorAI::TestDoingCloseFightBlocked()
{
    return IsDoingAnyOf(CFA_ATTACK_BLOCKED_STAND, CFA_ATTACK_BLOCKED_RANGED);
}

// attack_run, attack_stand, attack_ranged and their blocked and successful forms.
int32_t csControllerActorAI::AttackOutcome(int32_t attack, bool success)
{
    // Listed in attack order (run, stand, ranged), whereas the outcome values run stand, run,
    // ranged. Adding an offset would mix them up: CFA_ATTACK_RUN + 3 is CFA_ATTACK_BLOCKED_STAND.
    static const int32_t blocked[3] = {CFA_ATTACK_BLOCKED_RUN, CFA_ATTACK_BLOCKED_STAND, CFA_ATTACK_BLOCKED_RANGED};
    static const int32_t succeeded[3] = {CFA_ATTACK_SUCCESS_RUN, CFA_ATTACK_SUCCESS_STAND, CFA_ATTACK_SUCCESS_RANGED};
    if (!InAttack(attack)) return -1;
    return success ? succeeded[attack] : blocked[attack];
}

// Gives an attack on the player its blocked form when the clip is about to end and no outcome has
// come. An unanswered attack_stand thus turns into attack_blocked_stand.
void csControllerActorAI::AdvanceUnansweredAttack()
{
    asActorAnimationMixer* mixer = Mixer();
    if (!mixer || !Descriptor() || !(m_flags & kFightingPlayer) || !m_close_fight_started) return;
    // Waiting for the finishing phase leaves CloseFight_WasDamage the rest of the clip to report a
    // success first.
    if (!(TestDoingCloseFight() || IsDoingCloseFightRun()) || !mixer->IsFinishingSlave()) return;
    if (TestDoingCloseFightSuccess() || TestDoingCloseFightBlocked()) return;
    // A recorded action that is not an attack, such as CFA_BLOCK, gives -1 and nothing is played.
    const int32_t outcome = AttackOutcome(m_close_fight_action, false);
    if (outcome >= 0) DoCloseFight(outcome, m_close_fight_weapon, true);
}

void csControllerActorAI::CloseFight_WasDamage()
{
    // An attack already shown as blocked stays blocked, even if damage is reported afterwards.
    if (!Descriptor() || !(TestDoingCloseFight() || IsDoingCloseFightRun()) || TestDoingCloseFightBlocked()) return;
    // Switching off ignores the speed argument; the current one is passed just to fill the
    // parameter.
    SwitchCameraSync(false, m_camera_sync_speed);
    const int32_t outcome = AttackOutcome(m_close_fight_action, true);
    if (outcome >= 0) DoCloseFight(outcome, m_close_fight_weapon, (m_flags & kFightingPlayer) != 0);
}

void csControllerActorAI::CloseFightHit(DamageInfo& info)
{
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!mixer || !descriptor || !m_actor) return;
    // Scaled before the block is decided, so a blocked blow loses its damage but keeps the larger
    // impulse.
    info.SetImpulse(info.GetImpulse() * kBlowImpulseFactor);
    BaseObject* source = info.Has(DamageInfo::SOURCE) ? info.GetSource() : nullptr;
    BaseObject* attacker = source && source->GetType() == OT_ACTOR ? source : nullptr;
    // A bullet stands for its owner, so the code below treats the shooter as the striker.
    if (source && source->GetType() == OT_BULLET && tvk::ActorSeam::Installed())
        attacker = tvk::ActorSeam::Installed()->GetBulletOwner(source);
    // A blow of no actor has nobody to answer: it is taken as an unblockable blow of a non-player.
    auto* striker = attacker && attacker->GetType() == OT_ACTOR ? static_cast<BaseActor*>(attacker) : nullptr;
    // Null for a striker with another kind of controller; its action and weapon can't be read
    // then.
    auto* strikerAI = striker ? dynamic_cast<csControllerActorAI*>(striker->GetControllerActor()) : nullptr;
    const bool fromPlayer = striker && striker->IsPlayer();

    bool blocked = false;
    if (IsDoingCloseFight(CFA_BLOCK) && striker) {
        const asAnimationInstance* playing = mixer->GetPlayingAnimation();
        const asAnimationDescription* block = descriptor->GetAnimationDescription(mixer->GetPlayingAnimationIndex());
        // The fallback of -1 lies before any window that starts at 0 or later, so without a
        // playing instance such a block fails.
        const float time = playing ? playing->GetTimePos() : -1.0f;
        // Both limits are exclusive: with a window of 0.2 to 0.6, time 0.3 blocks and time 0.2
        // does not.
        const bool inWindow = block && time > block->window1[0] && time < block->window1[1];
        // For unit directions, fighters face to face give -1 and can block, while a blow from
        // straight behind gives 1 and gets through. Exactly 0.5, 60 degrees apart, still blocks.
        blocked = inWindow && mtDot(striker->GetDirection(), m_actor->GetDirection()) <= kFromBehindDot;
    }
    if (blocked) {
        info.SetDamage(0.0f);
        // The damage is already cancelled at this point; without an AI striker there is no pair of
        // clips to play, so the block clip simply goes on.
        if (!strikerAI) return;
        // Read before the striker gets its new clip, which would replace the attack being tested.
        // Anything other than attack_stand counts as a run.
        const bool standing = strikerAI->IsDoingCloseFight(CFA_ATTACK_STAND);
        const int32_t weapon = strikerAI->GetCFWeaponUsed();
        // Both fighters use the striker's weapon and the same standing or running form, so that
        // their clips match.
        DoCloseFight(standing ? CFA_BLOCK_SUCCESS_STAND : CFA_BLOCK_SUCCESS_RUN, weapon, false);
        strikerAI->DoCloseFight(standing ? CFA_ATTACK_BLOCKED_STAND : CFA_ATTACK_BLOCKED_RUN, weapon, false);
        return;
    }
    // Tested before strikerAI, so a player gets the attacking_player clips whatever its controller
    // is. The defender's own recorded weapon selects the clip, and the standing form is used.
    if (fromPlayer) {
        DoCloseFight(CFA_HIT_STAND, m_close_fight_weapon, true);
    } else if (strikerAI) {
        const bool standing = strikerAI->IsDoingCloseFight(CFA_ATTACK_STAND);
        DoCloseFight(standing ? CFA_HIT_STAND : CFA_HIT_RUN, strikerAI->GetCFWeaponUsed(), false);
    }
}
