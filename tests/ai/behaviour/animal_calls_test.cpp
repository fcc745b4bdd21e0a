// The animal-call scheduler: the ambient delays, the call keys of actions, the choice among an
// animal's sounds of a key, and a call played at the animal through the sound controller.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "actors/Animal.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIAnimalSoundScheduler.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "foundation/math/Matrix4.h"
#include "sound/SoundController.h"
#include "sound/SoundObject.h"
#include "support/LevelFixture.h"
#include "support/SoundFixtures.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Sounds of the keys standing (0), moving (1, two of them) and before-attack (2); none of 3.
constexpr const char* kAnimalSounds = R"(<properties><random_sounds>
    <resource path="sounds\animals\rest.xbw" action="standing"/>
    <resource path="sounds\animals\walk_a.xbw" action="moving"/>
    <resource path="sounds\animals\walk_b.xbw" action="moving"/>
    <resource path="sounds\animals\growl.xbw" action="before_attack"/>
</random_sounds></properties>)";

// The category the animals' sounds play in.
constexpr uint32_t kCallCategory = 8;

// The animal gets its place and its four sound records from XML, but no loaded sounds, so most
// tests look at the choice alone and only the playback test needs a sound system.
class AnimalCallsTest : public ::testing::Test {
protected:
    AnimalCallsTest()
    {
        // A fixed seed makes the random choices and delays repeat from run to run.
        g_global_rnd.Seed(11);
        animal = new Animal();
        animal->SetID(5);
        animal->setInputType(INPUT_AI);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(VECTOR3(4.0f, 0.0f, -6.0f));
        animal->SetCurrentMatrix(place);
        world.AddObjectToWorld(animal, true);
        XMLClass document;
        const std::string xml = std::string("<?xml version=\"1.0\"?>") + kAnimalSounds;
        // A constructor cannot use ASSERT, so the outcome is kept and the tests that need the
        // records check it first.
        ready = document.Read(xml.c_str(), 0) == 0u;
        animal->ParseXMLTemplateElement(&document);
    }
    ~AnimalCallsTest() override { Animal::ResetAnimalStatics(); }

    // The path belongs to the animal's record and is null when nothing is chosen. A caller that
    // builds a std::string from it must use a key that has sounds.
    const char* ChosenPath(int32_t key)
    {
        const AnimalSound* chosen = AIAnimalSoundScheduler::ChooseSound(*animal, key);
        return chosen ? chosen->path : nullptr;
    }

    bool ready = false;
    // The object statics are built before the world and its animal and go after them, because
    // members are destroyed in reverse order.
    ObjectStatics statics;
    World world{true};
    Animal* animal = nullptr;
    AIAnimalSoundScheduler calls;
};

TEST_F(AnimalCallsTest, TheInstanceLivesWithTheObject)
{
    EXPECT_EQ(AIAnimalSoundScheduler::GetInstance(), &calls);
    {
        // The newest scheduler takes over the instance. When it ends the pointer becomes null and
        // does not return to the fixture's own scheduler.
        AIAnimalSoundScheduler other;
        EXPECT_EQ(AIAnimalSoundScheduler::GetInstance(), &other);
    }
    EXPECT_EQ(AIAnimalSoundScheduler::GetInstance(), nullptr);
}

TEST_F(AnimalCallsTest, CallKeysOfActions)
{
    struct Case {
        uint8_t action;
        int32_t key;
    } const cases[] = {
        {0, 5},  {1, 1},  {7, 1},  {14, 1}, {15, 5}, {18, 5}, {19, 1}, {20, 5},  {24, 0},
        {25, 1}, {27, 1}, {28, 5}, {34, 5}, {35, 1}, {37, 1}, {38, 5}, {51, 0}, {60, 0},
        {61, 5}, {255, 5},
    };
    // Many of the actions sit at the edges of a range, such as 14 and 15 or 60 and 61, so a limit
    // moved by one shows up. Key 5 is the answer for actions without a call. The cast to int
    // prints the action as a number, since a uint8_t would print as a character.
    for (const Case& c : cases)
        EXPECT_EQ(AIAnimalSoundScheduler::CallKeyForAction(c.action), c.key) << int(c.action);
}

TEST_F(AnimalCallsTest, AmbientCallsComeTwoToFiveSecondsApartAfterTheFirstFive)
{
    EXPECT_EQ(calls.GetCallDelay(), 5.0f);
    calls.AdvanceTime(4.5f);
    EXPECT_FLOAT_EQ(calls.GetCallDelay(), 0.5f);
    // The copy is taken before the draw, so it gives the same next number as the real generator
    // and the expected delay can be worked out.
    RndGenMersenne expected = g_global_rnd;
    calls.AdvanceTime(0.5f);
    // A unit draw from 0 up to 1 becomes a delay from 2 up to 5 seconds; a draw of 0.5, for
    // example, gives 3.5.
    const float first = 2.0f + 3.0f * expected.UnitRand();
    EXPECT_FLOAT_EQ(calls.GetCallDelay(), first) << "drawn when the delay reaches 0";
    // The two generators agree on the next number only if the scheduler drew exactly once.
    EXPECT_EQ(g_global_rnd.Rand(), expected.Rand()) << "one draw";
    for (int i = 0; i < 50; ++i) {
        // Each step runs 0.01 s past the end of the delay, and the new delay must still lie within
        // its range.
        calls.AdvanceTime(calls.GetCallDelay() + 0.01f);
        EXPECT_GE(calls.GetCallDelay(), 2.0f);
        EXPECT_LT(calls.GetCallDelay(), 5.0f);
    }
}

TEST_F(AnimalCallsTest, TheChoiceIsAmongTheSoundsOfTheKey)
{
    ASSERT_TRUE(ready);
    ASSERT_EQ(animal->GetSounds().GetCount(), 4);
    std::set<std::string> moving;
    // Forty choices between two sounds are enough for both to turn up, while a sound of another
    // key would make the set differ.
    for (int i = 0; i < 40; ++i) moving.insert(ChosenPath(AIAnimalSoundScheduler::kKeyMoving));
    EXPECT_EQ(moving, (std::set<std::string>{"sounds\\animals\\walk_a.xbw", "sounds\\animals\\walk_b.xbw"}));
    EXPECT_STREQ(ChosenPath(AIAnimalSoundScheduler::kKeyStanding), "sounds\\animals\\rest.xbw");
}

TEST_F(AnimalCallsTest, AKeyWithoutSoundsChoosesNothingAndDrawsNothing)
{
    ASSERT_TRUE(ready);
    // Comparing with a copy afterwards shows that a failed choice leaves the random sequence where
    // it was.
    RndGenMersenne before = g_global_rnd;
    EXPECT_EQ(ChosenPath(3), nullptr);
    EXPECT_EQ(ChosenPath(AIAnimalSoundScheduler::kNoCall), nullptr);
    EXPECT_EQ(g_global_rnd.Rand(), before.Rand());
    EXPECT_FALSE(AIAnimalSoundScheduler::PlayCall(*animal, 3, VECTOR3(0.0f, 0.0f, 0.0f)));
    // This returns nothing to check; the call only has to get through a key without sounds.
    calls.PlayActorSound(animal, 3);
}

TEST_F(AnimalCallsTest, AnAnimalsCallPlaysAtItWithTheCallDistances)
{
    ASSERT_TRUE(ready);
    SoundRig rig;
    // The tone files give the sound system something real to load under the names in the animal's
    // records.
    for (const char* name : {"rest", "walk_a", "walk_b", "growl"})
        rig.Write(std::string("sounds/animals/") + name + ".xbw", ToneWaveFile(0.5f, 1, 22050));
    EXPECT_FALSE(AIAnimalSoundScheduler::PlayCall(*animal, 0, animal->GetPosition())) << "not loaded yet";
    // The handles the animal's resource load would give its records (the animal owns them); they go
    // before the sound system does, however the test ends.
    struct Unload {
        // Declared after the rig, this guard is destroyed before it, so the handles are released
        // while the sound system still exists, even when an ASSERT leaves the test early.
        Animal* animal;
        ~Unload() { animal->executeUnloadResources(); }
    } const unload{animal};
    // The animal shows its records as const, so the cast is needed to put the handles in as a
    // resource load would.
    for (const AnimalSound& record : animal->GetSounds())
        const_cast<AnimalSound&>(record).sound = rig.Load(record.path, kCallCategory);
    ASSERT_NE(animal->GetSounds()[0].sound, nullptr);
    SoundCategory* category = rig.controller().GetCategory(kCallCategory);
    ASSERT_NE(category, nullptr);

    calls.PlayActorSound(animal, AIAnimalSoundScheduler::kKeyStanding);
    ASSERT_EQ(category->playing.GetCount(), 1);
    // The check for a 3D sound has to come before the static_cast below, which verifies nothing
    // itself.
    ASSERT_TRUE(category->playing[0]->Is3D());
    const auto* placed = static_cast<const SoundObject3d*>(category->playing[0]);
    EXPECT_FLOAT_EQ(placed->GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(placed->GetPosition().z, -6.0f);
    EXPECT_FLOAT_EQ(placed->GetDistanceMin(), 10.0f);
    EXPECT_FLOAT_EQ(placed->GetDistanceMax(), 50.0f);

    // None of these three calls may play: a key without sounds, a null actor and an object that is
    // not an animal.
    calls.PlayActorSound(animal, 3);
    calls.PlayActorSound(nullptr, AIAnimalSoundScheduler::kKeyStanding);
    TestObject not_an_animal;
    calls.PlayActorSound(&not_an_animal, AIAnimalSoundScheduler::kKeyStanding);
    EXPECT_EQ(category->playing.GetCount(), 1) << "nothing else played";
}

// The ambient call's caller: an animal bot within 20 m of the player, neither hidden nor frozen,
// whose action makes a call; with none, nobody calls but the next delay is still drawn.
TEST(AnimalRandomCallsTest, OnlyAnimalsNearThePlayerWhoseActionCallsAreCallers)
{
    g_global_rnd.Seed(3);
    BotWorld w;
    w.AddPlayer(1, VECTOR3(0.0f, 0.0f, 0.0f));
    // The return type is spelled out because a plain lambda would deduce AIBot and try to copy the
    // bot.
    const auto animal = [&](uint32_t id, const VECTOR3& at, uint8_t action) -> AIBot& {
        AIBot& bot = w.AddBot(id, at);
        bot.GetActor()->SetType(OT_ANIMAL);
        bot.SetAction(action);
        return bot;
    };
    AIBot& near = animal(2, VECTOR3(5.0f, 0.0f, 0.0f), 1);
    animal(3, VECTOR3(20.5f, 0.0f, 0.0f), 1);  // too far
    animal(4, VECTOR3(3.0f, 0.0f, 0.0f), 15);  // an action without a call
    animal(5, VECTOR3(0.0f, 0.0f, 4.0f), 60).GetActor()->Hide();
    // Actions 60 and 24 both have a call key, so being hidden or frozen is what rules these two
    // animals out.
    animal(6, VECTOR3(0.0f, 0.0f, -4.0f), 24).Freeze();
    w.AddBot(7, VECTOR3(2.0f, 0.0f, 0.0f)).SetAction(1);  // not an animal
    AIAnimalSoundScheduler& calls = w.rig.ai.GetAnimalSoundScheduler();
    // With a single caller left the answer must be the same in every round, so one wrong candidate
    // would very likely show within twenty.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(calls.PlayRandomCall(), near.GetIndex());

    // Exactly 20 m away still calls, and the choice is among all callers.
    AIBot& edge = animal(8, VECTOR3(0.0f, 0.0f, 20.0f), 51);
    // Collecting forty answers in a set shows both that each caller gets its turn and that nobody
    // else does.
    std::set<int32_t> callers;
    for (int i = 0; i < 40; ++i) callers.insert(calls.PlayRandomCall());
    EXPECT_EQ(callers, (std::set<int32_t>{near.GetIndex(), edge.GetIndex()}));

    // Action 0 makes no call, so this takes away the last two callers without moving them.
    near.SetAction(0);
    edge.SetAction(0);
    EXPECT_EQ(calls.PlayRandomCall(), -1);
    calls.AdvanceTime(calls.GetCallDelay());
    EXPECT_GE(calls.GetCallDelay(), 2.0f) << "the next delay is drawn all the same";
    EXPECT_LT(calls.GetCallDelay(), 5.0f);
}

}  // namespace
}  // namespace tvk::test
