// Animal: construction and destruction, the editor properties, initialisation and reset, the
// frame's order of parts and the world's hooks.
#include "actors/Animal.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "actors/ActorBodyResources.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorSkin.h"
#include "actors/AnimalHost.h"
#include "actors/DamageZones.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "base/Log.h"
#include "files/ResourceManager.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "objects/OrrimProperty.h"
#include "script/GameParams.h"
#include "world/InternalReset.h"
#include "world/World.h"

// These statics are shared by all animals. The list owns its sets, which ResetAnimalStatics
// destroys; an animal's destructor leaves them alone.
SimpleListDynamic<gpTPCData*, 4, 0> Animal::s_third_person_combat_auto_data;
SimpleListDynamic<AnimalHealthModif, 4, 0> Animal::s_health_modifiers;
bool Animal::s_damage_sphere_debug_enabled = false;

namespace {

// Declared ahead because the registry is built with this function's address while the function's
// body uses the registry.
void ReleaseAnimalProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_animal_registry{&ReleaseAnimalProperty};

void ReleaseAnimalProperty(OrrimBaseProperty* property) { s_animal_registry.Remove(property); }

// The pointer is first taken back to BaseObject and only then to Animal. A direct cast from void*
// would skip any pointer adjustment between the two classes.
Animal& AsAnimal(void* object) { return *static_cast<Animal*>(static_cast<BaseObject*>(object)); }

const char* AnimalNameOf(const BaseObject& object) { return object.GetName() ? object.GetName() : ""; }

// The control kind of debug animals (no input).
constexpr int32_t kAnimalDebugKind = 0;

// Without a resource manager the answer is false, which makes Initialize load the resources
// directly.
bool AnimalResourcesStreamed()
{
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources();
}

char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Keeps a copy of a non-empty value; an empty one clears the member.
void SetOwnedText(char*& member, const baseString& value)
{
    delete[] member;
    member = value.empty() ? nullptr : CopyText(value.c_str());
}

}  // namespace

// ---- Construction ------------------------------------------------------------------------------

Animal::Animal()
{
    SetType(OT_ANIMAL);
    m_death_fade_timeout = 0.0f;
    m_second_death_countdown = 0.0f;
    m_die_timer = -1.0f;
    m_dead_body_timer = -1.0f;
    // Declares the editor properties for each new animal, since the property table belongs to the
    // object.
    DeclareAnimalProperties();
}

Animal::~Animal()
{
    // RemoveFromWorld skips this call during an internal world reset, so the destructor makes sure
    // that the host is not left with a pointer to a destroyed animal.
    tvk::AnimalHost::Get().RemoveObjectHighlightedInHunterSense(this);
    FreeSounds();
    delete[] m_age;
    delete[] m_rack;
    delete[] m_hit_records;
    m_killable_zones.Free();
    m_ragdoll_pairs.Free();
    m_ragdoll_ignored.Free();
    m_damage_spheres.Free();
    m_damage_sphere_types.Free();
    m_push_spheres.Free();
    m_tpc_death_data.Free();
}

// Returns null when there is no memory for the object itself, so the caller has to test the
// result.
BaseObject* Animal::createNew() { return new (std::nothrow) Animal(); }

// Called from both Reset and the destructor. Each list is emptied after its strings and sounds are
// deleted, so a second call finds nothing left to delete.
void Animal::FreeSounds()
{
    m_die_sounds.DestroySound();
    m_die_sounds.Destroy();
    for (char* path : m_die_sound_paths) delete[] path;
    m_die_sound_paths.Free();
    for (AnimalSound& sound : m_random_sounds) {
        delete[] sound.path;
        delete sound.sound;
    }
    m_random_sounds.Free();
}

void Animal::DeclareAnimalProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_animal_registry;
    r.Declare<float>(
        table, "ShootingRange", ORRIM_PROPERTY_FLOAT,
        [](void* object, const float* value) { AsAnimal(object).m_shooting_range = *value; },
        [](void* object) { return AsAnimal(object).m_shooting_range; });
    // Rack and Age go through their setters because the animal keeps its own copy of the text;
    // writing the member directly would leak the old copy. An empty value is stored as null and
    // read back as "".
    r.Declare<baseString>(
        table, "Rack", ORRIM_PROPERTY_STRING, [](void* object, const baseString* value) { AsAnimal(object).setRack(*value); },
        [](void* object) { return AsAnimal(object).getRack(); });
    r.Declare<baseString>(
        table, "Age", ORRIM_PROPERTY_STRING, [](void* object, const baseString* value) { AsAnimal(object).setAge(*value); },
        [](void* object) { return AsAnimal(object).getAge(); });
}

void Animal::setRack(const baseString& value) { SetOwnedText(m_rack, value); }

baseString Animal::getRack() const { return baseString(m_rack ? m_rack : ""); }

void Animal::setAge(const baseString& value) { SetOwnedText(m_age, value); }

baseString Animal::getAge() const { return baseString(m_age ? m_age : ""); }

// False also when there is no skin or the skin has no "gender" parameter, so an animal of unknown
// gender is treated as not female. AddToWorld relies on this when it picks the animals to
// highlight.
bool Animal::IsFemale()
{
    ActorSkin* skin = GetActorSkinName() ? GetActorSkin() : nullptr;
    const char* gender = skin ? skin->GetCustomParamString("gender") : nullptr;
    return gender && strcasecmp(gender, "female") == 0;
}

void Animal::GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out)
{
    BaseActor::GetParameterValues(parameter, out);
    // The base class's answer wins: the lists below are used only when it added nothing and "out"
    // was empty on entry.
    if (out.GetCount() > 0 || !parameter) return;
    if (std::strcmp(parameter, "XMLTemplate") == 0) {
        for (const char* name : GetAnimalTemplateList()) out.Add(name);
    } else if (std::strcmp(parameter, "ActorSkin") == 0) {
        for (const char* name : GetAnimalSkinList()) out.Add(name);
    } else if (std::strcmp(parameter, "Age") == 0 || std::strcmp(parameter, "Rack") == 0) {
        // The parameter's name is also the name of the skin's custom parameter. The names added
        // are pointers into the skin's entries, not copies, so they are valid only while those
        // entries stay unchanged.
        ActorSkin* skin = GetActorSkinName() ? GetActorSkin() : nullptr;
        ActorSkin::CustomParam* param = skin ? skin->GetCustomParam(parameter) : nullptr;
        if (!param) return;
        for (const auto& entry : param->entries) out.Add(entry->name.c_str());
    }
}

// ---- Accessors of the body ----------------------------------------------------------------------

asAbstractAnimableObject* Animal::GetAnimableObject()
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    return mixer ? mixer->GetAnimableObject() : nullptr;
}

VECTOR3 Animal::GetCenterPosition() { return GetBoundingVolume()->GetPivot(); }

void Animal::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool mark)
{
    if (!out || GetHidden()) return;
    asAbstractAnimableObject* body = GetAnimableObject();
    // A body can exist while its resources are still on their way; until the state is Loaded the
    // animal adds nothing to draw.
    if (!body || GetResourceModule().state() != ResourceOwner::State::Loaded) return;
    // The caller's list may already hold other objects, and only those added here get the flag.
    // With 3 entries before and 2 from the body, indices 3 and 4 are marked.
    const int32_t first = out->GetCount();
    body->GetRenderableObjects(*out);
    if (!mark) return;
    for (int32_t i = first; i < out->GetCount(); ++i) (*out)[i]->SetPS2LightingFlag(RenderableObject::PS2_LIGHTING_STORED_LIGHTS);
}

const SimpleListDynamic<uint32_t, 4, 0>* Animal::GetInnerDamageZonesList()
{
    return m_damage_zones ? &m_damage_zones->GetInnerList() : nullptr;
}

const DamageZonesParams* Animal::GetDamageZoneParams(uint32_t zone)
{
    return m_damage_zones ? m_damage_zones->GetParams(zone) : nullptr;
}

bool Animal::LoadDamageZones(const char* def_file, const char* section)
{
    // The previous zones are replaced even when the lookup fails. After a false result the animal
    // has no zones, and both getters above return null.
    m_damage_zones = DamageZones::Get(def_file, section);
    return m_damage_zones != nullptr;
}

// ---- Ragdoll filters ---------------------------------------------------------------------------

bool Animal::IsCollisionEnabledForRagdollBones(uint32_t crc_a, uint32_t crc_b) const
{
    // A pair matches in either order, so a template needs to name it only once.
    for (const RagdollPair& pair : m_ragdoll_pairs)
        if ((pair.bone_a == crc_a && pair.bone_b == crc_b) || (pair.bone_a == crc_b && pair.bone_b == crc_a)) return false;
    return true;
}

// Find gives a negative index when the bone is not in the ignored list, which means that its
// collision is enabled.
bool Animal::IsCollisionEnabledForRagdollBone(uint32_t crc) const { return m_ragdoll_ignored.Find(crc) < 0; }

void Animal::SetCollisionToRagdoll() { SetCollisionType(kCollisionClassRagdoll); }

// ---- Initialisation and reset ------------------------------------------------------------------

void Animal::Initialize()
{
    ControllableObject::Initialize();
    // An internal world reset keeps the controller, the mixer and the template's values. Reset
    // tests the same flag before it drops the controller and mixer, so the two conditions must
    // stay in step: otherwise the parts would be lost or made twice.
    const bool world_reset = g_world_internal_reset;
    if (!world_reset)
        SetDeadBodyParams(GameParams::DEAD_BODY_MAX_COUNT, GameParams::DEAD_BODY_MIN_VISIBLE_TIME,
                          GameParams::DEAD_BODY_HIDE_DISTANCE);
    SetActorProperties(nullptr);
    m_hits_taken = 0;
    m_bullet_hits = 0;
    m_shot_on_count = 0;
    m_last_bullet_id = -1;
    TransformObject::DisableOneUpdate();
    SetCurrentMatrix(GetBaseMatrix());

    if (!world_reset) {
        const int32_t kind = getInputType();
        // A controller is made for just these two control kinds. For other kinds the code below
        // copes with a null controller, and the collision class is not set here.
        if (kind == kAnimalDebugKind || kind == INPUT_AI) SetControllerActor(ActorController::Create(*this, kind));
        if (GetControllerActor()) SetCollisionType(kCollisionClassAnimal);
        auto* mixer = new asActorAnimationMixer();
        mixer->SetOwner(this);
        SetAnimationMixer(mixer);
        SetAIXMLTemplate(0);
        ParseXMLTemplate();
        // Comes after the controller has been set, because it passes the capsule's size to the
        // controller and would otherwise skip that step.
        AddToPhysicalWorld();
    }
    // Outside the block above on purpose: a controller that lived through an internal reset must
    // be initialised again too.
    if (ActorController* controller = GetControllerActor()) controller->Initialize(*this);

    const bool restoring = tvk::ActorGameHost::Get().IsRestoringSavedGame();
    // Cleared before the load, not after it, so that a flag raised during the load is still there
    // for AdvanceTime to act on.
    m_resources_loaded = false;
    // Without streaming the resources are loaded here in every case, even during a reset or a
    // restore. With streaming they are loaded only if asked for and neither of those is going on.
    // For example, a restored animal with streaming on just fetches its skin, if it has one named.
    if ((GetLoadResources() && !world_reset && !restoring) || !AnimalResourcesStreamed())
        LoadResources();
    else if (GetActorSkinName() && *GetActorSkinName())
        GetActorSkin();

    if (GetHidden()) HideAsDead();

    m_die_timer = -1.0f;
    uint32_t id = GetID();
    // Sent after the controller and resource steps, so a script handling the event finds the
    // animal with its controller already initialised.
    tvk::ActorGameHost::Get().SendStateEvent("OnActorInitialize", &id);
    LOG("Animal '%s': OnActorInitialize (control kind %d, template \"%s\", rack \"%s\", age \"%s\")", AnimalNameOf(*this),
        getInputType(), GetTemplateName() ? GetTemplateName() : "", m_rack ? m_rack : "", m_age ? m_age : "");
    FreeVisibleDeadBodies();
    m_dead_body_timer = -1.0f;
    m_adrenalin_pulse = 0.0f;
    m_damage_spheres.Clear();
    m_adrenalin_zones.Clear();
    m_visible_inner_zones.Clear();
    if (m_damage_zones) {
        for (int32_t i = 0; i < m_damage_zones->GetCount(); ++i) {
            const DamageZonesParams& zone = m_damage_zones->GetZone(i);
            if (!zone.inner || !zone.enabled) continue;
            // Each inner zone type is listed once: enabled inner zones of types 3, 3 and 5 give
            // the list 3, 5. Zones that are disabled or not inner were skipped above.
            if (m_adrenalin_zones.Find(uint32_t(zone.inner_zone_type)) < 0) m_adrenalin_zones.Add(uint32_t(zone.inner_zone_type));
        }
    }
    // Comes last, so the host sees the animal with its timers reset and its zone lists filled.
    tvk::AnimalHost::Get().OnAnimalInit(*this);
}

void Animal::Reset()
{
    ResetLoadGroup();
    ControllableObject::Reset();
    // The counterpart of the block in Initialize: what is dropped here is what Initialize builds
    // again after a full reset.
    if (!g_world_internal_reset) {
        SetControllerActor(nullptr);
        SetAnimationMixer(nullptr);
        SetActorProperties(nullptr);
    }
    SetAIBotIndex(-1);
    m_die_timer = -1.0f;
    m_dead_body_timer = -1.0f;
    CancelStepMaterialOverride();
    m_damage_spheres.Clear();
    m_saved_special = SavedSpecialAnim();
    m_has_hit_player = false;
    m_hit_record_count = 0;
    m_last_hit_zone_type = 0;
    m_create_time = -1.0f;
    SetCollisionType(kCollisionClassAnimal);
    // Happens on an internal reset as well, so no sound path or sound object survives any kind of
    // reset.
    FreeSounds();
}

void Animal::AddToWorld()
{
    ControllableObject::AddToWorld();
    // During an internal reset the earlier highlight entry is still in place, because
    // RemoveFromWorld does not take it out then; adding it again is not needed. Animals without a
    // skin and females are not highlighted.
    if (g_world_internal_reset || !GetActorSkinName() || !GetActorSkin() || IsFemale()) return;
    tvk::AnimalHost::Get().AddObjectHighlightedInHunterSense(this);
}

void Animal::RemoveFromWorld()
{
    // The physical body goes first, while the object is still in the world.
    RemoveFromPhysicalWorld();
    ControllableObject::RemoveFromWorld();
    if (!g_world_internal_reset) tvk::AnimalHost::Get().RemoveObjectHighlightedInHunterSense(this);
}

void Animal::AddToPhysicalWorld()
{
    if (m_capsule_height > 0.0f && m_capsule_radius > 0.0f)
        if (ActorController* controller = GetControllerActor())
            controller->SetCapsuleSize(2.0f * m_capsule_radius, m_capsule_height, 2.0f * m_capsule_radius);
    // Keeps adding and removing in pairs: the character is added once however often this is
    // called, and RemoveFromPhysicalWorld does nothing unless the flag is set.
    if (m_in_physical_world) return;
    GetPhyCharacter().AddToWorld(GetPosition());
    m_in_physical_world = true;
}

void Animal::RemoveFromPhysicalWorld()
{
    if (!m_in_physical_world) return;
    GetPhyCharacter().RemoveFromWorld();
    m_in_physical_world = false;
}

// ---- The frame ---------------------------------------------------------------------------------

void Animal::AdvanceTime(float seconds)
{
    BaseActor::AdvanceTime(seconds);
    // The end of a load is handled on the next frame and just once, as the flag is cleared first.
    // It stands before the tests for height and hiding, so a hidden animal gets its update too.
    if (m_resources_loaded) {
        m_resources_loaded = false;
        updateAfterLoad();
    }
    // An animal that fell below the limit is hidden and the rest of its frame skipped. The test
    // precedes the one for hidden animals, so it is repeated each frame while the animal stays
    // down there.
    if (GetPosition().y < kFallOutHeight) {
        SetInvincible(false);
        Hide();
        return;
    }
    if (GetHidden()) return;
    ControllableObject::AdvanceTime(seconds);
    ActorController* controller = GetControllerActor();
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // The controller moves the animal before the mixer poses it. Without a controller the mixer is
    // given the current matrix instead, so that the body stays where the object is.
    if (controller)
        controller->AdvanceTime(seconds);
    else if (mixer)
        mixer->SetRootMatrix(GetCurrentMatrix());
    if (mixer) mixer->AdvanceTime(seconds);
    // The second passes start only when both parts have advanced, again with the controller before
    // the mixer.
    if (controller) controller->AfterAdvanceTime();
    if (mixer) mixer->AfterAdvanceTime();
    PlaySpecialAnimGameState();
    if (!IsDead()) {
        CheckDamageSpheres(seconds);
        if (GetAnimableObject()) CheckActorPushSpheres(seconds);
    }
    // The pulse and the death effects run for dead animals too, unlike the sphere checks above.
    RunAdrenalinPulse(seconds);
    UpdateDeathEffects(seconds);
    // Hidden is tested again because the steps above may have hidden the animal. The box is fitted
    // last so that it encloses this frame's pose.
    if (!GetHidden() && GetAnimableObject()) RefitBoundingBox();
}

void Animal::AfterAdvanceTime()
{
    BaseActor::AfterAdvanceTime();
    // Fitted a second time, as the pose may have changed since AdvanceTime.
    if (!GetHidden() && GetAnimableObject()) RefitBoundingBox();
}

void Animal::NetAdvanceTime(float seconds)
{
    // Advances the controller alone: the mixer, the sphere checks and the death effects are not
    // run on this path.
    if (ActorController* controller = GetControllerActor()) {
        controller->AdvanceTime(seconds);
        controller->AfterAdvanceTime();
    }
}

void Animal::RefitBoundingBox() { tvk::RefitActorBox(*this); }

void Animal::RunAdrenalinPulse(float seconds)
{
    // Exactly 0 means that no pulse is running. The clamp below ends on 0, so the last step sets
    // the resting intensity and later calls return here.
    if (m_adrenalin_pulse == 0.0f) return;
    World* world = GetWorld();
    const float scale = world ? world->GetTimeScale() : 1.0f;
    // Dividing by the world's time scale makes the pulse fade in real time: 0.01 seconds at scale
    // 0.5 takes off 0.02. A scale of 0 can't be divided by, so the seconds are then used as they
    // are.
    m_adrenalin_pulse = std::max(0.0f, m_adrenalin_pulse - (scale != 0.0f ? seconds / scale : seconds));
    // The intensity falls with the pulse and is capped at 2. If the resting value were 0.25, a
    // pulse of 0.5 would give 1.25, and a pulse of 1 would give 2.25, cut to 2.
    SetAdrenalinZonesIntensity(std::min(2.0f, 2.0f * m_adrenalin_pulse + GameParams::INNER_ZONES_INTENSITY));
}

void Animal::ResetAnimalStatics()
{
    ResetHealtsModifs();
    // The list holds bare pointers, so each set is destroyed before the list is freed; freeing the
    // list alone would leak them.
    for (gpTPCData* set : s_third_person_combat_auto_data) DestroyTPCData(set);
    s_third_person_combat_auto_data.Free();
    s_damage_sphere_debug_enabled = false;
}
