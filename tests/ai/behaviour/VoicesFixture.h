// The voices' fixture: bots around a local player and the manager's voice state.
#pragma once

#include <gtest/gtest.h>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotVoices.h"
#include "foundation/RndGen.h"

namespace tvk::test {


constexpr uint32_t kVoicesEnemy = TEAM_ENEMY_FORCE;
constexpr uint32_t kVoicesPlayerSide = TEAM_PLAYER_FORCE;
constexpr uint32_t kVoicesCategory = 8;

// Bots around a local player; the voices of the manager, with no sound system (records hold no
// sounds, but are picked, filtered and "said" all the same).
class VoicesTest : public ::testing::Test {
protected:
    VoicesTest()
    {
        g_global_rnd.Seed(7);
        player = w.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
        voices().Initialize();
    }
    ~VoicesTest() override { AI::ResetStatics(); }

    AIBotVoices& voices() { return w.rig.ai.GetVoices(); }
    // A bot of the enemy's default soldiers at the position, with the player as its target.
    AIBot& Soldier(uint32_t id, const VECTOR3& at, uint32_t team = kVoicesEnemy, uint32_t soldier_class = 0)
    {
        AIBot& bot = w.AddBot(id, at);
        bot.GetActor()->SetTeamID(team);
        bot.GetActor()->SetSoldierClass(soldier_class);
        bot.Initialize();
        const SAIBotTargetItem target[1] = {{player, 5.0f, 5.0f}};
        bot.MergeTargetArray(target, 1);
        return bot;
    }
    // Steps the voice timer by quarter seconds for `seconds`.
    void Advance(float seconds)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.25f) voices().AdvanceTime(0.25f);
    }
    bool Said(int32_t index) const { return const_cast<VoicesTest*>(this)->voices().IsSoundInHistory(index, 1); }

    BotWorld w;
    BotCharacter* player = nullptr;
};


}  // namespace tvk::test
