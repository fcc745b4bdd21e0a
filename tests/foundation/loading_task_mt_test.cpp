// The loading task's kick: the body starts after the fifth shown loading frame (or at once on
// KickEvent), and deleting a task that still waits for its kick never hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "foundation/LoadingTask.h"

namespace {

class Loader : public LoadingTask {
public:
    ~Loader() override { WaitForThreadRelease(); }
    uint32_t TaskBody() override
    {
        WaitForKick();
        started.store(true);
        return 1;
    }
    std::atomic<bool> started{false};
};

bool StartsWithin(Loader& loader, int milliseconds)
{
    for (int i = 0; i < milliseconds && !loader.started.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return loader.started.load();
}

TEST(LoadingTask, TheFifthKickReleasesTheLoader)
{
    Loader loader;
    ASSERT_TRUE(loader.Run(64 * 1024, nullptr));
    for (int i = 0; i < 4; ++i) loader.KickLoading();
    EXPECT_EQ(loader.GetKickCountdown(), 1);
    EXPECT_FALSE(StartsWithin(loader, 50));
    loader.KickLoading();
    EXPECT_TRUE(StartsWithin(loader, 5000));
    // Further kicks change nothing.
    loader.KickLoading();
    loader.KickLoading();
    EXPECT_EQ(loader.GetKickCountdown(), -1);
    while (!loader.IsFinished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(LoadingTask, KickEventReleasesAtOnce)
{
    Loader loader;
    ASSERT_TRUE(loader.Run(64 * 1024, nullptr));
    loader.KickEvent();
    EXPECT_TRUE(StartsWithin(loader, 5000));
    EXPECT_EQ(loader.GetKickCountdown(), LoadingTask::KICKS);
}

TEST(LoadingTask, DeletingAWaitingLoaderDoesNotHang)
{
    auto* loader = new Loader();
    ASSERT_TRUE(loader->Run(64 * 1024, nullptr));
    loader->KickLoading();
    // The stop releases the waiting body, which then ends: the deletion returns.
    auto deletion = std::async(std::launch::async, [loader] { delete loader; });
    EXPECT_EQ(deletion.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
