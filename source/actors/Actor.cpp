// Actor: construction and destruction, the editor properties, initialisation and reset, the
// frame's order of parts, input masks, the sounds the actor owns, ragdoll filters and the world's
// and triggers' hooks.
#include "actors/Actor.h"
#include "actors/hud/ActorHud.h"

#include <strings.h>

#include <algorithm>
#include <new>
#include <numbers>

#include "actors/ActorBodyResources.h"
#include "actors/ActorController.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorWeaponLink.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "base/Log.h"
#include "files/ResourceManager.h"
#include "foundation/Profiler.h"
#include "foundation/SessionManager.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "objects/DamageInfo.h"
#include "objects/OrrimProperty.h"
#include "particles/EffectManager.h"
#include "platform/Clock.h"
#include "scene/Camera.h"
#include "scene/TrackObject.h"
#include "script/GameParams.h"
#include "sound/SoundController.h"
#include "world/InternalReset.h"
#include "world/World.h"

// Shared by all actors and read in Initialize, so a change of factory reaches only actors
// initialised after it.
Actor::PropertiesFactory Actor::s_apcreation_callback = nullptr;

namespace {

// Declared ahead because the registry below takes its address, while its body in turn names the
// registry.
void ReleaseActorProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_actor_registry{&ReleaseActorProperty};

void ReleaseActorProperty(OrrimBaseProperty* property) { s_actor_registry.Remove(property); }

// The property callbacks get an untyped pointer. It is first taken as a BaseObject and only then
// cast down to Actor, so whoever supplies it must pass the address of the BaseObject part.
Actor& AsActor(void* object) { return *static_cast<Actor*>(static_cast<BaseObject*>(object)); }

// The object's name for a log line ("" for none).
const char* NameOf(const BaseObject& object) { return object.GetName() ? object.GetName() : ""; }

// The group, category and lifetime of the sounds the actor loads. No lifetime group: the level's
// teardown of sounds leaves them alone, so the actor is their one owner.
constexpr uint32_t kActorSoundLifetime = 0;
constexpr uint32_t kActorSoundCategory = 8;
constexpr uint32_t kActorSoundGroup = 0;

// Collision type of an AI actor's body.
constexpr CollidableObject::Type kAICollisionType = 4;
constexpr CollidableObject::Type kActorCollisionType = 2;

// The dead-body budget of a local player.
constexpr int32_t kPlayerDeadBodyCount = 3;
constexpr float kPlayerDeadBodyTime = 3.0f;
constexpr float kPlayerDeadBodyDistance = 3.0f;

// The ammunition the actor's own weapon (its "Weapon" property) comes with.
constexpr int32_t kOwnWeaponAmmo = 1000;

// Whether the resource manager loads and unloads resources while the game runs.
bool ResourcesStreamed()
{
    // No manager counts as not streamed, which makes Initialize load the resources itself.
    ResourceManager* manager = ResourceManager::getInstance();
    return manager && manager->getDynamicResources();
}

Sound* LoadActorSound(const char* file)
{
    // Gives null without a sound controller and for a null or empty name.
    SoundController* sounds = SoundController::GetInstance();
    if (!sounds || !file || !*file) return nullptr;
    return sounds->LoadSoundAsync(file, kActorSoundLifetime, kActorSoundCategory, kActorSoundGroup);
}

// Whether the system tick has passed the tick (across the counter's wrap).
bool TickPassed(uint32_t tick) { return int32_t(tvk::platform::TickMs() - tick) > 0; }

// The page that warns a player leaving the play area.
constexpr const char* kWarningPage = "warning_msg";

// The player controller's input flag of each mask bit.
struct MaskedInput {
    uint32_t bit;
    ActorController::PlayerInput input;
};
// A mask may match several rows: MI_LOOK is 24, that is 8 + 16, and so switches LookX and LookY
// together. Bits with no row, such as MI_WEAPON_SHOOT, change no controller input and matter only
// to the weapon link.
constexpr MaskedInput kMaskedInputs[] = {
    {Actor::MI_ROTATION, ActorController::PlayerInput::Rotation},
    {Actor::MI_TRANSLATION, ActorController::PlayerInput::Translation},
    {Actor::MI_LOOK_X, ActorController::PlayerInput::LookX},
    {Actor::MI_LOOK_Y, ActorController::PlayerInput::LookY},
    {Actor::MI_AUTOFRAME, ActorController::PlayerInput::AutoFrame},
    {Actor::MI_TURN_180, ActorController::PlayerInput::Turn180},
    {Actor::MI_HUNTER_SENSE, ActorController::PlayerInput::HunterSense},
};

}  // namespace

// ---- Construction ------------------------------------------------------------------------------

Actor::Actor()
{
    SetType(OT_ACTOR);
    SetCollisionType(kActorCollisionType);
    m_death_fade_timeout = 0.0f;
    m_second_death_countdown = 0.0f;
    // Exactly -1 means that no death is scheduled; AdvanceTime compares with this value, so any
    // other number starts the countdown.
    m_die_timer = -1.0f;
    m_dead_body_timer = -1.0f;
    DeclareActorProperties();
}

// Initialize creates an inventory only when it finds none, so one attached beforehand is kept. The
// link installed at this moment is stored with it, as the destructor hands the inventory back to
// that same link.
void Actor::AttachInventory(wsInventory* inventory)
{
    m_inventory = inventory;
    m_inventory_link = &tvk::ActorWeaponLink::Get();
}

Actor::~Actor()
{
    // The host is told first, while the camera, inventory and sounds still exist.
    tvk::ActorGameHost::Get().OnActorDestroy(this);
    World* world = GetWorld();
    // The world and the sound controller are made to let go of this actor before its camera is
    // deleted, and only if they point to it; another actor's camera or listener stays in place.
    if (world && world->GetCurrentCamera() == m_camera && m_camera) world->SetCurrentCamera(nullptr);
    if (SoundController* sounds = SoundController::GetInstance(); sounds && sounds->GetListenerObject() == this)
        sounds->AttachListener(nullptr);
    delete m_camera;
    m_camera = nullptr;
    // Its items go before the rest of the actor they point back to.
    if (m_inventory && m_inventory_link) m_inventory_link->DestroyInventory(m_inventory);
    m_inventory = nullptr;
    DestroyOwnSounds();
    m_binded_items.Free();
    m_ragdoll_pairs.Free();
    m_ragdoll_bones.Free();
}

// Gives null instead of throwing when there is no memory for the object itself.
BaseObject* Actor::createNew() { return new (std::nothrow) Actor(); }

void Actor::DestroyOwnSounds()
{
    // The playing heart beat is stopped by its id before the Sound behind it is deleted. Id and
    // pointer are then reset, so a second call finds no heart beat to stop or delete.
    if (SoundController* sounds = SoundController::GetInstance();
        sounds && m_heart_beat_sound_id != kNoSoundId)
        sounds->StopSound(m_heart_beat_sound_id);
    m_heart_beat_sound_id = kNoSoundId;
    delete m_heart_beat_sound;
    m_heart_beat_sound = nullptr;
    m_hit_sounds.DestroySound();
    m_dead_sounds.DestroySound();
    m_hit_sounds.Destroy();
    m_dead_sounds.Destroy();
}

void Actor::DeclareActorProperties()
{
    OrrimPropertyTable& table = GetPropertyTable();
    auto& r = s_actor_registry;
    r.Declare<float>(
        table, "Accuracy", ORRIM_PROPERTY_FLOAT, [](void* object, const float* value) { AsActor(object).m_accuracy = *value; },
        [](void* object) { return AsActor(object).m_accuracy; });
    r.Declare<float>(
        table, "AccuracyDistance", ORRIM_PROPERTY_FLOAT,
        [](void* object, const float* value) { AsActor(object).m_accuracy_distance = *value; },
        [](void* object) { return AsActor(object).m_accuracy_distance; });
    r.Declare<bool>(
        table, "GenerateFriendlyFire", ORRIM_PROPERTY_BOOL,
        [](void* object, const bool* value) { AsActor(object).m_generate_friendly_fire = *value; },
        [](void* object) { return AsActor(object).m_generate_friendly_fire; });
    // The setter turns the name into an index in the known weapons at once, so that list must be
    // filled before the property is set. A name that is not found is stored as -1, and Initialize
    // then adds no weapon.
    r.Declare<baseString>(
        table, "Weapon", ORRIM_PROPERTY_STRING,
        [](void* object, const baseString* value) { AsActor(object).SetWeaponByName(*value); },
        [](void* object) { return AsActor(object).GetWeaponByName(); });
    r.Declare<baseString>(
        table, "Weapon PS2", ORRIM_PROPERTY_STRING,
        [](void* object, const baseString* value) { AsActor(object).SetWeaponByNamePS2(*value); },
        [](void* object) { return AsActor(object).GetWeaponByNamePS2(); });
}

// ---- Accessors ---------------------------------------------------------------------------------

float Actor::GetHealth()
{
    // The properties exist from Initialize until a Reset outside a world reset; without them the
    // actor reports 100.
    ActorProperties* properties = GetActorProperties();
    return properties ? properties->GetHealth() : 100.0f;
}

float Actor::GetBaseHealth()
{
    ActorProperties* properties = GetActorProperties();
    return properties ? properties->GetBaseHealth() : 100.0f;
}

// A value set while the actor has no properties is dropped, not remembered for later.
void Actor::SetHealth(float health)
{
    if (ActorProperties* properties = GetActorProperties()) properties->SetHealth(health);
}

wsItem* Actor::GetBindedItem(int32_t index) const
{
    return index >= 0 && index < m_binded_items.GetCount() ? m_binded_items[index] : nullptr;
}

// Kinds count from 1 and the array from 0: kind 1 reads element 0 and kind 4 reads element 3.
float Actor::GetStepVolume(int32_t kind) const { return kind >= 1 && kind <= 4 ? m_step_volumes[kind - 1] : 100.0f; }

float Actor::GetStepTimeDistance(int32_t kind) const { return kind >= 1 && kind <= 4 ? m_step_times[kind - 1] : 0.3f; }

asAbstractAnimableObject* Actor::GetAnimableObject()
{
    asActorAnimationMixer* mixer = GetAnimationMixer();
    return mixer ? mixer->GetAnimableObject() : nullptr;
}

// ---- Sounds the actor owns ---------------------------------------------------------------------

void Actor::LoadSoundHit(const char* file) { m_hit_sounds.AddSound(LoadActorSound(file)); }

void Actor::LoadSoundDead(const char* file) { m_dead_sounds.AddSound(LoadActorSound(file)); }

// ---- Ragdoll filters ---------------------------------------------------------------------------

bool Actor::IsCollisionEnabledForRagdollBones(uint32_t crc_a, uint32_t crc_b) const
{
    // A pair works in both directions: one stored as (A, B) also stops the query (B, A). Any pair
    // not listed may collide.
    for (const RagdollPair& pair : m_ragdoll_pairs)
        if ((pair.bone_a == crc_a && pair.bone_b == crc_b) || (pair.bone_a == crc_b && pair.bone_b == crc_a)) return false;
    return true;
}

// The list names the bones that must not collide, so a negative result from Find, meaning not
// listed, gives true.
bool Actor::IsCollisionEnabledForRagdollBone(uint32_t crc) const { return m_ragdoll_bones.Find(crc) < 0; }

// ---- Third-person-combat animations -----------------------------------------------------------

namespace {

void LoadTPCAnimationsNamed(const char* name, bool load)
{
    // The loop does not stop at the first match, so every set whose name equals this one, ignoring
    // case, is loaded or unloaded. Sets without a name are passed over.
    if (!name) return;
    for (gpTPCData* set : BaseActor::GetTPCData())
        if (const char* known = BaseActor::GetTPCName(set); known && strcasecmp(known, name) == 0)
            BaseActor::LoadTPCAnimations(set, load);
}

}  // namespace

void Actor::TPCLoadAnimations(const char* name) { LoadTPCAnimationsNamed(name, true); }

void Actor::TPCUnloadAnimations(const char* name) { LoadTPCAnimationsNamed(name, false); }

// ---- Dead bodies -------------------------------------------------------------------------------

void Actor::DestroyAllTemporaryLists() { FreeVisibleDeadBodies(); }

// ---- Initialisation and reset ------------------------------------------------------------------

void Actor::Initialize()
{
    ControllableObject::Initialize();
    World* world = GetWorld();
    // Initialize serves both a fresh start and a world reset. On a world reset, the properties,
    // controller, mixer and inventory survive from before, and the blocks guarded by this flag are
    // the ones that would make them again or reread the template.
    const bool world_reset = g_world_internal_reset;
    // On a world reset the properties keep their state; their HUD starts over.
    if (world_reset) {
        ActorProperties* properties = GetActorProperties();
        if (ActorHud* hud = properties ? properties->GetHud() : nullptr) hud->Reset();
    }
    if (!world_reset) {
        if (IsLocalPlayer())
            SetDeadBodyParams(kPlayerDeadBodyCount, kPlayerDeadBodyTime, kPlayerDeadBodyDistance);
        else
            SetDeadBodyParams(GameParams::DEAD_BODY_MAX_COUNT, GameParams::DEAD_BODY_MIN_VISIBLE_TIME,
                              GameParams::DEAD_BODY_HIDE_DISTANCE);
        // The properties must be set on the actor before the HUD is created. They are read back
        // through the getter and checked, since an installed factory may return null.
        SetActorProperties(s_apcreation_callback ? s_apcreation_callback(this) : new ActorProperties(this));
        if (ActorProperties* made = GetActorProperties()) made->CreateHud();
    }

    // The base matrix again, without moving what links to the actor.
    TransformObject::DisableOneUpdate();
    SetCurrentMatrix(GetBaseMatrix());

    if (!world_reset) {
        // Only created here; its Initialize is called further down, once the mixer, the inventory
        // and the template's values are in place.
        SetControllerActor(ActorController::Create(*this, getInputType()));
        // Replaces the type 2 that the constructor gave every actor.
        if (IsAI()) SetCollisionType(kAICollisionType);
    }

    if (IsPlayer()) {
        // Deletes a camera left by an earlier Initialize, so that a repeated call does not leak
        // it.
        delete m_camera;
        m_camera = static_cast<Camera*>(Camera::createNew());
        if (!TrackObject::IsCutscene()) {
            // The angle is pi / 3, about 1.047 radians or 60 degrees. During a cutscene this block
            // is skipped, and the new camera gets neither a position nor an id here.
            if (EffectManager* effects = EffectManager::GetExisting())
                effects->AddFOVOneFrame(0, std::numbers::pi_v<float> / 3.0f);
            m_camera->SetPosition(GetPosition());
            m_camera->GenerateID();
        }
        // Only the first local player takes over the world's view and the sound listener; other
        // players get a camera that is not made current here.
        if (getInputType() == kFirstLocalPlayer) {
            if (world) world->SetCurrentCamera(m_camera);
            if (SoundController* sounds = SoundController::GetInstance()) sounds->AttachListener(this);
        }
        // Outside multiplayer the local player is registered with the world here. The loop after
        // it only finds the slot for the log line.
        if (world && IsLocalPlayer() && !SessionManager::IsMultiplayer()) {
            world->AddPlayer(this);
            for (uint8_t slot = 0; slot < World::MAX_PLAYERS; ++slot)
                if (world->GetPlayerActor(slot) == this)
                    LOG("Actor '%s': local player in slot %u, its camera%s current", NameOf(*this), unsigned(slot),
                        world->GetCurrentCamera() == m_camera ? "" : " not");
        }
    }

    if (!world_reset && !GetAnimationMixer()) {
        // Owned by the actor: its physical layer then poses the actor's own bodies, which rays strike.
        auto* mixer = new asActorAnimationMixer();
        mixer->SetOwner(this);
        SetAnimationMixer(mixer);
    }
    // Reset leaves the inventory alone, so a second Initialize finds the old one and makes no
    // other. The link is remembered for the destructor, while the calls below and in the frame ask
    // for whichever link is installed at the time.
    if (!world_reset && !m_inventory) {
        m_inventory_link = &tvk::ActorWeaponLink::Get();
        m_inventory = m_inventory_link->CreateInventory(this);
    }
    // Not guarded by the flag: an inventory kept through a world reset is initialised again too.
    tvk::ActorWeaponLink::Get().InitializeInventory(m_inventory);

    m_expression_index = -1;
    m_expression_set = nullptr;
    if (!world_reset) {
        // Set 0 comes first so that an AI file named by the template can replace it; in the other
        // order the template's choice would be lost.
        SetAIXMLTemplate(0);
        ParseXMLTemplate();
    }

    if (ActorController* controller = GetControllerActor()) controller->Initialize(*this);

    const bool restoring = tvk::ActorGameHost::Get().IsRestoringSavedGame();
    m_resources_loaded = false;
    // Without streaming the resources are loaded in every case, even on a world reset. With
    // streaming they are loaded only on a fresh start with the load flag set and no saved game
    // being restored; otherwise just the skin is requested, if it has a name.
    if ((GetLoadResources() && !world_reset && !restoring) || !ResourcesStreamed())
        LoadResources();
    else if (GetActorSkinName() && *GetActorSkinName())
        GetActorSkin();

    m_flash_effect = 0.0f;
    m_binded_items.Clear();
    m_die_timer = -1.0f;
    // The event takes its argument by address, so the id is copied into a local variable. It is
    // sent before the actor's own weapon is added and before the hit fields below are cleared.
    uint32_t id = GetID();
    tvk::ActorGameHost::Get().SendStateEvent("OnActorInitialize", &id);
    LOG("Actor '%s': OnActorInitialize (control kind %d, template \"%s\")", NameOf(*this), getInputType(),
        GetTemplateName() ? GetTemplateName() : "");

    // Index -1 means no weapon. The upper bound guards against an index the list does not hold.
    // There is no test for a world reset, so the weapon and its 1000 rounds are given then as
    // well.
    if (m_weapon_index >= 0 && m_weapon_index < s_weapon_list.GetCount() && s_weapon_list[m_weapon_index].file)
        tvk::ActorWeaponLink::Get().AddActorWeapon(m_inventory, s_weapon_list[m_weapon_index].file, kOwnWeaponAmmo);

    // This only raises the flag; outside multiplayer it keeps the value it had, and Reset is what
    // lowers it.
    if (SessionManager::IsMultiplayer()) m_fp_damage_system = true;
    m_ignore_hits = false;
    FreeVisibleDeadBodies();
    m_dead_body_timer = -1.0f;
    m_time_since_hit_sound = 0.0f;
    // Both fields are constructed as 0, which is a usable angle, so the value for none has to be
    // written here.
    m_bound_object_yaw = kNoBoundAngle;
    m_bound_object_pitch = kNoBoundAngle;
    m_hit_count = 0;

    // The controller outlives a world reset along with any inputs switched off in it, so the masks
    // are cleared in all three places: the actor's field, the weapon link and the controller.
    // MI_ALL is 4095, bits 0 to 11; higher bits in the field would stay.
    if (IsLocalPlayer() && world_reset) {
        constexpr uint32_t kAllInputs = MI_ALL;
        m_mask_input &= ~kAllInputs;
        tvk::ActorWeaponLink::Get().ClearWeaponMaskInput(kAllInputs);
        if (ActorController* controller = GetControllerActor()) controller->EnableAllPlayerInputs();
        Respawn(nullptr, nullptr);
    }

    m_pending_special_camera = "";

    // Reset does not free this sound, so a later Initialize reuses it; only the id of its last
    // playback is forgotten.
    if (IsLocalPlayer() && !m_heart_beat_sound) m_heart_beat_sound = LoadActorSound(kHeartBeatSound);
    m_heart_beat_sound_id = kNoSoundId;
}

void Actor::Reset()
{
    ResetLoadGroup();
    DropAllBindedItems();
    World* world = GetWorld();
    // The local player's position at this moment becomes the world's start position; it is read
    // before the base class resets.
    if (world && IsLocalPlayer()) world->SetPlayerStartPosition(GetPosition());
    if (world && IsPlayer()) world->RemovePlayer(this);
    ControllableObject::Reset();
    // Mirrors the guards in Initialize. The flag must have the same value in both calls: dropping
    // these parts here and then initialising with the flag set would leave the actor without
    // properties, controller and mixer.
    if (!g_world_internal_reset) {
        SetControllerActor(nullptr);
        SetAnimationMixer(nullptr);
        // This pointer is only compared, so it has to go together with the mixer: a new mixer
        // could be allocated at the same address and be taken for the old one.
        m_observed_mixer = nullptr;
        SetActorProperties(nullptr);
    }
    if (m_camera) {
        // The world must let go of the camera before it is deleted, or it would keep a dangling
        // pointer.
        if (world && world->GetCurrentCamera() == m_camera) world->SetCurrentCamera(nullptr);
        delete m_camera;
        m_camera = nullptr;
    }
    m_flash_effect = 0.0f;
    SetAIBotIndex(-1);
    m_die_timer = -1.0f;
    m_fp_damage_system = false;
    m_expression_set = nullptr;
    m_ignore_hits = false;
    m_dead_body_timer = -1.0f;
    if (!g_world_internal_reset) {
        // The filters come from the template, which Initialize does not read again on a world
        // reset, so they are kept in that case.
        m_ragdoll_pairs.Clear();
        m_ragdoll_bones.Clear();
    }
    CancelStepMaterialOverride();
    m_actual_step_volume = 100.0f;
    m_saved_special = SavedSpecialAnim();
}

int Actor::LoadPhase2()
{
    // -1 means no separate weapon was found: with indices 5 and -1, both become 5. Both weapon
    // properties must therefore be set before this runs.
    if (m_weapon_index_ps2 == -1) m_weapon_index_ps2 = m_weapon_index;
    return 0;
}

void Actor::InitializeRunTime()
{
    BaseActor::InitializeRunTime();
    // Comes after the base class step, so the actor ends up vulnerable whatever that step did.
    SetInvincible(false);
}

void Actor::AddToWorld()
{
    ControllableObject::AddToWorld();
    // The physics character keeps a position of its own, so it is brought to where the actor
    // stands.
    GetPhyCharacter().SetPosition(GetPosition());
}

void Actor::RemoveFromWorld()
{
    // AddToWorld does not bring the camera back; Initialize is what makes a new one.
    if (m_camera) {
        if (World* world = GetWorld(); world && world->GetCurrentCamera() == m_camera) world->SetCurrentCamera(nullptr);
        delete m_camera;
        m_camera = nullptr;
    }
    GetPhyCharacter().RemoveFromWorld();
    ControllableObject::RemoveFromWorld();
}

void Actor::LeaveTriggers()
{
    World* world = GetWorld();
    // A dead local player does not leave its triggers through this call; everyone else, dead or
    // alive, goes on to the base class.
    if (world && world->GetLocalPlayer() == this && IsDead()) return;
    ControllableObject::LeaveTriggers();
}

// ---- The frame ---------------------------------------------------------------------------------

void Actor::AdvanceTime(float seconds)
{
    // This and the warning page are handled before the hidden check, so a hidden actor can still
    // finish loading and its warning still goes away.
    postLoadUpdate();
    // Tick 0 means no warning is pending. The comparison uses a signed difference and survives the
    // counter's wrap: for the tick 0xFFFFFFF0 and a present value of 0x10 the difference is 32, so
    // it has passed. The tick is cleared only when the page was really hidden, so until then the
    // test repeats each frame.
    if (m_warning_hide_tick != 0 && TickPassed(m_warning_hide_tick)) {
        GuiPage* page = g_gui ? g_gui->GetPage(kWarningPage) : nullptr;
        if (page && page->IsVisible()) {
            g_gui->HidePage(page);
            m_warning_hide_tick = 0;
        }
    }
    if (GetHidden()) return;

    BaseActor::AdvanceTime(seconds);
    tvk::ProfilerScope section(tvk::profiler_sections::kActorAdvance);

    if (m_hurt_flash_hold > 0.0f) m_hurt_flash_hold -= seconds;

    // The death comes in the frame after the timer drops below zero. With 0.05 left and frames of
    // 0.03 seconds it goes to 0.02, then to -0.01, and the third frame calls DoDestruct with a hit
    // that has no source and no impulse.
    if (m_die_timer != -1.0f) {
        if (m_die_timer < 0.0f) {
            DamageInfo hit;
            hit.SetSource(nullptr);
            hit.SetImpulse(0.0f);
            DoDestruct(hit);
            m_die_timer = -1.0f;
        } else {
            m_die_timer -= seconds;
        }
    }

    // Invincibility is lifted before hiding, and the rest of the frame is skipped. While the actor
    // stays hidden, later frames stop at the check above.
    if (GetPosition().y < kFallOutHeight) {
        SetInvincible(false);
        Hide();
        return;
    }

    m_time_since_hit_sound += seconds;
    ControllableObject::AdvanceTime(seconds);
    UpdateDeathEffects(seconds);
    UpdateHurtEffects(seconds);
    // The order matters from here on: the controller runs first, the mixer then advances the
    // animation, and the closing step of each follows in the same order. The inventory comes after
    // them, so it is advanced once the body is done for this frame.
    ActorController* controller = GetControllerActor();
    asActorAnimationMixer* mixer = GetAnimationMixer();
    if (controller)
        controller->AdvanceTime(seconds);
    else if (mixer)
        // Nothing else places the body of an actor without a controller: it stands in its mesh's
        // pose where the actor stands.
        mixer->SetRootMatrix(GetCurrentMatrix());
    if (mixer) mixer->AdvanceTime(seconds);
    if (controller) controller->AfterAdvanceTime();
    if (mixer) mixer->AfterAdvanceTime();
    tvk::ActorWeaponLink::Get().AdvanceInventory(m_inventory, seconds);
    if (ActorProperties* properties = GetActorProperties()) properties->AdvanceTime(seconds);
    if (!IsDead()) EyeBlink(seconds);
    ShowExpression(seconds);
    // Hidden is tested again because the steps above may have hidden the actor since the first
    // check.
    if (!GetHidden() && mixer && mixer->GetAnimableObject()) RefitBoundingBox();
}

void Actor::NetAdvanceTime(float seconds)
{
    // Leaves out the mixer, the inventory, the death timer and the fall-out check, and calls both
    // controller steps back to back.
    UpdateHurtEffects(seconds);
    if (ActorController* controller = GetControllerActor()) {
        controller->AdvanceTime(seconds);
        controller->AfterAdvanceTime();
    }
    if (ActorProperties* properties = GetActorProperties()) properties->AdvanceTime(seconds);
}

void Actor::AfterAdvanceTime()
{
    BaseActor::AfterAdvanceTime();
    // The controller's ordinary closing step already ran inside AdvanceTime; this further one is
    // for local players alone.
    if (ActorController* controller = GetControllerActor(); controller && IsLocalPlayer())
        controller->RealAfterAdvanceTime();
    tvk::ActorWeaponLink::Get().AfterAdvanceInventory(m_inventory);
    if (ActorProperties* properties = GetActorProperties()) properties->AfterAdvanceTime();
    asActorAnimationMixer* mixer = GetAnimationMixer();
    // The box was fitted in AdvanceTime already; it is fitted again to take in what the steps
    // above changed.
    if (!GetHidden() && mixer && mixer->GetAnimableObject()) RefitBoundingBox();
}

void Actor::RefitBoundingBox() { tvk::RefitActorBox(*this); }

// ---- Input masks -------------------------------------------------------------------------------

void Actor::SwitchPlayerInputs(uint32_t bits, bool enable)
{
    // Without a controller nothing is switched, although the callers have already recorded the
    // bits in m_mask_input.
    ActorController* controller = GetControllerActor();
    if (!controller) return;
    for (const MaskedInput& entry : kMaskedInputs)
        if (bits & entry.bit) controller->EnablePlayerInput(entry.input, enable);
}

void Actor::SetMaskInput(uint32_t bits)
{
    // A set bit means off, hence the false passed on for players. For other actors only
    // MI_ROTATION reaches the controller: a mask of 6 switches off translation and rotation for a
    // player, but just rotation for an AI actor.
    m_mask_input |= bits;
    tvk::ActorWeaponLink::Get().SetWeaponMaskInput(bits);
    if (IsPlayer()) {
        SwitchPlayerInputs(bits, false);
    } else if (bits & MI_ROTATION) {
        if (ActorController* controller = GetControllerActor()) controller->SetMaskInput(true);
    }
}

void Actor::ClearMaskInput(uint32_t bits)
{
    // Masks are not counted: one clear undoes any number of earlier sets of the same bit.
    m_mask_input &= ~bits;
    tvk::ActorWeaponLink::Get().ClearWeaponMaskInput(bits);
    if (IsPlayer()) {
        SwitchPlayerInputs(bits, true);
    } else if (bits & MI_ROTATION) {
        if (ActorController* controller = GetControllerActor()) controller->SetMaskInput(false);
    }
}

// ---- Editor choices ----------------------------------------------------------------------------

void Actor::GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out)
{
    // Cleared before anything else, so a null or unknown parameter gives an empty list, not the
    // previous contents.
    out.Clear();
    // The inventory answers first once it exists.
    if (!parameter) return;
    if (strcasecmp(parameter, "XMLTemplate") == 0) {
        out = GetActorTemplateList();
    } else if (strcasecmp(parameter, "Template") == 0) {
        out = s_name_list;
    } else if (strcasecmp(parameter, "ActorSkin") == 0) {
        out = GetActorSkinList();
    } else if (strcasecmp(parameter, "Weapon") == 0 || strcasecmp(parameter, "Weapon PS2") == 0) {
        // Both weapon properties offer the same names. Only the pointers are copied, so the caller
        // must not free them, and they last only as long as the weapon list's own strings.
        for (const WeaponName& weapon : s_weapon_list)
            if (weapon.name) out.Add(weapon.name);
    }
}
