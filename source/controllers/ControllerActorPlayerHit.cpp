// csControllerActorPlayer: the reaction to a hit. A hit plays a clip of the struck side on the upper
// body; a leg hit may knock the player down into last stand on the authority of a multiplayer
// game (the injured state, the die timer, the weapon of slot 2, the crouch), from which the
// recover clip follows. Reactions are at least a random 0.22 to 0.33 s apart.
#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerAbilityLink.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "input/GuiHost.h"
#include "objects/DamageInfo.h"
#include "world/World.h"

namespace {

enum class LegSide { None, Left, Right };

LegSide LegOfBone(const char* bone)
{
    if (!bone) return LegSide::None;
    static const uint32_t left[] = {CalcStringCRC32("Bip01 L Thigh"), CalcStringCRC32("Bip01 L Calf")};
    static const uint32_t right[] = {CalcStringCRC32("Bip01 R Thigh"), CalcStringCRC32("Bip01 R Calf")};
    const uint32_t crc = CalcStringCRC32(bone);
    if (crc == left[0] || crc == left[1]) return LegSide::Left;
    if (crc == right[0] || crc == right[1]) return LegSide::Right;
    return LegSide::None;
}

constexpr int32_t kHitCategories = 6;
constexpr float kHitBlend = 0.15f;

}  // namespace

void csControllerActorPlayer::Hit(DamageInfo& info)
{
    const uint32_t needed = DamageInfo::HIT_PART_INDEX | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
    if (!info.Has(needed) || !m_anim_states || info.GetHitPartIndex() == -1 || !m_actor) return;
    BaseObject* shooter = HitAttacker(info);
    const bool front = mtDot(m_actor->GetDirection(), info.GetDirection()) < 0.0f;

    // The knock-down: a leg hit of a living player, unless the game spares team-mates from the
    // shooter or the draw spares the player.
    const LegSide leg = LegOfBone(HitBoneName(info));
    bool knockDown = leg != LegSide::None && !m_actor->IsDead();
    if (knockDown && shooter) {
        NoTeamDamageRecord record;
        record.shooter = shooter;
        record.player = m_actor;
        if (tvk::GuiHost::Get().GetCurrentStateData("NoTeamDamage", &record)) knockDown = false;
    }
    if (knockDown && g_global_rnd.UnitRand() < kKnockDownSpare) knockDown = false;
    if (IsLastStand()) return;

    const char* stateName = !knockDown ? "abdomen" : leg == LegSide::Left ? "leftthigh" : "rightthigh";
    int32_t slot = 0, value = 0;
    if (!csActorAnimStates::GetStateIndices(stateName, slot, value) || slot < 0 || slot >= AAS_COUNT) return;
    tvk::GuiHost::Get().SendStateEvent("OnActorPlayerHit", m_actor);

    const int32_t* const* perValue = m_anim_states->GetCategoryIndices();
    const auto valueCategory = [&](int32_t dimension, int32_t index) {
        return index >= 0 && index < csActorAnimStates::s_actor_anim_state_counts[dimension] ? perValue[dimension][index]
                                                                                              : -1;
    };
    int32_t categories[kHitCategories] = {
        CategoryIndex("hit"),      valueCategory(AAS_STAGE, GetStage()), CategoryIndex("aim"),
        valueCategory(slot, value), CategoryIndex(front ? "forward" : "backward"),
        valueCategory(AAS_WEAPON_TYPE, GetWeaponType()),
    };
    const auto pick = [&] {
        for (int32_t category : categories)
            if (category < 0) return -1;
        return RandomAnimation(kHitCategories, categories);
    };
    const int32_t hitAnimation = pick();
    if (hitAnimation < 0) return;
    categories[0] = CategoryIndex("recover");
    const int32_t recoverAnimation = pick();

    const float now = WorldTime();
    if (now - m_last_hit_time < g_global_rnd.FloatRand(kMinHitPause, kMaxHitPause)) return;
    m_last_hit_time = now;

    if (knockDown && SessionManager::IsAuthority()) {
        Stop();
        if (m_human_actor) tvk::PlayerAbilityLink::Get().SwitchWeapon(*m_human_actor, kKnockDownWeaponSlot);
        if (!IsCrouched()) SwapCrouch();
        SwitchToState(slot, value);
        m_actor->SetDieTimer(kKnockDownDieTimer);
        if (IsLocalPlayer()) {
            if (m_human_actor) tvk::PlayerAbilityLink::Get().ResetWeaponEffects(*m_human_actor);
            if (ActorProperties* properties = Properties()) properties->PlayLastStandSound();
        }
    }
    m_recover_anim_idx = recoverAnimation;

    asActorAnimationMixer* mixer = Mixer();
    if (mixer && IsLastStand()) {
        mixer->PlayAnimationExF(2.0f, kHitBlend, 0.0f, true, 1, hitAnimation, nullptr);
        m_recover_anim_pending = true;
    } else if (mixer && !mixer->IsPlayingNodeAnimation(1, "reload") && !mixer->IsPlayingNodeAnimation(1, "combat_short") &&
               now > GetWeaponChangePauseEnd()) {
        mixer->PlayNodeAnimation(CalcStringCRC32("Bip01 Spine2"), hitAnimation, false);
    }
    info.SetImpulse(info.GetImpulse() * 3.0f);
}
