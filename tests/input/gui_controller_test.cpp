// The GUI controller: auto-repeat of the directions, buttons, clicks and double clicks, mouse
// motion and the wheel, and the game-state events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/GuiController.h"
#include "input/GuiHost.h"
#include "support/InputRig.h"

namespace {

// Stands in for the game's message queue and records what the controller pushes while a test
// drives it through Frame. The frame list holds what was pushed since the last ClearMessageArray,
// so tests read it for the newest update, while all is never cleared and shows a sequence that
// spans several updates.
class Queue : public tvk::GuiMessageQueue {
public:
    void ClearMessageArray() override { frame.clear(); }
    void PushMessageArray(uint32_t type, int32_t a, int32_t b) override
    {
        frame.push_back({type, a, b});
        all.push_back({type, a, b});
    }
    bool IsMenuStickEnabled() const override { return true; }
    struct Message {
        uint32_t type;
        int32_t a, b;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> frame, all;
};

// Installs itself as the global host for its lifetime and uninstalls on destruction, so no pointer
// to a dead host stays behind. The input interface belongs to the rig, and the host only hands it
// out.
class Host : public tvk::GuiHost {
public:
    explicit Host(InputInterface* in) : input(in) { GuiHost::Install(this); }
    ~Host() override { GuiHost::Install(nullptr); }
    InputInterface* GetInputInterface() override { return input; }
    void SendStateEvent(const char* name, void*) override { events.push_back(name); }
    InputInterface* input;
    std::vector<std::string> events;
};

// Member order matters: the host takes the rig's input and the controller takes the queue, so each
// is built after what it uses and destroyed before it.
class GuiControllerTest : public ::testing::Test {
protected:
    void Frame(float dt = 0.05f)
    {
        rig.Poll();
        controller.AdvanceTime(dt);
    }
    tvk::test::InputRig rig;
    Host host{rig.input.get()};
    Queue queue;
    csGuiController controller{queue};
};

TEST_F(GuiControllerTest, AHeldDirectionRepeatsAfterHalfASecondThenEveryEighth)
{
    rig.Key(SDL_SCANCODE_DOWN, true);
    std::vector<int> message_frames;
    // The repeats after 0.5 s fall due at 0.625, 0.75 and 0.875 s, which is 12.5, 15 and 17.5
    // frames, so they show at frames 13, 15 and 18. The overshoot has to be carried over: a timer
    // restarted at a full 0.125 s would give 13, 16 and 19.
    for (int frame = 0; frame < 20; ++frame) {
        Frame(0.05f);
        for (const Queue::Message& m : queue.frame)
            if (m.type == 0 && m.a == 1) message_frames.push_back(frame);
    }
    // At once, at 0.5 s (frame 10), then every 0.125 s: the timer runs down in 0.05 s steps.
    EXPECT_EQ(message_frames, (std::vector<int>{0, 10, 13, 15, 18}));
    rig.Key(SDL_SCANCODE_DOWN, false);
    Frame();
    Frame();
    EXPECT_TRUE(queue.frame.empty());
}

TEST_F(GuiControllerTest, ButtonsQueueTheirKeyCodesOnceAndSendTheMenuEvent)
{
    rig.Key(SDL_SCANCODE_RETURN, true);
    rig.Key(SDL_SCANCODE_F10, true);
    Frame();
    EXPECT_EQ(queue.frame, (std::vector<Queue::Message>{{0, 4, 0}, {0, 13, 0}}));
    EXPECT_EQ(host.events, std::vector<std::string>{"GUI_GameMenu"});
    Frame();
    EXPECT_TRUE(queue.frame.empty()) << "a held button counts once";
    rig.Key(SDL_SCANCODE_SPACE, true);
    Frame();
    EXPECT_EQ(host.events.back(), "GUI_SkipCutscene");
}

TEST_F(GuiControllerTest, ASecondPressSoonAfterAReleaseIsADoubleClick)
{
    rig.Button(SDL_BUTTON_LEFT, true);
    Frame(0.05f);
    rig.Button(SDL_BUTTON_LEFT, false);
    Frame(0.05f);
    rig.Button(SDL_BUTTON_LEFT, true);
    Frame(0.05f);
    rig.Button(SDL_BUTTON_LEFT, false);
    Frame(0.2f);
    rig.Button(SDL_BUTTON_LEFT, true);
    Frame(0.05f);
    // The second press comes one 0.05 s update after a release and gives type 3 in place of 1. The
    // third follows an update of 0.2 s and is a plain press again.
    EXPECT_EQ(queue.all, (std::vector<Queue::Message>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
}

TEST_F(GuiControllerTest, MotionInWholePixelsAndTheWheel)
{
    rig.Motion(10, -20);
    Frame();
    // 10 counts read 0.05 of the axis (averaged with rest), 50 of the action's range, 10 pixels.
    ASSERT_EQ(queue.frame.size(), 1u);
    // The vertical motion goes the same way and keeps its sign: -20 counts read -0.1 of the axis,
    // -100 of the range, -20 pixels.
    EXPECT_EQ(queue.frame[0], (Queue::Message{7, 10, -20}));
    rig.Wheel(-1);
    Frame();
    // The wheel message is searched for instead of comparing the whole frame, since averaging can
    // carry some of the last motion into this poll.
    bool wheel = false;
    for (const Queue::Message& m : queue.frame) wheel = wheel || (m.type == 8 && m.a == -1);
    EXPECT_TRUE(wheel);
}

}  // namespace
