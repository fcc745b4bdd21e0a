// Base actors: teams and hostility, editor properties, template names, triggers, the dead-body
// budget, the death fade, special animations through the controller, the save state and the
// third-person-combat list.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/ActorProperties.h"
#include "foundation/CRC32.h"
#include "actors/ActorTestWorld.h"

namespace tvk::test {
namespace {

// ---- Teams -------------------------------------------------------------------------------------

TEST(BaseActorTeams, HostilityOverTeamsZeroToSeven)
{
    // Row a, column b. Sides: 0, 3 and 7 (and beyond) the player's, 1 and 4 the enemy's, 6 its own;
    // Neutral (2) and NeutralEnemy (5) are never hostile, but NeutralEnemy hurts and is hurt by all.
    const char* const hostile[8] = {"01001010", "10010011", "00000000", "01001010",
                                    "10010011", "00000000", "11011001", "01001010"};
    const char* const damage[8] = {"01001110", "10010111", "00000100", "01001110",
                                   "10010111", "11111111", "11011101", "01001110"};
    for (uint32_t a = 0; a < 8; ++a) {
        for (uint32_t b = 0; b < 8; ++b) {
            EXPECT_EQ(AreTeamsHostile(a, b), hostile[a][b] == '1') << a << " vs " << b;
            EXPECT_EQ(AreTeamsHostileForDamage(a, b), damage[a][b] == '1') << a << " vs " << b;
        }
    }
    EXPECT_TRUE(AreTeamsHostile(1, 1000)) << "a team beyond the table is on the player's side";
}

TEST(BaseActorTeams, NamesByTableWithFallbacks)
{
    struct Case {
        const char* name;
        uint32_t team;
    } teams[] = {{"PlayerForce", 0}, {"EnemyForce", 1},  {"Neutral", 2},      {"PlayerForceDuel", 3},
                 {"EnemyForceDuel", 4}, {"NeutralEnemy", 5}, {"EnemyForce2", 6}, {"enemyforce", 7},
                 {"", 7},               {nullptr, 7}};
    for (const Case& c : teams) EXPECT_EQ(BaseActor::GetTeamByName(c.name), c.team) << (c.name ? c.name : "null");
    struct ClassCase {
        const char* name;
        uint32_t value;
    } classes[] = {{"Default", 0}, {"Sniper", 1}, {"Commander", 2}, {"Civilian", 3}, {"sniper", 4}, {"Medic", 4}};
    for (const ClassCase& c : classes) EXPECT_EQ(BaseActor::GetSoldierClassByName(c.name), c.value) << c.name;
}

// ---- Construction and editor properties ---------------------------------------------------------

TEST(BaseActorProperties, InitialValues)
{
    ActorTestWorld fixture;
    TestActor* actor = fixture.AddActor(1);
    EXPECT_TRUE(actor->GetHidden());
    EXPECT_EQ(actor->GetDifficulty(), 4);
    EXPECT_FLOAT_EQ(actor->GetFieldOfView(), 120.0f);
    EXPECT_NEAR(actor->GetCosFieldOfView(), -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(actor->GetVisibilityRange(), 200.0f);
    EXPECT_FLOAT_EQ(actor->GetNoiseVolumeLevel(), 20.0f);
    EXPECT_FLOAT_EQ(actor->GetActRange(), 500.0f);
    EXPECT_FLOAT_EQ(actor->GetSpeedCoefficient(), 1.0f);
    EXPECT_EQ(actor->GetAIBotIndex(), -1);
    EXPECT_EQ(actor->GetBot(), nullptr);
    EXPECT_TRUE(actor->GetLoadResources());
    EXPECT_TRUE(actor->IsCollisionEnabled());
    EXPECT_EQ(actor->GetController(), nullptr);
    EXPECT_EQ(actor->GetInnerDamageZonesList(), nullptr);
    EXPECT_EQ(actor->GetDamageZoneParams(1), nullptr);
    EXPECT_EQ(actor->getStickyBone1Crc(), CalcStringCRC32("Bip01 Head"));
    EXPECT_EQ(actor->getStickyBone2Crc(), CalcStringCRC32("Bip01 Spine1"));
}

}  // namespace
}  // namespace tvk::test
