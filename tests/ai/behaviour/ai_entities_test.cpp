// The AI entities: filing the level's obstacles, hint points and player zones, the player zones
// that hold the player and what they answer, the spawners' registration and step, and the save
// record with its bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/behaviour/AIEntitiesFunctions.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/SpawnerFixture.h"
#include "ai/navigation/LocalObstacle.h"

namespace tvk::test {
namespace {

// A spawner rig with the entities at hand and a maker for player zones. Inside it, rig is the
// base's member that holds the AI, so a test that needs the manager writes rig.rig.ai.
struct EntitiesRig : SpawnerRig {
    // Makes a cube-shaped zone whose sides are twice half, centred on the given place, and hands
    // it to the world; the tests do not delete it. Zones get their index by order of adding, but
    // not before Initialize of the entities files them.
    AIPlayerZone* AddPlayerZone(uint32_t id, const VECTOR3& at, float half, int32_t priority = 128)
    {
        auto* zone = new AIPlayerZone();
        zone->SetID(id);
        zone->setHalfExtentsX(half);
        zone->setHalfExtentsY(half);
        zone->setHalfExtentsZ(half);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        zone->SetCurrentMatrix(place);
        world.AddObjectToWorld(zone, true);
        zone->Initialize();
        zone->SetPriority(priority);
        return zone;
    }
    // Initialised from the base's rig, which C++ builds before this member.
    AIEntitiesFunctions& entities = rig.ai.GetEntities();
};

TEST(AIEntities, TheLevelsObjectsAreFiledAndPlayerZonesLearnTheirIndex)
{
    EntitiesRig rig;
    auto* hint = new AIHintPoint();
    hint->SetID(300);
    rig.world.AddObjectToWorld(hint, true);
    auto* obstacle = new AILocalObstacle();
    obstacle->SetID(301);
    rig.world.AddObjectToWorld(obstacle, true);
    AIPlayerZone* first = rig.AddPlayerZone(310, VECTOR3(0, 0, 0), 2.0f);
    AIPlayerZone* second = rig.AddPlayerZone(311, VECTOR3(50, 0, 0), 2.0f);
    EXPECT_EQ(AIEntitiesFunctions::GetInstance(), &rig.entities);
    rig.entities.Initialize();
    EXPECT_EQ(rig.entities.HintPoints_GetCount(), 1);
    EXPECT_EQ(rig.entities.HintPoints_Get(0), hint);
    // One hint point is filed, so 1 is the first index past the end. Both it and -1 answer null.
    EXPECT_EQ(rig.entities.HintPoints_Get(1), nullptr);
    EXPECT_EQ(rig.entities.HintPoints_Get(-1), nullptr);
    EXPECT_EQ(rig.entities.GetLocalObstaclesCount(), 1);
    EXPECT_EQ(rig.entities.GetPlayerZonesCount(), 2);
    EXPECT_EQ(first->GetIndex(), 0);
    EXPECT_EQ(second->GetIndex(), 1);
    // Reset empties the lists but leaves the objects in the world.
    rig.entities.Reset();
    EXPECT_EQ(rig.entities.GetPlayerZonesCount(), 0);
    EXPECT_EQ(rig.entities.HintPoints_GetCount(), 0);
}

TEST(AIEntities, OnlyTheFirstEightZonesHoldingThePlayerAreRecorded)
{
    EntitiesRig rig;
    rig.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    rig.AddPlayerZone(400, VECTOR3(30, 0, 0), 1.0f);  // 0: elsewhere
    // Ten cubes round the player, each larger than the last, get indices 1 to 10. All of them hold
    // the player, two more than there are places.
    for (uint32_t i = 0; i < 10; ++i) rig.AddPlayerZone(401 + i, VECTOR3(0, 0, 0), 2.0f + float(i));
    rig.entities.Initialize();
    rig.entities.PlayerZones_Update(0.1f);
    ASSERT_EQ(rig.entities.PlayerZones_GetHitCount(), 8);
    // The zone elsewhere has index 0 and takes no place, so place i holds zone i + 1. Zones 9 and
    // 10 are dropped.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rig.entities.PlayerZones_GetHit(i), i + 1);
}

TEST(AIEntities, TheZonesHoldingThePlayerGiveAlertParametersCoverAndDamage)
{
    EntitiesRig rig;
    rig.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    AIPlayerZone* low = rig.AddPlayerZone(400, VECTOR3(0, 0, 0), 3.0f, 10);
    AIPlayerZone* high = rig.AddPlayerZone(401, VECTOR3(1, 0, 0), 3.0f, 200);
    AIPlayerZone* tie = rig.AddPlayerZone(402, VECTOR3(0, 0, 1), 3.0f, 200);
    AIPlayerZone* away = rig.AddPlayerZone(403, VECTOR3(40, 0, 0), 1.0f, 255);
    low->SetIsCover(false);
    high->SetIsCover(false);
    tie->SetIsCover(false);
    high->SetNervousAdd(5.0f);
    high->SetAlertedMul(2.0f);
    tie->SetNervousAdd(9.0f);
    // This zone has the highest priority of all, 255, and conspicuous values. They would show up
    // in the answers if a zone that does not hold the player were considered.
    away->SetNervousAdd(99.0f);
    low->SetDamageMultiplier(3.0f);
    away->SetDamageMultiplier(7.0f);
    rig.entities.Initialize();

    // None of the defaults is -1, so a value that the call fails to write is noticed.
    float nervous_add = -1, nervous_mul = -1, alerted_add = -1, alerted_mul = -1;
    rig.entities.PlayerZones_GetAlertParams(&nervous_add, &nervous_mul, &alerted_add, &alerted_mul);
    EXPECT_EQ(nervous_add, 0.0f) << "no zone recorded yet: the defaults";
    EXPECT_EQ(nervous_mul, 1.0f);
    // The step records which zones hold the player: low, high and tie. Until it has run, the alert
    // parameters stay at add 0 and multiply by 1.
    rig.entities.AdvanceTime(0.1f);
    rig.entities.PlayerZones_GetAlertParams(&nervous_add, &nervous_mul, &alerted_add, &alerted_mul);
    // High and tie share priority 200, and high was filed first, so its 5 wins over 9. The values
    // come from one zone and are not summed.
    EXPECT_EQ(nervous_add, 5.0f) << "the highest priority, the first of a tie";
    EXPECT_EQ(alerted_mul, 2.0f);
    EXPECT_FALSE(rig.entities.PlayerZones_IsInCover());
    // One recorded zone that is cover is enough, even one that lost the contest for the alert
    // parameters. The flag is read at the time of asking, with no further step.
    tie->SetIsCover(true);
    EXPECT_TRUE(rig.entities.PlayerZones_IsInCover());

    // The damage multiplier of an AI character: its own linked zone, else its spawner's.
    BotCharacter* soldier = rig.AddSoldier(VECTOR3(20, 0, 0));
    EXPECT_EQ(rig.entities.PlayerZones_GetDamageMultiplier(nullptr), 1.0f);
    EXPECT_EQ(rig.entities.PlayerZones_GetDamageMultiplier(soldier), 1.0f) << "nothing linked";
    soldier->LinkObject(rig.spawner->GetID(), 1);
    // Soldier to spawner to zone is a complete chain, yet the 7 set on this zone does not count,
    // because the player is not among those it holds.
    rig.spawner->LinkObject(away->GetID(), 1);
    EXPECT_EQ(rig.entities.PlayerZones_GetDamageMultiplier(soldier), 1.0f) << "the player is not in that zone";
    rig.spawner->LinkObject(low->GetID(), 1);
    EXPECT_EQ(rig.entities.PlayerZones_GetDamageMultiplier(soldier), 3.0f) << "through the spawner";
    // A zone linked to the soldier himself now comes before the 3 found through his spawner.
    soldier->LinkObject(high->GetID(), 1);
    EXPECT_EQ(rig.entities.PlayerZones_GetDamageMultiplier(soldier), high->GetDamageMultiplier());
    BotCharacter* player = rig.AddPlayer(2, VECTOR3(0, 0, 0));
    player->LinkObject(low->GetID(), 1);
    EXPECT_EQ(rig.entities.PlayerZones_GetDamageMultiplier(player), 1.0f) << "not an AI character";
}

TEST(AIEntities, RegisteredSpawnersAreBoundSteppedAndLetGoOfTheirBots)
{
    EntitiesRig rig;
    rig.AddSoldiers(1);
    rig.entities.AddSpawner(rig.spawner);
    // Adding the same spawner again must not list it twice, or it would be stepped twice in each
    // frame.
    rig.entities.AddSpawner(rig.spawner);
    EXPECT_EQ(rig.entities.GetSpawnerCount(), 1) << "registered once";
    EXPECT_EQ(rig.spawner->GetAIOwner(), &rig.rig.ai);
    ASSERT_EQ(rig.spawner->GetBots().GetCount(), 1);
    rig.entities.AdvanceTime(0.1f);
    EXPECT_EQ(rig.Shown(), 1);
    // Kept so that both ends of the link can be checked. Reset empties the spawner's list and also
    // clears the bot's pointer back to it, while the bot itself lives on.
    AIBot* bot = rig.spawner->GetBots()[0];
    rig.entities.Reset();
    EXPECT_EQ(rig.entities.GetSpawnerCount(), 0);
    EXPECT_EQ(rig.spawner->GetBots().GetCount(), 0);
    EXPECT_EQ(bot->GetSpawner(), nullptr);
}

TEST(AIEntities, TheSaveRecordKeepsTheHitsAndRefusesWhatNoZoneHolds)
{
    EntitiesRig rig;
    rig.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    for (uint32_t i = 0; i < 3; ++i) rig.AddPlayerZone(400 + i, VECTOR3(0, 0, 0), 2.0f);
    rig.entities.Initialize();
    rig.entities.PlayerZones_Update(0.1f);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return rig.entities.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    // A count of 4 bytes, three zone indices of 4 bytes and a 2-byte influence stamp: 18 bytes.
    ASSERT_EQ(part.data.size(), 4u + 3u * 4u + 2u);

    AIEntitiesFunctions& entities = rig.entities;
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return entities.LoadState(s); }));
    EXPECT_EQ(entities.PlayerZones_GetHitCount(), 3);
    EXPECT_EQ(entities.GetInfluenceStamp(), 1);

    // Writes a record by hand, with a count that need not match the indices that follow and with
    // the stamp 7, which differs from the 1 of the real record.
    auto record = [](int32_t count, std::vector<int32_t> hits) {
        return SavePart([&](scStream& s) {
            bool ok = s.WriteDWord(uint32_t(count));
            for (int32_t hit : hits) ok = ok && s.WriteDWord(uint32_t(hit));
            return ok && s.WriteWord(7);
        });
    };
    struct Case {
        const char* what;
        SavedPart part;
        bool loads;
    };
    // Three zones are filed, so 3 is the first index without a zone, and nine hits are one more
    // than the eight places. The loadable record must come first, since the refused ones are
    // checked against the state it leaves.
    const Case cases[] = {
        {"no hits", record(0, {}), true},
        {"nine hits", record(9, {0, 1, 2, 0, 1, 2, 0, 1, 2}), false},
        {"a negative count", record(-1, {}), false},
        {"an index past the zones", record(1, {3}), false},
        {"a negative index", record(1, {-1}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadPart(c.part, [&](scStream& s) { return entities.LoadState(s); }), c.loads) << c.what;
        // The first case loads; a refused record leaves what it took.
        EXPECT_EQ(entities.GetInfluenceStamp(), 7) << c.what;
        EXPECT_EQ(entities.PlayerZones_GetHitCount(), 0) << c.what;
    }
    // Puts the three hits back, so that a shortened record has something to destroy.
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return entities.LoadState(s); }));
    // Cuts the record at every length from 0 to 17 bytes. Even with just the last stamp byte
    // missing the hits stay as they were, so a load has to read everything before it takes
    // anything.
    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + ptrdiff_t(size));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& s) { return entities.LoadState(s); })) << size;
        EXPECT_EQ(entities.PlayerZones_GetHitCount(), 3) << size;
    }
}

}  // namespace
}  // namespace tvk::test
