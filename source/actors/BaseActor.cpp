// BaseActor: construction and destruction, the editor properties, accessors, teams and who drives
// the actor.
#include "actors/BaseActor.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "actors/ActorAiHost.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "anim/asActorAnimationMixer.h"
#include "files/ResourceLoader.h"
#include "foundation/CRC32.h"
#include "objects/BaseTrigger.h"
#include "objects/OrrimProperty.h"

int BaseActor::s_keyframed_actors = 0;
int BaseActor::s_dynamic_actors = 0;
int BaseActor::s_blended_actors = 0;
bool BaseActor::s_was_step_in_this_frame = false;
// Holds plain pointers and owns no actor, which is why the destructor has to take its actor out.
SimpleListDynamic<BaseActor*, 4, 0> BaseActor::s_visible_dead_bodies_list;

namespace {

// Declared ahead because the registry below needs the function's address while the function's body
// needs the registry.
void ReleaseBaseActorProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_base_actor_registry{&ReleaseBaseActorProperty};

void ReleaseBaseActorProperty(OrrimBaseProperty* property) { s_base_actor_registry.Remove(property); }

// A void pointer must be cast back to the type it was made from, so the caller must have passed a
// BaseObject pointer. The second step then applies any offset between the base and BaseActor.
BaseActor& AsBaseActor(void* object) { return *static_cast<BaseActor*>(static_cast<BaseObject*>(object)); }

// Accessors of the editor properties that store into a member.
template <class T, T BaseActor::*Member>
struct StoredProperty {
    // A plain store without side effects. Properties that need more work on a change, such as the
    // template or the field of view, are declared with their own setter.
    static void Set(void* object, const T* value) { AsBaseActor(object).*Member = *value; }
    static T Get(void* object) { return AsBaseActor(object).*Member; }
};

// Names by index; a name not in the table gives the fallback.
template <size_t N>
uint32_t IndexOfName(const char* const (&names)[N], const char* name, uint32_t fallback)
{
    // A null name gives the fallback too. The comparison below is exact, including case.
    if (!name) return fallback;
    for (size_t i = 0; i < N; ++i)
        if (std::strcmp(names[i], name) == 0) return uint32_t(i);
    return fallback;
}

// The index is the team's number, so the order must follow ActorTeam: "EnemyForce2" stands at 6,
// as TEAM_ENEMY_FORCE_2 does.
constexpr const char* kTeamNames[] = {"PlayerForce",     "EnemyForce",   "Neutral",    "PlayerForceDuel",
                                      "EnemyForceDuel",  "NeutralEnemy", "EnemyForce2"};
constexpr const char* kSoldierClassNames[] = {"Default", "Sniper", "Commander", "Civilian"};
// One past the last index of the table above, so it can't be mistaken for a named class.
constexpr uint32_t kUnknownSoldierClass = 4;

// Which side of the fight a team is on.
int SideOf(uint32_t team)
{
    // The duel teams share the side of their plain teams. The default covers the player teams, but
    // also the neutral and unknown ones, so a caller must sort out neutrals first.
    switch (team) {
        case tvk::TEAM_ENEMY_FORCE:
        case tvk::TEAM_ENEMY_FORCE_DUEL:
            return 1;
        case tvk::TEAM_ENEMY_FORCE_2:
            return 2;
        default:
            return 0;
    }
}

bool IsNeutralTeam(uint32_t team) { return team == tvk::TEAM_NEUTRAL || team == tvk::TEAM_NEUTRAL_ENEMY; }

}  // namespace

bool AreTeamsHostile(uint32_t a, uint32_t b)
{
    // Neutrals go first: SideOf gives them 0 like the player's side, so without this check a
    // neutral would count as hostile to the enemy forces.
    if (IsNeutralTeam(a) || IsNeutralTeam(b)) return false;
    // EnemyForce and EnemyForceDuel are both on side 1 and don't fight. EnemyForce against
    // EnemyForce2 compares 1 with 2, so those two do.
    return SideOf(a) != SideOf(b);
}

bool AreTeamsHostileForDamage(uint32_t a, uint32_t b)
{
    // Comes before the general rule, which would call this team neutral and return false. It holds
    // for two actors of this team as well, while plain Neutral is hurt by no other team.
    if (a == tvk::TEAM_NEUTRAL_ENEMY || b == tvk::TEAM_NEUTRAL_ENEMY) return true;
    return AreTeamsHostile(a, b);
}

uint32_t BaseActor::GetTeamByName(const char* name) { return IndexOfName(kTeamNames, name, tvk::TEAM_UNKNOWN); }

uint32_t BaseActor::GetSoldierClassByName(const char* name)
{
    return IndexOfName(kSoldierClassNames, name, kUnknownSoldierClass);
}

// ---- Construction ------------------------------------------------------------------------------

BaseActor::BaseActor() : m_resource_module(this)
{
    // The object chain's controller pointer starts null again: the subclass sets the controller.
    SetController(nullptr);
    // The capsule overlaps the bodies the actor's pose moves; it must not push against them.
    m_phy_character.SetCarriedObject(this);
    // The capsule is the actor's: filters read the actor's collision type and flags, rays that
    // leave the actor out or pass characters pass its capsule, and a ray that strikes the capsule
    // names the actor.
    m_phy_character.SetOwner(this);
    DeclareProperties();
}

BaseActor::~BaseActor()
{
    // Off the dead-body list whatever the session is now: the list never keeps a deleted actor.
    if (const int index = s_visible_dead_bodies_list.Find(this); index >= 0) s_visible_dead_bodies_list.RemoveAt(index);
    // The object's pointer refers to the base controller of the controller actor deleted next, so
    // it is cleared first.
    SetController(nullptr);
    delete m_controller_actor;
    delete m_mixer;
    // These texts are owned by the actor and released with delete[], so whatever stores into them
    // must hand over arrays made with new[]. Null ones need no check.
    delete[] m_skin_name;
    delete[] m_template_path;
    delete[] m_anim_desc;
    delete[] m_mesh_file;
    delete m_actor_properties;
    delete[] m_step_material_override;
}

// Ties each editor name to a setter and a getter. Most of them go straight to a member; the
// template, the skin and the field of view go through methods that do more than store.
void BaseActor::DeclareProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_base_actor_registry;
    r.Declare<baseString>(
        table, "XMLTemplate", ORRIM_PROPERTY_STRING,
        [](void* object, const baseString* value) { AsBaseActor(object).setXMLTemplate(*value); },
        [](void* object) { return AsBaseActor(object).getXMLTemplate(); });
    r.Declare<baseString>(
        table, "ActorSkin", ORRIM_PROPERTY_STRING,
        [](void* object, const baseString* value) { AsBaseActor(object).setActorSkin(*value); },
        [](void* object) { return AsBaseActor(object).getActorSkin(); });
    r.Declare<uint32_t>(table, "TeamID", ORRIM_PROPERTY_UNSIGNED_INT, &StoredProperty<uint32_t, &BaseActor::m_team>::Set,
                        &StoredProperty<uint32_t, &BaseActor::m_team>::Get);
    r.Declare<uint32_t>(table, "ActorClass", ORRIM_PROPERTY_UNSIGNED_INT,
                        &StoredProperty<uint32_t, &BaseActor::m_actor_class>::Set,
                        &StoredProperty<uint32_t, &BaseActor::m_actor_class>::Get);
    r.Declare<uint32_t>(table, "SoldierClass", ORRIM_PROPERTY_UNSIGNED_INT,
                        &StoredProperty<uint32_t, &BaseActor::m_soldier_class>::Set,
                        &StoredProperty<uint32_t, &BaseActor::m_soldier_class>::Get);
    r.Declare<uint32_t>(table, "ActorAIType", ORRIM_PROPERTY_UNSIGNED_INT,
                        &StoredProperty<uint32_t, &BaseActor::m_ai_type>::Set,
                        &StoredProperty<uint32_t, &BaseActor::m_ai_type>::Get);
    // Set through SetFieldOfView, as a plain store would leave the cached cosine at the old angle.
    // Reading needs no such care.
    r.Declare<float>(
        table, "FieldOfView", ORRIM_PROPERTY_FLOAT,
        [](void* object, const float* value) { AsBaseActor(object).SetFieldOfView(*value); },
        &StoredProperty<float, &BaseActor::m_field_of_view>::Get);
    r.Declare<float>(table, "VisibilityRange", ORRIM_PROPERTY_FLOAT,
                     &StoredProperty<float, &BaseActor::m_visibility_range>::Set,
                     &StoredProperty<float, &BaseActor::m_visibility_range>::Get);
    r.Declare<float>(table, "NoiseVolumeLevel", ORRIM_PROPERTY_FLOAT,
                     &StoredProperty<float, &BaseActor::m_noise_volume_level>::Set,
                     &StoredProperty<float, &BaseActor::m_noise_volume_level>::Get);
    // Writes just the flag; neither Hide nor Show is called when the editor changes it.
    r.Declare<bool>(table, "Hidden", ORRIM_PROPERTY_BOOL, &StoredProperty<bool, &BaseActor::m_hidden>::Set,
                    &StoredProperty<bool, &BaseActor::m_hidden>::Get);
    r.Declare<bool>(table, "Invincible", ORRIM_PROPERTY_BOOL, &StoredProperty<bool, &BaseActor::m_invincible>::Set,
                    &StoredProperty<bool, &BaseActor::m_invincible>::Get);
    r.Declare<float>(table, "ActRange", ORRIM_PROPERTY_FLOAT, &StoredProperty<float, &BaseActor::m_act_range>::Set,
                     &StoredProperty<float, &BaseActor::m_act_range>::Get);
    r.Declare<bool>(table, "OnlyFirstSpawn", ORRIM_PROPERTY_BOOL,
                    &StoredProperty<bool, &BaseActor::m_only_first_spawn>::Set,
                    &StoredProperty<bool, &BaseActor::m_only_first_spawn>::Get);
    r.Declare<bool>(table, "LoadResources", ORRIM_PROPERTY_BOOL,
                    &StoredProperty<bool, &BaseActor::m_load_resources>::Set,
                    &StoredProperty<bool, &BaseActor::m_load_resources>::Get);
    r.Declare<int32_t>(table, "Difficulty", ORRIM_PROPERTY_INT, &StoredProperty<int32_t, &BaseActor::m_difficulty>::Set,
                       &StoredProperty<int32_t, &BaseActor::m_difficulty>::Get);
    r.Declare<float>(table, "SpeedCoefficient", ORRIM_PROPERTY_FLOAT,
                     &StoredProperty<float, &BaseActor::m_speed_coefficient>::Set,
                     &StoredProperty<float, &BaseActor::m_speed_coefficient>::Get);
}

// ---- Accessors ---------------------------------------------------------------------------------

void BaseActor::SetFieldOfView(float degrees)
{
    m_field_of_view = degrees;
    // Cached so that users can compare cosines without computing one each time. The full angle
    // goes in: 120 degrees gives -0.5, which matches the members' initial values.
    m_cos_field_of_view = std::cos(degrees * std::numbers::pi_v<float> / 180.0f);
}

void BaseActor::SetDeadBodyParams(int32_t max_count, float min_visible_time, float hide_distance)
{
    m_dead_body_max_count = max_count;
    m_dead_body_min_visible_time = min_visible_time;
    m_dead_body_hide_distance = hide_distance;
}

void BaseActor::SetControllerActor(ActorController* controller)
{
    // Setting the same controller again must do nothing, or the one to be kept would be deleted
    // below.
    if (controller == m_controller_actor) return;
    // Clears the object's pointer before the old controller goes, so that it doesn't refer to
    // deleted memory in between.
    SetController(nullptr);
    delete m_controller_actor;
    m_controller_actor = controller;
    // With null the actor is left without a controller, which the methods that use it check for.
    if (controller) SetController(controller->GetBaseController());
}

void BaseActor::SetAnimationMixer(asActorAnimationMixer* mixer)
{
    // Guards against deleting the mixer that is about to be stored again; SetActorProperties does
    // the same.
    if (mixer == m_mixer) return;
    delete m_mixer;
    m_mixer = mixer;
}

void BaseActor::SetActorProperties(ActorProperties* properties)
{
    if (properties == m_actor_properties) return;
    delete m_actor_properties;
    m_actor_properties = properties;
}

AIBot* BaseActor::GetBot() const
{
    // The index -1 means "no bot". The actor keeps an index and asks the AI host at each call, so
    // it holds no bot pointer that could go stale.
    return m_ai_bot_index == -1 ? nullptr : tvk::ActorAiHost::Get().GetBot(m_ai_bot_index);
}

// Default aim bone for subclasses that don't override this; the name is hashed because bones are
// passed around as CRCs here.
uint32_t BaseActor::getStickyBone1Crc() { return CalcStringCRC32("Bip01 Head"); }

uint32_t BaseActor::getStickyBone2Crc() { return CalcStringCRC32("Bip01 Spine1"); }

// Offers no values: the list is left as the caller gave it.
void BaseActor::GetParameterValues(const char*, SimpleListDynamic<const char*, 4, 0>&) {}

// ---- Who drives it -----------------------------------------------------------------------------

bool BaseActor::IsPlayer() const { return IsRemotePlayer() || IsLocalPlayer(); }

bool BaseActor::IsLocalPlayer() const { return IsLocalPlayerInput(); }

bool BaseActor::IsRemotePlayer() const { return getInputType() == INPUT_REMOTE_PLAYER; }

// Input type 0 (no control) is neither AI nor a player, so "not a player" doesn't mean AI.
bool BaseActor::IsAI() const { return getInputType() == INPUT_AI; }

// ---- Placement, collision and triggers ---------------------------------------------------------

VECTOR3 BaseActor::GetLockAimPos()
{
    VECTOR3 point;
    // The point counts just when the controller reports success; otherwise the actor's own
    // position is used.
    if (m_controller_actor && m_controller_actor->GetLockAimPos(point)) return point;
    return GetPosition();
}

void BaseActor::DisableCollision()
{
    // Takes the capsule out through the controller. The flag that IsCollisionEnabled returns isn't
    // changed here, nor in EnableCollision; SetCollision writes it.
    if (m_controller_actor) m_controller_actor->RemoveCapsule();
}

void BaseActor::EnableCollision()
{
    if (m_controller_actor) m_controller_actor->AddCapsule();
}

bool BaseActor::AcceptTrigger(BaseTrigger* trigger)
{
    // The actor class selects one bit of the trigger's mask: class 5 needs bit 0x20. The modulo
    // keeps the shift below 32, beyond which it would be undefined, so class 37 tests the same bit
    // as 5. A null trigger is refused.
    return trigger && (trigger->GetClassMask() & (1u << (m_actor_class % 32))) != 0;
}

void BaseActor::CheckTriggers()
{
    // Hidden and dead actors skip the base check, so they set off no triggers by it.
    if (!m_hidden && !IsDead()) ControllableObject::CheckTriggers();
}

// ---- Per-frame statistics ----------------------------------------------------------------------

void BaseActor::ResetActorStats()
{
    // The three counters are cleared together because GetAllActiveActors adds them up; a stale one
    // would spoil the total.
    s_keyframed_actors = 0;
    s_dynamic_actors = 0;
    s_blended_actors = 0;
}

// ---- Talk --------------------------------------------------------------------------------------

void BaseActor::Talk(const char* name, uint32_t id) { tvk::ActorGameHost::Get().Talk(this, id, name); }

// The game host keeps the talk state by actor; the actor stores none of its own.
bool BaseActor::IsTalking() { return tvk::ActorGameHost::Get().IsTalking(this); }

void BaseActor::StopTalking() { tvk::ActorGameHost::Get().StopTalking(this); }

void BaseActor::ResetStatics()
{
    ResetActorStats();
    ResetStep();
    // Frees the list's storage; the actors in it are not deleted, as the list doesn't own them.
    s_visible_dead_bodies_list.Free();
    ResetTPCHooks();
    s_collectiong_tpc_data = false;
    // With no valid group set, the next actor to load has to start a new one.
    s_loadGroup = ResourceLoader::INVALID_GROUP_ID;
    DestroyBaseActorNames();
}
