// The script class "AISpawner" in a real Lua state: its counts and switches, the alert a script
// gives, and the exact errors and console line of wrong arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "ai/behaviour/SpawnerFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"
#include "support/WorldFakes.h"

namespace tvk::test {
namespace {

// Calls a spawner's methods from Lua and compares the returned values or the error text with the
// expected strings. The spawner is started and stepped first, so the scripts meet two shown bots,
// and it is then published to Lua with a zone as the globals the scripts use. All the scripts work
// on that one spawner, so what one of them sets is still set for the checks that follow the table.
TEST(AISpawnerScript, ScriptsCountCommandAndGetTheirErrors)
{
    SpawnerRig rig;
    rig.AddSoldiers(3);
    AIZone* zone = rig.AddZone(600);
    rig.spawner->setTotalBotsCount(5);
    rig.spawner->setAliveBotsCount(2);
    rig.Start();
    rig.Step(2);
    ScriptTestState state;
    ScriptBinding<AISpawner>::Push(state.L(), rig.spawner, false);
    lua_setglobal(state.L(), "spawner");
    ScriptBinding<AIZone>::Push(state.L(), zone, false);
    lua_setglobal(state.L(), "zone");
    // With a total of 5, two alive and two spawned, the left count is 5 + 2 - 2 = 5: bots still to
    // come plus those living. `SetAlert` with a number leaves `IsAlert` false; `Alert` is what
    // turns it on.
    static const ScriptCase kCases[] = {
        {"return spawner:IsActive(), spawner:IsDestroyed(), spawner:IsClear()", true, "true, false, false"},
        {"return spawner:GetTotalCount(), spawner:GetAliveCount(), spawner:GetSpawnedCount(), spawner:GetLeftCount()",
         true, "5, 2, 2, 5"},
        {"spawner:SetTotalBotsCount(4) spawner:SetAliveBotsCount(3) "
         "return spawner:GetTotalBotsCount(), spawner:GetAliveBotsCount()",
         true, "4, 3"},
        {"spawner:SetAlert(300) return spawner:IsAlert()", true, "false"},
        {"spawner:Alert() return spawner:IsAlert()", true, "true"},
        {"spawner:ResetSpawnedBotsCounter() return spawner:GetSpawnedCount()", true, "0"},
        {"spawner:SwitchZone(zone) spawner:LockAlert() spawner:UnlockAlert() return spawner.Position ~= nil", true,
         "true"},
        {"spawner:SetNotVisibleCheck(1)", false, "AISpawner.SetNotVisibleCheck: Wrong parameter 1, expected bool!"},
        {"spawner:SetAliveBotsCount('x')", false, "AISpawner.SetAliveBotsCount: Wrong parameter 1! Expected int!"},
        {"spawner:SetTotalBotsCount()", false, "AISpawner.SetTotalBotsCount: Wrong parameter 1! Expected int!"},
        {"spawner:SetRespawnTime(1)", false, "AISpawner.SetRespawnTime(float,float): Wrong parameter! Expected float!"},
        {"spawner:SwitchZone(spawner)", false, "AISpawner.SwitchZone: Wrong parameter 1! Expected AIZone!"},
        {"spawner:SwitchZoneNow(nil)", false, "AISpawner.SwitchZoneNow: Wrong parameter 1! Expected AIZone!"},
        {"spawner:SwitchZoneForAlive(3)", false, "AISpawner.SwitchZoneForAlive: Wrong parameter 1! Expected AIZone!"},
        {"spawner:SwitchZoneForAliveNow()", false,
         "AISpawner.SwitchZoneForAliveNow: Wrong parameter 1! Expected AIZone!"},
    };
    ExpectScriptCases(state, kCases);
    // The calls with a wrong zone argument must have left the spawn zone as it was.
    EXPECT_EQ(rig.spawner->GetSpawnZone(), zone);
    EXPECT_EQ(rig.spawner->getAlertLock(), AISpawner::kAlertLockClear);

    // "SetAlert" clamps its number and gives it to the shown bots; a non-number only complains.
    AIBot* shown = nullptr;
    // The spawn order is random by default, so the shown bot has to be searched for.
    for (BotCharacter* soldier : rig.soldiers)
        if (!soldier->IsHidden()) shown = soldier->GetBot();
    ASSERT_NE(shown, nullptr);
    WorldTrace trace;
    RecordingGameFlow flow(trace);
    EXPECT_TRUE(state.Run("spawner:SetAlert(-5)").ok);
    EXPECT_EQ(shown->GetAlert(), 0.0f);
    // A string raises no Lua error: the run still succeeds, the alert keeps its value, and the
    // complaint, which names the spawner's ID, goes to the console. The recorder must exist before
    // this call to catch it.
    EXPECT_TRUE(state.Run("spawner:SetAlert('loud')").ok);
    EXPECT_EQ(shown->GetAlert(), 0.0f);
    const std::string line = "console #800AISpawner:SetAlert (ID=500): alert value 0..127 expected!";
    EXPECT_NE(std::find(trace.begin(), trace.end(), line), trace.end()) << ::testing::PrintToString(trace);
    EXPECT_TRUE(state.Run("spawner:Hide() return spawner:GetAliveCount()").ok);
    EXPECT_EQ(rig.Shown(), 0);
}

}  // namespace
}  // namespace tvk::test
