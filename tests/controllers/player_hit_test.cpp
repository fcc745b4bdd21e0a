// The player's reaction to a hit: a trunk hit plays its clip and hardens the push, hits closer than
// the pause after the last reaction play nothing, a hit without its part, place and direction does
// nothing; a leg hit knocks the player down in a multiplayer game (seeded draw), unless the game
// state spares team-mates, which it is asked with a record whose unused word is zero.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "anim/MeshContainer.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/PlayerControllerFixture.h"
#include "foundation/RndGen.h"
#include "foundation/SessionManager.h"
#include "input/GuiHost.h"
#include "objects/DamageInfo.h"
#include "support/MeshFixture.h"

namespace tvk::test {
namespace {

// Answers "NoTeamDamage" as told, keeping the record it was asked with.
class TeamRules : public GuiHost {
public:
    bool GetCurrentStateData(const char* name, void* data) override
    {
        if (std::string(name) != "NoTeamDamage") return false;
        std::memcpy(&asked, data, sizeof(asked));
        ++questions;
        return spare;
    }
    void SendStateEvent(const char* name, void*) override { events.push_back(name); }
    bool spare = false;
    int questions = 0;
    csControllerActorPlayer::NoTeamDamageRecord asked;
    std::vector<std::string> events;
};

class PlayerHitTest : public ::testing::Test {
protected:
    PlayerHitTest()
    {
        GuiHost::Install(&rules);
        g_global_rnd.Seed(5);
        // A figure whose legs are the knock-down's bones; body i is object i.
        MeshFileDescription mesh;
        mesh.bones = {Bone("Bip01", "", VECTOR3(0.0f, 0.9f, 0.0f)), Bone("Bip01 Spine2", "Bip01", VECTOR3(0.0f, 1.3f, 0.0f)),
                      Bone("Bip01 L Thigh", "Bip01", VECTOR3(-0.1f, 0.8f, 0.0f)),
                      Bone("Bip01 R Calf", "Bip01", VECTOR3(0.1f, 0.4f, 0.0f))};
        figure = fixture.anim.Container("models/legs.msh", mesh);
        figure->AllocateRBMaps(figure->GetObjectCount());
        for (int32_t i = 0; i < figure->GetObjectCount(); ++i) figure->GetRbToObjMap()[i] = i;
        // Every stage a player stands or crouches in (a multiplayer game's standing stage too).
        const std::string stages = std::string(csActorAnimStates::GetStageName(1)) + "|" +
                                   csActorAnimStates::GetStageName(2) + "|" + csActorAnimStates::GetStageName(3);
        const std::string hitCategories = stages + ", aim, abdomen|leftthigh|rightthigh, forward|backward, assaultrifle";
        fixture.anim.WriteText("anims/ctl/player_hit.def",
                               "#animation\n{\nfile = anims/ctl/idle.ani\ncategories = master, stand, " + stages +
                                   ", noaim|aim, noinjury|abdomen|leftthigh|rightthigh, assaultrifle\n"
                                   "file = anims/ctl/jump.ani\ncategories = hit, " +
                                   hitCategories + "\nfile = anims/ctl/sprint.ani\ncategories = recover, " +
                                   hitCategories + "\n}\n");
        descriptor = fixture.anim.managers.descriptors->create("anims/ctl/player_hit.def");
        descriptor->LoadAllAnimations();
        ready = fixture.anim.settle() && fixture.ready && figure && descriptor->GetAnimationCount() > 0;
    }
    ~PlayerHitTest() override
    {
        GuiHost::Install(nullptr);
        SessionManager::ResetSessionType();
    }

    ScriptedPlayer& AddPlayer(uint32_t id, float x)
    {
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(x, 0.0f, 0.0f), id);
        asActorAnimationMixer* mixer = fixture.player_actor->GetAnimationMixer();
        mixer->SetMeshContainer(figure);
        mixer->SetAnimationDescriptor(descriptor);
        fixture.anim.settle();
        player.OnAnimDescChanged();
        fixture.Step(2);
        return player;
    }
    int32_t Body(const char* bone) const
    {
        for (int32_t i = 0; i < figure->GetObjectCount(); ++i)
            if (std::string(figure->GetObjectName(i)) == bone) return i;
        return -1;
    }
    // A hit of the body from the front, from `source`.
    static void HitOn(DamageInfo& hit, int32_t part, BaseObject* source)
    {
        hit.SetHitPartIndex(part);
        hit.SetHitPosition(VECTOR3(0.0f, 1.0f, 0.0f));
        hit.SetDirection(VECTOR3(0.0f, 0.0f, -1.0f));
        hit.SetImpulse(2.0f);
        if (source) hit.SetSource(source);
    }
    void At(float seconds) { fixture.scene.world.SetTimeValue(seconds); }

    PlayerControllerFixture fixture;
    TeamRules rules;
    MeshContainer* figure = nullptr;
    SPtrReference<asAnimationDescriptor> descriptor;
    bool ready = false;
};

TEST_F(PlayerHitTest, ATrunkHitReactsAndHitsInsideThePauseDoNot)
{
    ASSERT_TRUE(ready);
    ScriptedPlayer& player = AddPlayer(1, 0.0f);
    At(1.0f);
    DamageInfo first;
    HitOn(first, Body("Bip01 Spine2"), nullptr);
    player.Hit(first);
    EXPECT_EQ(first.GetImpulse(), 6.0f) << "the push is tripled";
    ASSERT_EQ(rules.events.size(), 1u);
    EXPECT_EQ(rules.events[0], "OnActorPlayerHit");
    EXPECT_FALSE(player.IsInjuried()) << "a trunk hit knocks nobody down";

    // 0.2 s later: inside the random pause of at least 0.22 s.
    asActorAnimationMixer* mixer = fixture.player_actor->GetAnimationMixer();
    mixer->AdvanceTime(1.0f);
    At(1.2f);
    DamageInfo second;
    HitOn(second, Body("Bip01 Spine2"), nullptr);
    player.Hit(second);
    EXPECT_EQ(second.GetImpulse(), 2.0f) << "no reaction: the push is not tripled";
    At(1.4f);
    DamageInfo third;
    HitOn(third, Body("Bip01 Spine2"), nullptr);
    player.Hit(third);
    EXPECT_EQ(third.GetImpulse(), 6.0f) << "0.4 s after the last reaction";

    // Without the part, the place or the direction nothing happens.
    DamageInfo bare;
    bare.SetImpulse(2.0f);
    At(3.0f);
    player.Hit(bare);
    DamageInfo noPart;
    HitOn(noPart, -1, nullptr);
    player.Hit(noPart);
    EXPECT_EQ(bare.GetImpulse(), 2.0f);
    EXPECT_EQ(noPart.GetImpulse(), 2.0f);
}

// Seeded, the draw spares the player in some leg hits and knocks it down in others; a state that
// spares team-mates spares it always. Offline nothing knocks down.
TEST_F(PlayerHitTest, ALegHitKnocksThePlayerDownInAMultiplayerGame)
{
    ASSERT_TRUE(ready);
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    Actor* shooter = fixture.AddActor<Actor>(50, INPUT_AI, VECTOR3(0.0f, 0.0f, 5.0f));
    int knocked = 0, spared = 0;
    for (uint32_t i = 0; i < 12; ++i) {
        ScriptedPlayer& player = AddPlayer(10 + i, 10.0f * float(i + 1));
        At(1.0f + float(i));
        DamageInfo hit;
        HitOn(hit, Body(i % 2 ? "Bip01 L Thigh" : "Bip01 R Calf"), shooter);
        player.Hit(hit);
        ASSERT_EQ(rules.questions, int(i + 1)) << "a leg hit from a shooter asks the game state";
        EXPECT_EQ(rules.asked.shooter, shooter);
        EXPECT_EQ(rules.asked.player, fixture.player_actor);
        EXPECT_EQ(rules.asked.unused, 0u) << "the record's unused word is zero";
        if (player.IsInjuried()) {
            ++knocked;
            EXPECT_TRUE(player.IsLastStand());
            EXPECT_FLOAT_EQ(fixture.player_actor->GetDieTimer(), 7.0f);
            EXPECT_EQ(player.GetAnimState()[AAS_INJURY], i % 2 ? 6 : 7) << "leftthigh or rightthigh";
        } else {
            ++spared;
        }
    }
    EXPECT_GT(knocked, 0);
    EXPECT_GT(spared, 0) << "about a third are spared by the draw";

    rules.spare = true;
    ScriptedPlayer& teamMate = AddPlayer(40, 200.0f);
    for (int i = 0; i < 6; ++i) {
        At(20.0f + float(i));
        DamageInfo hit;
        HitOn(hit, Body("Bip01 L Thigh"), shooter);
        teamMate.Hit(hit);
    }
    EXPECT_FALSE(teamMate.IsInjuried()) << "the game spares team-mates";

    rules.spare = false;
    SessionManager::ResetSessionType();
    ScriptedPlayer& offline = AddPlayer(41, 220.0f);
    for (int i = 0; i < 6; ++i) {
        At(30.0f + float(i));
        DamageInfo hit;
        HitOn(hit, Body("Bip01 L Thigh"), shooter);
        offline.Hit(hit);
    }
    EXPECT_FALSE(offline.IsLastStand()) << "offline there is no last stand";
}

}  // namespace
}  // namespace tvk::test
