// csControllerActorAI: hit reactions by body zone, their rate, and the recovery after a hit.
#include <cstdio>

#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/AIHitZone.h"
#include "controllers/ControllerActorAI.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// Turns a hit into a body clip and, once that clip is ending, into a recovery clip. Hit finds the
// zone of the struck bone, picks a clip for that zone and the current state, and leaves the
// matching recovery in m_recover_animation. AdvanceRecovery, which has to be called repeatedly,
// starts that recovery later. Both start their clips through PlayReaction. The zone and the raised
// impulse are written into the DamageInfo before the clip search and the rate tests, so they stand
// even when no reaction plays.
constexpr float kHitImpulseFactor = 3.0f;
// A reaction waits at least a random time in this range after the last one.
constexpr float kMinReactionPause = 0.22f;
constexpr float kMaxReactionPause = 0.33f;
// Zone categories are numbered 0 to 3 ("legs2").
constexpr int32_t kZoneVariants = 4;
// An AI attacker's hit plays a reaction once in three, unless the bot's behaviour is this one.
constexpr int32_t kOneInThree = 3;
constexpr int32_t kMaxReactionCategories = 16;

// Both ends are excluded, so a window whose two times are equal never opens.
bool InsideWindow(const float (&window)[2], float time) { return time > window[0] && time < window[1]; }

float Now()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

}  // namespace

void csControllerActorAI::Hit(DamageInfo& info)
{
    const uint32_t needed = DamageInfo::HIT_PART_INDEX | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    if (!info.Has(needed) || info.GetHitPartIndex() == -1 || !m_actor || m_actor->GetDestroyed() || !mixer ||
        !descriptor || !m_anim_states || IsPlayingTransition())
        return;
    BaseObject* attacker = HitAttacker(info);
    asAbstractAnimableObject* chain = mixer->GetAnimableObject();
    const char* boneName = HitBoneName(info);
    if (!chain || !boneName) return;
    const uint32_t bone = CalcStringCRC32(boneName);
    VECTOR3 bonePosition(0.0f, 0.0f, 0.0f);
    QUAT boneRotation(0.0f, 0.0f, 0.0f, 1.0f);
    if (!chain->GetAffineParts(bone, &bonePosition, &boneRotation)) return;
    // Signed distance of the hit from the bone along the bone's own Y axis. For an unrotated bone
    // at height 1.0 and a hit at height 1.2 it is 0.2; a hit below the bone gives a negative
    // value.
    const float side = mtDot(info.GetHitPosition() - bonePosition, boneRotation * VECTOR3(0.0f, 1.0f, 0.0f));
    const ai_hit::Zone zone = ai_hit::ZoneOfBone(bone, side);
    info.SetHitReaction(int32_t(zone));
    info.SetImpulse(info.GetImpulse() * kHitImpulseFactor);

    // A hit during a recovery plays one of its delta reactions when its window is open.
    const char* reaction = "hit";
    if (IsPlayingCategory(CategoryIndex("recover"))) {
        const asAnimationInstance* playing = mixer->GetPlayingAnimation();
        const asAnimationDescription* recover = descriptor->GetAnimationDescription(mixer->GetPlayingAnimationIndex());
        if (playing && recover) {
            if (InsideWindow(recover->window1, playing->GetTimePos())) reaction = "delta1";
            else if (InsideWindow(recover->window2, playing->GetTimePos())) reaction = "delta2";
        }
    }
    const auto pickZone = [&] {
        char name[32];
        std::snprintf(name, sizeof(name), "%s%d", ai_hit::ZoneName(zone), g_global_rnd.IntRand(0, kZoneVariants));
        m_hit_zone_category = CategoryIndex(name);
    };
    // A delta reaction skips this and uses the zone category picked last, so it matches the
    // recovery it plays over.
    if (reaction[0] == 'h') pickZone();

    int32_t categories[kMaxReactionCategories];
    const int32_t stateCount = BuildCategoryIndices(m_anim_state, categories);
    const auto pick = [&](const char* kind) {
        // The two slots after the state's categories are rewritten at each call. With 6 state
        // categories they are slots 6 and 7, and 8 are searched.
        categories[stateCount] = CategoryIndex(kind);
        categories[stateCount + 1] = m_hit_zone_category;
        if (categories[stateCount] < 0 || m_hit_zone_category < 0) return -1;
        return RandomAnimation(stateCount + 2, categories);
    };
    int32_t animation = pick(reaction);
    if (animation < 0 && reaction[0] == 'd') {
        reaction = "hit";
        animation = pick(reaction);
    }
    if (animation < 0) return;
    // Only a full hit gets a recovery; a delta reaction stores -1 below, so nothing follows it.
    const int32_t recover = reaction[0] == 'h' ? pick("recover") : -1;

    // The rate: at most one reaction in a short random pause, and fewer for shots of other bots
    // and for a moving actor shot by the player.
    const float now = Now();
    // The pause is drawn anew for each hit: 0.20 s after the last reaction is always too soon,
    // 0.30 s depends on the draw, and 0.34 s always passes.
    if (now - m_last_hit_reaction_time < g_global_rnd.FloatRand(kMinReactionPause, kMaxReactionPause)) return;
    auto* attackerActor = attacker && attacker->GetType() == OT_ACTOR ? static_cast<BaseActor*>(attacker) : nullptr;
    if (attackerActor && attackerActor->IsAI()) {
        if (g_global_rnd.IntRand(0, kOneInThree) != 0) return;
    } else if (attackerActor && attackerActor->IsLocalPlayer()) {
        if (IsMoving() && g_global_rnd.IntRand(0, kOneInThree) != 0) return;
    }

    AimTo(nullptr, nullptr);
    StopLookAt();
    // Set only after the rate tests, so refused hits do not lengthen the pause.
    m_last_hit_reaction_time = now;
    PlayReaction(animation);
    if (m_human_actor) m_human_actor->PlayExpressionName("Hit", false);
    m_recover_animation = recover;
}

bool csControllerActorAI::PlayReaction(int32_t index)
{
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    const asAnimationDescription* description = descriptor ? descriptor->GetAnimationDescription(index) : nullptr;
    if (!mixer || !description) return false;
    // Delta is tested first, so a delta clip that also names a node still plays as a delta. A clip
    // with neither takes the whole body.
    if (description->GetDelta()) return mixer->PlayDeltaAnimation(index);
    if (description->node_crc != 0) return mixer->PlayNodeAnimation(description->node_crc, index, false);
    return mixer->PlayAnimationF(asSlave, index);
}

void csControllerActorAI::AdvanceRecovery()
{
    asActorAnimationMixer* mixer = Mixer();
    if (!m_human_actor || m_recover_animation < 0 || !mixer || !IsPlayingCategory(CategoryIndex("hit")) ||
        !mixer->IsFinishingSlave())
        return;
    mixer->SwitchToKeyframed();
    PlayReaction(m_recover_animation);
    // Cleared so that the recovery starts once per hit.
    m_recover_animation = -1;
}
