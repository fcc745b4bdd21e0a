// csControllerAnimal: the zone of a hit, hit reactions rationed by the hit bucket, and death by a
// death clip or as a ragdoll.
#include <cstring>

#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "controllers/ControllerAnimal.h"
#include "controllers/PlayerBulletLink.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

// HitZone reads the part and the position, so a hit lacking them cannot be sorted into a zone.
constexpr uint32_t kHitNeeds = DamageInfo::HIT_PART_INDEX | DamageInfo::HIT_POSITION | DamageInfo::DIRECTION;
// A bullet hit with a larger explosion radius than this counts as an explosion.
constexpr float kExplosionRadius = 0.1f;
constexpr uint32_t kExplosiveBullet = 1;
// A knock-down clip used as a death clip ends at a slightly random time.
constexpr float kFallbackDeathJitter = 0.1f;
// Hit and AnimalAnimationDie each append up to four entries after those of BuildCategoryIndices,
// which leaves that call room for twelve. Raise this when adding a category.
constexpr int32_t kMaxAnimalCategories = 16;
constexpr int32_t kPlayUltimate = 2;

// A part index can be present and still be -1, which names no part.
bool CarriesPart(const DamageInfo& info) { return info.Has(kHitNeeds) && info.GetHitPartIndex() != -1; }

}  // namespace

// ---- Zones ---------------------------------------------------------------------------------------

const char* csControllerAnimal::ZoneOf(uint32_t boneCrc, const VECTOR3& bonePosition, const QUAT& boneRotation,
                                       const VECTOR3& hitPosition) const
{
    // Left is the positive side of the bone's own y axis. A hit exactly on the dividing plane
    // gives 0 and counts as right.
    const bool left = mtDot(hitPosition - bonePosition, boneRotation * VECTOR3(0.0f, 1.0f, 0.0f)) > 0.0f;
    // Zones are searched in list order and the first match wins, so order matters when two zones
    // share a bone and side.
    for (const Zone& zone : m_zones) {
        for (size_t i = 0; i < zone.bones.size(); ++i) {
            if (zone.bones[i] != boneCrc) continue;
            const int32_t side = zone.sides[i];
            // For a one-sided entry both comparisons must agree: a right-side entry gives false,
            // which matches a hit where left is false.
            if (side == kSideBoth || (side == kSideLeft) == left) return zone.name.c_str();
        }
    }
    return kRestZone;
}

const char* csControllerAnimal::HitZone(const DamageInfo& info) const
{
    // A part outside the mesh's bodies names no bone: the rest of the body.
    const char* bone = HitBoneName(info);
    asActorAnimationMixer* mixer = Mixer();
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    if (!bone || !chain) return kRestZone;
    // Zones store their bones as CRCs, so the name has to be hashed the same way before ZoneOf can
    // compare it.
    const uint32_t crc = CalcStringCRC32(bone);
    VECTOR3 position(0.0f, 0.0f, 0.0f);
    QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
    chain->GetAffineParts(crc, &position, &rotation);
    return ZoneOf(crc, position, rotation, info.GetHitPosition());
}

// Null when no zone has the name, as for kRestZone unless the template defines a zone called that.
// The pointer refers into m_zones and does not outlive a change to that vector.
const csControllerAnimal::Zone* csControllerAnimal::FindZone(const char* name) const
{
    for (const Zone& zone : m_zones)
        if (zone.name == name) return &zone;
    return nullptr;
}

float csControllerAnimal::StumbleProbability(float distance) const
{
    const Params& p = m_params;
    // The two early returns clamp the ends and also keep the divisor below above zero, since only
    // a distance strictly between the limits gets past them.
    if (distance <= p.min_stumble_dist) return p.min_stumble_probability;
    if (distance >= p.max_stumble_dist) return p.max_stumble_probability;
    const float t = (distance - p.min_stumble_dist) / (p.max_stumble_dist - p.min_stumble_dist);
    // With limits 0 and 100 and probabilities 0.2 and 0.8, a distance of 25 gives t = 0.25 and a
    // result of 0.35.
    return p.min_stumble_probability + (p.max_stumble_probability - p.min_stumble_probability) * t;
}

bool csControllerAnimal::IsExplosionHit(const DamageInfo& info)
{
    BaseObject* source = info.Has(DamageInfo::SOURCE) ? info.GetSource() : nullptr;
    // Only a bullet can count as an explosion here; a hit without a source, or from another type
    // of object, does not.
    if (!source || source->GetType() != OT_BULLET) return false;
    tvk::PlayerBulletInfo bullet;
    // A bullet that the link cannot describe, or describes as another type, is still judged by its
    // explosion radius.
    if (tvk::PlayerBulletLink::Get().Describe(*source, bullet) && bullet.bullet_type == kExplosiveBullet) return true;
    return info.Has(DamageInfo::EXPLOSION_RADIUS) && info.GetExplosionValueB() > kExplosionRadius;
}

// ---- Hit reactions -------------------------------------------------------------------------------

bool csControllerAnimal::IsPlayingHit()
{
    // Asked every step: the playing clip is looked up once for both categories.
    const asAnimationDescription* playing = PlayingDescription();
    return playing && (playing->IsInCategory(CategoryIndex(csActorAnimStates::NC_HIT, "hit")) ||
                       playing->IsInCategory(CategoryIndex(csActorAnimStates::NC_HIT_LOOP, "hit_loop")));
}

void csControllerAnimal::Hit(DamageInfo& info)
{
    const float value = info.GetHitBucketValue();
    const float r = m_params.bucket_randomness;
    // Filled before any test, so hits that cause no reaction still count towards the next one. A
    // value of 20 with a randomness of 0.25 adds between 15 and 25.
    m_hit_bucket += g_global_rnd.FloatRand(value * (1.0f - r), value * (1.0f + r));

    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    if (m_dying || !CarriesPart(info) || IsPlayingTransition() || !m_actor || m_actor->GetDestroyed()) return;
    if (m_hit_bucket < m_params.bucket_treshold || !mixer || !descriptor || !m_anim_states) return;

    const float now = WorldNow();
    const float distance = mtLength(m_position - info.GetSourcePosition());
    // The random number is drawn only within the nail distance, so the distance test also decides
    // how far the shared generator advances.
    const bool nail = distance < m_params.nail_max_dist && g_global_rnd.FloatRand() < m_params.nail_probability;
    // A nail skips only this waiting time; the bucket threshold above applies to it as well.
    if (!nail && now < m_next_hit_time) return;

    int32_t animation = -1;
    // A hit during a running hit clip plays that same clip again instead of choosing a new one.
    if (IsPlayingHit()) {
        animation = m_hit_animation;
    } else {
        int32_t categories[kMaxAnimalCategories];
        int32_t count = BuildCategoryIndices(m_anim_state, categories);
        categories[count++] = CategoryIndex(HitZone(info));
        const bool stumble = g_global_rnd.FloatRand() < StumbleProbability(distance);
        categories[count++] = CategoryIndex(stumble ? "hit_stumble" : "hit_knock_down");
        categories[count++] = CategoryIndex("hit");
        const asAnimationInstance* playing = mixer->GetPlayingAnimation();
        if (const char* actual = playing ? playing->GetActualHitCategory() : nullptr)
            categories[count++] = CategoryIndex(actual);
        // A category the lookup does not know comes back negative. One such entry cancels the
        // choice, because the clip has to match the full set.
        bool missing = false;
        for (int32_t i = 0; i < count; ++i) missing = missing || categories[i] < 0;
        if (!missing) animation = RandomAnimation(count, categories);
    }
    const asAnimationDescription* description = descriptor->GetAnimationDescription(animation);
    // Leaving here keeps the bucket as it is, so the next hit can try again at once.
    if (!description) return;

    m_last_hit_reaction_time = now;
    if (description->GetLoopHit()) {
        m_hit_loop = true;
        // With a blend time of 0.2 and loop values of 1 and 2, a hit at time 10 loops until 12.2
        // and blocks further reactions until 13.2, unless one nails.
        m_hit_loop_end = now + description->blend_time + description->loop_hit_value2;
        m_next_hit_time = now + description->blend_time + description->loop_hit_value1 + description->loop_hit_value2;
    } else {
        m_hit_loop = false;
        m_next_hit_time = now + (description->clip ? description->clip->GetAnimationLength() : 0.0f);
    }
    // Emptied completely, whatever it held above the threshold, so the next reaction has to be
    // earned from zero.
    m_hit_bucket = 0.0f;
    PlayHitAnimation(animation);
    m_hit_animation = animation;
}

// The caller must have checked the mixer, the descriptor and the index, as Hit does. Delta clips
// and clips bound to one node take their own play calls; only a remaining clip can go on to the
// loop handling.
bool csControllerAnimal::PlayHitAnimation(int32_t index)
{
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescription* description = Descriptor()->GetAnimationDescription(index);
    if (description->GetDelta()) return mixer->PlayDeltaAnimation(index);
    if (description->node_crc != 0) return mixer->PlayNodeAnimation(description->node_crc, index, false);
    // The time must be read before PlayAnimationF, which changes what is playing.
    const asAnimationInstance* before = mixer->GetPlayingAnimation();
    const float time = before ? before->GetTimePos() : 0.0f;
    if (!mixer->PlayAnimationF(asSlave, index)) return false;
    if (!description->GetLoopHit()) return true;
    // A loop carries on where the clip before it stood.
    asAbstractAnimableObject* chain = mixer->GetAnimableObject();
    if (asAnimationInstance* loop = chain ? chain->GetAnimation(0) : nullptr) {
        loop->SetTimePos(time);
        loop->SetLoopingStatus(true);
    }
    return true;
}

// ---- Death ---------------------------------------------------------------------------------------

void csControllerAnimal::Die(DamageInfo& info)
{
    if (AnimalAnimationDie(info)) return;
    PhysicsDie(info, true);
    // The push follows PhysicsDie because it is meant for the ragdoll.
    if (IsExplosionHit(info) && m_actor) m_actor->ApplyVolumetricPhysicsImpulse(info);
}

// Returning false hands the death to the ragdoll in Die. The tests come before m_dying and the end
// time are touched, so a refusal leaves the death state as it was.
bool csControllerAnimal::AnimalAnimationDie(DamageInfo& info)
{
    asActorAnimationMixer* mixer = Mixer();
    const asAnimationDescriptor* descriptor = Descriptor();
    if (mixer && mixer->IsPlayingSpecial() && !m_params.die_animation_for_special) return false;
    if (!CarriesPart(info)) return false;
    if (IsExplosionHit(info) && !m_params.die_animation_for_grenade) return false;
    asAbstractAnimableObject* chain = mixer ? mixer->GetAnimableObject() : nullptr;
    // A second death during the death clip is refused here, and Die then turns the animal into a
    // ragdoll early.
    if (m_dying || !descriptor || !chain || !m_anim_states) return false;
    const char* zoneName = HitZone(info);
    const Zone* zone = FindZone(zoneName);
    // A hit outside the listed zones finds no zone and may still play a clip.
    if (zone && zone->no_animation) return false;

    // Takes the lean out before the death clip is chosen and started.
    SetRunLeftRightWeight(0.0f);
    int32_t categories[kMaxAnimalCategories];
    int32_t count = BuildCategoryIndices(m_anim_state, categories);
    categories[count++] = CategoryIndex(zoneName);
    categories[count++] = CategoryIndex("hit_knock_down");
    // Remembered so that the second attempt can swap this one entry and keep the rest of the set.
    const int32_t deathSlot = count;
    categories[count++] = CategoryIndex("death");
    const asAnimationInstance* playing = mixer->GetPlayingAnimation();
    if (const char* actual = playing ? playing->GetActualHitCategory() : nullptr)
        categories[count++] = CategoryIndex(actual);
    // Captures by reference, so the second call sees the replaced slot. Any unknown category gives
    // -1, as in Hit.
    const auto pick = [&] {
        for (int32_t i = 0; i < count; ++i)
            if (categories[i] < 0) return -1;
        return RandomAnimation(count, categories);
    };
    int32_t animation = pick();
    const bool fallback = animation < 0;
    if (fallback) {
        // A knock-down hit serves as the death.
        categories[deathSlot] = CategoryIndex("hit");
        animation = pick();
    }
    const asAnimationDescription* description = descriptor->GetAnimationDescription(animation);
    // Nothing to play: the caller makes the animal a ragdoll.
    if (!description) return false;
    if (description->GetDelta()) mixer->PlayDeltaAnimation(animation);
    else if (description->node_crc != 0) mixer->PlayNodeAnimation(description->node_crc, animation, false);
    else mixer->PlayAnimationF(kPlayUltimate, animation);
    // The clip must run once and not start over while it waits for the ragdoll.
    if (asAnimationInstance* first = chain->GetAnimation(0)) first->SetLoopingStatus(false);
    // Set only once a clip has been chosen; from here Hit still fills the bucket but no longer
    // reacts.
    m_dying = true;
    m_death_handed_over = false;
    m_death_end = WorldNow() + description->die_part_length;
    if (fallback) m_death_end += g_global_rnd.FloatRand(-kFallbackDeathJitter, kFallbackDeathJitter);
    return true;
}
