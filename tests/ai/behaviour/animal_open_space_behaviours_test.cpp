// The animal behaviours of open ground on animals with their controller, bots of a manager on a
// lattice graph, and the world's player: the open-space attack (who is shot at, when, the chain
// of shots, the turn request, the lost target, "OnShot") and the circling (rings of a flock, the
// turns at the view's edge, before a blocked line and before a mate), and both records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/behaviour/AIBehaviourAttackOpenSpaceAnimal.h"
#include "ai/behaviour/AIBehaviourCirclingAnimal.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/SpawnerFixture.h"
#include "controllers/AnimalControllerFixture.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

constexpr float kStep = 1.0f / 30.0f;
constexpr const char* kShotClip = "anims/animal/hit.ani";
constexpr const char* kTurnCategory = "turn_round";
constexpr float kPinTravel = 2.0f;

// Animals of the animal controller's fixture as the manager's bots, on a lattice of 40 x 40 metres
// round the origin, and the world's player at the origin facing +z.
class AnimalBehaviourTest : public ::testing::Test {
protected:
    AnimalBehaviourTest()
    {
        AIXMLParameters::ResetGlobal();
        // The deer's clips, a special turn-round clip, and standing in stage 2 with standing
        // transitions (0.5 s, turn window 0.1-0.4 s) to the right, and to the left with the pin
        // bone carrying the body forward by kPinTravel.
        ClipDescription pin_turn = AIClip(16);
        pin_turn.nodes.push_back(KeyedNode("pine_pos", {0, 15}, {VECTOR3(0.0f), VECTOR3(0.0f, 0.0f, kPinTravel)},
                                           {QUAT(0, 0, 0, 1), QUAT(0, 0, 0, 1)}));
        fixture.anim.WriteClip("anims/animal/pin_turn.ani", pin_turn);
        fixture.anim.WriteText("anims/animal/circling.def",
                               "#animation\n{\n"
                               "file = anims/animal/idle.ani\ncategories = master, stand, upright, noaim, noinjury\n"
                               "file = anims/animal/walk.ani\ncategories = master, walk, forward, upright, noaim, "
                               "noinjury\n"
                               "file = anims/animal/hit.ani\ncategories = special, turn_round\n"
                               "file = anims/animal/idle.ani\ncategories = master, stand, standing, noaim, noinjury\n"
                               "file = anims/animal/tilt.ani\ncategories = transition, stand, standing, noaim, "
                               "noinjury, forward, tstand, tstraferight90, tstanding, tnoaim\n"
                               "rot_start_time = 0.1\nrot_end_time = 0.4\n"
                               "file = anims/animal/pin_turn.ani\ncategories = transition, stand, standing, noaim, "
                               "noinjury, forward, tstand, tstrafeleft90, tstanding, tnoaim\n"
                               "rot_start_time = 0.1\nrot_end_time = 0.4\n"
                               "}\n");
        deer = fixture.descriptor;
        fixture.descriptor = fixture.anim.managers.descriptors->create("anims/animal/circling.def");
        fixture.descriptor->LoadAllAnimations();
        fixture.anim.settle();
        MakeLatticeGraph(graph, 21, 21, 2.0f, 1.0f, VECTOR3(-20.0f, 0.0f, -20.0f));
        player->SetHidden(false);
    }
    // The manager deletes its bots and behaviours; the parameter sets go after it.
    ~AnimalBehaviourTest() override
    {
        for (AIBot* bot : *ai.GetBots()) bot->SetBehaviour(nullptr, 0);
    }

    // An animal at the position facing the yaw, driven by a new bot of the manager.
    AIBot& AddAnimal(const VECTOR3& at, float yaw)
    {
        Actor* animal = fixture.AddAnimal(uint32_t(10 + ai.GetBotCount()));
        animal->SetHidden(false);
        auto* bot = new AIBot(&ai, ai.GetBotCount());
        bot->SetActorPtr(animal);
        ai.GetBots()->Add(bot);
        Place(*bot, at, yaw);
        return *bot;
    }
    static void Place(AIBot& bot, const VECTOR3& at, float yaw)
    {
        csControllerActorAI& controller = AnimalControllerFixture::Controller(*bot.GetActor());
        controller.SetPosition(at, false);
        controller.SetYaw(yaw, false);
    }
    static void PlacePlayer(BaseActor& actor, const VECTOR3& at, float yaw)
    {
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetRotationY(yaw);
        place.SetTranslation(at);
        actor.SetCurrentMatrix(place);
    }
    // The player as the bot's one target, of that presence for that long.
    void TargetPlayer(AIBot& bot, uint8_t presence, float time)
    {
        const SAIBotTargetItem item{player, 5.0f, 5.0f};
        bot.MergeTargetArray(&item, 1);
        bot.SetBestTargetAsCurrent();
        Presence(bot, presence, time);
    }
    static void Presence(AIBot& bot, uint8_t presence, float time)
    {
        bot.SetRaycastTargetResult(presence);
        bot.UpdateTargetArray(0.0f);
        bot.UpdateTargetArray(time);
    }
    static AIMoodParams& Mood() { return AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_SCRIPT]; }
    csControllerActorAI& Controller(AIBot& bot) { return AnimalControllerFixture::Controller(*bot.GetActor()); }

    struct ParameterReset {
        ~ParameterReset() { AIXMLParameters::ResetGlobal(); }
    } parameter_reset;
    AnimalControllerFixture fixture;
    SPtrReference<asAnimationDescriptor> deer;
    TestActor* player = fixture.scene.AddPlayer(1);
    AIPathGraph graph;
    AI ai{&graph};
};

// ---- Open-space attack

class AttackOpenSpaceTest : public AnimalBehaviourTest {
protected:
    AttackOpenSpaceTest()
    {
        Mood().attack_open_space_animal->attack_animation_id = Controller(bot).LoadSpecialAnim(kShotClip);
        fixture.anim.settle();
        PlacePlayer(*player, VECTOR3(0.0f, 0.0f, 5.0f), 0.0f);
    }
    AIBehaviourAttackOpenSpaceAnimal* Bind()
    {
        ai.SetBehaviour(&bot, AIBT_ATTACK_OPEN_SPACE_ANIMAL);
        return static_cast<AIBehaviourAttackOpenSpaceAnimal*>(bot.GetBehaviour());
    }
    // Behaviour steps (with the animal's controller) until it is in the state or `steps` ran out.
    void StepUntil(AIBehaviourAttackOpenSpaceAnimal& attack, int32_t state, int steps)
    {
        for (int i = 0; i < steps && attack.GetState() != state; ++i) Step(attack);
    }
    void Step(AIBehaviour& behaviour)
    {
        behaviour.AdvanceTime(kStep);
        fixture.Advance(*bot.GetActor(), 1, kStep);
        Place(bot, VECTOR3(0.0f), 0.0f);
    }

    AIBot& bot = AddAnimal(VECTOR3(0.0f), 0.0f);
};

TEST_F(AttackOpenSpaceTest, StartParametersAndShootingAnswers)
{
    bot.SetShootCount(4);
    AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_NO_TARGET) << "no target yet";
    EXPECT_EQ(attack->GetStatus(), AIBS_RUNNING);
    EXPECT_EQ(attack->GetShotsLeft(), 4);
    EXPECT_FLOAT_EQ(attack->GetMaxDistance(), 1000.0f);
    EXPECT_TRUE(attack->IsAimReady());
    EXPECT_TRUE(bot.CanShootFromPosition());
    EXPECT_TRUE(bot.CanShootFromPositionTo(VECTOR3(0.0f)));

    bot.SendBehaviourParam(AIBC_ACTOR_HIT);
    EXPECT_FLOAT_EQ(bot.GetActionTime(), 5.0f);
    bot.SendBehaviourParam(AIBC_NEAR_HIT);
    EXPECT_FLOAT_EQ(bot.GetActionTime(), 5.0f) << "other commands are ignored";
    bot.SendBehaviourParamFloat(AIBC_MAX_DISTANCE, 30.0f);
    EXPECT_FLOAT_EQ(attack->GetMaxDistance(), 30.0f);

    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    attack = Bind();
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_START) << "bound again, now with a target";
}

TEST_F(AttackOpenSpaceTest, WhoIsFiredAtDependsOnHardScriptAndPresence)
{
    struct Case {
        bool hard;
        uint8_t presence;
        float time;
        bool fires;
    };
    const Case cases[] = {
        {false, SAIBotTargetEntry::kPresenceInView, 0.1f, true},
        {false, SAIBotTargetEntry::kPresenceOutOfView, 0.2f, true},
        {false, SAIBotTargetEntry::kPresenceSeen, 0.1f, false},     // seen, but not above it
        {false, SAIBotTargetEntry::kPresenceInView, 0.5f, false},   // not moved lately
        {false, SAIBotTargetEntry::kPresenceInView, 3.5f, false},   // stands still
        {false, SAIBotTargetEntry::kPresenceBlocked, 0.1f, false},  // stands still
        {true, SAIBotTargetEntry::kPresenceBlocked, 5.0f, true},
        {true, SAIBotTargetEntry::kPresenceUntested, 0.0f, true},
    };
    for (const Case& c : cases) {
        bot.SetScripted(c.hard ? AIBot::kHardScript : AIBot::kFreeAI);
        TargetPlayer(bot, c.presence, c.time);
        AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
        ASSERT_NE(attack, nullptr);
        StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING, 4);
        const bool fired = attack->GetState() == AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING;
        EXPECT_EQ(fired, c.fires) << "hard " << c.hard << " presence " << int(c.presence) << " time " << c.time;
        EXPECT_EQ(Controller(bot).IsPlayingSpecial(), c.fires);
        ai.SetBehaviour(&bot, AIBT_NONE);
        fixture.Advance(*bot.GetActor(), 40, kStep);
    }
}

TEST_F(AttackOpenSpaceTest, BeyondMaxDistanceNeverFiredAtButWithinAMetreEvenUnaimed)
{
    bot.SetScripted(AIBot::kHardScript);
    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
    bot.SendBehaviourParamFloat(AIBC_MAX_DISTANCE, 4.0f);
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING, 60);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK) << "5 m away, 4 m allowed";

    // A shot leaves the aim unready; a target within a metre is shot at again at once.
    PlacePlayer(*player, VECTOR3(0.0f, 0.0f, 0.8f), 0.0f);
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING, 2);
    ASSERT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING);
    EXPECT_FALSE(attack->IsAimReady());
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK, 60);
    ASSERT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK);
    ASSERT_FALSE(attack->IsAimReady());
    Step(*attack);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING);

    // Not while the manager denies attacks.
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK, 60);
    ai.GetPlayerTracking().DenyAttack();
    for (int i = 0; i < 60; ++i) Step(*attack);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK);
    ai.GetPlayerTracking().AllowAttack();
}

TEST_F(AttackOpenSpaceTest, EachWeaponShotSpendsOneAndANewChainWaitsForTheShotWait)
{
    bot.SetShootCount(2);
    bot.SetShootWaitTime(1.0f);
    bot.SetScripted(AIBot::kHardScript);
    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    ai.GetPlayerTracking().DenyAttack();  // aims, never fires: the chain is the weapon's alone
    AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
    for (int i = 0; i < 3; ++i) attack->AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(attack->GetShotWait(), 1.0f) << "held while shots are left";
    bot.WeaponShoot();
    EXPECT_EQ(attack->GetShotsLeft(), 1);
    bot.WeaponShoot();
    EXPECT_EQ(attack->GetShotsLeft(), 0);
    for (int i = 0; i < 9; ++i) attack->AdvanceTime(0.1f);
    EXPECT_EQ(attack->GetShotsLeft(), 0) << "0.9 s of the 1 s wait";
    attack->AdvanceTime(0.15f);
    EXPECT_EQ(attack->GetShotsLeft(), 2);
    ai.GetPlayerTracking().AllowAttack();
}

TEST_F(AttackOpenSpaceTest, AShotEndsWithOnShotToTheSpawnerAndALostTargetIsReportedOnce)
{
    EventSpawner spawner;
    bot.SetSpawner(&spawner);
    bot.SetScripted(AIBot::kHardScript);
    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING, 4);
    ASSERT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING);
    EXPECT_EQ(spawner.Count("OnShot:" + std::to_string(bot.GetActor()->GetID())), 0);
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK, 60);
    EXPECT_EQ(spawner.Count("OnShot:" + std::to_string(bot.GetActor()->GetID())), 1);

    bot.ResetTarget();
    const SAIBotTargetItem none{nullptr, 0.0f, 0.0f};
    bot.MergeTargetArray(&none, 0);
    ASSERT_EQ(bot.GetTarget(), nullptr);
    std::vector<int32_t> feedback;
    for (int i = 0; i < 3; ++i) {
        Step(*attack);
        feedback.push_back(bot.GetFeedback());
    }
    EXPECT_EQ(feedback, (std::vector<int32_t>{AIFM_TARGET_LOST, AIFM_NONE, AIFM_NONE}));
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_NO_TARGET);
    EXPECT_EQ(attack->GetStatus(), AIBS_DONE);
    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    Step(*attack);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_START);
    Step(*attack);
    EXPECT_EQ(attack->GetStatus(), AIBS_RUNNING);
    bot.SetSpawner(nullptr);
}

// Standing in stage 2, a bot that needs transitions turns to a target 60 degrees off through the
// 90-degree side turn; the test clips themselves do not turn. To the right, within the clip's turn
// window, the body takes the 30 degrees back. To the left the clip carries the body forward: the
// turn is planned towards the target as seen from where the clip ends, and the first turning step
// follows the target from where the body really is, which here (held in place) is the plan's
// whole correction at once. A target behind has no turn clip: no scheduled turn.
TEST_F(AttackOpenSpaceTest, ATurnTransitionCorrectsTheSideTurnTowardsTheTarget)
{
    struct Case {
        float target_yaw;
        std::vector<int32_t> states;
        float first_turning_yaw;
        float final_yaw;
    };
    const float side = 60.0f * 3.14159265f / 180.0f;
    const float pin_planned = std::atan2(-5.0f * std::sin(side), 5.0f * std::cos(side) - kPinTravel);
    const Case cases[] = {
        {side, {3, 4, 1}, 0.0f, side - 3.14159265f * 0.5f},
        {-side, {3, 4, 1}, -side - pin_planned, 3.14159265f * 0.5f - side},
        {3.14159265f, {3, 1}, 0.0f, 0.0f},  // no scheduled turn
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Controller(bot).ChangeStage(AIBehaviourAttackOpenSpaceAnimal::kStandStage));
        fixture.Advance(*bot.GetActor(), 10, kStep);
        bot.SetTransition(1, 1);
        TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
        PlacePlayer(*player, VECTOR3(5.0f * std::sin(c.target_yaw), 0.0f, 5.0f * std::cos(c.target_yaw)), 0.0f);
        AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
        std::vector<int32_t> states;
        std::vector<float> turning_yaws;
        for (int i = 0; i < 30 && (states.empty() || states.back() != 1); ++i) {
            const bool turning = attack->GetState() == AIBehaviourAttackOpenSpaceAnimal::STATE_TURNING;
            attack->AdvanceTime(kStep);
            if (turning) turning_yaws.push_back(Controller(bot).GetYaw());
            fixture.Advance(*bot.GetActor(), 1, kStep);
            Controller(bot).SetPosition(VECTOR3(0.0f), false);
            if (states.empty() || states.back() != attack->GetState()) states.push_back(attack->GetState());
        }
        EXPECT_EQ(states, c.states) << c.target_yaw;
        EXPECT_FALSE(attack->IsTurning());
        // Without a clip the controller turns the body by the sector itself.
        if (!turning_yaws.empty()) {
            EXPECT_NEAR(turning_yaws.front(), c.first_turning_yaw, 0.01f) << c.target_yaw;
            EXPECT_NEAR(turning_yaws.back(), c.final_yaw, 0.01f) << c.target_yaw;
        }
        ai.SetBehaviour(&bot, AIBT_NONE);
        Place(bot, VECTOR3(0.0f), 0.0f);
    }
}

TEST_F(AttackOpenSpaceTest, ABotThatNeedsATransitionFallsBackToStandingWhenTheTurnIsRefused)
{
    // The deer alone has no standing stage 2: the turn request is refused.
    bot.GetActor()->GetAnimationMixer()->SetAnimationDescriptor(deer);
    fixture.anim.settle();
    Controller(bot).OnAnimDescChanged();
    bot.SetTransition(1, 1);
    ASSERT_TRUE(bot.NeedTransition());
    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    PlacePlayer(*player, VECTOR3(5.0f, 0.0f, 0.0f), 0.0f);
    AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
    Step(*attack);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_TURN_TO_TARGET);
    Step(*attack);
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_AIM_AND_ATTACK)
        << "refused: back to standing";
    EXPECT_FALSE(attack->IsTurning());
    EXPECT_FALSE(Controller(bot).IsMoving());
    EXPECT_EQ(bot.GetTransitionMethod(), -1) << "the bot's transition is reset";
}

// ---- Circling

class CirclingTest : public AnimalBehaviourTest {
protected:
    // The deer walks, upright.
    CirclingTest()
    {
        Mood().circling_animal->anim_turn = kTurnCategory;
        Mood().circling_animal->anim_movement = 1;
        Mood().circling_animal->anim_stage = 0;
    }
    // Steps (the animal kept in place) until the behaviour circles.
    void ToCircle(AIBot& bot)
    {
        const VECTOR3 at = bot.GetPosition();
        for (int i = 0; i < 60 && Circling(bot)->GetState() != AIBehaviourCirclingAnimal::STATE_CIRCLE; ++i) {
            Circling(bot)->AdvanceTime(kStep);
            fixture.Advance(*bot.GetActor(), 1, kStep);
            Place(bot, at, Controller(bot).GetYaw());
        }
        ASSERT_EQ(Circling(bot)->GetState(), AIBehaviourCirclingAnimal::STATE_CIRCLE);
    }
    static AIBehaviourCirclingAnimal* Circling(AIBot& bot)
    {
        return static_cast<AIBehaviourCirclingAnimal*>(bot.GetBehaviour());
    }
    AIBehaviourCirclingAnimal* Bind(AIBot& bot)
    {
        ai.SetBehaviour(&bot, AIBT_CIRCLING_ANIMAL);
        return Circling(bot);
    }
    // A behaviour step for each bot, the animals staying where they are.
    void StepAll(float dt = kStep)
    {
        for (AIBot* bot : *ai.GetBots())
            if (bot->GetBehaviour()) bot->GetBehaviour()->AdvanceTime(dt);
    }
};

TEST_F(CirclingTest, AFlockCirclesOnWideningRings)
{
    AIBot* bots[3] = {&AddAnimal(VECTOR3(0.0f, 0.0f, 5.0f), 0.0f), &AddAnimal(VECTOR3(2.0f, 0.0f, 8.0f), 0.0f),
                      &AddAnimal(VECTOR3(-2.0f, 0.0f, 11.0f), 0.0f)};
    for (AIBot* bot : bots) ASSERT_NE(Bind(*bot), nullptr);
    EXPECT_EQ(ai.GetBehaviourUsage(AIBT_CIRCLING_ANIMAL), 3);
    StepAll();
    for (int n = 0; n < 3; ++n) EXPECT_FLOAT_EQ(Circling(*bots[n])->GetRadius(), 10.0f + 2.0f * float(n)) << n;

    Mood().circling_animal->range = 6.0f;
    Mood().circling_animal->range_offset = 3.0f;
    bots[0]->GetActor()->SetHidden(true);  // the first one leaves the flock
    StepAll();
    EXPECT_FLOAT_EQ(Circling(*bots[1])->GetRadius(), 6.0f);
    EXPECT_FLOAT_EQ(Circling(*bots[2])->GetRadius(), 9.0f);
}

TEST_F(CirclingTest, TheSenseStartsTowardsTheNearEdgeAndTurnsAtOnceBeyondTheView)
{
    // 60 degrees to the player's right (yaw +60): beyond the 45-degree half view, heading on round.
    const float yaw = 60.0f * 3.14159265f / 180.0f;
    AIBot& bot = AddAnimal(VECTOR3(8.0f * std::sin(yaw), 0.0f, 8.0f * std::cos(yaw)), 0.0f);
    AIBehaviourCirclingAnimal* circling = Bind(bot);
    StepAll();
    EXPECT_EQ(circling->GetSense(), 1.0f) << "the player's yaw less the animal's is negative";
    ToCircle(bot);
    Place(bot, VECTOR3(8.0f * std::sin(yaw), 0.0f, 8.0f * std::cos(yaw)), 0.0f);
    StepAll();
    EXPECT_EQ(circling->GetSense(), -1.0f);
    EXPECT_FLOAT_EQ(circling->GetTimeSinceTurn(), 0.0f);
    EXPECT_EQ(circling->GetState(), AIBehaviourCirclingAnimal::STATE_TURN_ROUND) << "the turn-round clip plays";
    EXPECT_EQ(circling->GetStatus(), AIBS_DONE);
    EXPECT_TRUE(Controller(bot).IsPlayingSpecial());
    for (int i = 0; i < 60 && Controller(bot).IsPlayingSpecial(); ++i) fixture.Advance(*bot.GetActor(), 1, kStep);
    StepAll();
    EXPECT_EQ(circling->GetState(), AIBehaviourCirclingAnimal::STATE_CIRCLE);
    EXPECT_EQ(circling->GetStatus(), AIBS_RUNNING);
    StepAll();
    EXPECT_EQ(circling->GetSense(), -1.0f) << "now heading back into the view";
}

TEST_F(CirclingTest, AMateComingHeadOnTurnsTheAnimalOnlyTwoSecondsAfterItsLastTurn)
{
    Mood().circling_animal->anim_turn.clear();  // no clip: the turn is the sense alone
    Mood().circling_animal->turn_speed = 0.0f;  // both keep facing each other
    AIBot& first = AddAnimal(VECTOR3(-1.0f, 0.0f, 10.0f), 3.14159265f * 0.5f);
    AIBot& mate = AddAnimal(VECTOR3(1.0f, 0.0f, 10.0f), -3.14159265f * 0.5f);
    AIBehaviourCirclingAnimal* circling = Bind(first);
    Bind(mate);
    ASSERT_LT(mtDot(first.GetDirection(), mate.GetDirection()), -0.9f);
    ToCircle(first);
    Place(first, VECTOR3(-1.0f, 0.0f, 10.0f), 3.14159265f * 0.5f);
    const float sense = circling->GetSense();
    while (circling->GetTimeSinceTurn() + 0.25f <= AIBehaviourCirclingAnimal::kMateTurnInterval) {
        circling->AdvanceTime(0.25f);
        ASSERT_EQ(circling->GetSense(), sense) << "at " << circling->GetTimeSinceTurn();
    }
    circling->AdvanceTime(0.25f);
    EXPECT_EQ(circling->GetSense(), -sense);
    EXPECT_FLOAT_EQ(circling->GetTimeSinceTurn(), 0.0f);

    // Out of the flock, the mate is nobody.
    Mood().circling_animal->flock = false;
    for (int i = 0; i < 12; ++i) circling->AdvanceTime(0.25f);
    EXPECT_EQ(circling->GetSense(), -sense);
}

TEST_F(CirclingTest, ABlockedLineAheadTurnsTheAnimalAtOnce)
{
    Mood().circling_animal->anim_turn.clear();
    // The lattice has no walls: its lines are free, and every line from off it is blocked.
    AIBot& bot = AddAnimal(VECTOR3(0.0f, 0.0f, 14.0f), 0.0f);
    AIBehaviourCirclingAnimal* circling = Bind(bot);
    ToCircle(bot);
    const float sense = circling->GetSense();
    for (int i = 0; i < 5; ++i) {
        Place(bot, VECTOR3(0.0f, 0.0f, 14.0f), 0.0f);
        StepAll();
    }
    EXPECT_EQ(circling->GetSense(), sense) << "a free way";
    ASSERT_FALSE(graph.FullLineTest2Dr(VECTOR3(0.0f, 0.0f, 14.0f), VECTOR3(0.0f, 0.0f, 11.0f), 0.5f, nullptr, nullptr));
    Place(bot, VECTOR3(0.0f, 0.0f, 60.0f), 0.0f);
    ASSERT_TRUE(graph.FullLineTest2Dr(VECTOR3(0.0f, 0.0f, 60.0f), VECTOR3(0.0f, 0.0f, 57.0f), 0.5f, nullptr, nullptr));
    StepAll();
    EXPECT_EQ(circling->GetSense(), -sense);
    EXPECT_FLOAT_EQ(circling->GetTimeSinceTurn(), 0.0f);
}

TEST_F(CirclingTest, AnAnimalOnThePlayersSpotKeepsAFiniteHeading)
{
    // All round in view: the animal never turns round, it only steers.
    Mood().circling_animal->fov_degrees = 360.0f;
    AIBot& bot = AddAnimal(VECTOR3(0.0f), 0.0f);
    AIBehaviourCirclingAnimal* circling = Bind(bot);
    for (int i = 0; i < 6; ++i) {
        StepAll();
        fixture.Advance(*bot.GetActor(), 1, kStep);
        Place(bot, VECTOR3(0.0f), Controller(bot).GetYaw());
    }
    EXPECT_EQ(circling->GetState(), AIBehaviourCirclingAnimal::STATE_CIRCLE);
    EXPECT_TRUE(std::isfinite(Controller(bot).GetYaw()));
    EXPECT_TRUE(std::isfinite(bot.GetDirection().x));
}

// ---- Records

// Save, load and save again give the same bytes; every shorter stream fails; the field at `at`
// set to each bad value fails.
template <class Behaviour>
void CheckRecord(Behaviour& behaviour, size_t at, const std::vector<int32_t>& bad)
{
    bool ok = false;
    const SavedPart saved = SavePart([&](scStream& s) { return behaviour.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(LoadPart(saved, [&](scStream& s) { return behaviour.LoadState(s); }));
    EXPECT_EQ(SavePart([&](scStream& s) { return behaviour.SaveState(s); }).data, saved.data);
    for (size_t size = 0; size < saved.data.size(); ++size) {
        const std::vector<uint8_t> cut(saved.data.begin(), saved.data.begin() + long(size));
        EXPECT_FALSE(LoadPart(saved, cut, [&](scStream& s) { return behaviour.LoadState(s); })) << size;
    }
    for (int32_t value : bad) {
        std::vector<uint8_t> data = saved.data;
        std::memcpy(&data[at], &value, sizeof value);
        EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return behaviour.LoadState(s); })) << value;
    }
}

TEST_F(AttackOpenSpaceTest, SaveLoadSaveGivesTheSameBytesAndBadValuesFail)
{
    bot.SetScripted(AIBot::kHardScript);
    bot.SetShootCount(3);
    TargetPlayer(bot, SAIBotTargetEntry::kPresenceInView, 0.0f);
    AIBehaviourAttackOpenSpaceAnimal* attack = Bind();
    StepUntil(*attack, AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING, 4);
    bot.WeaponShoot();
    bot.SendBehaviourParamFloat(AIBC_MAX_DISTANCE, 25.0f);
    // The state follows the base record (5 bytes).
    CheckRecord(*attack, 5, {2, 7, -1});
    EXPECT_EQ(attack->GetState(), AIBehaviourAttackOpenSpaceAnimal::STATE_SHOT_PLAYING);
    EXPECT_EQ(attack->GetShotsLeft(), 2);
    EXPECT_FLOAT_EQ(attack->GetMaxDistance(), 25.0f);

    // The aim flag is one byte after the state, the reserved words and the aim timer.
    const SavedPart saved = SavePart([&](scStream& s) { return attack->SaveState(s); });
    std::vector<uint8_t> data = saved.data;
    data[5 + 16] = 2;
    EXPECT_FALSE(LoadPart(saved, data, [&](scStream& s) { return attack->LoadState(s); }));

    // Through the bot: the type, then the record.
    const SavedPart whole = SaveBot(bot);
    ASSERT_TRUE(LoadBot(bot, whole));
    EXPECT_EQ(SaveBot(bot).data, whole.data);
}

TEST_F(CirclingTest, SaveLoadSaveGivesTheSameBytesAndBadValuesFail)
{
    AIBot& bot = AddAnimal(VECTOR3(3.0f, 0.0f, 9.0f), 0.0f);
    AIBehaviourCirclingAnimal* circling = Bind(bot);
    for (int i = 0; i < 4; ++i) StepAll(0.2f);
    CheckRecord(*circling, 5, {-1, 4});
    // The sense after the state and the radius.
    float half = 0.5f;
    int32_t raw = 0;
    std::memcpy(&raw, &half, sizeof raw);
    CheckRecord(*circling, 13, {raw, 0});
    EXPECT_EQ(std::fabs(circling->GetSense()), 1.0f);

    const SavedPart whole = SaveBot(bot);
    ASSERT_TRUE(LoadBot(bot, whole));
    EXPECT_EQ(SaveBot(bot).data, whole.data);
}

}  // namespace
}  // namespace tvk::test
