/*
 * Runs one thread that queues mouse motion against a main thread that keeps reading the mouse,
 * then checks that the sums of what was read match what was queued.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/InputDevice.h"
#include "platform/Window.h"
#include "support/SdlEvents.h"

namespace {

using namespace tvk::platform;

// Input queued on another thread is gathered while the main thread reads the device: no motion
// is lost or counted twice.
TEST(InputDevice, MotionQueuedOnAnotherThreadIsCountedOnce)
{
    tvk::test::UseOffscreenVideo();
    WindowDesc desc;
    HWND window = CreateGameWindow(desc);
    ASSERT_NE(window, nullptr);
    {
        std::unique_ptr<InputSystem> system = InputSystem::Create();
        ASSERT_NE(system, nullptr);
        std::unique_ptr<MouseDevice> mouse = system->CreateMouse(window);
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(mouse->Acquire());

        constexpr int kEvents = 2000;
        std::atomic<bool> done{false};
        std::thread pusher([&] {
            for (int i = 0; i < kEvents; ++i) tvk::test::PushMotion(window, 0, 0, 1, -1);
            done = true;
        });
        int64_t x = 0, y = 0;
        MouseDeviceState state{};
        // Each read gives the motion since the one before, so the parts add up to 2000 and -2000
        // however reads and events interleave.
        while (!done) {
            ASSERT_EQ(mouse->GetState(state), DeviceResult::Ok);
            x += state.x;
            y += state.y;
        }
        pusher.join();
        // Events queued after the loop's last read are still waiting here; without this read the
        // sums could fall short.
        ASSERT_EQ(mouse->GetState(state), DeviceResult::Ok);
        x += state.x;
        y += state.y;
        EXPECT_EQ(x, kEvents);
        EXPECT_EQ(y, -kEvents);
        mouse.reset();
    }
    ResetWindowStatics();
}

}  // namespace
