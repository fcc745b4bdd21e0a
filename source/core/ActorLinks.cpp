#include "core/ActorLinks.h"

#include "actors/ActorGameHost.h"
#include "actors/BulletCategories.h"
#include "actors/DamageZones.h"
#include "actors/baTemplateManager.h"
#include "core/Console.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/PlayerData.h"
#include "script/GameParams.h"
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

    bool HasPlayerData() override { return PlayerData::GetInstance() != nullptr; }
    bool HasProfileManager() override { return g_game_core && g_game_core->GetProfileManager(); }
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void* weapon) override
    {
        PlayerData* players = PlayerData::GetInstance();
        return players && players->AddLevelStat(player, StatName(stat), value, weapon);
    }

    int32_t GetGameDifficulty() override
    {
        const GameParams* params = g_game_core ? g_game_core->GetGameParams() : nullptr;
        return params ? params->GetGameDifficulty() : 0;
    }
    bool IsViolenceOn() override { return GameCore::GetViolence(); }

    void ConsolePrint(const char* text) override
    {
        if (text) Console::PrintFmt("%s", text);
    }

private:
    static GameDependentIface* Title() { return GameCore::GetGameDependendIface(); }
};

ActorHost s_actor_host;

}  // namespace

void InstallActorLinks()
{
    WorldSeam::Install(&s_actor_level);
    ActorGameHost::Install(&s_actor_host);
}

void RemoveActorLinks()
{
    WorldSeam::Uninstall(&s_actor_level);
    if (ActorGameHost::Installed() == &s_actor_host) ActorGameHost::Install(nullptr);
    DamageZones::FreeCache();
    BulletCategories::FreeCache();
    baTemplateManager::releaseAll();
}

}  // namespace tvk
