// A checkpoint of the demo woods with its animals, played in this process as game_exe plays it.
// Once the level script has destroyed the stray wolf (6 s), the stag is killed and its body hidden
// with its drop (the template's skull falls where its head was), the spiker made invincible and
// put on the player's side, and the hind hidden alive. The world's save, read into the woods loaded
// afresh, brings back each animal's hidden, dead, team and invincible state and its capsule, and
// the stag's skull, never picked up, lies where it fell, once. The save blocks of an animal in each
// saved state, cut at every byte, are refused whole, and the intact save still loads after all of
// them.
//
// A game started from the command line has no signed-in profile, so it drops checkpoint requests;
// this test saves and loads the world's checkpoint chunks itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/ActorController.h"
#include "actors/Animal.h"
#include "core/WorldTasks.h"
#include "objects/DamageInfo.h"
#include "support/CheckpointFixture.h"
#include "support/TestSupport.h"
#include "support/YardGame.h"
#include "weapons/wsItem.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kAnimalWoods = "maps\\demo\\woods.qew";
// The woods' animals by object id (data/maps/demo/woods.lvl).
const std::map<uint32_t, const char*> kAnimals = {{110, "deer_1"}, {111, "deer_2"}, {112, "deer_3"}, {113, "deer_4"},
                                                  {114, "deer_5"}, {120, "wolf_1"}, {121, "wolf_2"}, {122, "wolf_3"},
                                                  {123, "wolf_4"}};
constexpr uint32_t kStag = 110, kSpiker = 111, kHind = 112, kStrayWolf = 121;
// One animal of each state the save tells apart (dead with a drop, invincible on the player's
// side, hidden alive, dead by the script) and a standing one of each kind: the other standing
// animals write the very same fields as these two, so cutting their blocks byte by byte again
// would only repeat, whole-world load after load, what these cuts already refuse.
const std::vector<uint32_t> kAnimalsCut = {kStag, kSpiker, kHind, kStrayWolf, 113, 120};
// After the level script destroyed the stray wolf.
constexpr float kAnimalsSaveTime = 6.5f;

bool WoodsAnimalsInPlay() { return !WorldTaskRunning() && g_world && g_world->GetFrameCount() >= 1; }

Animal* WoodsAnimalOf(uint32_t id) { return dynamic_cast<Animal*>(BaseObject::GetObjectFromID(id)); }

struct SavedAnimal {
    bool hidden = false;
    bool dead = false;
    uint32_t team = 0;
    bool invincible = false;
    bool capsule = false;
};

std::map<uint32_t, SavedAnimal> ObserveAnimals()
{
    std::map<uint32_t, SavedAnimal> states;
    for (const auto& [id, name] : kAnimals) {
        Animal* animal = WoodsAnimalOf(id);
        if (!animal) continue;
        ActorController* controller = animal->GetControllerActor();
        states[id] = {animal->GetHidden(), animal->IsDead(), animal->GetTeamID(), animal->GetInvincible(),
                      controller && controller->IsCapsuleInPhysics()};
    }
    return states;
}

// The items lying in the world that the animal dropped.
std::vector<wsItem*> DropsOfAnimal(Animal* animal)
{
    std::vector<wsItem*> drops;
    for (BaseObject* object : g_world->GetObjectList())
        if (auto* item = dynamic_cast<wsItem*>(object); item && animal && item->GetCustomSpawner() == animal)
            drops.push_back(item);
    return drops;
}

void ExpectAnimalStates(const std::map<uint32_t, SavedAnimal>& got, const std::map<uint32_t, SavedAnimal>& want)
{
    ASSERT_EQ(got.size(), kAnimals.size());
    for (const auto& [id, state] : want) {
        SCOPED_TRACE(kAnimals.at(id));
        const SavedAnimal& had = got.at(id);
        EXPECT_EQ(had.hidden, state.hidden);
        EXPECT_EQ(had.dead, state.dead);
        EXPECT_EQ(had.team, state.team);
        EXPECT_EQ(had.invincible, state.invincible);
        EXPECT_EQ(had.capsule, state.capsule);
    }
}

TEST(WoodsAnimalsCheckpoint, TheWoodsAfreshTakeBackTheAnimalsAndTheUnpickedDropAndRefuseEveryCut)
{
    std::vector<uint8_t> image;
    std::map<uint32_t, SavedAnimal> saved;
    VECTOR3 drop_at;
    {
        GameDependent_Talvek rules;
        YardGame game{rules, YardGame::Window::kSmallUnderSanitizers, kAnimalWoods};
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.RunUntil(WoodsAnimalsInPlay));
        ASSERT_TRUE(game.RunUntil([] { return g_world->GetTimeValue() >= kAnimalsSaveTime; }));
        Animal* stag = WoodsAnimalOf(kStag);
        Animal* spiker = WoodsAnimalOf(kSpiker);
        Animal* hind = WoodsAnimalOf(kHind);
        ASSERT_TRUE(stag && spiker && hind);
        ASSERT_TRUE(WoodsAnimalOf(kStrayWolf) && WoodsAnimalOf(kStrayWolf)->IsDead()) << "destroyed by the level script at 6 s";
        DamageInfo shot;
        shot.SetDamage(1000.0f);
        stag->DoDamage(shot);
        ASSERT_TRUE(stag->IsDead());
        stag->HideAndDrop();
        const std::vector<wsItem*> drops = DropsOfAnimal(stag);
        ASSERT_EQ(drops.size(), 1u) << "the stag drops its template's skull";
        drop_at = drops[0]->GetPosition();
        EXPECT_GT(drop_at.y, 0.5f) << "from its head, above the ground";
        spiker->SetInvincible(true);
        spiker->SetTeamID(TEAM_PLAYER_FORCE);
        hind->Hide();
        saved = ObserveAnimals();
        EXPECT_TRUE(saved.at(kSpiker).capsule) << "a standing animal's capsule is in the physics world";
        EXPECT_FALSE(saved.at(kHind).capsule) << "a hidden one's is not";
        image = SaveCheckpoint(*g_world);
        ASSERT_FALSE(image.empty());
    }
    // A save keeps a dead animal hidden: its body goes with the checkpoint.
    std::map<uint32_t, SavedAnimal> want = saved;
    for (auto& [id, state] : want) state.hidden = state.hidden || state.dead;

    GameDependent_Talvek rules;
    YardGame game{rules, YardGame::Window::kSmallUnderSanitizers, kAnimalWoods};
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntil(WoodsAnimalsInPlay));
    EXPECT_FALSE(ObserveAnimals().at(kStrayWolf).dead) << "the woods afresh";
    ASSERT_TRUE(DropsOfAnimal(WoodsAnimalOf(kStag)).empty());
    ASSERT_TRUE(LoadCheckpoint(*g_world, image));
    ExpectAnimalStates(ObserveAnimals(), want);
    const std::vector<wsItem*> drops = DropsOfAnimal(WoodsAnimalOf(kStag));
    ASSERT_EQ(drops.size(), 1u) << "the unpicked skull lies again, once";
    EXPECT_NEAR(drops[0]->GetPosition().x, drop_at.x, 1e-3f);
    EXPECT_NEAR(drops[0]->GetPosition().y, drop_at.y, 1e-3f);
    EXPECT_NEAR(drops[0]->GetPosition().z, drop_at.z, 1e-3f);

    // The save blocks cut at every byte, inside an otherwise whole save: a sweep of main-thread
    // loads, left to the builds that check bounds.
    if (kThreadSanitizedBuild) return;
    CheckpointChunks chunks = SplitCheckpoint(image);
    const std::vector<ObjectRecordView> records = ObjectRecords(ChunkData(chunks, "Objects"));
    size_t found = 0, cut = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!kAnimals.count(records[i].id)) continue;
        ++found;
        if (std::find(kAnimalsCut.begin(), kAnimalsCut.end(), records[i].id) == kAnimalsCut.end()) continue;
        ++cut;
        SCOPED_TRACE(kAnimals.at(records[i].id));
        for (size_t n = 0; n < records[i].block.size(); ++n)
            ASSERT_FALSE(LoadCheckpoint(*g_world, CheckpointWithBlockCut(chunks, records, i, n))) << "its block cut to " << n << " bytes";
    }
    ASSERT_EQ(found, kAnimals.size()) << "each animal has its record";
    ASSERT_EQ(cut, kAnimalsCut.size());
    ASSERT_TRUE(LoadCheckpoint(*g_world, image)) << "the intact save after every refused one";
    ExpectAnimalStates(ObserveAnimals(), want);
    game.RunFrame();
}

}  // namespace
}  // namespace tvk::test
