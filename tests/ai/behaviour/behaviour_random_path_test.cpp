// The random path behaviour on the path bot: the start into wandering, the 24-ray fan round a rock,
// the zone it stays in (and turns back into), the turn round after 0.8 s stuck, the rescan of a bot
// boxed in, fleeing the player (also one standing on the bot), and its record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/behaviour/AIBehaviourRandomPath.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/PathBotFixture.h"
#include "ai/navigation/Zone.h"
#include "foundation/math/Angles.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

constexpr float kRayStepYaw = 3.1415927f / 12.0f;

class BehaviourRandomPathTest : public PathBotTest {
protected:
    ~BehaviourRandomPathTest() override { bot.SetBehaviour(nullptr, 0); }

    AIBehaviourRandomPath* Bind(uint32_t flags = 0)
    {
        return BindAs<AIBehaviourRandomPath>(AIBT_RANDOM_PATH, flags);
    }
    void Face(float yaw) { AIControllerFixture::Controller(*actor).SetYaw(yaw, false); }
    float Yaw() { return AIControllerFixture::Controller(*actor).GetYaw(); }
    // Steps until the behaviour wanders.
    AIBehaviourRandomPath* Wandering(uint32_t flags = 0)
    {
        AIBehaviourRandomPath* random = Bind(flags);
        for (int i = 0; random && i < 8 && random->GetState() != AIBehaviourRandomPath::STATE_WANDER; ++i) Step();
        return random && random->GetState() == AIBehaviourRandomPath::STATE_WANDER ? random : nullptr;
    }
    // A square rock of side 2 whose near face is 2 m ahead of the origin (+z).
    void AddRock(float x)
    {
        AddOutlineWall(graph, VECTOR3(x - 1.0f, 0.0f, 2.0f), VECTOR3(x + 1.0f, 0.0f, 2.0f));
        AddOutlineWall(graph, VECTOR3(x + 1.0f, 0.0f, 2.0f), VECTOR3(x + 1.0f, 0.0f, 4.0f));
        AddOutlineWall(graph, VECTOR3(x + 1.0f, 0.0f, 4.0f), VECTOR3(x - 1.0f, 0.0f, 4.0f));
        AddOutlineWall(graph, VECTOR3(x - 1.0f, 0.0f, 4.0f), VECTOR3(x - 1.0f, 0.0f, 2.0f));
    }
    AIZone& MakeZone(int32_t shape, const VECTOR3& half_extents, const VECTOR3& centre)
    {
        zone.setShape(shape);
        zone.setHalfExtentsX(half_extents.x);
        zone.setHalfExtentsY(half_extents.y);
        zone.setHalfExtentsZ(half_extents.z);
        zone.SetPosition(centre);
        zone.Initialize();
        bot.SwitchZone(&zone);
        return zone;
    }

    AIZone zone;
};

TEST_F(BehaviourRandomPathTest, StartGetsTheCharacterWalkingOrRunningAndTheFlagWordsAndCommandsAreKept)
{
    for (const uint32_t flags : {0u, AIBehaviourRandomPath::kFlagRun}) {
        AIBehaviourRandomPath* random = Wandering(flags);
        ASSERT_NE(random, nullptr) << flags;
        EXPECT_EQ(random->GetStatus(), AIBS_RUNNING);
        EXPECT_TRUE(AIControllerFixture::Controller(*actor).IsMoving()) << flags;
        sChangeStateStruct state;
        AIControllerFixture::Controller(*actor).GetActualState(state);
        EXPECT_EQ(state.movementType, flags ? 2 : 1) << flags;
        EXPECT_NEAR(Yaw(), 0.0f, 1e-5f) << "open ground: no turn";
        bot.SetBehaviour(nullptr, 0);
    }
    AIBehaviourRandomPath* random = Bind(AIBehaviourRandomPath::kFlagStayInZone | 0x40);
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->GetFlags(), 0x40u) << "no zone: the bot cannot stay in one";
    MakeZone(AIZS_CYLINDER, VECTOR3(6.0f, 10.0f, 6.0f), VECTOR3(0.0f));
    random->SetParam(AIBehaviourRandomPath::kFlagStayInZone);
    EXPECT_EQ(random->GetFlags(), AIBehaviourRandomPath::kFlagStayInZone);
    random->SetParam(AIBC_LOOK_AT_PLAYER);
    random->SetParam(AIBC_FLEE_PLAYER);
    random->SetParam(AIBC_NEW_PATH);
    EXPECT_TRUE(random->IsLookingAtPlayer());
    EXPECT_TRUE(random->IsFleeingPlayer());
    EXPECT_EQ(random->GetFlags(), AIBehaviourRandomPath::kFlagStayInZone);
    EXPECT_EQ(random->GetFeedback(), AIFM_NONE);
}

TEST_F(BehaviourRandomPathTest, TheRayFanTurnsTheBotRoundARockToTheFirstFreeSide)
{
    struct Case {
        float rock_x;  // the rock's centre across the bot's way
        int side;      // the side of the turn: +1 toward +x (positive yaw), 0 none
    };
    // Centred, the first free ray of the scan is on the negative side (odd rays come first); a
    // rock on one side frees the front ray of the other.
    const Case cases[] = {{0.0f, -1}, {-0.8f, 1}, {0.8f, -1}, {30.0f, 0}};
    for (const Case& c : cases) {
        graph.GetAIGraphBoundary().clear();
        graph.GetAIGraphBoundaryPoints().clear();
        Place(VECTOR3(0.0f));
        Face(0.0f);
        AIBehaviourRandomPath* random = Wandering();
        ASSERT_NE(random, nullptr) << c.rock_x;
        AddRock(c.rock_x);
        Step();
        const AIBehaviourRandomPath::Steering& steering = random->GetSteering();
        EXPECT_EQ(steering.new_heading_set, c.side != 0) << c.rock_x;
        EXPECT_EQ(steering.turn_side, c.side) << c.rock_x;
        if (c.side != 0) {
            // The turn rate may change by 0.3 a step from 0; the heading is the mean of the old and h.
            EXPECT_FLOAT_EQ(random->GetTurnRate(), 0.3f * float(c.side)) << c.rock_x;
            EXPECT_NEAR(steering.new_heading, 0.5f * 0.3f * float(c.side) * kStep, 1e-6f) << c.rock_x;
            EXPECT_NEAR(Yaw(), steering.new_heading, 1e-5f) << "turned";
        } else {
            EXPECT_EQ(random->GetTurnRate(), 0.0f);
            EXPECT_NEAR(Yaw(), 0.0f, 1e-6f);
        }
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(BehaviourRandomPathTest, InsideItsZoneTheBotTurnsFromTheBorderAndOutsideItTurnsBackFast)
{
    MakeZone(AIZS_CYLINDER, VECTOR3(6.0f, 10.0f, 6.0f), VECTOR3(0.0f, 0.0f, 0.0f));
    struct Case {
        uint32_t flags;
        float z;  // the bot's place on the zone's axis, facing +z
        bool turns;
        float rate;
        bool outside;
    };
    const Case cases[] = {
        {0, 4.5f, false, 0.0f, false},                                        // the zone is not kept
        {AIBehaviourRandomPath::kFlagStayInZone, 0.0f, false, 0.0f, false},   // room ahead
        {AIBehaviourRandomPath::kFlagStayInZone, 4.5f, true, -0.3f, false},   // 1.5 m to the border
        {AIBehaviourRandomPath::kFlagStayInZone, 6.5f, true, -14.0f, true},   // outside, looking away
    };
    for (const Case& c : cases) {
        Place(VECTOR3(0.0f, 0.0f, c.z));
        Face(0.0f);
        AIBehaviourRandomPath* random = Bind(c.flags);
        ASSERT_NE(random, nullptr);
        // Into wandering without a turn, then one step of it.
        random->SetParam(0);
        for (int i = 0; i < 8 && random->GetState() != AIBehaviourRandomPath::STATE_WANDER; ++i) Step();
        ASSERT_EQ(random->GetState(), AIBehaviourRandomPath::STATE_WANDER) << c.z;
        random->SetParam(c.flags);
        Face(0.0f);
        Step();
        const AIBehaviourRandomPath::Steering& steering = random->GetSteering();
        EXPECT_EQ(steering.outside, c.outside) << c.z;
        EXPECT_EQ(steering.new_heading_set, c.turns) << c.z;
        EXPECT_FLOAT_EQ(random->GetTurnRate(), c.rate) << c.z;
        if (c.outside) {
            EXPECT_NEAR(std::fabs(steering.goal_heading), 3.1415927f, 1e-4f) << "the free ray nearest the centre";
            EXPECT_FLOAT_EQ(random->GetOutsideTimer(), kStep);
        }
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(BehaviourRandomPathTest, ABotThatDoesNotMoveForMoreThan08SecondsTurnsRound)
{
    struct Case {
        float stride;  // metres a step the character is carried forward
        bool turns;
    };
    for (const Case c : {Case{0.0f, true}, Case{0.04f, false}}) {
        Place(VECTOR3(0.0f));
        Face(0.0f);
        AIBehaviourRandomPath* random = Wandering();
        ASSERT_NE(random, nullptr);
        int turned_at = -1;
        for (int i = 1; i <= 40 && turned_at < 0; ++i) {
            const VECTOR3 at = actor->GetPosition();
            bot.AdvanceTime(kStep);
            fixture.Advance(*actor, 1, kStep);
            Place(at + VECTOR3(0.0f, 0.0f, c.stride));
            if (std::fabs(Yaw()) > 1.0f) turned_at = i;
        }
        if (!c.turns) {
            EXPECT_EQ(turned_at, -1) << "moving 0.1 m every few steps";
        } else {
            // 0.8 s is 24 steps; the turn comes on the step that passes it.
            EXPECT_GE(turned_at, 24);
            EXPECT_LE(turned_at, 25);
            EXPECT_NEAR(std::fabs(Yaw()), 3.1415927f, 1e-4f);
            EXPECT_NEAR(std::fabs(random->GetHeading()), 3.1415927f, 1e-4f);
            EXPECT_EQ(random->GetStuckTime(), 0.0f) << "the check starts again";
        }
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(BehaviourRandomPathTest, ABotBoxedInOnTheFrontRaysTakesTheLongestRayAtMostOnceASecond)
{
    AIBehaviourRandomPath* random = Wandering();
    ASSERT_NE(random, nullptr);
    // A narrow dead end round the bot, open behind it.
    AddOutlineWall(graph, VECTOR3(-3.0f, 0.0f, 0.3f), VECTOR3(3.0f, 0.0f, 0.3f));
    AddOutlineWall(graph, VECTOR3(-0.3f, 0.0f, -3.0f), VECTOR3(-0.3f, 0.0f, 0.3f));
    AddOutlineWall(graph, VECTOR3(0.3f, 0.0f, -3.0f), VECTOR3(0.3f, 0.0f, 0.3f));
    std::vector<int> rescans;
    for (int i = 0; i < 45; ++i) {
        Face(0.0f);
        const float before = random->GetRescanTimer();
        Step();
        if (random->GetRescanTimer() > before) {
            rescans.push_back(i);
            EXPECT_NEAR(std::fabs(random->GetSteering().new_heading), 3.1415927f, 1e-4f) << "straight back out";
            EXPECT_TRUE(random->GetSteering().new_heading_set);
        }
    }
    ASSERT_EQ(rescans.size(), 2u);
    EXPECT_EQ(rescans[0], 0);
    EXPECT_NEAR(float(rescans[1] - rescans[0]) * kStep, 1.0f, 2.0f * kStep);
}

TEST_F(BehaviourRandomPathTest, AFleeingBotTurnsAwayFromThePlayerAndKeepsItsHeadingWhenThePlayerStandsOnIt)
{
    TestActor* player = fixture.scene.AddPlayer(9);
    struct Case {
        const char* name;
        VECTOR3 player_offset;
        bool turns;
    };
    const Case cases[] = {
        {"player 5 m to the +x side", VECTOR3(5.0f, 0.0f, 0.0f), true},
        {"player beyond the avoid distance", VECTOR3(15.0f, 0.0f, 0.0f), false},
        {"player on the bot", VECTOR3(0.0f), false},
    };
    constexpr float kYaw = 1.0f;
    const VECTOR3 forward = mtGetDirVectorFromYaw(kYaw);
    for (const Case& c : cases) {
        Place(VECTOR3(0.0f));
        Face(kYaw);
        AIBehaviourRandomPath* random = Bind();
        ASSERT_NE(random, nullptr);
        random->SetParam(AIBC_FLEE_PLAYER);
        player->SetPosition(VECTOR3(0.0f) + c.player_offset);
        bool turning = false;
        // 2 s of free running, carried on 0.11 m a step (never stuck), the player keeping its place
        // beside the bot; the heading is put back each step, so only the wish to turn counts.
        for (int i = 0; i < 60; ++i) {
            const VECTOR3 at = actor->GetPosition();
            bot.AdvanceTime(kStep);
            fixture.Advance(*actor, 1, kStep);
            Place(at + forward * 0.11f);
            player->SetPosition(actor->GetPosition() + c.player_offset);
            turning = turning || random->IsTurningToGoal();
            if (random->GetState() == AIBehaviourRandomPath::STATE_WANDER) {
                ASSERT_TRUE(std::isfinite(random->GetSteering().goal_heading)) << c.name;
                ASSERT_TRUE(std::isfinite(random->GetHeading())) << c.name;
            }
            Face(kYaw);
        }
        EXPECT_EQ(turning, c.turns) << c.name;
        if (!c.turns) {
            EXPECT_NEAR(random->GetSteering().goal_heading, kYaw, 1e-4f) << c.name;
        }
        bot.SetBehaviour(nullptr, 0);
    }
}

TEST_F(BehaviourRandomPathTest, ABotOnTheCentreOfItsZoneButOutsideHeadsForTheFreeRayNearestItsHeading)
{
    // A long thin zone across the bot's way: the point 1 m ahead is outside, the way along the
    // zone is free; from the centre itself there is no direction back to it.
    MakeZone(AIZS_BOX, VECTOR3(5.0f, 10.0f, 0.5f), VECTOR3(0.0f));
    constexpr float kYaw = -0.3f;
    Face(kYaw);
    AIBehaviourRandomPath* random = Bind();
    ASSERT_NE(random, nullptr);
    for (int i = 0; i < 8 && random->GetState() != AIBehaviourRandomPath::STATE_WANDER; ++i) Step();
    ASSERT_EQ(random->GetState(), AIBehaviourRandomPath::STATE_WANDER);
    random->SetParam(AIBehaviourRandomPath::kFlagStayInZone);
    Face(kYaw);
    Step();
    const AIBehaviourRandomPath::Steering& steering = random->GetSteering();
    EXPECT_TRUE(steering.outside);
    // Free (3 m within the zone) are only the rays five steps to the negative side and seven to
    // the positive one; the nearer to the heading is the first.
    EXPECT_NEAR(steering.goal_heading, kYaw - 5.0f * kRayStepYaw, 1e-4f);
}

TEST_F(BehaviourRandomPathTest, SaveLoadSaveGivesTheSameBytesAndAShortOrBadRecordFails)
{
    AIBehaviourRandomPath* random = Wandering(AIBehaviourRandomPath::kFlagRun);
    ASSERT_NE(random, nullptr);
    random->SetParam(AIBC_FLEE_PLAYER);
    AddRock(0.0f);
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_NO_FATAL_FAILURE(ExpectSameRecordAfterReload());
    random = static_cast<AIBehaviourRandomPath*>(bot.GetBehaviour());
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->GetState(), AIBehaviourRandomPath::STATE_WANDER);
    EXPECT_TRUE(random->IsFleeingPlayer());
    EXPECT_NE(random->GetTurnRate(), 0.0f);

    const SavedPart record = BehaviourRecord(*random);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryCutFails(*random, record));
    // The state follows the base record (5 bytes).
    for (const int32_t state : {-1, 6})
        EXPECT_FALSE(LoadBehaviour(*random, record, WithInt32(record, 5, state))) << state;
}

}  // namespace
}  // namespace tvk::test
