/*
 * Drives an animal on top of the AI actor controller: its hits, its death and the point that locks
 * aim at. Parsing fills the parameters and hit zones from the template, and bucket values left
 * negative there fall back to ones shared by all animals and read from a global file. Each update
 * then drains the hit bucket, ends a hit loop whose time is up and hands a finished death over to
 * the ragdoll or removes the capsule. The base controller's update comes last and is skipped while
 * the animal is dying. Hit loops and deaths end at points in world time, so they depend on the
 * world's clock and not on summed steps.
 */
#include "controllers/ControllerAnimal.h"

#include <string>

#include <cstring>

#include "actors/BaseActor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationInstance.h"
#include "files/XMLElement.h"
#include "files/XMLFileObject.h"
#include "foundation/CRC32.h"
#include "world/World.h"

namespace {

// The lock-aim spring loses this share of its velocity every update.
constexpr float kLockAimDamping = 0.2f;
// The master clip takes over from an ended hit loop over this blend.
constexpr float kLoopEndBlend = 0.5f;

bool IsAnimalElement(const XMLElement& element, const char* name)
{
    return element.GetName() && std::strcmp(element.GetName(), name) == 0;
}

void ReadBucket(const XMLElement& element, float& treshold, float& randomness, float& decreaseRate)
{
    element.GetAttributeValue("bucket_treshold", treshold);
    element.GetAttributeValue("bucket_randomness", randomness);
    element.GetAttributeValue("bucket_decrease_rate", decreaseRate);
}

}  // namespace

// The clock that m_hit_loop_end and m_death_end are compared with; it reads 0 without a world.
float csControllerAnimal::WorldNow()
{
    World* world = BaseObject::GetWorld();
    return world ? world->GetTimeValue() : 0.0f;
}

void csControllerAnimal::Initialize(ControllableObject* object)
{
    csControllerActorAI::Initialize(object);
    m_lock_aim_offset = VECTOR3(0.0f, 0.0f, 0.0f);
    m_lock_aim_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
}

void csControllerAnimal::ResetState(bool replay)
{
    csControllerActorAI::ResetState(replay);
    m_hit_bucket = 0.0f;
    m_dying = false;
    m_death_handed_over = false;
    // Makes the next AdvanceTime build the tilt animations again.
    m_tilt_initialized = false;
    // A respawn, or a reset once the restored state has played, is one the saved run made too.
    if (replay || !m_restore_pending) m_tilt_restored = false;
    // The next template parse reads the global file again.
    s_params_loaded = false;
}

bool csControllerAnimal::LoadState(scStream& stream)
{
    if (!csControllerActorAI::LoadState(stream)) return false;
    // Set after the base has loaded, so a failed load leaves the flag as it was.
    m_tilt_restored = true;
    return true;
}

// ---- Template and global parameters -------------------------------------------------------------

void csControllerAnimal::ResetGlobalParams()
{
    s_params_loaded = false;
    s_hit_bucket_treshold = 40.0f;
    s_hit_bucket_randomness = 0.0f;
    s_hit_bucket_decrease_rate = 10.0f;
}

void csControllerAnimal::ParseGlobalXMLTemplate()
{
    if (s_params_loaded) return;
    XMLFileObject file(kGlobalFile, false);
    // If the file yields no document, s_params_loaded stays false and the next template parse
    // tries again.
    if (XMLClass* root = file.GetXML()) ReadGlobalParams(*root);
}

void csControllerAnimal::ReadGlobalParams(const XMLElement& root)
{
    // "hit_params" is the document itself or one of its children.
    const XMLElement* params = IsAnimalElement(root, "hit_params") ? &root : nullptr;
    // The first matching child wins, and the loop does not run at all when the root itself
    // matched.
    for (const XMLElement* child = root.GetFirstElement(); child && !params; child = child->GetNextElement())
        if (IsAnimalElement(*child, "hit_params")) params = child;
    if (params) ReadBucket(*params, s_hit_bucket_treshold, s_hit_bucket_randomness, s_hit_bucket_decrease_rate);
    // Set even if no "hit_params" was found: the shared values then stay as they are and the file
    // is not read again for every template.
    s_params_loaded = true;
}

void csControllerAnimal::ParseXMLElement(XMLElement* element)
{
    csControllerActorAI::ParseXMLElement(element);
    for (XMLElement* child = element ? element->GetFirstElement() : nullptr; child; child = child->GetNextElement()) {
        if (IsAnimalElement(*child, "die_animation")) {
            child->GetAttributeValue("enabled", m_params.die_animation_enabled);
            child->GetAttributeValue("enabled_for_granade", m_params.die_animation_for_grenade);
            child->GetAttributeValue("enabled_for_special_animations", m_params.die_animation_for_special);
            child->GetAttributeValue("switch_to_ragdoll_after_death_animation", m_params.ragdoll_after_death_animation);
        } else if (IsAnimalElement(*child, "hit_params")) {
            child->GetAttributeValue("min_stumble_dist", m_params.min_stumble_dist);
            child->GetAttributeValue("max_stumble_dist", m_params.max_stumble_dist);
            child->GetAttributeValue("min_stumble_probability", m_params.min_stumble_probability);
            child->GetAttributeValue("max_stumble_probability", m_params.max_stumble_probability);
            ReadBucket(*child, m_params.bucket_treshold, m_params.bucket_randomness, m_params.bucket_decrease_rate);
            child->GetAttributeValue("nail_max_dist", m_params.nail_max_dist);
            child->GetAttributeValue("nail_probability", m_params.nail_probability);
        } else if (IsAnimalElement(*child, "hit_category")) {
            ParseZone(*child);
        }
    }
    // Must come before the fallbacks below, which copy the shared values. A threshold still
    // negative after the template becomes 40 if ResetGlobalParams ran and the global file has no
    // "hit_params". A value of 0 counts as given and is kept.
    ParseGlobalXMLTemplate();
    if (m_params.bucket_randomness < 0.0f) m_params.bucket_randomness = s_hit_bucket_randomness;
    if (m_params.bucket_treshold < 0.0f) m_params.bucket_treshold = s_hit_bucket_treshold;
    if (m_params.bucket_decrease_rate < 0.0f) m_params.bucket_decrease_rate = s_hit_bucket_decrease_rate;
}

void csControllerAnimal::ParseZone(XMLElement& element)
{
    // The element hands out new copies of its texts; each is released here.
    const auto text = [](XMLElement& from, const char* attribute) {
        char* value = nullptr;
        std::string copy;
        if (from.GetAttributeValue(attribute, value) && value) copy = value;
        delete[] value;
        return copy;
    };
    Zone zone;
    zone.name = text(element, "name");
    element.GetAttributeValue("no_animation", zone.no_animation);
    for (XMLElement* bone = element.GetFirstElement(); bone; bone = bone->GetNextElement()) {
        if (!IsAnimalElement(*bone, "bone")) continue;
        const std::string boneName = text(*bone, "name");
        if (boneName.empty()) continue;
        const std::string side = text(*bone, "side");
        // A side that is missing or spelled differently counts as both.
        int32_t code = kSideBoth;
        if (side == "left") code = kSideLeft;
        else if (side == "right") code = kSideRight;
        // Bones and sides are parallel lists: entry i of one belongs to entry i of the other, so
        // they must grow together. Bones without a name were skipped before either was touched.
        zone.bones.push_back(CalcStringCRC32(boneName.c_str()));
        zone.sides.push_back(code);
    }
    // Zones are appended in document order, and nothing here clears earlier ones.
    m_zones.push_back(std::move(zone));
}

// ---- The frame -----------------------------------------------------------------------------------

void csControllerAnimal::AdvanceTime(float dt)
{
    if (!m_tilt_initialized) BuildTiltAnimations();
    // Draining stops once the bucket is at -1 or below, and the last step may overshoot. At a rate
    // of 10 and steps of 0.1 s, 0.5 goes to -0.5, then to -1.5, and stays there.
    if (m_hit_bucket > -1.0f) m_hit_bucket -= m_params.bucket_decrease_rate * dt;
    // The descriptor belongs to the mixer, so this test also covers AdvanceHitLoop, which uses the
    // mixer unchecked.
    if (Descriptor()) AdvanceHitLoop();
    AdvanceDeath();
    // A dying animal is not moved by its controller.
    if (!m_dying) csControllerActorAI::AdvanceTime(dt);
}

void csControllerAnimal::AdvanceHitLoop()
{
    asActorAnimationMixer* mixer = Mixer();
    const bool destroyed = m_actor && m_actor->GetDestroyed();
    if (!m_dying && !destroyed && IsPlayingHit()) mixer->SwitchToKeyframed();
    if (!m_hit_loop || WorldNow() < m_hit_loop_end) return;
    m_hit_loop = false;
    const asAnimationInstance* loop = mixer->GetPlayingAnimation();
    // Read before the master clip is started, because the loop is the playing animation until
    // then. The master clip is then moved to the same time, so the motion carries on from where
    // the loop stood.
    const float time = loop ? loop->GetTimePos() : 0.0f;
    mixer->PlayMasterAnimation(kLoopEndBlend);
    asAbstractAnimableObject* chain = mixer->GetAnimableObject();
    if (asAnimationInstance* master = chain ? chain->GetAnimation(0) : nullptr) {
        master->SetTimePos(time);
        // Has to follow SetTimePos, since the events to pass over depend on the new position.
        master->SetOldEventsAsProcessd();
    }
}

void csControllerAnimal::AdvanceDeath()
{
    // m_death_handed_over lets the hand-over happen once. m_dying stays set, so the base
    // controller remains stopped afterwards.
    if (!m_dying || m_death_handed_over || WorldNow() < m_death_end) return;
    m_death_handed_over = true;
    // The ragdoll's reset would put the capsule back: it leaves the world after the reset.
    if (m_params.ragdoll_after_death_animation) BecomeRagdoll();
    else RemoveBoundingCapsuleFromPhysics();
}

void csControllerAnimal::UpdateLockAimPos(float dt)
{
    if (!m_actor) return;
    // A damped spring: locks on the animal aim at a point that lags behind sudden moves.
    const VECTOR3 target = m_actor->GetCenterPosition() - m_position;
    // The velocity is a distance per update, as it is added below without dt. From rest, with the
    // target 1 away and a step of 0.1, it becomes 0.1, damping leaves 0.08, and the offset moves
    // by 0.08.
    m_lock_aim_velocity += (target - m_lock_aim_offset) * dt;
    m_lock_aim_velocity -= m_lock_aim_velocity * kLockAimDamping;
    m_lock_aim_offset += m_lock_aim_velocity;
    // The spring works on the offset from m_position, so the aim point follows the animal's own
    // travel at once and lags only when the body's centre shifts relative to it.
    m_lock_aim_position = m_position + m_lock_aim_offset;
}
