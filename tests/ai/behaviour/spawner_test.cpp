// Spawners: their properties and level records, taking their bots when the AI starts, spawning
// under the alive and total counts, the first wave, the view check, the dead bots' check and the
// end event, the group commands, and the save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "actors/Actor.h"

#include "ai/behaviour/SpawnerFixture.h"
#include "foundation/BuildSwitches.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "scene/Mesh.h"

namespace tvk::test {
namespace {

// Runs spawners in a small world and pins down when a bot appears, which one it is, and when the
// spawner stops. `SpawnerRig` supplies the world, the soldiers and a spawner that records its
// events; a test sets counts and switches, calls `Start` so that the linked bots are taken and
// hidden, then moves time on with `Step`, 0.1 s a step, or calls `SpawnBot` directly. Other tests
// write the spawner's state to a record and load it into another spawner, and the last lets the AI
// manager do the starting and stepping.
TEST(AISpawner, PropertiesLevelRecordsAndTheFactory)
{
    ObjectStatics statics;
    AISpawner fresh;
    EXPECT_EQ(fresh.GetType(), OT_AI_SPAWNER);
    EXPECT_STREQ(fresh.getObjTypeName(), "AISpawner");
    EXPECT_TRUE(fresh.getActive());
    EXPECT_EQ(fresh.getMinRespawnTime(), 1.0f);
    EXPECT_EQ(fresh.getAliveBotsCount(), 999);
    EXPECT_EQ(fresh.getTotalBotsCountWII(), -1);
    EXPECT_TRUE(fresh.getInstantFirstSpawn());
    EXPECT_TRUE(fresh.getSpawnRandomOrder());
    EXPECT_EQ(fresh.GetTeamID(), -1);

    const std::vector<NamedInput> seeds = SpawnerRecordSeeds();
    for (const NamedInput& seed : seeds)
        EXPECT_EQ(SyncSeedFile("ai_spawner_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const ObjectTypeEntry* entry = FindObjectType(OT_AI_SPAWNER);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->create, nullptr);
    // The factory hands out a base pointer; the cast below holds because the entry was looked up
    // by the spawner type.
    std::unique_ptr<BaseObject> object(entry->create());
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[1].bytes.data(), seeds[1].bytes.size()), 0);
    auto& hidden = static_cast<AISpawner&>(*object);
    EXPECT_FALSE(hidden.getActive());
    EXPECT_TRUE(hidden.getNotVisibleCheck());
    EXPECT_EQ(hidden.getMinRespawnTime(), 2.5f);
    EXPECT_EQ(hidden.getMaxRespawnTime(), 4.0f);
    EXPECT_EQ(hidden.getTotalBotsCountPS2(), 3);
    EXPECT_EQ(hidden.getAlertLock(), 1);
    EXPECT_FALSE(hidden.getSpawnRandomOrder());
    EXPECT_EQ(hidden.GetPosition().z, -8.0f);

    // A record cut anywhere inside fails its load.
    const std::vector<uint8_t>& whole = seeds[0].bytes;
    // One cut falls in the middle and one takes just the last byte; both must give a non-zero
    // result, where a full load gives 0.
    for (size_t size : {whole.size() / 2, whole.size() - 1}) {
        std::unique_ptr<BaseObject> cut(entry->create());
        EXPECT_NE(LoadPlacedRecordFile(*cut, whole.data(), size), 0) << size;
    }
}

// The editor shows the console platforms' counts in place of the plain ones unless they are
// negative.
TEST(AISpawner, ThePlatformVariantsReplaceTheCountsOnlyInTheEditor)
{
    ObjectStatics statics;
    AISpawner spawner;
    spawner.setTotalBotsCount(5);
    spawner.setAliveBotsCount(2);
    spawner.setTotalBotsCountPS2(3);
    spawner.setAliveBotsCountWII(1);
    struct Case {
        bool editor;
        int32_t platform;
        int32_t total, alive;
    };
    // The PS2 has its own total of 3 but no alive count, so it keeps the plain 2; the Wii has an
    // alive count of 1 and keeps the plain 5. In the first case the PS2 total is ignored because
    // the editor is off.
    const Case cases[] = {{false, PLATFORM_PS2, 5, 2}, {true, PLATFORM_PC, 5, 2}, {true, PLATFORM_PS2, 3, 2},
                          {true, PLATFORM_WII, 5, 1}};
    for (const Case& c : cases) {
        g_is_editor_version = c.editor;
        g_editor_platform = c.platform;
        EXPECT_EQ(spawner.GetTotalCount(), c.total) << c.editor << c.platform;
        EXPECT_EQ(spawner.GetAliveBotsCountPlatform(), c.alive) << c.editor << c.platform;
    }
    // The switches are globals and would leak into later tests. A failed `EXPECT` does not end the
    // test, so this line is still reached.
    ResetBuildSwitches();
}

// Object 40 is linked like the soldiers but has a player's input, so it is neither taken nor
// hidden. With two zones at hand the first becomes the spawn zone, and the team is that of the
// bots taken. `OnActivate` is the sole event, as no bot spawns before a step.
TEST(AISpawner, StartingTakesTheLinkedBotsHidesThemAndActivates)
{
    SpawnerRig rig;
    rig.AddSoldiers(2);
    AIZone* first = rig.AddZone(600);
    rig.AddZone(601);
    BotCharacter* player_side = rig.AddCharacter(40, ControllableObject::kFirstLocalPlayer, VECTOR3(0, 0, 0));
    rig.spawner->LinkObject(40, 1);
    rig.soldiers[1]->SetHidden(true);
    rig.Start();

    ASSERT_EQ(rig.spawner->GetBots().GetCount(), 2);
    EXPECT_EQ(rig.spawner->GetBots()[0]->GetSpawner(), rig.spawner);
    EXPECT_EQ(rig.soldiers[0]->hides, 1);
    EXPECT_EQ(rig.soldiers[1]->hides, 0) << "already hidden";
    EXPECT_EQ(rig.Shown(), 0);
    EXPECT_FALSE(player_side->IsHidden()) << "not driven by the AI";
    EXPECT_EQ(rig.spawner->GetSpawnZone(), first);
    EXPECT_EQ(rig.spawner->GetTeamID(), int32_t(TEAM_ENEMY_FORCE));
    EXPECT_TRUE(rig.spawner->IsFirstWave());
    EXPECT_EQ(rig.spawner->events, std::vector<std::string>{"OnActivate"});
}

// Without a linked bot the team is none (not a read past the empty list) and nothing spawns.
TEST(AISpawner, ASpawnerWithoutBotsHasNoTeamAndFailsItsSpawns)
{
    SpawnerRig rig;
    rig.Start();
    EXPECT_EQ(rig.spawner->GetTeamID(), AISpawner::kNoTeam);
    EXPECT_FALSE(rig.spawner->SpawnBot());
    // A failed attempt ends the first wave, and without bots there is nothing an attempt could
    // spawn, so the wave is over with the spawned count still 0.
    rig.Step(3);
    EXPECT_FALSE(rig.spawner->IsFirstWave());
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 0);
}

// During the first wave a bot comes with each step, without waiting for the respawn delay, until
// an attempt fails. From then on the delay rules. The left count at the end is 5 - 3 = 2 bots
// still to come plus 2 living, which is 4.
TEST(AISpawner, AliveTwoOfTotalFiveSpawnsTwoAtOnceThenOneADelayAfterRoomIsMade)
{
    SpawnerRig rig;
    rig.AddSoldiers(5);
    rig.spawner->setAliveBotsCount(2);
    rig.spawner->setTotalBotsCount(5);
    // Equal bounds fix the drawn delay at 0.5 s, so the steps below can be counted against it.
    rig.spawner->SetRespawnTime(0.5f, 0.5f);
    rig.Start();
    rig.Step();
    EXPECT_EQ(rig.Shown(), 1);
    rig.Step();
    EXPECT_EQ(rig.Shown(), 2);
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 2);
    // Random order is on by default, so which two bots appear is open; the sum over all five IDs
    // is not.
    EXPECT_EQ(rig.spawner->Count("OnSpawn:" + std::to_string(rig.soldiers[0]->GetID())) +
                  rig.spawner->Count("OnSpawn:" + std::to_string(rig.soldiers[1]->GetID())) +
                  rig.spawner->Count("OnSpawn:" + std::to_string(rig.soldiers[2]->GetID())) +
                  rig.spawner->Count("OnSpawn:" + std::to_string(rig.soldiers[3]->GetID())) +
                  rig.spawner->Count("OnSpawn:" + std::to_string(rig.soldiers[4]->GetID())),
              2);
    rig.Step();
    EXPECT_FALSE(rig.spawner->IsFirstWave()) << "the attempt with no room ends the first wave";
    EXPECT_EQ(rig.Shown(), 2);

    // A spawned soldier heard "OnSpawn" too, and the bot runs under script AI with the spawn zone.
    for (BotCharacter* soldier : rig.soldiers) {
        if (soldier->IsHidden()) continue;
        EXPECT_EQ(std::count(soldier->events.begin(), soldier->events.end(), "OnSpawn"), 1);
        EXPECT_EQ(soldier->respawns, 1);
        EXPECT_FALSE(soldier->GetBot()->IsReadyToRespawn());
    }

    // One dies: the next attempt, one respawn delay on, finds room.
    BotCharacter* dead = nullptr;
    for (BotCharacter* soldier : rig.soldiers)
        if (!soldier->IsHidden()) dead = soldier;
    // A destroyed bot no longer counts as alive. That makes room under the limit of 2, but the
    // spawn still waits for the delay.
    dead->SetDestroyed(true);
    rig.Step(4);  // 0.4 s: the delay drawn at the failed attempt has not run out
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 2);
    // Now 0.6 s have passed since the failed attempt, more than the delay of 0.5 s.
    rig.Step(2);
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 3);
    EXPECT_EQ(rig.spawner->GetLeftCount(), 5 + 2 - 3);
}

// The alive limit is left at its default of 999, so both bots spawn in the first steps; that
// reaches the total, and the spawner switches itself off. The end event has to wait until both
// bots are dead and cleared away.
TEST(AISpawner, AfterTheTotalItStopsAndTheEndEventComesOnceWhenAllAreGone)
{
    SpawnerRig rig;
    rig.AddSoldiers(2);
    rig.spawner->setTotalBotsCount(2);
    rig.Start();
    rig.Step(3);
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 2);
    EXPECT_FALSE(rig.spawner->IsActive());
    EXPECT_EQ(rig.spawner->Count("OnSpawnFinished"), 1);
    EXPECT_EQ(rig.spawner->Count("OnDeactivate"), 1);
    EXPECT_FALSE(rig.spawner->IsClear());

    for (BotCharacter* soldier : rig.soldiers) {
        soldier->SetDestroyed(true);
        soldier->SetDeathFadeTimeout(0.0f);  // may hide at once
    }
    // The dead are hidden by the check within 0.5 to 1 s; the end event follows at the next check.
    rig.Step(10);
    EXPECT_EQ(rig.soldiers[0]->drops, 1);
    EXPECT_EQ(rig.soldiers[1]->drops, 1);
    // Two seconds leave time for a further check even at the longest interval, and the event must
    // still have come once.
    rig.Step(20);
    EXPECT_TRUE(rig.spawner->IsDestroyed());
    EXPECT_EQ(rig.spawner->Count("OnDestroy"), 1);
    EXPECT_TRUE(rig.spawner->IsClear());
    // Activating a spawner that has spawned its total does nothing.
    rig.spawner->events.clear();
    rig.spawner->Activate();
    EXPECT_FALSE(rig.spawner->IsActive());
    EXPECT_TRUE(rig.spawner->events.empty());
    // Setting the total re-activates it without the event.
    rig.spawner->SetTotalBotsCount(4);
    EXPECT_TRUE(rig.spawner->IsActive());
    EXPECT_EQ(rig.spawner->GetTotalCount(), 4);
    EXPECT_TRUE(rig.spawner->events.empty());
}

TEST(AISpawner, ADeadBotIsHiddenOnlyWhenItsBodyMayGo)
{
    SpawnerRig rig;
    rig.AddSoldiers(1);
    rig.Start();
    rig.Step();
    ASSERT_EQ(rig.Shown(), 1);
    BotCharacter* soldier = rig.soldiers[0];
    soldier->SetDestroyed(true);
    soldier->SetDeathFadeTimeout(5.0f);
    soldier->SetDeadBodyMinVisibleTime(1.0f);  // the body must stay for now
    // Two seconds cover at least one check, so the count of 0 means the body was looked at and
    // left, not that no check fell due.
    rig.Step(20);
    EXPECT_EQ(soldier->drops, 0);
    soldier->SetDeathFadeTimeout(0.0f);
    // The check runs every 0.5 to 1 s: at the latest a second after the body may go.
    rig.Step(10);
    EXPECT_EQ(soldier->drops, 1);
}

// Total 0 means no end: no "OnDestroy", and `Kill` leaves the spawned count.
TEST(AISpawner, TotalZeroNeverEndsAndKillKeepsTheCount)
{
    // A total of 0 is reached from the outset, so `Start` does not activate the spawner, and
    // `setActive` has to switch it on before `Kill` has a running one to finish. With a positive
    // total `Kill` raises the spawned count to that total; here it stays 0. Three seconds of steps
    // then bring several checks and no end event.
    SpawnerRig rig;
    rig.AddSoldiers(2);
    rig.spawner->setTotalBotsCount(0);
    rig.Start();
    EXPECT_EQ(rig.spawner->Count("OnActivate"), 0) << "nothing left to spawn";
    rig.spawner->setActive(true);
    rig.spawner->ResetSpawnedBotsCounter();
    rig.spawner->Kill();
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 0);
    EXPECT_EQ(rig.spawner->Count("OnSpawnFinished"), 1);
    rig.Step(30);
    EXPECT_EQ(rig.spawner->Count("OnDestroy"), 0);
}

// `Kill` uses up the total as well: the spawned count becomes 6, so 6 + 0 - 6 = 0 bots are left.
// The reset goes back to a count of 0 and a new first wave, but leaves the spawner switched off.
TEST(AISpawner, KillAndResetKillTheLivingAndStopTheSpawner)
{
    SpawnerRig rig;
    rig.AddSoldiers(3);
    rig.spawner->setTotalBotsCount(6);
    rig.Start();
    rig.Step(2);
    ASSERT_EQ(rig.Shown(), 2);
    // Which two of the three soldiers are shown is random, but soldier 0 or 1 is among them in any
    // case, so `Kill` meets at least one bot that needs several blows.
    rig.soldiers[0]->blows_to_die = 3;
    rig.soldiers[1]->blows_to_die = 3;
    rig.spawner->Kill();
    int dead = 0;
    for (BotCharacter* soldier : rig.soldiers) dead += soldier->IsDead() ? 1 : 0;
    EXPECT_EQ(dead, 2) << "blows repeat until each is dead";
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 6);
    EXPECT_FALSE(rig.spawner->IsActive());
    EXPECT_EQ(rig.spawner->GetLeftCount(), 0);

    // Cleared first, so that the reset does not start from bots already destroyed.
    for (BotCharacter* soldier : rig.soldiers) soldier->SetDestroyed(false);
    rig.spawner->ResetSpawner();
    EXPECT_EQ(rig.spawner->GetSpawnedCount(), 0);
    EXPECT_FALSE(rig.spawner->IsActive());
    EXPECT_FALSE(rig.spawner->IsDestroyed());
    EXPECT_TRUE(rig.spawner->IsFirstWave());
}

// Who is out of every player's view: the player looks along +z with a field of view of 1 rad, so
// the view limit is cos(1.1).
TEST(AISpawner, TheViewCheckPrefersBotsOutOfViewAndRandomOrderFallsBack)
{
    struct Case {
        const char* what;
        bool random;
        VECTOR3 at;
        bool spawned;
    };
    // The limit cos(1.1) is about 0.45. Straight ahead gives a cosine of 1 and is in view; behind
    // gives -1 and beside gives 0.5 / 10.01, about 0.05, so both are out of view. The last bot is
    // behind the player too, but at a distance of 1.5 it is refused whatever its direction. Random
    // order still takes the bot in view when no better one exists.
    const Case cases[] = {
        {"in view, view check only", false, VECTOR3(0.0f, 0.0f, 10.0f), false},
        {"in view, with random order", true, VECTOR3(0.0f, 0.0f, 10.0f), true},
        {"behind the player", false, VECTOR3(0.0f, 0.0f, -10.0f), true},
        {"beside the player", false, VECTOR3(10.0f, 0.0f, 0.5f), true},
        {"too close to judge", false, VECTOR3(0.0f, 0.0f, -1.5f), false},
    };
    for (const Case& c : cases) {
        SpawnerRig rig;
        auto* player = new Actor();
        player->SetID(1);
        player->setInputType(ControllableObject::kFirstLocalPlayer);
        rig.world.AddObjectToWorld(player, true);
        player->Initialize();
        rig.world.AddPlayer(player);
        ASSERT_NE(player->GetCamera(), nullptr);
        player->GetCamera()->SetFov(1.0f);
        player->GetCamera()->SetCurrentMatrix(MATRIX4::IdentityMatrix);
        rig.AddSoldier(c.at);
        rig.spawner->setNotVisibleCheck(true);
        rig.spawner->setSpawnRandomOrder(c.random);
        rig.Start();
        // Called directly instead of through `Step`, so the result is that of a single choice,
        // with no timer involved.
        EXPECT_EQ(rig.spawner->SpawnBot(), c.spawned) << c.what;
        EXPECT_EQ(rig.Shown(), c.spawned ? 1 : 0) << c.what;
    }
}

// Without the view check and random order, the bot nearest to the players comes first; a
// first-wave-only bot wins while the first wave lasts and is never taken after it.
TEST(AISpawner, NearestFirstAndFirstWaveOnlyBots)
{
    SpawnerRig rig;
    rig.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    BotCharacter* far = rig.AddSoldier(VECTOR3(30.0f, 0.0f, 0.0f));
    BotCharacter* near = rig.AddSoldier(VECTOR3(5.0f, 0.0f, 0.0f));
    BotCharacter* first_only = rig.AddSoldier(VECTOR3(60.0f, 0.0f, 0.0f));
    first_only->SetForFirstSpawn(true);
    rig.spawner->setSpawnRandomOrder(false);
    rig.Start();
    // The first-wave bot stands 60 away and is the farthest of the three, so the bonus must
    // outweigh the 55 units between it and the nearest. Once it is out, distance decides: 5 comes
    // before 30.
    ASSERT_TRUE(rig.spawner->SpawnBot());
    EXPECT_FALSE(first_only->IsHidden()) << "first-wave bonus";
    ASSERT_TRUE(rig.spawner->SpawnBot());
    EXPECT_FALSE(near->IsHidden());
    EXPECT_TRUE(far->IsHidden());


    // Once a failed attempt has ended the first wave, a first-wave-only bot is no candidate.
    SpawnerRig later;
    BotCharacter* only = later.AddSoldier(VECTOR3(5.0f, 0.0f, 0.0f));
    only->SetForFirstSpawn(true);
    // A limit of 0 leaves no room, so the attempt in the step below fails and ends the first wave
    // with the bot still hidden. Raising the limit to 1 afterwards makes room, so the refusal that
    // follows comes from the bot's first-wave mark.
    later.spawner->setAliveBotsCount(0);
    later.Start();
    later.Step();
    EXPECT_FALSE(later.spawner->IsFirstWave());
    later.spawner->setAliveBotsCount(1);
    EXPECT_FALSE(later.spawner->SpawnBot());
    EXPECT_TRUE(only->IsHidden());
}

// The spawner holds the target, the alert and the lock and passes them on while it spawns a bot,
// so they are set before `SpawnBot`. The zone plays two parts here, as the primary target and as
// the spawn zone taken at the start.
TEST(AISpawner, SpawnedBotsTakeTheSpawnersTargetZoneAlertAndLock)
{
    SpawnerRig rig;
    rig.AddSoldiers(1);
    AIZone* zone = rig.AddZone(600);
    rig.spawner->setSpawnAlerted(true);
    rig.spawner->setAlertLock(AISpawner::kAlertLockSet);
    rig.Start();
    rig.spawner->SetPrimaryTarget(zone);
    ASSERT_TRUE(rig.spawner->SpawnBot());
    AIBot* bot = rig.soldiers[0]->GetBot();
    EXPECT_EQ(bot->GetPrimaryTarget(), zone);
    EXPECT_EQ(bot->GetZone(), zone);
    EXPECT_EQ(bot->GetAlert(), 127.0f);
    EXPECT_TRUE(bot->Alert_IsLocked());
    // The script mood found no point to go to: the bot is in free AI, colliding again.
    EXPECT_EQ(bot->GetHLBehaviourType(), AISpawner::kScriptMood);
    EXPECT_TRUE(bot->IsFreeAI());
    EXPECT_TRUE(bot->IsCollisionEnabled());
    // Spawning an alerted bot raises the AI's global maximum too, not just the bot's own value.
    EXPECT_EQ(rig.rig.ai.GetAlert().Alert_GetGlobalMax(), 127.0f);
    const std::vector<std::string>& heard = rig.soldiers[0]->events;
    const auto alert = std::find(heard.begin(), heard.end(), "OnAlert");
    const auto spawn = std::find(heard.begin(), heard.end(), "OnSpawn");
    ASSERT_NE(alert, heard.end());
    EXPECT_LT(alert, spawn) << "the alert comes before the spawn";
}

TEST(AISpawner, GroupCommandsReachTheRightBots)
{
    SpawnerRig rig;
    rig.AddSoldiers(3);
    rig.spawner->setTotalBotsCount(3);
    rig.Start();
    rig.Step(2);
    ASSERT_EQ(rig.Shown(), 2);
    // Two of the three are shown. If soldier 0 is hidden, the other two must be the shown ones, so
    // soldier 2 will do; otherwise soldier 0 is itself shown.
    AIBot* shown = rig.soldiers[0]->IsHidden() ? rig.soldiers[2]->GetBot() : rig.soldiers[0]->GetBot();

    // The alert is held within 0 to 127, so 300 ends at 127 and -4 at 0.
    rig.spawner->SetAlert(300.0f);
    EXPECT_EQ(shown->GetAlert(), 127.0f);
    rig.spawner->SetAlert(-4.0f);
    EXPECT_EQ(shown->GetAlert(), 0.0f);
    rig.spawner->Alert();
    EXPECT_TRUE(rig.spawner->IsAlert());
    EXPECT_EQ(rig.spawner->Count("OnAlert"), 1);

    rig.spawner->LockAlert(true);
    EXPECT_EQ(rig.spawner->getAlertLock(), 1);
    // The lock reaches the bot that has not been spawned as well as the two shown.
    for (BotCharacter* soldier : rig.soldiers) EXPECT_TRUE(soldier->GetBot()->Alert_IsLocked());
    rig.spawner->LockAlert(false);
    EXPECT_EQ(rig.spawner->getAlertLock(), 2);

    rig.spawner->UseWalk();
    EXPECT_EQ(shown->Settings_GetAttackMovementType(), AIBot::kAttackWalk);

    AIZone* zone = rig.AddZone(610);
    rig.spawner->SwitchZoneNow(zone);
    EXPECT_EQ(rig.spawner->GetSpawnZone(), zone);
    EXPECT_EQ(shown->GetZone(), zone);

    rig.spawner->Freeze();
    EXPECT_TRUE(shown->IsFreezed());
    EXPECT_EQ(rig.spawner->GetAliveCount(), 2) << "frozen bots count as alive";
    // Remembered so that five steps, which would move a running timer on, can be shown to leave it
    // unchanged.
    const float timer = rig.spawner->GetCheckTimer();
    rig.Step(5);
    EXPECT_EQ(rig.spawner->GetCheckTimer(), timer) << "a frozen spawner is not updated";
    rig.spawner->Unfreeze();
    EXPECT_FALSE(shown->IsFreezed());

    // Hidden bots drop out of the alive count, where frozen ones stayed in it.
    rig.spawner->Hide(true);
    EXPECT_EQ(rig.Shown(), 0);
    EXPECT_EQ(rig.spawner->GetAliveCount(), 0);
}

// The cursor carries the walk from call to call: -1 begins it, a hit leaves the position found,
// and running out sets it to -1 again, ready for a new walk. Soldier 1 is destroyed and skipped,
// so the walk goes 0, 2, end. The result is the bot's AI index, while the cursor counts within the
// spawner, and -1 stands for no bot.
TEST(AISpawner, NextAttachedBotWalksTheLivingHostileBots)
{
    SpawnerRig rig;
    rig.AddSoldiers(3);
    rig.Start();
    rig.Step(3);
    ASSERT_EQ(rig.Shown(), 3);
    rig.soldiers[1]->SetDestroyed(true);
    int32_t cursor = -1;
    EXPECT_EQ(rig.spawner->GetNextAttachedBot(&cursor, TEAM_PLAYER_FORCE), rig.soldiers[0]->GetAIBotIndex());
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(rig.spawner->GetNextAttachedBot(&cursor, TEAM_PLAYER_FORCE), rig.soldiers[2]->GetAIBotIndex());
    EXPECT_EQ(rig.spawner->GetNextAttachedBot(&cursor, TEAM_PLAYER_FORCE), -1);
    EXPECT_EQ(cursor, -1);
    EXPECT_EQ(rig.spawner->GetNextAttachedBot(&cursor, TEAM_ENEMY_FORCE), -1) << "friends";
}

TEST(AISpawner, TheSaveRecordRoundTripsAndEveryCutFails)
{
    SpawnerRig rig;
    rig.AddSoldiers(2);
    AIZone* zone = rig.AddZone(600);
    rig.spawner->setTotalBotsCount(7);
    rig.spawner->setAliveBotsCountPS2(3);
    rig.spawner->setSpawnAlerted(true);
    rig.Start();
    rig.spawner->SetPrimaryTarget(rig.soldiers[0]);
    rig.Step(3);
    bool saved = false;
    const SavedPart part = SaveSpawner(*rig.spawner, &saved);
    ASSERT_TRUE(saved);

    SpawnerRecord record;
    record.primary = rig.soldiers[0]->GetID();
    record.active = true;
    // Both timers run on while the spawner steps, so the expected record reads them from it
    // instead of holding fixed numbers.
    record.check = rig.spawner->GetCheckTimer();
    record.spawn = rig.spawner->GetSpawnTimer();
    // The last of the seven is the spawned count, 2. The 3 in fourth place is the alive count set
    // for the PS2, and -1 is a platform count left unset. Among the flags, the third is the spawn
    // alert.
    const int32_t counts[7] = {7, 999, -1, 3, -1, -1, 2};
    std::copy(std::begin(counts), std::end(counts), record.counts);
    const bool flags[4] = {false, false, true, false};
    std::copy(std::begin(flags), std::end(flags), record.flags);
    record.team = TEAM_ENEMY_FORCE;
    record.zone = zone->GetID();
    const SavedPart written = record.Write(*rig.spawner);
    EXPECT_EQ(written.data, part.data) << "the record's layout";
    EXPECT_EQ(written.flags, part.flags) << "the record's layout";

    // The second spawner joins the same world, so the saved IDs of the zone and the target lead to
    // the same objects. Saving it again and comparing the bytes also covers the fields that get no
    // check of their own.
    auto* other = new AISpawner();
    other->SetID(501);
    rig.world.AddObjectToWorld(other, true);
    ASSERT_TRUE(LoadSpawner(*other, part));
    const SavedPart again = SaveSpawner(*other);
    EXPECT_EQ(again.data, part.data);
    EXPECT_EQ(again.flags, part.flags);
    EXPECT_EQ(other->GetSpawnZone(), zone);
    EXPECT_EQ(other->GetPrimaryTarget(), rig.soldiers[0]);
    EXPECT_EQ(other->GetSpawnedCount(), 2);

    // Tries each length from 0 to one byte short. The 11 differs from the saved 7, so a load that
    // took over the total before it met the end of the data would be caught.
    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> bytes(part.data.begin(), part.data.begin() + ptrdiff_t(size));
        AISpawner cut;
        cut.setTotalBotsCount(11);
        EXPECT_FALSE(LoadPart(part, bytes, [&](scStream& stream) { return cut.LoadState(stream); })) << size;
        EXPECT_EQ(cut.getTotalBotsCount(), 11) << size;
    }
    for (const NamedInput& seed : SpawnerStateSeeds())
        EXPECT_EQ(SyncSeedFile("ai_spawner_state", seed.name, seed.bytes), seed.bytes) << seed.name;
}

// Counts are any int a level, script or save gives: what is left is kept in range, not overflowed.
TEST(AISpawner, TheLeftCountOfExtremeCountsStaysInRange)
{
    SpawnerRig rig;
    rig.Start();
    SpawnerRecord record;
    record.active = true;
    // The left count is total plus living minus spawned: 2048 + 0 + 2147483648 = 2147485696, which
    // is above INT32_MAX (2147483647) and is held there. Summed in 32 bits it would overflow,
    // which C++ leaves undefined for signed integers. With the total at INT32_MIN below, the two
    // extremes cancel to 0.
    const int32_t counts[7] = {2048, 0, -1, 0, -1, -1, INT32_MIN};
    std::copy(std::begin(counts), std::end(counts), record.counts);
    record.team = TEAM_ENEMY_FORCE;
    auto* loaded = new AISpawner();
    loaded->SetID(502);
    rig.world.AddObjectToWorld(loaded, true);
    ASSERT_TRUE(LoadSpawner(*loaded, record.Write(*loaded)));
    EXPECT_EQ(loaded->GetLeftCount(), INT32_MAX);
    loaded->SetTotalBotsCount(INT32_MIN);
    EXPECT_EQ(loaded->GetLeftCount(), 0);
}

// A saved reference names an object by id alone: one of the wrong kind reads as none.
TEST(AISpawner, LoadedReferencesOfTheWrongKindReadAsNone)
{
    SpawnerRig rig;
    rig.AddSoldiers(1);
    auto* mesh = new Mesh();
    mesh->SetID(700);
    rig.world.AddObjectToWorld(mesh, true);
    auto* player_zone = new AIPlayerZone();
    player_zone->SetID(701);
    rig.world.AddObjectToWorld(player_zone, true);
    struct Case {
        uint32_t primary, zone;
        bool primary_kept, zone_kept;
    };
    // A mesh serves as neither target nor zone. The soldier is kept as a target, while 701 is a
    // player zone, which does not pass as a spawn zone. The last case shows that a spawner may be
    // a target and that zone 0 reads as none.
    const Case cases[] = {{700, 700, false, false},
                          {rig.soldiers[0]->GetID(), 701, true, false},
                          {SpawnerRig::kSpawnerId, 0, true, false}};
    for (const Case& c : cases) {
        SpawnerRecord record;
        record.primary = c.primary;
        record.zone = c.zone;
        AISpawner loaded;
        // A reference of the wrong kind does not fail the load; it becomes null and the rest is
        // taken.
        ASSERT_TRUE(LoadSpawner(loaded, record.Write(loaded)));
        EXPECT_EQ(loaded.GetPrimaryTarget() != nullptr, c.primary_kept) << c.primary;
        EXPECT_EQ(loaded.GetSpawnZone() != nullptr, c.zone_kept) << c.zone;
    }
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// The manager binds the level's spawners and zones when it starts with bots, steps the spawners
// with its own step, and takes their bots away when it resets.
TEST(AISpawnerManager, TheManagerStartsStepsAndReleasesItsSpawners)
{
    SpawnerRig rig;
    rig.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    rig.AddSoldiers(2);
    AIZone* zone = rig.AddZone(600);
    for (BotCharacter* soldier : rig.soldiers) soldier->SetAIXMLTemplate(0);
    AI& ai = rig.rig.ai;
    // The manager stands in for the rig's `Start` here: its `Initialize` makes the spawner take
    // and hide its bots and ties the zone to this AI. The two steps of `AdvanceTime` further down
    // then bring out both bots.
    ai.Initialize();
    ASSERT_TRUE(ai.IsRunning());
    EXPECT_EQ(rig.spawner->GetBots().GetCount(), 2);
    EXPECT_EQ(zone->GetAIOwner(), &ai);
    EXPECT_EQ(rig.Shown(), 0);
    ai.AfterInitialize();
    ai.AdvanceTime(0.1f);
    ai.AdvanceTime(0.1f);
    EXPECT_EQ(rig.Shown(), 2);
    EXPECT_EQ(rig.spawner->Count("OnSpawnFinished"), 0);
    ai.AdvanceTime(0.1f);
    EXPECT_EQ(rig.spawner->Count("OnSpawnFinished"), 0) << "a total of 999 is not reached";

    ai.Reset();
    // The soldiers are still in the world, but the spawner has let go of them, so its alive count
    // falls to 0 with its list.
    EXPECT_EQ(rig.spawner->GetBots().GetCount(), 0);
    EXPECT_EQ(rig.spawner->GetAliveCount(), 0);
}

}  // namespace
}  // namespace tvk::test
