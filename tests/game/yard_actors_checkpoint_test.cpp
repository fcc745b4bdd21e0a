// A checkpoint of the demo yard with its people, played in this process as game_exe plays it: the
// world's save after 200 frames of play (the first two soldiers brought down by the level script,
// the third hidden, the player hurt, its camera moved, its view turned and its auto-framing switched
// off, the fallen soldier hidden), read into the level loaded afresh, brings back each actor's
// hidden and dead state, the player's health, camera, capsule, view angles and switched-off
// ability, and the dead body's flags; the player's inventory (a second weapon taken up and in
// hand, the rounds in both magazines and the rifle's reserve) comes back as the map loader hands
// it over. The same save cut short anywhere, and each of
// the people's own records cut at every byte, is refused whole, without reading past what is
// there, and the intact save still loads after all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "actors/ActorProperties_SPBase.h"
#include "core/GameCore.h"
#include "script/GameParams.h"
#include "actors/DeadBody.h"
#include "base/ByteOrder.h"
#include "controllers/ControllerActorPlayer.h"
#include "scene/Camera.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"
#include "support/CheckpointFixture.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// The frame of play the checkpoint is saved after.
constexpr uint32_t kSaveFrame = 200;
// The yard's people by object id (data/maps/demo/yard.lvl).
constexpr uint32_t kPlayerId = 370, kFallenId = 374;
const std::map<uint32_t, const char*> kPeople = {{370, "player"},    {371, "soldier_1"}, {372, "soldier_2"},
                                                 {373, "soldier_3"}, {374, "fallen_soldier"}};
// Every this many bytes, the whole save cut short (every byte of the people's records besides).
constexpr size_t kCutStride = 61;
constexpr float kHurtHealth = 137.0f;
const VECTOR3 kCameraPlace(-9.0f, 1.7f, -9.5f);
// The player's view angles at the save (pitch, yaw, roll).
const VECTOR3 kView(0.25f, 1.25f, 0.0f);
// The player's weapons: the rifle he starts with and the pistol he takes up before the save, the
// rounds left in each magazine and the rifle's reserve spent down.
constexpr const char* kRifle = "models\\weapons\\rifle_bolt\\rifle_bolt.xml";
constexpr const char* kPistol = "models\\weapons\\pistol\\pistol.xml";
constexpr int32_t kRifleRounds = 2, kPistolRounds = 3, kReserveSpent = 13;

// What of the player's inventory a checkpoint carries.
struct InventoryState {
    int active = -1;
    int32_t rifle_rounds = -1, pistol_rounds = -1, rifle_reserve = -1;
};

InventoryState ObserveInventory(Actor& player)
{
    InventoryState state;
    const wsInventory* inventory = player.GetInventory();
    if (!inventory) return state;
    state.active = inventory->GetActiveItemIndex();
    if (wsWeapon* rifle = inventory->GetWeaponByFile(kRifle)) {
        state.rifle_rounds = rifle->GetRemainingBullets(0);
        if (rifle->GetBulletName()) state.rifle_reserve = inventory->GetBulletCount(rifle->GetBulletName());
    }
    if (wsWeapon* pistol = inventory->GetWeaponByFile(kPistol)) state.pistol_rounds = pistol->GetRemainingBullets(0);
    return state;
}

// What the checkpoint is to bring back.
struct PeopleState {
    struct Person {
        bool hidden = false;
        bool dead = false;
    };
    std::map<std::string, Person> actors;
    float player_health = 0.0f;
    MATRIX4 camera = MATRIX4::IdentityMatrix;
    bool character_in_physics = false;
    // The player controller's block: the view angles and the abilities switched off.
    VECTOR3 view{0.0f, 0.0f, 0.0f};
    uint32_t disabled = 0;
    bool fallen_hidden = false;
    bool fallen_loads = false;
};

Actor* ActorOf(uint32_t id) { return dynamic_cast<Actor*>(BaseObject::GetObjectFromID(id)); }

PeopleState Observe()
{
    PeopleState state;
    for (const auto& [id, name] : kPeople) {
        if (id == kFallenId) continue;
        Actor* actor = ActorOf(id);
        if (!actor) continue;
        state.actors[name] = {actor->GetHidden(), actor->IsDead()};
    }
    if (Actor* player = ActorOf(kPlayerId)) {
        state.player_health = player->GetHealth();
        if (player->GetCamera()) state.camera = player->GetCamera()->GetCurrentMatrix();
        state.character_in_physics = player->GetPhyCharacter().IsInWorld();
        if (auto* controller = dynamic_cast<csControllerActorPlayer*>(player->GetControllerActor())) {
            state.view = controller->GetCameraRotation();
            state.disabled = controller->GetDisabledAbilitiesMask();
        }
    }
    if (auto* fallen = dynamic_cast<DeadBody*>(BaseObject::GetObjectFromID(kFallenId))) {
        state.fallen_hidden = fallen->IsHidden();
        state.fallen_loads = fallen->getLoadResources();
    }
    return state;
}

void ExpectSame(const PeopleState& got, const PeopleState& want, const char* when)
{
    SCOPED_TRACE(when);
    ASSERT_EQ(got.actors.size(), 4u) << "the player and the three soldiers";
    for (const auto& [name, person] : want.actors) {
        const auto found = got.actors.find(name);
        ASSERT_NE(found, got.actors.end()) << name;
        EXPECT_EQ(found->second.hidden, person.hidden) << name;
        EXPECT_EQ(found->second.dead, person.dead) << name;
    }
    EXPECT_FLOAT_EQ(got.player_health, want.player_health);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((&got.camera.m[0][0])[i], (&want.camera.m[0][0])[i]) << "camera " << i;
    EXPECT_EQ(got.character_in_physics, want.character_in_physics);
    EXPECT_NEAR(mtLength(got.view - want.view), 0.0f, 1e-6f) << "the view angles";
    EXPECT_EQ(got.disabled, want.disabled) << "the abilities switched off";
    EXPECT_EQ(got.fallen_hidden, want.fallen_hidden);
    EXPECT_EQ(got.fallen_loads, want.fallen_loads);
}

TEST(YardActorsCheckpoint, TheLevelLoadedAfreshTakesBackThePeoplesStateAndRefusesEveryCut)
{
    std::vector<uint8_t> image;
    PeopleState saved;
    InventoryState saved_inventory;
    {
        GameDependent_Talvek rules;
        YardGame game{rules};
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.RunUntilInPlay());
        ASSERT_TRUE(game.RunUntil([] { return g_world->GetFrameCount() >= kSaveFrame; }));
        Actor* player = ActorOf(kPlayerId);
        Actor* third = ActorOf(373);
        auto* fallen = dynamic_cast<DeadBody*>(BaseObject::GetObjectFromID(kFallenId));
        ASSERT_TRUE(player && third && fallen);
        ASSERT_NE(player->GetCamera(), nullptr);
        ASSERT_TRUE(ActorOf(371)->IsDead() && ActorOf(372)->IsDead()) << "brought down at 5 and 6 s";
        ASSERT_FALSE(third->IsDead()) << "until 7 s";
        third->Hide();
        fallen->Hide();
        player->SetHealth(kHurtHealth);
        MATRIX4 look = MATRIX4::IdentityMatrix;
        look.SetTranslation(kCameraPlace);
        player->GetCamera()->SetCurrentMatrix(look);
        auto* controller = dynamic_cast<csControllerActorPlayer*>(player->GetControllerActor());
        ASSERT_NE(controller, nullptr);
        // Turned as the mouse turns him: the body's facing with the view's yaw, the view's pitch.
        controller->SetYaw(kView.y, false);
        controller->SetCameraPitch(kView.x);
        controller->EnablePlayerInput(ActorController::PlayerInput::AutoFrame, false);
        wsInventory* inventory = player->GetInventory();
        ASSERT_NE(inventory, nullptr);
        wsWeapon* rifle = inventory->GetWeaponByFile(kRifle);
        ASSERT_TRUE(rifle && rifle->GetBulletName());
        rifle->SetRemainingBullets(0, kRifleRounds);
        inventory->RemoveBullet(rifle->GetBulletName(), kReserveSpent);
        wsWeapon* pistol = inventory->AddWeapon(kPistol, 0, 0, true);
        ASSERT_NE(pistol, nullptr);
        pistol->SetRemainingBullets(0, kPistolRounds);
        ASSERT_EQ(inventory->SwitchWeapon(inventory->GetItemIndex(kPistol), true), pistol);
        saved_inventory = ObserveInventory(*player);
        ASSERT_NE(saved_inventory.active, 0) << "the pistol in hand";
        saved = Observe();
        ASSERT_EQ(saved.disabled, uint32_t(csBaseController::MI_AUTOFRAME));
        image = SaveCheckpoint(*g_world);
        ASSERT_FALSE(image.empty());
    }
    // A save keeps a dead actor hidden: its body goes with the checkpoint. (A checkpoint's load
    // gives the player some health back, the less the harder the game: below.)
    PeopleState want = saved;
    for (auto& [name, person] : want.actors) person.hidden = person.hidden || person.dead;
    EXPECT_TRUE(want.actors["soldier_1"].dead && want.actors["soldier_2"].dead);

    GameDependent_Talvek rules;
    YardGame game{rules};
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntilInPlay());
    const PeopleState fresh = Observe();
    EXPECT_FALSE(fresh.actors.at("soldier_1").dead) << "the level afresh";
    EXPECT_NE(fresh.player_health, kHurtHealth);
    const GameParams* params = g_game_core->GetGameParams();
    const bool hardest = params && params->GetGameDifficulty() == GameParams::DIFFICULTY_COUNT - 1;
    want.player_health = kHurtHealth + (hardest ? ActorProperties_SPBase::kLoadHealthHardest
                                                : ActorProperties_SPBase::kLoadHealthOther);
    Actor* fresh_player = ActorOf(kPlayerId);
    ASSERT_NE(fresh_player, nullptr);
    const InventoryState fresh_inventory = ObserveInventory(*fresh_player);
    EXPECT_EQ(fresh_inventory.active, 0) << "the level afresh: the rifle in hand";
    EXPECT_EQ(fresh_inventory.pistol_rounds, -1) << "and no pistol";
    ASSERT_TRUE(LoadCheckpoint(*g_world, image));
    ExpectSame(Observe(), want, "the checkpoint read into the level afresh");
    // The map loader then gives the player back his stored inventory.
    ASSERT_NE(g_sp_actor_weapons, nullptr);
    ASSERT_TRUE(g_sp_actor_weapons->RestoreStoredInventory(fresh_player));
    const InventoryState restored = ObserveInventory(*fresh_player);
    EXPECT_EQ(restored.active, saved_inventory.active);
    EXPECT_EQ(restored.rifle_rounds, kRifleRounds);
    EXPECT_EQ(restored.pistol_rounds, kPistolRounds);
    EXPECT_EQ(restored.rifle_reserve, saved_inventory.rifle_reserve);
    EXPECT_EQ(restored.rifle_reserve, fresh_inventory.rifle_reserve - kReserveSpent);

    // The save cut short anywhere: a stride through it, and every byte of the people's records.
    CheckpointChunks chunks = SplitCheckpoint(image);
    const std::vector<uint8_t> objects = ChunkData(chunks, "Objects");
    const std::vector<ObjectRecordView> records = ObjectRecords(objects);
    std::vector<size_t> cuts;
    for (size_t n = 0; n < image.size(); n += kCutStride) cuts.push_back(n);
    size_t found = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!kPeople.count(records[i].id)) continue;
        ++found;
        // The record's bytes lie in the image as they lie in the chunk.
        const std::vector<uint8_t> before = JoinObjectRecords(std::vector<ObjectRecordView>(records.begin(), records.begin() + long(i)));
        const auto start = std::search(image.begin(), image.end(), objects.begin(), objects.end());
        ASSERT_NE(start, image.end());
        const size_t from = size_t(start - image.begin()) + before.size();
        for (size_t n = from; n <= from + records[i].block.size() + 9; ++n) cuts.push_back(n);
    }
    ASSERT_EQ(found, kPeople.size()) << "each of the people has its record";
    for (const size_t n : cuts) {
        const std::vector<uint8_t> cut(image.begin(), image.begin() + long(std::min(n, image.size() - 1)));
        EXPECT_FALSE(LoadCheckpoint(*g_world, cut)) << "the save cut after " << n << " of " << image.size() << " bytes";
    }
    // Each of the people's save blocks cut at every byte, inside an otherwise whole save.
    for (size_t i = 0; i < records.size(); ++i) {
        if (!kPeople.count(records[i].id)) continue;
        SCOPED_TRACE(kPeople.at(records[i].id));
        for (size_t n = 1; n < records[i].block.size(); ++n)
            EXPECT_FALSE(LoadCheckpoint(*g_world, CheckpointWithBlockCut(chunks, records, i, n))) << "its block cut to " << n << " bytes";
    }
    ASSERT_TRUE(LoadCheckpoint(*g_world, image)) << "the intact save after every refused one";
    ExpectSame(Observe(), want, "the checkpoint read again after the refused ones");
    game.RunFrame();
}

}  // namespace
}  // namespace tvk::test
