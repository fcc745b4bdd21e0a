#include "core/ActorLinks.h"

#include "actors/ActorAnimEvents.h"
#include "actors/ActorGameHost.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "core/Console.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/PlayerData.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class ActorLevel final : public WorldSeam {
public:
    void ReleaseLevelDefinitions(World&) override
    {
        DamageZones::FreeCache();
        BulletCategories::FreeCache();
    }
    void OnResetEnd(World&, bool) override { baTemplateManager::releaseAll(); }
};

ActorLevel s_actor_level;

// The title's hooks answer through the game-dependent interface when the title installed one.
class ActorHost final : public ActorGameHost {
public:
    bool IsHunterSenseEnabled() override { return !Title() || Title()->IsHunterSenseEnabled(); }
    void TurnOnHunterSense() override
    {
        if (Title()) Title()->TurnOnHunterSense();
    }
    void TurnOffHunterSense() override
    {
        if (Title()) Title()->TurnOffHunterSense();
    }
    float GetDamageToPlayerMultiplier() override { return Title() ? Title()->GetDamageToPlayerMultiplier() : 1.0f; }
    bool OnEvent(const char* name, void* data) override { return Title() && Title()->OnEvent(name, data); }
    void ShowDeathScreen(uint32_t reason) override
    {
        if (Title()) Title()->ShowDeathScreen(reason);
    }
    bool AddStat(const char* name, int32_t value) override { return Title() && Title()->AddStat(name, value); }
    bool ShowDeathEffect(BaseActor* actor) override { return !Title() || Title()->ShowDeathEffect(actor); }
    void OnHSActivate(GeometricObject* object) override
    {
        if (Title()) Title()->OnHSActivate(object);
    }
    void OnHSDeactivate(GeometricObject* object) override
    {
        if (Title()) Title()->OnHSDeactivate(object);
    }

    bool HasPlayerData() override { return PlayerData::GetInstance() != nullptr; }
    bool HasProfileManager() override { return g_game_core && g_game_core->GetProfileManager(); }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void* weapon) override
    {
        PlayerData* players = PlayerData::GetInstance();
        return players && players->AddLevelStat(player, StatName(stat), value, weapon);
    }

    void ConsolePrint(const char* text) override
    {
        if (text) Console::PrintFmt("%s", text);
    }

private:
    static GameDependentIface* Title() { return GameCore::GetGameDependendIface(); }
};

ActorHost s_actor_host;

// The actors' answer to clip events; the events that are not theirs go on to the seam installed
// before it.
ActorAnimEvents s_actor_anim_events;

}  // namespace

void InstallActorLinks()
{
    WorldSeam::Install(&s_actor_level);
    ActorGameHost::Install(&s_actor_host);
    if (AnimEventSeam::Installed() != &s_actor_anim_events) {
        s_actor_anim_events.SetNext(AnimEventSeam::Installed());
        AnimEventSeam::Install(&s_actor_anim_events);
    }
}

void RemoveActorLinks()
{
    WorldSeam::Uninstall(&s_actor_level);
    if (ActorGameHost::Installed() == &s_actor_host) ActorGameHost::Install(nullptr);
    if (AnimEventSeam::Installed() == &s_actor_anim_events) AnimEventSeam::Install(s_actor_anim_events.GetNext());
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    baTemplateManager::releaseAll();
}

}  // namespace tvk
