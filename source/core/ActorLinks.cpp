/*
 * Answers, on behalf of the actors, the questions that the world, object, animation and cut-scene
 * layers ask through their seams, and gives the actors in turn their access to the title, the
 * dialogue system, the player data and the game states. Each seam has one static object here,
 * which keeps no game state of its own: it looks up the world, player, title or dialogue at the
 * moment of the call and falls back to a neutral answer when that is absent. InstallActorLinks
 * registers the objects and RemoveActorLinks withdraws them and frees the caches the actors
 * filled.
 */
#include "core/ActorLinks.h"

#include "actors/Actor.h"
#include "actors/ActorAnimEvents.h"
#include "actors/Animal.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorSkin.h"
#include "actors/BaseActor.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "actors/hud/ActorHud.h"
#include "anim/AnimActorSeam.h"
#include "anim/asAnimationMixer.h"
#include "anim/asPhysicalAnimableObject.h"
#include "core/Console.h"
#include "core/ControllerLinks.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "core/PlayerData.h"
#include "dialogue/DialogSystem.h"
#include "dialogue/TalkSystem.h"
#include "gameplay/objects/ObjectivesHud.h"
#include "objects/ActorSeam.h"
#include "scene/CutsceneSeam.h"
#include "script/GameParams.h"
#include "script/luaParams.h"
#include "world/World.h"
#include "weapons/wsBullet.h"
#include "world/WorldSeam.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "weapons/wsWeapon.h"

namespace tvk {
namespace {

// Ties the actors' shared data to the world's life: statistics and step data restart with each
// frame, and cached definitions, skins and templates go when the world announces a release or the
// end of a reset. The hooks do not use the World they are given, because the data they clear is
// static to the actor classes.
class ActorLevel final : public WorldSeam {
public:
    void BeginFrame() override
    {
        BaseActor::ResetActorStats();
        BaseActor::ResetStep();
    }
    void ReleaseLevelDefinitions(World&) override
    {
        DamageZones::FreeCache();
        BulletCategories::FreeCache();
        ActorSkin::DestroyAll();
    }
    void OnLevelPathKnown(World&, const char* level_path) override { ActorSkin::LoadReplacementTable(level_path); }
    void ReleaseLevelResources(World&) override { BaseActor::ResetTPCData(); }
    void OnResetEnd(World&, bool) override
    {
        // Templates are dropped at the end of a reset as well as in RemoveActorLinks, so pointers
        // into the template cache must not be kept across a reset.
        baTemplateManager::releaseAll();
        BaseActor::ResetTPCData();
        Animal::ResetTPCData();
        Animal::ResetHealtsModifs();
    }
    // The level timer shows on the local player's HUD.
    void ShowHudTimer(bool show) override
    {
        if (ActorHud* hud = ActorHud::getPlayerHudPtr()) hud->Timer_Show(show);
    }
    // A level script's checkpoint request counts only while a local player lives.
    bool IsLocalPlayerAlive() override
    {
        World* world = World::GetWorld();
        // The null test sits in the loop condition, so without a world no slot is visited and the
        // answer is false. One actor that is not destroyed in any slot is enough for true.
        for (int32_t slot = 0; world && slot < World::MAX_PLAYERS; ++slot) {
            auto* actor = dynamic_cast<BaseActor*>(world->GetPlayerActor(uint8_t(slot)));
            if (actor && !actor->GetDestroyed()) return true;
        }
        return false;
    }
};

// Static because the seam is handed its address, which must stay valid until RemoveActorLinks
// withdraws it; the same holds for the other instances below.
ActorLevel s_actor_level;

// What the object chain asks of actors, the actor that fired a bullet and the active weapon's rate
// and noise. Pushes belong to a subsystem not built yet: none. A controller reaches scripts as its
// own script class (core/ControllerLinks.h).
class Actors final : public ActorSeam {
public:
    bool IsBaseActor(BaseObject* object) override { return AsActor(object) != nullptr; }
    bool IsDead(BaseObject* object) override
    {
        BaseActor* actor = AsActor(object);
        return actor && actor->IsDead();
    }
    bool IsPlayerActor(BaseObject* object) override
    {
        BaseActor* actor = AsActor(object);
        return actor && actor->IsPlayer();
    }
    bool IsHostileActor(BaseObject* object, int32_t team) override
    {
        BaseActor* actor = AsActor(object);
        // Anything that is not a BaseActor counts as hostile to no team.
        return actor && AreTeamsHostile(actor->GetTeamID(), uint32_t(team));
    }
    ControllableObject* GetLocalPlayer() override
    {
        World* world = BaseObject::GetWorld();
        return world ? world->GetLocalPlayer() : nullptr;
    }
    ControllableObject* GetBulletOwner(BaseObject* object) override
    {
        // The type tag is tested before the cast, so a null or any object not tagged OT_BULLET
        // ends with no owner.
        auto* bullet = object && object->GetType() == OT_BULLET ? dynamic_cast<wsBullet*>(object) : nullptr;
        return bullet ? bullet->GetActorOwner() : nullptr;
    }
    bool GetActiveWeaponRateOfFire(ControllableObject* actor, float& rate) override
    {
        wsWeapon* weapon = ActiveWeapon(actor);
        // The rate is written only when a weapon is found. On false the caller's variable keeps
        // its old value, so the result must be tested before the rate is used.
        if (weapon) rate = weapon->GetRateOfFire();
        return weapon != nullptr;
    }
    bool GetActiveWeaponShotNoiseDuration(ControllableObject* actor, float& duration) override
    {
        wsWeapon* weapon = ActiveWeapon(actor);
        // Follows the same contract as the rate of fire: false leaves the duration untouched.
        if (weapon) duration = weapon->GetNoiseShoot().duration;
        return weapon != nullptr;
    }
    bool IsBulletCamera(ControllableObject* actor) override
    {
        csControllerActorPlayer* player = PlayerControllerOf(actor);
        return player && player->IsBulletCamera();
    }
    void StartPushMove(ControllableObject* actor, const VECTOR3& direction, float value) override
    {
        if (csControllerActorPlayer* player = PlayerControllerOf(actor)) player->StartPushMove(direction, value);
    }
    void PushController(luaParams& params, csBaseController* controller, ScriptHandle owner) override
    {
        PushControllerScriptObject(params, controller, owner);
    }
    void SetPlayerHudHunterSenseColors(const float* first, const float* second) override
    {
        World* world = BaseObject::GetWorld();
        // Takes the actor in player slot 0, not GetLocalPlayer. Each link from world to HUD may be
        // missing, and then the colours are dropped.
        auto* player = world ? dynamic_cast<BaseActor*>(world->GetPlayerActor(0)) : nullptr;
        ActorProperties* properties = player ? player->GetActorProperties() : nullptr;
        if (ActorHud* hud = properties ? properties->GetHud() : nullptr) hud->SetHunterSenseColors(first, second);
    }
    // View triggers test the camera a player looks through; other actors and animals have none.
    Camera* GetActorCamera(ControllableObject* object) override
    {
        Actor* actor = dynamic_cast<Actor*>(object);
        return actor ? actor->GetCamera() : nullptr;
    }
    // A dead animal's death fade; its age since it was made (re)spawned.
    float GetDeathTimer(BaseObject* object) override
    {
        auto* animal = dynamic_cast<Animal*>(object);
        // A negative result means there is no fade to read: the object is not an animal, or it is
        // still alive.
        return animal && animal->IsDead() ? animal->GetDeathFadeTimeout() : -1.0f;
    }
    float GetAnimalAge(BaseObject* object) override
    {
        auto* animal = dynamic_cast<Animal*>(object);
        World* world = BaseObject::GetWorld();
        // A negative creation time is treated as not set. Otherwise the age is a difference of
        // world times: created at 12 and asked at 30, the animal is 18 old. Callers must take -1
        // as no age.
        if (!animal || !world || animal->GetCreateTime() < 0.0f) return -1.0f;
        return world->GetTimeValue() - animal->GetCreateTime();
    }

private:
    static BaseActor* AsActor(BaseObject* object) { return dynamic_cast<BaseActor*>(object); }
    // The player controller that drives the actor; null for any other driver.
    static csControllerActorPlayer* PlayerControllerOf(ControllableObject* object)
    {
        BaseActor* actor = AsActor(object);
        // The dynamic cast is what tells a player's controller from another kind, so bullet camera
        // and push requests for an actor driven otherwise do nothing.
        return actor ? dynamic_cast<csControllerActorPlayer*>(actor->GetControllerActor()) : nullptr;
    }
    // The weapon the actor's inventory holds now (through the inventory link); null when none.
    static wsWeapon* ActiveWeapon(ControllableObject* object)
    {
        Actor* actor = dynamic_cast<Actor*>(object);
        // Three steps can each end in null: the object is not an Actor, the inventory link has no
        // weapon controller for it, or the controlled object is not a wsWeapon. Callers therefore
        // test just the final pointer.
        ControllerWeapon* weapon = actor ? ControllerInventoryLink::Get().GetWeapon(*actor) : nullptr;
        return weapon ? dynamic_cast<wsWeapon*>(weapon->GetObject()) : nullptr;
    }
};

Actors s_actors;

// The title's hooks answer through the game-dependent interface when the title installed one.
class ActorHost final : public ActorGameHost {
    // The talk id that must not interrupt: Talk ignores it while a dialogue is active, but lets it
    // through when none is.
    static constexpr uint32_t kNoTalkText = 0xFFFFFFFFu;
    static DialogSystem* Dialog() { return g_game_core ? g_game_core->GetDialogSystem() : nullptr; }

public:
    // Without a title the sense counts as enabled, unlike most yes-or-no answers in this class,
    // which are then false; ShowDeathEffect also defaults to true.
    bool IsHunterSenseEnabled() override { return !Title() || Title()->IsHunterSenseEnabled(); }
    void TurnOnHunterSense() override
    {
        if (Title()) Title()->TurnOnHunterSense();
    }
    void TurnOffHunterSense() override
    {
        if (Title()) Title()->TurnOffHunterSense();
    }
    // The neutral factor 1 leaves damage unchanged when no title is installed.
    float GetDamageToPlayerMultiplier() override { return Title() ? Title()->GetDamageToPlayerMultiplier() : 1.0f; }
    bool OnEvent(const char* name, void* data) override { return Title() && Title()->OnEvent(name, data); }
    void ShowDeathScreen(uint32_t reason) override
    {
        if (Title()) Title()->ShowDeathScreen(reason);
    }
    bool AddStat(const char* name, int32_t value) override { return Title() && Title()->AddStat(name, value); }
    // A title with a slot inventory holds the close-combat item that shows in the hand.
    bool ShowsCloseCombatItem() override { return Title() && Title()->IsSlotInventory(); }
    bool ShowDeathEffect(BaseActor* actor) override { return !Title() || Title()->ShowDeathEffect(actor); }
    void OnHSActivate(GeometricObject* object) override
    {
        if (Title()) Title()->OnHSActivate(object);
    }
    void OnHSDeactivate(GeometricObject* object) override
    {
        if (Title()) Title()->OnHSDeactivate(object);
    }

    // ---- Dialogue: the game core's dialogue system
    void Talk(ControllableObject* actor, uint32_t id, const char* name) override
    {
        DialogSystem* dialog = Dialog();
        // A line asked for while talk data is still loading is dropped, not kept for later.
        if (!dialog || TalkSystem::AsyncLoadingInProgress()) return;
        if (dialog->IsActive() && id == kNoTalkText) return;
        // The order matters: the running dialogue is reset first, then the new line is added and
        // started, so the line replaces what was playing instead of joining it.
        dialog->Reset();
        dialog->AddNonInteractiveReplic(actor, id, name, false, false);
        dialog->Start(0, actor);
    }
    bool IsTalking(ControllableObject* actor) override
    {
        DialogSystem* dialog = Dialog();
        return dialog && dialog->IsActive() && dialog->GetCurrentSpeaker() == actor;
    }
    void StopTalking(ControllableObject* actor) override
    {
        // Resets the dialogue only if this actor is the current speaker, so stopping one actor
        // does not cut off another. IsTalking is true only with a dialogue system present, so the
        // pointer needs no test here.
        if (IsTalking(actor)) Dialog()->Reset();
    }
    bool IsDialogActive() override { return Dialog() && Dialog()->IsActive(); }
    void AddCutsceneLine(ControllableObject* actor, uint32_t id, const char* name) override
    {
        if (DialogSystem* dialog = Dialog()) dialog->CutsceneReplic(actor, id, name);
    }
    void ResetDialog() override
    {
        if (DialogSystem* dialog = Dialog()) dialog->Reset();
    }
    void AddDialogLine(ControllableObject* actor, uint32_t id, const char* name, bool radio, bool flag) override
    {
        // Adds a line without resetting or starting anything. A caller building a conversation
        // uses ResetDialog, then this once per line, then StartDialog, whereas Talk does all three
        // for a single line.
        if (DialogSystem* dialog = Dialog()) dialog->AddNonInteractiveReplic(actor, id, name, radio, flag);
    }
    void StartDialog() override
    {
        if (DialogSystem* dialog = Dialog()) dialog->Start(0, nullptr);
    }
    void OnActorDestroy(ControllableObject* actor) override
    {
        if (DialogSystem* dialog = Dialog()) dialog->OnActorDestroy(dynamic_cast<Actor*>(actor));
    }

    bool HasPlayerData() override { return PlayerData::GetInstance() != nullptr; }
    bool HasProfileManager() override { return g_game_core && g_game_core->GetProfileManager(); }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void* weapon) override
    {
        PlayerData* players = PlayerData::GetInstance();
        // The actors pass the statistic as a number and the player data takes a name, so StatName
        // translates between them. False is also the answer when there is no player data.
        return players && players->AddLevelStat(player, StatName(stat), value, weapon);
    }

    int32_t GetGameDifficulty() override
    {
        const GameParams* params = g_game_core ? g_game_core->GetGameParams() : nullptr;
        // Difficulty 0 stands in when the core or its parameters do not exist.
        return params ? params->GetGameDifficulty() : 0;
    }
    bool IsViolenceOn() override { return GameCore::GetViolence(); }
    // Only actors reach the title's hook (animals have one of their own).
    void OnActorKill(ControllableObject* actor, WeaponStatInfo& weapon) override
    {
        auto* killed = dynamic_cast<Actor*>(actor);
        if (killed && Title()) Title()->OnActorKill(killed, weapon);
    }

    void SendStateEvent(const char* name, void* data) override
    {
        if (GameStateManager* states = GameStateManager::GetInstance()) states->SendEvent(name, data);
    }
    bool IsRestoringSavedGame() override
    {
        GameStateManager* states = GameStateManager::GetInstance();
        gsBaseGameState* load = states ? states->GetState("LoadMap") : nullptr;
        // True needs a LoadMap state that carries SAVED_GAME. STARTUP_CHECKPOINT then decides:
        // absent or pointing to false gives true, pointing to true gives false. The parameter is
        // read as a bool, so whoever sets it must store one.
        if (!load || !load->GetParameterPtr("SAVED_GAME")) return false;
        const auto* checkpoint = static_cast<const bool*>(load->GetParameterPtr("STARTUP_CHECKPOINT"));
        return !checkpoint || !*checkpoint;
    }

    void ConsolePrint(const char* text) override
    {
        // The text goes in as an argument, not as the format, so a percent sign in it is printed
        // as it stands.
        if (text) Console::PrintFmt("%s", text);
    }

    bool HasTitle() override { return Title() != nullptr; }
    bool IsShootingGallery() override { return Title() && Title()->isShootingGallery(); }
    bool IsHotseat() override { return Title() && Title()->isHotseat(); }
    int32_t GetHotseatPlayerId() override { return Title() ? Title()->GetHotseatPlayerId() : 0; }
    // Returns -1 without a title, while GetHotseatPlayerId returns 0; HasTitle tells a missing
    // title from a real answer.
    int32_t GetGameNameID() override { return Title() ? Title()->GetGameNameID() : -1; }
    GuiArea* GetHudModuleArea(const char* name) override { return Title() ? Title()->GetHudModuleArea(name) : nullptr; }
    GuiArea* GetHudArea(const char* name) override { return Title() ? Title()->GetHudArea(name) : nullptr; }
    void LoadHudNotificationSounds() override
    {
        if (Title()) Title()->LoadGDHudNotificationSounds();
    }
    void DestroyHudNotificationSounds() override
    {
        if (Title()) Title()->DestroyGDHudNotificationSounds();
    }
    void PlayLowAmmoNotificationSound() override
    {
        if (Title()) Title()->PlayLowAmmoNotificationSound();
    }
    bool HasObjectivePage() override { return Title() && Title()->HasObjectivePage(); }
    int32_t GetHudObjectives(HudObjective* out, int32_t max) override { return ListHudObjectives(out, max); }
    void ClearObjectiveFlags() override { ClearHudObjectiveFlags(); }
    // Animals have no bots to be dead or hidden yet: every enabled, highlighted object qualifies.
    bool VisitHunterSenseObjects(bool fake, HunterSenseVisitor& visitor) override
    {
        GameDependentIface* title = Title();
        // False means that there is no title to ask. With a title the result is true even when its
        // list is null or empty, so true does not promise that the visitor was called.
        if (!title) return false;
        if (fake) {
            SimpleListDynamic<asAnimationMixer*, 4, 0>* mixers = title->GetFakeHunterSenseObjectList();
            for (int i = 0; mixers && i < mixers->GetCount(); ++i) {
                asAnimationMixer* mixer = (*mixers)[i];
                asAbstractAnimableObject* animable = mixer ? mixer->GetAnimableObject() : nullptr;
                MATRIX4 root;
                // A mixer without an animable object or a root matrix has no position to report
                // and is passed over; the walk goes on with the next one.
                if (!animable || !animable->GetRootMatrix(root)) continue;
                // A false from the visitor ends the walk early. The mixer's address serves as its
                // identity here, while real objects pass their ID, so keys from the two modes must
                // not be mixed.
                if (!visitor.Visit(root.GetTranslation(), uintptr_t(mixer))) break;
            }
            return true;
        }
        SimpleListDynamic<ClipObject*, 4, 0>* objects = title->GetObjectListHighlightedInHunterSense();
        for (int i = 0; objects && i < objects->GetCount(); ++i) {
            ClipObject* object = (*objects)[i];
            if (!object || !title->IsObjectHighlightedInHunterSense(object, nullptr) || !object->IsEnabled()) continue;
            const BOUNDING_VOLUME* volume = object->GetBoundingVolume();
            // The bounding volume's pivot is preferred as the position; an object without a volume
            // reports its own position instead.
            if (!visitor.Visit(volume ? volume->GetPivot() : object->GetPosition(), uintptr_t(object->GetID()))) break;
        }
        return true;
    }

private:
    static GameDependentIface* Title() { return GameCore::GetGameDependendIface(); }
};

ActorHost s_actor_host;

// The actors' answer to clip events; the events that are not theirs go on to the seam installed
// before it.
ActorAnimEvents s_actor_anim_events;

// What the animation layers ask of actors: whether a player drives the owner, and whether the
// showing and respawn rules hold the physics binding back. Both switches are the one flag an
// actor raises while its skin goes on around the item it holds.
class ActorAnimation final : public AnimActorSeam {
public:
    bool IsPlayer(GeometricObject& owner) override
    {
        // The cast is made on the address, so an owner that is not a BaseActor yields null and
        // false; a cast on the reference would throw.
        const auto* actor = dynamic_cast<BaseActor*>(&owner);
        return actor && actor->IsPlayer();
    }
    bool IsSkinBeingApplied() override { return asPhysicalAnimableObject::IsBindingSuppressed(); }
    bool IsPhysicsBindingSuppressed() override { return asPhysicalAnimableObject::IsBindingSuppressed(); }
};

ActorAnimation s_actor_animation;

// What cut-scene tracks ask of the player: the world's first local player, its camera and its
// input mask.
class PlayerCutscenes final : public CutsceneSeam {
public:
    BaseObject* GetPlayer() override { return Player(); }
    bool HasPlayerController() override
    {
        Actor* player = Player();
        // An actor without a controller counts as having none to offer, so tracks can find a
        // player through GetPlayer and still get false here.
        return player && player->GetControllerActor();
    }
    uint32_t GetMaskInput() override
    {
        Actor* player = Player();
        // A mask of 0 is returned when there is no player, the same value as for a player with
        // nothing masked.
        return player ? player->GetMaskInput() : 0;
    }
    void SetMaskInput(uint32_t mask) override
    {
        if (Actor* player = Player()) player->SetMaskInput(mask);
    }
    void ClearMaskInput(uint32_t mask) override
    {
        if (Actor* player = Player()) player->ClearMaskInput(mask);
    }
    Camera* GetPlayerCamera() override
    {
        Actor* player = Player();
        return player ? player->GetCamera() : nullptr;
    }
    void SwitchNightVisionOff() override
    {
        Actor* player = Player();
        if (ActorProperties* properties = player ? player->GetActorProperties() : nullptr)
            properties->NightVisionSwitch(true, false);
    }

private:
    static Actor* Player()
    {
        World* world = BaseObject::GetWorld();
        // Looked up afresh on each call, so a player who is replaced or removed between two calls
        // leaves no stale pointer behind. A local player that is not an Actor counts as none.
        return world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    }
};

PlayerCutscenes s_player_cutscenes;

}  // namespace

void InstallActorLinks()
{
    WorldSeam::Install(&s_actor_level);
    ActorGameHost::Install(&s_actor_host);
    ActorSeam::Install(&s_actors);
    // The test keeps a repeated install from making the object its own successor, which would send
    // an event it passes on round in an endless loop. The predecessor is stored before the
    // install, while Installed() still returns it.
    if (AnimEventSeam::Installed() != &s_actor_anim_events) {
        s_actor_anim_events.SetNext(AnimEventSeam::Installed());
        AnimEventSeam::Install(&s_actor_anim_events);
    }
    AnimActorSeam::Install(&s_actor_animation);
    CutsceneSeam::Install(&s_player_cutscenes);
}

void RemoveActorLinks()
{
    WorldSeam::Uninstall(&s_actor_level);
    // A slot is cleared only while it still holds this file's object, so a host that someone else
    // has installed since then stays in place.
    if (ActorGameHost::Installed() == &s_actor_host) ActorGameHost::Install(nullptr);
    if (ActorSeam::Installed() == &s_actors) ActorSeam::Install(nullptr);
    // Puts the predecessor back instead of null, so the clip events that were answered before the
    // install are answered again. If another seam is on top by now, the chain is left as it is.
    if (AnimEventSeam::Installed() == &s_actor_anim_events) AnimEventSeam::Install(s_actor_anim_events.GetNext());
    if (AnimActorSeam::Installed() == &s_actor_animation) AnimActorSeam::Install(nullptr);
    CutsceneSeam::Uninstall(&s_player_cutscenes);
    // Once the level seam is withdrawn, its release and reset hooks no longer reach these caches
    // through it, so they are emptied here.
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    baTemplateManager::releaseAll();
    BaseActor::ResetTPCData();
}

}  // namespace tvk
