// The player's interaction with objects: the scan that picks the object in range and tells it (and
// the one left), the two buttons with their shared hold time on the authority and on a client, the
// hold progress the HUD shows, and the proximity search's fixed room.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "controllers/PlayerAbilityLink.h"
#include "controllers/PlayerControllerFixture.h"
#include "foundation/SessionManager.h"
#include "objects/CollidableObject.h"

namespace tvk::test {
namespace {

// An object that records the events it hears from the player.
class InteractiveDouble : public CollidableObject {
public:
    bool OnEvent(const char* event, scClass*) override
    {
        const std::string name(event);
        if (name != "OnInInteractiveRange") events.push_back(name);
        else ++in_range;
        return true;
    }
    // Events besides the in-range one, joined by spaces, and then forgotten.
    std::string Take()
    {
        std::string joined;
        for (const std::string& event : events) joined += (joined.empty() ? "" : " ") + event;
        events.clear();
        return joined;
    }
    std::vector<std::string> events;
    int in_range = 0;
};

class ProgressRecorder : public PlayerAbilityLink {
public:
    void SetUseProgress(Actor&, bool visible, float fraction) override { shown.emplace_back(visible, fraction); }
    std::vector<std::pair<bool, float>> shown;
};

// Frames of an eighth of a second: the hold times add up exactly, and the scan (every 0.2 s of
// world time) runs every second frame.
constexpr float kDt = 0.125f;

class PlayerInteractionTest : public ::testing::Test {
protected:
    void Step(int frames) { fixture.Step(frames, kDt); }

    PlayerInteractionTest() { PlayerAbilityLink::Install(&progress); }
    ~PlayerInteractionTest() override
    {
        PlayerAbilityLink::Install(nullptr);
        SessionManager::ResetSessionType();
    }

    // An object at the place with the interaction time and range (the world owns it).
    InteractiveDouble& AddObject(uint32_t id, const VECTOR3& at, float time, float range)
    {
        auto* object = new InteractiveDouble();
        object->SetID(id);
        MATRIX4 place;
        place.SetTranslation(at);
        object->SetCurrentMatrix(place);
        object->SetBoundingVolume(BOUNDING_VOLUME(at - VECTOR3(0.3f, 0.0f, 0.3f), at + VECTOR3(0.3f, 0.6f, 0.3f)));
        object->SetInteractionTime(time);
        object->SetInteractionRange(range);
        fixture.scene.world.AddObjectToWorld(object, false);
        return *object;
    }

    PlayerControllerFixture fixture;
    ProgressRecorder progress;
};

TEST_F(PlayerInteractionTest, TheScanPicksTheObjectInRangeAndTellsTheOneLeft)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    InteractiveDouble& outOfRange = AddObject(50, VECTOR3(2.5f, 0.0f, 0.0f), 1.0f, 2.0f);
    InteractiveDouble& noRange = AddObject(51, VECTOR3(0.0f, 0.0f, -1.0f), 1.0f, 0.0f);
    InteractiveDouble& notInteractive = AddObject(52, VECTOR3(-1.0f, 0.0f, 0.0f), -1.0f, 5.0f);
    InteractiveDouble& crate = AddObject(53, VECTOR3(1.5f, 0.0f, 0.0f), 1.0f, 2.0f);
    Step(2);
    EXPECT_EQ(player.GetInteractiveObjectId(), 53u);
    EXPECT_EQ(crate.in_range, 1) << "the first scan runs 0.2 s into the world's time";
    EXPECT_EQ(outOfRange.in_range + noRange.in_range + notInteractive.in_range, 0);

    // Every frame tells it again, scan or not.
    Step(3);
    EXPECT_EQ(crate.in_range, 4);

    // Moved out of its range: the next scan drops it and it hears that the player left.
    MATRIX4 far;
    far.SetTranslation(VECTOR3(9.0f, 0.0f, 0.0f));
    crate.SetCurrentMatrix(far);
    crate.SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(8.7f, 0.0f, -0.3f), VECTOR3(9.3f, 0.6f, 0.3f)));
    Step(2);
    EXPECT_EQ(player.GetInteractiveObjectId(), 0xFFFFFFFFu);
    EXPECT_EQ(crate.Take(), "OnLeaveInteractiveRange");

    // Held, the object stays picked wherever it is.
    player.SetInteractiveObjectID(53);
    player.HoldInteractiveObject(true);
    Step(3);
    EXPECT_EQ(player.GetInteractiveObjectId(), 53u);
}

// The proximity search has room for 256 objects: an interactive object found after them is not seen.
TEST_F(PlayerInteractionTest, TheProximitySearchStopsAtItsRoom)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    for (uint32_t i = 0; i < uint32_t(csControllerActorPlayer::kInteractionCandidates); ++i)
        AddObject(1000 + i, VECTOR3(-1.0f, 0.0f, 0.0f), -1.0f, 0.0f);
    AddObject(2000, VECTOR3(1.0f, 0.0f, 0.0f), 0.0f, 2.0f);
    Step(2);
    EXPECT_EQ(player.GetInteractiveObjectId(), 0xFFFFFFFFu) << "the 257th object is past the list";
}

// The two buttons on the authority and on a client's local player: what the object hears, in order.
TEST_F(PlayerInteractionTest, TheButtonsTellTheObjectWhatTheMachineMaySend)
{
    struct Case {
        const char* name;
        int32_t session;
        const char* button;
        float time;      // the object's interaction time
        int hold_frames;  // frames held before the release
        const char* press;
        const char* held;  // what it heard until the frame before the release
        const char* release;
    };
    const Case cases[] = {
        {"Interact, a press is enough", SessionManager::SESSION_NONE, "Interact", 0.0f, 2, "OnInteractBegin OnInteract",
         "OnInteract", "OnInteract OnInteractCanceled"},
        {"Interact, released early", SessionManager::SESSION_NONE, "Interact", 1.0f, 4, "OnInteractBegin", "",
         "OnInteractCanceled"},
        // The hold passes 1 s in its ninth frame, and every later frame uses the object again.
        {"Interact, held 2 s on a 1 s object", SessionManager::SESSION_NONE, "Interact", 1.0f, 16, "OnInteractBegin",
         "OnInteract OnInteract OnInteract OnInteract OnInteract OnInteract OnInteract OnInteract",
         "OnInteract OnInteractCanceled"},
        {"Interact on a client", SessionManager::SESSION_CLIENT, "Interact", 1.0f, 16, "", "", "OnInteractCanceled"},
        {"ActionKey, a press is enough", SessionManager::SESSION_NONE, "ActionKey", 0.0f, 2,
         "OnInteractBegin OnInteract", "", "OnInteract OnInteractCanceled"},
        {"ActionKey on a client reaches the object's time", SessionManager::SESSION_CLIENT, "ActionKey", 1.0f, 10, "",
         "OnInteract OnInteract", "OnInteractCanceled"},
    };
    ASSERT_TRUE(fixture.ready);
    float x = -40.0f;
    uint32_t id = 1;
    for (const Case& c : cases) {
        SessionManager::SetSessionType(c.session);
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(x, 0.0f, 0.0f), id++);
        InteractiveDouble& object = AddObject(100 + id, VECTOR3(x + 1.0f, 0.0f, 0.0f), c.time, 2.0f);
        Step(2);
        ASSERT_EQ(player.GetInteractiveObjectId(), 100 + id) << c.name;
        object.Take();
        player.held.insert(c.button);
        Step(1);
        EXPECT_EQ(object.Take(), c.press) << c.name;
        Step(c.hold_frames - 1);
        EXPECT_EQ(object.Take(), c.held) << c.name;
        player.held.clear();
        Step(1);
        EXPECT_EQ(object.Take(), c.release) << c.name;
        EXPECT_EQ(player.GetInteractionHoldTime(), 0.0f) << c.name << ": a release clears the hold";
        EXPECT_FALSE(player.IsInteractHeld() || player.IsActionKeyHeld()) << c.name;
        x += 10.0f;
    }
}

// The hold shows its progress as the share of the object's time held before this frame; reaching
// the time hides it.
TEST_F(PlayerInteractionTest, TheHoldShowsItsProgressUntilTheObjectsTime)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    AddObject(60, VECTOR3(1.0f, 0.0f, 0.0f), 0.5f, 2.0f);
    Step(2);
    progress.shown.clear();
    player.held.insert("Interact");
    Step(5);
    ASSERT_EQ(progress.shown.size(), 5u);
    const float expected[] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(progress.shown[i].first) << i;
        EXPECT_FLOAT_EQ(progress.shown[i].second, expected[i]) << i;
    }
    EXPECT_FALSE(progress.shown[4].first) << "the time is reached: hidden";
    EXPECT_FLOAT_EQ(player.GetInteractionHoldTime(), 0.5f);

    // Without an object the prompt of the locked actor shows instead.
    player.SetInteractiveObjectID(0xFFFFFFFFu);
    player.HoldInteractiveObject(true);
    Step(1);
    EXPECT_TRUE(player.IsLockedActorInfoVisible());
    EXPECT_EQ(player.GetInteractionHoldTime(), 0.0f);
}

}  // namespace
}  // namespace tvk::test
