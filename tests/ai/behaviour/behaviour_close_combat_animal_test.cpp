// The animal's close combat on a wolf (an actor with the animal controller over the AI
// descriptor) and a bot, with the world's local player as the target, on the manager's lattice
// graph: a whole attack and the manager's count, the attack choice by distance and weights, the
// forced defense, the pause before the next standing attack, the approach speed, the squawk before
// a leap, the unbinding in the middle of an attack, and the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "ai/behaviour/AIBehaviourCloseCombatAnimal.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "ai/behaviour/RecordingBotRig.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerAnimal.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"

namespace tvk::test::cc_animal {
namespace {

// Drives the behaviour through its bot in single steps and reads its state, the manager's shared
// attack count, the wolf's events and the bot's feedback in between. The fixture binds a pooled
// behaviour to the bot and sets the weights in the global parameter section, so a test picks an
// attack by changing weights and distances. Steps do not carry the wolf along, so a test that
// needs another distance places the wolf or the player by hand. The last tests save the behaviour
// or the bot, bind afresh and compare the bytes.
constexpr float kStep = 1.0f / 30.0f;
// Ties Bite() to the on_hit entry that DefenseOnTheFourthBite() fills: both must use the same
// sphere for the hit to find its weights.
constexpr uint32_t kBiteSphere = 0xB17Eu;

class CloseCombatAnimalTest : public ::testing::Test {
protected:
    CloseCombatAnimalTest()
    {
        player->SetType(OT_ACTOR);
        player->SetHidden(false);
        // The wolf starts at the origin facing +z, so the player is 5 m straight ahead, too far
        // for a standing attack, and each test begins with an approach.
        PlacePlayer(VECTOR3(0.0f, 0.0f, 5.0f));
        PlaceWolf(VECTOR3(0.0f));
        bot.SetCustomTarget(player);
        // Attacks from the run only, no squawks, and a pause that never makes the player wait.
        Section().use_damage_run = 0.0f;
        Section().use_ranged = 0.0f;
        // As the one attack weight above 0, this makes the random choice certain at 5 m. Close to
        // the player the standing attack is taken whatever the weights are.
        Section().use_attack_from_run = 100.0f;
        Section().use_squawk = 0.0f;
        Section().end_action_run_away = 0.0f;
        // With running away at 0, a pause ends in another standing attack, which the tests with
        // several attacks in a row rely on.
        Section().end_action_stand_attack = 100.0f;
    }

    // The default set's section for the bot's mood (the script mood).
    static AICloseFightAnimalParams& Section()
    {
        // This is a reference into the global set, not a copy, so a write also reaches a behaviour
        // that is already bound. The defense test uses this when it zeroes the weights halfway.
        return *AIXMLParameters::Global().GetTemplate(0).moods[AIMOOD_SCRIPT].close_fight_animal;
    }
    void PlaceWolf(const VECTOR3& at) { AIControllerFixture::Controller(*wolf).SetPosition(at, false); }
    void PlacePlayer(const VECTOR3& at) { PlaceActor(*player, at); }
    AIBehaviourCloseCombatAnimal* Bind()
    {
        // The manager takes the behaviour from a pool and binds it to the bot. After an unbinding
        // the same object comes back, so a test may keep its old pointer and compare it with the
        // new one.
        ai.SetBehaviour(&bot, AIBT_CLOSE_COMBAT_ANIMAL);
        return static_cast<AIBehaviourCloseCombatAnimal*>(bot.GetBehaviour());
    }
    // Bot steps, each with one controller frame; the wolf stays where it was.
    void Step(int steps = 1) { rig.Step(steps, kStep); }
    // Steps until the state is `state` (at most `limit` steps); whether it got there.
    bool StepUntil(AIBehaviourCloseCombatAnimal* cc, int32_t state, int limit = 200)
    {
        // The state is tested before each step, so one that is already reached costs no step. The
        // loop also ends when the bot drops the behaviour, as further steps would no longer drive
        // it.
        for (int i = 0; i < limit && bot.GetBehaviour() == cc; ++i) {
            if (cc->GetState() == state) return true;
            Step();
        }
        // Catches a state reached by the very last step, which the loop no longer tests.
        return cc->GetState() == state;
    }
    // The elements are strings, so this compares text, not pointers. The list is not cleared
    // between attacks, so the number covers the whole test.
    int Count(const char* event) const { return int(std::count(wolf->events.begin(), wolf->events.end(), event)); }
    // A bite offers the player a defense, forced at the fourth attempt (defense mode 25), with
    // short pauses between the attacks of a wolf 4 m from the player.
    void DefenseOnTheFourthBite()
    {
        Section().on_hit[1].attack = kBiteSphere;
        Section().on_hit[1].fall_action = 0.0f;
        // So heavy that a draw practically always lands on no action, which keeps the first three
        // bites from starting anything by chance.
        Section().on_hit[1].no_action = 1.0e9f;
        Section().on_hit[1].defense_mode = 25.0f;
        // An equal minimum and maximum leave no spread: each pause lasts 0.05 s, one and a half
        // steps, so the next attack comes well within StepUntil's limit.
        Section().time_without_action_stay_close_min = Section().time_without_action_stay_close_max = 0.05f;
        // With the player at z = 5 this leaves 1 m between them, so the wolf chooses a standing
        // attack without running in first.
        PlaceWolf(VECTOR3(0.0f, 0.0f, 4.0f));
    }
    // The wolf's bite touched the player in this step (the bot forgets it after its step).
    void Bite() { bot.DamageSphereHit(kBiteSphere, std::make_unique<DamageInfo>()); }

    // Must stay the first member: the references below are bound into it, and members are
    // initialised in the order of their declaration.
    RecordingBotRig<csControllerAnimal> rig;
    AIControllerFixture& fixture = rig.fixture;
    RecordingActor* wolf = rig.actor;
    AIPathGraph& graph = rig.graph;
    AI& ai = rig.ai;
    AIBot& bot = rig.bot;
    // Needs `fixture`, so it is declared after it. The constructor's body runs when all members
    // exist and can place the player at once.
    TestActor* player = fixture.scene.AddPlayer(1);
};

TEST_F(CloseCombatAnimalTest, AWolfRunsInStrikesAndPausesWithTheEventsAndTheAttackCount)
{
    AIBehaviourCloseCombatAnimal* cc = Bind();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->GetStatus(), AIBS_RUNNING);
    // Holds the state after the binding as its first entry, so it ends up one entry longer than
    // `counts`, which gets one per change.
    std::vector<int32_t> states{cc->GetState()};
    std::vector<int32_t> counts;
    // Has to run after each single step. With two steps between calls a state that lasts one step,
    // such as the strike range, would be missed.
    auto record = [&] {
        if (cc->GetState() != states.back()) {
            states.push_back(cc->GetState());
            counts.push_back(ai.Animal_AttackingAnimalsCount());
        }
    };
    Step();
    record();
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_FROM_RUN);
    EXPECT_EQ(cc->Query(AIBehaviourCloseCombatAnimal::kQueryAttacking), 1) << "approaching";
    EXPECT_EQ(cc->Query(2), 0);
    // The wolf is still 5 m away, so this step must leave it approaching. An early change of state
    // would show up as an extra entry in the lists.
    Step();
    record();
    // Within the run-attack distance, lined up: the charge is committed and the strike range reached.
    PlaceWolf(VECTOR3(0.0f, 0.0f, 3.5f));
    // From 1.5 m away each step makes one change: strike range, attacking, pause.
    for (int i = 0; i < 3; ++i) {
        Step();
        record();
    }
    EXPECT_EQ(states, (std::vector<int32_t>{AIBehaviourCloseCombatAnimal::STATE_CHOOSE,
                                            AIBehaviourCloseCombatAnimal::STATE_APPROACH,
                                            AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE,
                                            AIBehaviourCloseCombatAnimal::STATE_ATTACKING,
                                            AIBehaviourCloseCombatAnimal::STATE_PAUSE}));
    // One number for each change: approach 0, strike range 0, attacking 1, pause 0.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 1, 0})) << "raised at the strike, lowered at its end";
    csControllerActorAI& controller = AIControllerFixture::Controller(*wolf);
    EXPECT_TRUE(controller.IsCloseFightStarted());
    EXPECT_EQ(controller.GetCloseFightAction(), csControllerActorAI::CFA_ATTACK_STAND)
        << "a refused run attack falls back to a standing one";
    // Comparing the whole list checks the order and also that each event came just once.
    EXPECT_EQ(wolf->events, (std::vector<std::string>{"OnCloseCombatStarted", "OnCloseCombatFinished"}));
    EXPECT_EQ(bot.GetFeedback(), AIFM_BREAK_OFF) << "every attack that ends in the attacking state";
    // The wait is drawn from a range that includes its minimum but not its maximum.
    EXPECT_GE(cc->GetWait(), Section().time_without_action_stay_close_min);
    EXPECT_LT(cc->GetWait(), Section().time_without_action_stay_close_max);
    Step();
    EXPECT_EQ(bot.GetFeedback(), AIFM_FINISHED) << "while pausing";
}

TEST_F(CloseCombatAnimalTest, APlayerWithinEightTenthsOfAMetreInTheStrikeRangeIsPushedAside)
{
    // A second actor with a real player controller, because the push is read from that controller.
    // The wolf's target is still `player`.
    auto* pusher = new Actor();
    pusher->SetID(900);
    pusher->setInputType(ControllableObject::kFirstLocalPlayer);
    fixture.scene.world.AddObjectToWorld(pusher, true);
    auto* controller = new csControllerActorPlayer();
    pusher->SetControllerActor(controller);
    controller->Initialize(*pusher);
    fixture.scene.world.AddPlayer(pusher);
    bot.UsePlayerCollisions(true);
    AIBehaviourCloseCombatAnimal* cc = Bind();
    ASSERT_NE(cc, nullptr);
    // Two steps at 5 m bring the wolf into its approach before it is moved close. The strike range
    // is then reached by the usual path.
    Step(2);
    PlaceWolf(VECTOR3(0.0f, 0.0f, 4.5f));
    // The pusher stands 0.3 m beside the wolf, inside the 0.8 m, while the target is 0.5 m ahead
    // of it.
    pusher->SetPosition(VECTOR3(0.3f, 0.0f, 4.5f));
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE, 5));
    bool pushed = false;
    // The flag is read after each step and the loop ends at the first push, so a push that lasts a
    // single step still counts.
    for (int i = 0; i < 2 && !pushed; ++i) {
        Step();
        pushed = controller->IsPushMove();
    }
    EXPECT_TRUE(pushed) << "the wolf 0.5 m from its target";
    // Undoes the AddPlayer above before the scene goes. A failed EXPECT does not end a test, so
    // this also runs when no push came.
    fixture.scene.world.RemovePlayer(pusher);
}

TEST_F(CloseCombatAnimalTest, TheAttackIsChosenByDistanceAndTheUnscaledWeightsWhenAllScaledOnesAreZero)
{
    // One row holds the distance in metres, the three weights, the minimum distance for running
    // attacks and the one choice that must come out.
    struct Case {
        float distance, damage, run, ranged, run_min;
        int32_t choice;
    };
    const Case cases[] = {
        {1.5f, 100.0f, 100.0f, 100.0f, 0.0f, AIBehaviourCloseCombatAnimal::ATTACK_STAND},
        // Within the ranged minimum and below the run minimum every weight is 0: all three count.
        {3.0f, 100.0f, 0.0f, 0.0f, 10.0f, AIBehaviourCloseCombatAnimal::ATTACK_DAMAGE_RUN},
        {3.0f, 0.0f, 100.0f, 0.0f, 0.0f, AIBehaviourCloseCombatAnimal::ATTACK_FROM_RUN},
        {3.0f, 0.0f, 100.0f, 100.0f, 0.0f, AIBehaviourCloseCombatAnimal::ATTACK_FROM_RUN},
        // Below the run minimum only the leap is left.
        {5.0f, 100.0f, 100.0f, 100.0f, 10.0f, AIBehaviourCloseCombatAnimal::ATTACK_RANGED},
    };
    // A section of its own keeps the global one untouched. Limits that are not set here, such as
    // the standing and the ranged distance, keep their defaults.
    AICloseFightAnimalParams section;
    for (const Case& c : cases) {
        section.use_damage_run = c.damage;
        section.use_attack_from_run = c.run;
        section.use_ranged = c.ranged;
        section.dist_close_fight_use_run_min = c.run_min;
        // The choice is random, so each case is drawn 20 times and must come out the same: with
        // two attacks at even odds a wrong one would slip through about once in a million. The
        // function takes the squared distance, so 3 m goes in as 9.
        for (int draw = 0; draw < 20; ++draw)
            ASSERT_EQ(AIBehaviourCloseCombatAnimal::ChooseCloseFightAttack(section, c.distance * c.distance), c.choice)
                << c.distance << " " << c.damage << " " << c.run << " " << c.ranged;
    }
}

TEST_F(CloseCombatAnimalTest, DefenseModeTwentyFiveForcesADefenseAtTheFourthBiteAndZeroWeightsNever)
{
    DefenseOnTheFourthBite();
    AIBehaviourCloseCombatAnimal* cc = Bind();
    std::vector<int32_t> counters;
    // Each round is one attack: step until it is under way, report the bite, then take the one
    // step that handles the bite and leaves the state.
    for (int attack = 0; attack < 4; ++attack) {
        ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_ATTACKING)) << attack;
        EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_STAND);
        // Has to come right before the step, since the bot forgets the hit once that step is over.
        Bite();
        Step();
        counters.push_back(cc->GetDefenseCounter());
        // The fourth bite leads to the defense instead of the pause. Its state is checked after
        // the loop.
        if (attack < 3) {
            EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE) << attack;
        }
    }
    // The counter goes up by one for each bite without a defense and starts again from 0 when the
    // fourth one forces it.
    EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_AFTER_DEFENSE);
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 1) << "the attack goes on through the defense";
    // Takes out what the earlier attacks left, so the check after the next step sees only what
    // that step told.
    bot.GetFeedback();
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE);
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 0);
    EXPECT_EQ(bot.GetFeedback(), AIFM_NONE) << "after a defense only a won run-away breaks off";

    // With every weight 0 the bite is no action, and no attempt is counted.
    Section().on_hit[1].no_action = 0.0f;
    // This was the value that forced the defense. With it and the other weights at 0 there is
    // nothing left to choose.
    Section().on_hit[1].defense_mode = 0.0f;
    // Five attacks go one past the fourth, where a counter that still ran would have forced a
    // defense.
    for (int attack = 0; attack < 5; ++attack) {
        ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_ATTACKING)) << attack;
        Bite();
        Step();
        EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE);
        EXPECT_EQ(cc->GetDefenseCounter(), 0);
    }
}

// While a grenade is in flight the player gets no chance to defend: the bites count no attempt.
TEST_F(CloseCombatAnimalTest, AGrenadeInFlightHoldsThePlayersDefenseBack)
{
    ASSERT_TRUE(LoadAIBlock(ai, RunningBlock(ai, false)));
    // The manager is given the address of this local object, so it has to live through the steps
    // below.
    TransformObject grenade;
    ai.AddGrenade(&grenade, 1000.0f);
    // Checked before the fight, so that a wrong counter later points to the defense and not to the
    // setup.
    ASSERT_TRUE(ai.IsGrenade());
    DefenseOnTheFourthBite();
    AIBehaviourCloseCombatAnimal* cc = Bind();
    // One attack more than the four that force a defense when no grenade is about.
    for (int attack = 0; attack < 5; ++attack) {
        ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_ATTACKING)) << attack;
        Bite();
        Step();
        EXPECT_EQ(cc->GetDefenseCounter(), 0) << attack;
        EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE) << attack;
    }
}

TEST_F(CloseCombatAnimalTest, ThePauseLeadsToAStandingAttackOrOutOfRangeToAFreshApproach)
{
    PlaceWolf(VECTOR3(0.0f, 0.0f, 4.0f));
    AIBehaviourCloseCombatAnimal* cc = Bind();
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_PAUSE));
    // The pause ends in the strike range and not in a new approach, because the standing attack is
    // the only end action with a weight.
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE));
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_STAND);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_ATTACKING) << "in stand range";

    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_PAUSE));
    // Moves the player from 1 m to 5 m away during the pause. The standing attack is still picked,
    // and only the strike range finds the target out of reach.
    PlacePlayer(VECTOR3(0.0f, 0.0f, 9.0f));
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE));
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_STAND);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
    // At 5 m the run is again the one attack with a weight, so the new choice is certain.
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_FROM_RUN) << "chosen again";
}

TEST_F(CloseCombatAnimalTest, TheApproachSpeedStaysWithinHalfAndAllOfTheCharactersSpeed)
{
    // With a coefficient of 2 the speed factor may move between 1 and 2, so neither limit can be
    // mistaken for the other.
    wolf->SetSpeedCoefficient(2.0f);
    PlacePlayer(VECTOR3(0.0f, 0.0f, 10.0f));
    AIBehaviourCloseCombatAnimal* cc = Bind();
    csControllerActorAI& controller = AIControllerFixture::Controller(*wolf);
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
    EXPECT_FLOAT_EQ(controller.GetSpeedKoef(), 2.0f) << "the choice starts from the character's speed";
    // Ten times the upper limit: if the step did not clamp, the factor would stay far above 2.
    controller.SetSpeedKoef(20.0f);
    Step();
    EXPECT_FLOAT_EQ(controller.GetSpeedKoef(), 2.0f) << "closing in: never above all of it";
    controller.SetSpeedKoef(0.2f);
    // The target goes from 10 m to 11 m away, so the wolf counts as falling behind. The factor of
    // 0.2 has to rise to 1, half of the coefficient.
    PlacePlayer(VECTOR3(0.0f, 0.0f, 11.0f));
    Step();
    EXPECT_FLOAT_EQ(controller.GetSpeedKoef(), 1.0f) << "falling behind: never below half of it";
    const float before = controller.GetSpeedKoef();
    Step();
    // The distance is unchanged, so the factor grows by a tenth of the coefficient per second: 2 *
    // 0.1 / 30 is about 0.0067, from 1 to 1.0067.
    EXPECT_NEAR(controller.GetSpeedKoef(), before + 2.0f * 0.1f * kStep, 1e-5f) << "easing up again";

    // A character without speed keeps a speed factor of 0, not a division by it.
    wolf->SetSpeedCoefficient(0.0f);
    // The distance grows again, so the branch for falling behind runs with a speed of 0.
    PlacePlayer(VECTOR3(0.0f, 0.0f, 12.0f));
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
    EXPECT_EQ(controller.GetSpeedKoef(), 0.0f);
}

TEST_F(CloseCombatAnimalTest, ASquawkedLeapThatIsRefusedStillCountsTheAttackItEnds)
{
    Section().use_attack_from_run = 0.0f;
    Section().use_ranged = 100.0f;
    Section().use_squawk = 100.0f;
    // 4.5 m from the player, outside the ranged minimum. At 3 m the leap's weight would count as
    // 0.
    PlaceWolf(VECTOR3(0.0f, 0.0f, 0.5f));
    // Starting the count at 1 makes an uneven end visible: it must go to 2 and back to 1. An
    // attack lowered without having been raised would leave 0.
    ai.Animal_StartAttack();  // another animal attacks meanwhile
    AIBehaviourCloseCombatAnimal* cc = Bind();
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_SQUAWK));
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_RANGED);
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_ATTACKING));
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 2);
    // The refused leap ends within one step, yet it has to pass through the same end as a real
    // one, so that the count and the events stay paired.
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE);
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 1) << "the other animal's attack is still counted";
    EXPECT_EQ(Count("OnCloseCombatStarted"), 1);
    EXPECT_EQ(Count("OnCloseCombatFinished"), 1);
}

TEST_F(CloseCombatAnimalTest, UnbindingEndsAnAttackAndARebindingStartsWithoutTheOldCharge)
{
    AIBehaviourCloseCombatAnimal* cc = Bind();
    Step();
    PlaceWolf(VECTOR3(0.0f, 0.0f, 3.5f));
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE, 5));
    // This is the old charge that must be gone after the rebinding below.
    EXPECT_TRUE(cc->IsCommitted());
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_ATTACKING);
    ASSERT_EQ(ai.Animal_AttackingAnimalsCount(), 1);
    // A value other than 1, so that the reset to 1 on unbinding can be seen.
    AIControllerFixture::Controller(*wolf).SetSpeedKoef(0.7f);
    bot.SetBehaviour(nullptr, 0);
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 0);
    EXPECT_EQ(cc->GetStatus(), AIBS_INACTIVE);
    EXPECT_FLOAT_EQ(AIControllerFixture::Controller(*wolf).GetSpeedKoef(), 1.0f);
    // Ends a behaviour that is already unbound. The count is 0 by now, so a second lowering would
    // show.
    cc->Start(nullptr);
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 0) << "ended once";

    // As the object is reused, what the last fight left in it would carry over unless the new
    // start clears it.
    ASSERT_EQ(Bind(), cc) << "the pool hands the same behaviour out again";
    EXPECT_FALSE(cc->IsCommitted());
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_CHOOSE);
}

TEST_F(CloseCombatAnimalTest, ABlockedLineFailsUntilItIsFreeAndAStalledWolfWaitsForItsTargetToMove)
{
    // The wall runs from x = -1 to 1 at z = 2.5, halfway between the wolf and a player straight
    // ahead at z = 5.
    AddOutlineWall(graph, VECTOR3(-1.0f, 0.0f, 2.5f), VECTOR3(1.0f, 0.0f, 2.5f));
    graph.CreateSquareIndexation();
    // The line from the wolf to (3, 5) crosses z = 2.5 at x = 1.5, half a metre past the wall's
    // end, so the way is free.
    PlacePlayer(VECTOR3(3.0f, 0.0f, 5.0f));
    AIBehaviourCloseCombatAnimal* cc = Bind();
    Step(2);
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH) << "past the wall's end";
    // Now the line crosses at x = 0, in the middle of the wall.
    PlacePlayer(VECTOR3(0.0f, 0.0f, 5.0f));
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_BLOCKED);
    EXPECT_EQ(bot.GetFeedback(), AIFM_BLOCKED);
    // The first blocked step changes the state, and the second sets the status to failed. The
    // behaviour stays bound, so it can recover once the line is free.
    Step();
    EXPECT_EQ(cc->GetStatus(), AIBS_FAILED);
    EXPECT_EQ(bot.GetFeedback(), AIFM_BLOCKED);
    PlacePlayer(VECTOR3(3.0f, 0.0f, 5.0f));
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
    EXPECT_EQ(cc->GetStatus(), AIBS_RUNNING);

    // The wolf is held in place: within half a second it has stalled.
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_STALLED, 16));
    bot.GetFeedback();
    // 16 steps are 0.53 s, just over half a second, so the stalled wolf looks at its target once
    // more and finds it in the same place.
    Step(16);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_STALLED);
    EXPECT_EQ(bot.GetFeedback(), AIFM_BLOCKED) << "the target has not moved";
    // The line to (4, 5) passes z = 2.5 at x = 2, still clear of the wall, so the target's move is
    // what ends the stall.
    PlacePlayer(VECTOR3(4.0f, 0.0f, 5.0f));
    Step(16);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
}

TEST_F(CloseCombatAnimalTest, ATurnFirstPlaysTheSidesTurnAndATurningBotTurnsAgainAtEachReApproach)
{
    rig.UseDescriptor("anims/ai/wolf_turns.def",
                      "#animation\n{\n"
                      "file = anims/ai/idle.ani\ncategories = master, stand, upright, noaim, noinjury\n"
                      "file = anims/ai/short.ani\ncategories = idle, stand, upright, noaim, noinjury\n"
                      "file = anims/ai/idle.ani\ncategories = special, turn_r90\n"
                      "file = anims/ai/idle.ani\ncategories = special, turn_l90\n"
                      "}\n");
    // +x is to the right of a wolf that faces +z, so the right quarter turn has to be the one
    // playing.
    PlacePlayer(VECTOR3(5.0f, 0.0f, 0.0f));
    AIBehaviourCloseCombatAnimal* cc = Bind();
    // Set after Bind() and before the first step, as that step already decides between turning and
    // choosing an attack.
    cc->SetParam(AIBC_TURN_FIRST);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_TURN_PLAYING);
    EXPECT_EQ(fixture.PlayingCategories(*wolf), "special,turn_r90");
    EXPECT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_APPROACH, 60)) << "chosen when the turn ended";
    // Unbinding drops the turn-first order, so the second half starts with the bot's transitions
    // alone.
    bot.SetBehaviour(nullptr, 0);

    // A bot that turns with transitions: the turn state first, and again at each re-approach.
    bot.SetTransition(2, 1);
    // At 1 m the standing attack is chosen, and the bot's transition values of that moment are
    // kept for later.
    PlacePlayer(VECTOR3(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(Bind(), cc);
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_STRIKE_RANGE) << "a standing attack goes at once";
    PlacePlayer(VECTOR3(5.0f, 0.0f, 0.0f));
    // Overwrites the bot's values after the choice. The next step must bring back 2 and 1, which
    // shows that they come from the behaviour.
    bot.SetTransition(0, 0);
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_TURN_TO_TARGET);
    EXPECT_EQ(bot.GetTransitionAngles(), 2) << "the bot's value when the attack was chosen";
    EXPECT_EQ(bot.GetTransitionMethod(), 1);
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_FROM_RUN) << "chosen again";
    // The descriptor has no transition animations, so the turn state takes the values and goes
    // straight on to the approach.
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH) << "no transition to play";
    EXPECT_EQ(bot.GetTransitionAngles(), -1) << "taken by the turn";
}

TEST_F(CloseCombatAnimalTest, AWalkingTurnTransitionCorrectsItsTurnTowardsTheTargetWhileItPlays)
{
    rig.UseDescriptor("anims/ai/wolf_transition.def",
                      "#animation\n{\n"
                      "file = anims/ai/idle.ani\ncategories = master, stand, upright, noaim, noinjury\n"
                      "file = anims/ai/walk.ani\ncategories = master, walk, forward, upright, noaim, noinjury\n"
                      "file = anims/ai/idle.ani\ncategories = transition, stand, upright, noaim, noinjury, twalk, "
                      "tstraferight90, tupright, tnoaim, ttforward\n"
                      "}\n");
    // Right of the wolf but short of a quarter turn: the transition turns a quarter, the
    // behaviour takes back the difference over the transition's length.
    PlacePlayer(VECTOR3(5.0f, 0.0f, 2.0f));
    bot.SetTransition(2, 1);
    AIBehaviourCloseCombatAnimal* cc = Bind();
    // The descriptor's transition leads into a walk, so the wolf has to be told to walk for it to
    // fit.
    cc->SetParam(AIBC_MOVE_WALK);
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_TURN_TO_TARGET);
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_MOVING_TURN);
    csControllerActorAI& controller = AIControllerFixture::Controller(*wolf);
    // The target lies at atan2(5, 2), about 1.19 rad, and the animation stands for a quarter turn
    // of 1.57, so the correction is about -0.38. The yaw checked below holds only this correction.
    const float correction = std::atan2(5.0f, 2.0f) - 1.5707963f;
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_APPROACH, 60));
    // Most of it (the transition ends with its blend, before the end of its window), never more.
    EXPECT_LT(controller.GetYaw(), 0.8f * correction);
    // Both values are negative, so "never more" is a lower bound: the yaw must lie between about
    // -0.39 and -0.30.
    EXPECT_GT(controller.GetYaw(), correction - 0.01f);
    EXPECT_TRUE(controller.IsCollisionEnabled());
}

TEST_F(CloseCombatAnimalTest, ABiteOnTheRunStartsADamageRunThatEndsInTheSameStepWithoutAFight)
{
    Section().use_attack_from_run = 0.0f;
    Section().use_damage_run = 100.0f;
    AIBehaviourCloseCombatAnimal* cc = Bind();
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
    EXPECT_EQ(cc->GetAttackChoice(), AIBehaviourCloseCombatAnimal::ATTACK_DAMAGE_RUN);
    // Without a bite the run does not turn into an attack, however many steps pass in the
    // approach.
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH) << "no bite yet";
    Bite();
    // One step goes from the approach to the pause. The attack starts and ends inside it, so only
    // the two events show that it took place.
    Step();
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE);
    EXPECT_EQ(wolf->events, (std::vector<std::string>{"OnCloseCombatStarted", "OnCloseCombatFinished"}));
    EXPECT_EQ(ai.Animal_AttackingAnimalsCount(), 0);
}

TEST_F(CloseCombatAnimalTest, TheTargetGoneEndsTheBehaviourWhichUnbindsItself)
{
    AIBehaviourCloseCombatAnimal* cc = Bind();
    Step();
    ASSERT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_APPROACH);
    // A hidden player is no longer a valid target, which ends the behaviour without any attack.
    player->SetHidden(true);
    Step();
    EXPECT_EQ(cc->GetStatus(), AIBS_DONE);
    EXPECT_EQ(bot.GetFeedback(), AIFM_FINISHED);
    // The finished behaviour stays bound for one step, so that its status and feedback can still
    // be read. The next step removes it.
    Step();
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(cc->GetStatus(), AIBS_INACTIVE);
}

TEST_F(CloseCombatAnimalTest, TheRecordRoundTripsAndAShortOrOutOfRangeOneFails)
{
    AIBehaviourCloseCombatAnimal* cc = Bind();
    cc->SetParam(0x200);
    cc->SetParam(AIBC_MOVE_WALK);
    cc->SetParam(AIBC_TURN_FIRST);
    Step();
    PlaceWolf(VECTOR3(0.0f, 0.0f, 3.5f));
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_PAUSE));
    EXPECT_EQ(cc->GetStageIndex(), 3);
    EXPECT_EQ(cc->GetMovementCommand(), uint32_t(AIBC_MOVE_WALK));
    const SavedPart first = SavePart([&](scStream& s) { return cc->SaveState(s); });
    // Rebinding resets the object, so the bytes compared below come from the loading and not from
    // values left in place.
    bot.SetBehaviour(nullptr, 0);
    ASSERT_EQ(Bind(), cc);
    ASSERT_TRUE(LoadPart(first, [&](scStream& s) { return cc->LoadState(s); }));
    const SavedPart second = SavePart([&](scStream& s) { return cc->SaveState(s); });
    // Saving again and comparing bytes covers each saved field, also those that have no getter.
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(second.flags, first.flags);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE);

    // The base record (5 bytes), the state ... the attack choice, the three actions, the defense
    // counter and the three reserved words.
    const size_t kState = 5;
    // Counted from the end: the choice, three actions, the counter and three reserved words are 8
    // words of 4 bytes, so the choice starts 32 bytes before the end.
    const size_t kChoice = first.data.size() - 4 * 8;
    struct Case {
        size_t offset;
        int32_t value;
        bool loads;
    };
    // Tries both edges: state 15 loads while 16 and -1 fail, choice 3 loads while 4 fails, and the
    // first action refuses 17.
    for (const Case c : {Case{kState, 15, true}, Case{kState, 16, false}, Case{kState, -1, false},
                         Case{kChoice, 3, true}, Case{kChoice, 4, false}, Case{kChoice + 4, 17, false}}) {
        // Each case starts from the intact record, so one changed word is the only difference.
        std::vector<uint8_t> data = first.data;
        // Writes the value low byte first: 16 becomes 10 00 00 00 in hex. The cast to unsigned
        // makes -1 four bytes of ff.
        for (int i = 0; i < 4; ++i) data[c.offset + size_t(i)] = uint8_t(uint32_t(c.value) >> (8 * i));
        EXPECT_EQ(LoadPart(first, data, [&](scStream& s) { return cc->LoadState(s); }), c.loads)
            << c.offset << " " << c.value;
    }
    // The cuts fall inside the base record, inside the state word at byte 7, and one byte before
    // the end.
    for (size_t size : {size_t(3), kState + 2, first.data.size() - 1}) {
        const std::vector<uint8_t> shorter(first.data.begin(), first.data.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(LoadPart(first, shorter, [&](scStream& s) { return cc->LoadState(s); })) << size;
    }
}

TEST_F(CloseCombatAnimalTest, TheBotsRecordBindsTheBehaviourAgainAndLoadsIt)
{
    AIBehaviourCloseCombatAnimal* cc = Bind();
    Step();
    PlaceWolf(VECTOR3(0.0f, 0.0f, 3.5f));
    ASSERT_TRUE(StepUntil(cc, AIBehaviourCloseCombatAnimal::STATE_PAUSE));
    const SavedPart first = SavePart([&](scStream& s) { return bot.SaveState(s); });
    // The bot has no behaviour now, so the loading must find the type in the record, bind it and
    // then fill it.
    bot.SetBehaviour(nullptr, 0);
    ASSERT_TRUE(LoadPart(first, [&](scStream& s) { return bot.LoadState(s); }));
    // The pool returns the same object, so `cc` can be used for the checks that follow.
    ASSERT_EQ(bot.GetBehaviour(), cc);
    EXPECT_EQ(cc->GetState(), AIBehaviourCloseCombatAnimal::STATE_PAUSE);
    const SavedPart second = SavePart([&](scStream& s) { return bot.SaveState(s); });
    EXPECT_EQ(second.data, first.data);
}

}  // namespace
}  // namespace tvk::test::cc_animal
