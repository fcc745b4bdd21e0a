// ActorGameHost.h: what the actors ask of the game core above them: the title's hooks (hunter
// sense, the damage the player takes, its events, death screens and statistics), the players'
// level statistics, the dialogue system and the console.
//
// With nothing installed, or without the title's game-dependent interface, every call answers as
// a title without hooks would: hunter sense is enabled and nothing more happens, the player's
// damage is not scaled, no event is taken over, there is no death screen, no statistic is kept
// and no hunter-sense object is highlighted.
// There is no player data or profile manager; nobody talks until the dialogue system exists; console
// lines go nowhere. `Install(nullptr)` removes the host; the installer keeps it alive. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class BaseActor;
class ControllableObject;
class GuiArea;
class GeometricObject;
struct WeaponStatInfo;

namespace tvk {

class ActorGameHost {
public:
    virtual ~ActorGameHost() = default;

    // ---- The title's hooks
    // Whether the title lets hunter sense be switched; the switch hooks follow only then.
    virtual bool IsHunterSenseEnabled() { return true; }
    virtual void TurnOnHunterSense() {}
    virtual void TurnOffHunterSense() {}
    // The title's factor on the damage a player takes.
    virtual float GetDamageToPlayerMultiplier() { return 1.0f; }
    // An event for the title ("PlayerHit" with a pointer to the health); true when the title took it
    // over, so that the caller's own handling is skipped.
    virtual bool OnEvent(const char* /*name*/, void* /*data*/) { return false; }
    // The local player's death screen for a reason code.
    virtual void ShowDeathScreen(uint32_t /*reason*/) {}
    // Adds to one of the title's named statistics; false when it keeps none of that name.
    virtual bool AddStat(const char* /*name*/, int32_t /*value*/) { return false; }
    // Whether the title shows its close-combat item in a player's hand during the short blow; a
    // title without hooks does not.
    virtual bool ShowsCloseCombatItem() { return false; }

    // ---- Death effects
    // Whether the engine's own death effect (the picture fading out) shows for the dying local
    // player; a title without hooks shows it.
    virtual bool ShowDeathEffect(BaseActor* /*actor*/) { return true; }

    // ---- Hunter-sense objects: the title decides how an active one is highlighted
    virtual void OnHSActivate(GeometricObject* /*object*/) {}
    virtual void OnHSDeactivate(GeometricObject* /*object*/) {}

    // ---- Players' data
    virtual bool HasPlayerData() { return false; }
    virtual bool HasProfileManager() { return false; }
    // Adds to a player's statistic of the level; `weapon` is the weapon's statistics record or null.
    // False without player data.
    virtual bool AddLevelStat(int32_t /*player*/, int32_t /*stat*/, int32_t /*value*/, const void* /*weapon*/)
    {
        return false;
    }

    // ---- Dialogue: one line spoken by the actor (a text id and a sound name)
    virtual void Talk(ControllableObject* /*actor*/, uint32_t /*id*/, const char* /*name*/) {}
    // Whether the dialogue is on a line of the actor.
    virtual bool IsTalking(ControllableObject* /*actor*/) { return false; }
    // Stops the dialogue when it is on a line of the actor.
    virtual void StopTalking(ControllableObject* /*actor*/) {}
    // Cutscene and radio lines of the actor's talk services. Without a host (tests) the dialogue is
    // never active and takes no line.
    virtual bool IsDialogActive() { return false; }
    virtual void AddCutsceneLine(ControllableObject* /*actor*/, uint32_t /*id*/, const char* /*name*/) {}
    // Empties the dialogue before a new radio talk.
    virtual void ResetDialog() {}
    // A non-interactive line; `radio` is set for radio talk.
    virtual void AddDialogLine(ControllableObject* /*actor*/, uint32_t /*id*/, const char* /*name*/, bool /*radio*/,
                               bool /*flag*/)
    {
    }
    virtual void StartDialog() {}
    // An actor is being deleted: the dialogue lets go of it before it is gone.
    virtual void OnActorDestroy(ControllableObject* /*actor*/) {}
    // Whether the engine is writing a stream file (no cutscene line is added then).
    virtual bool IsWritingStreamFile() { return false; }
    // Asks the title to load the multiplayer skins; nothing without the title's hooks.
    virtual void LoadMPSkins() {}

    // ---- Single-player actor properties
    // The difficulty index of the game parameters (0 to 2); 0 without them.
    virtual int32_t GetGameDifficulty() { return 0; }
    // Whether violence is on (special deaths get their own sounds); off, as the core starts.
    virtual bool IsViolenceOn() { return false; }
    // The title's hook when a local player kills an actor with the weapon described by `weapon`.
    virtual void OnActorKill(ControllableObject* /*actor*/, WeaponStatInfo& /*weapon*/) {}

    // ---- Actors' hits and sounds
    // Whether the title has violence at all (a network client drops the hits it does not handle).
    virtual bool GameHasViolence() { return true; }
    // Whether several local players share one screen.
    virtual bool IsSharedScreen() { return false; }
    // Whether a camera track has switched the view to the player.
    virtual bool IsTrackViewOnPlayer() { return false; }

    // ---- Console
    virtual void ConsolePrint(const char* /*text*/) {}

    // ---- The game state manager: events about actors and the load that runs
    // An event for the top game state ("OnActorInitialize" with the actor's id, ...).
    virtual void SendStateEvent(const char* /*name*/, void* /*data*/) {}
    // Whether the map load restores a saved game (not a checkpoint start).
    virtual bool IsRestoringSavedGame() { return false; }

    // ---- The HUD (a title without hooks: no title, no shooting gallery or hot seat, no areas of
    // its own, game name -1, no notification sounds)
    // Whether the title installed its game-dependent interface at all.
    virtual bool HasTitle() { return false; }
    virtual bool IsShootingGallery() { return false; }
    virtual bool IsHotseat() { return false; }
    virtual int32_t GetHotseatPlayerId() { return 0; }
    virtual int32_t GetGameNameID() { return -1; }
    // The title's area for a HUD module name the HUD does not know, and for a highlight request.
    virtual GuiArea* GetHudModuleArea(const char* /*name*/) { return nullptr; }
    virtual GuiArea* GetHudArea(const char* /*name*/) { return nullptr; }
    virtual void LoadHudNotificationSounds() {}
    virtual void DestroyHudNotificationSounds() {}
    virtual void PlayLowAmmoNotificationSound() {}

    // ---- The HUD's messages and vision (a title without hooks: no objectives or objective page of
    // its own, no chat, no hunter-sense lists)
    // One objective as the objectives panel shows it.
    struct HudObjective {
        int32_t text_id = -1;
        int32_t alt_text_id = -1;
        int32_t active_sub_targets = 0;
        bool completed = false;
    };
    // The active objectives in the manager's order, then the last completed one; at most `max`
    // written, the whole list's length answered.
    virtual int32_t GetHudObjectives(HudObjective* /*out*/, int32_t /*max*/) { return 0; }
    // The objectives manager's objective-added and objective-completed flags cleared.
    virtual void ClearObjectiveFlags() {}
    // Whether the title shows objectives on a page of its own (then the panel does not toggle).
    virtual bool HasObjectivePage() { return false; }
    // A chat line typed on the HUD, to everybody or to the team.
    virtual void SendChat(const char* /*text*/, bool /*team*/) {}
    // Walks the title's hunter-sense objects: the highlighted ones that qualify (highlighted,
    // enabled, an animal's bot neither dead nor hidden) with the pivot of their bounding volume,
    // or the fake ones (animation mixers) with their root's translation, in order. `key` is stable
    // per object. The visitor answers false to stop. False without the title's interface.
    class HunterSenseVisitor {
    public:
        virtual ~HunterSenseVisitor() = default;
        virtual bool Visit(const VECTOR3& point, uintptr_t key) = 0;
    };
    virtual bool VisitHunterSenseObjects(bool /*fake*/, HunterSenseVisitor& /*visitor*/) { return false; }

    static void Install(ActorGameHost* host) { s_installed = host; }
    // The installed host, or one that answers as described above.
    static ActorGameHost& Get()
    {
        static ActorGameHost neutral;
        return s_installed ? *s_installed : neutral;
    }
    static ActorGameHost* Installed() { return s_installed; }

private:
    inline static ActorGameHost* s_installed = nullptr;
};

}  // namespace tvk
