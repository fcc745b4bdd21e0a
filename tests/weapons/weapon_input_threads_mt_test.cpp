// Weapons are made on the map-loading task while the main thread makes and drops its own: the list
// of live weapon input controllers takes both at once and loses none.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "weapons/wsWeaponInputController.h"

namespace {

TEST(WeaponInputThreads, ControllersMadeAndDroppedOnSeveralThreadsAtOnceKeepTheListWhole)
{
    constexpr int kThreads = 4, kRounds = 2000;
    const wsWeaponInputController kept;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kRounds; ++i) {
                auto a = std::make_unique<wsWeaponInputController>();
                auto b = std::make_unique<wsWeaponInputController>();
                a.reset();
            }
        });
    for (std::thread& thread : threads) thread.join();
    const std::vector<wsWeaponInputController*> live = wsWeaponInputController::GetList();
    ASSERT_EQ(live.size(), 1u) << "every controller made on a thread was dropped again";
    EXPECT_EQ(live.front(), &kept);
}

}  // namespace
