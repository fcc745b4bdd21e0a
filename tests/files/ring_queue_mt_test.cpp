/*
 * Exercises a fixed-size queue of 32-bit values, first from one thread and then with producers and
 * consumers running together. The second argument of Push and Pop chooses between waiting and
 * polling: a poll that cannot proceed answers -1, and after Abort both calls answer -2. The
 * threaded tests rely on Abort to release blocked threads, since a join would otherwise never
 * return.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "files/RingQueue.h"

namespace {

TEST(RingQueue, ValuesComeOutInOrderAndPushAnswersTheSlotIndex)
{
    RingQueue<4> ring;
    // Nine values pass through four slots, so the next push is the tenth and lands in slot 9 % 4 =
    // 1.
    for (uint32_t round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < 3; ++i) EXPECT_GE(ring.Push(round * 10 + i, false), 0);
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t value = 0;
            ASSERT_EQ(ring.Pop(value, false), 1);
            EXPECT_EQ(value, round * 10 + i);
        }
    }
    // Slot indices wrap modulo N.
    EXPECT_EQ(ring.Push(1, false), 1);
    EXPECT_EQ(ring.Push(2, false), 2);
    EXPECT_EQ(ring.Push(3, false), 3);
    // The fourth value still fits, so all N slots can be filled.
    EXPECT_EQ(ring.Push(4, false), 0);
}

TEST(RingQueue, PollingAFullOrEmptyRingAnswersMinusOne)
{
    RingQueue<2> ring;
    uint32_t value = 0;
    EXPECT_EQ(ring.Pop(value, false), -1);
    EXPECT_GE(ring.Push(1, false), 0);
    EXPECT_GE(ring.Push(2, false), 0);
    EXPECT_EQ(ring.Push(3, false), -1);
    EXPECT_EQ(ring.GetCount(), 2);
}

TEST(RingQueue, AnAbortedRingAnswersMinusTwoForEverything)
{
    RingQueue<2> ring;
    ring.Push(1, false);
    ring.Abort();
    uint32_t value = 0;
    // The value pushed before the abort is still queued, yet it is no longer handed out.
    EXPECT_EQ(ring.Pop(value, false), -2);
    EXPECT_EQ(ring.Pop(value, true), -2);
    EXPECT_EQ(ring.Push(1, true), -2);
    EXPECT_EQ(ring.Push(1, false), -2);
}

TEST(RingQueue, AbortWakesABlockedConsumerAndABlockedProducer)
{
    RingQueue<1> ring;
    ring.Push(7, false);  // full
    std::atomic<int32_t> push_result{0}, pop_result{0};
    RingQueue<1> empty;
    std::thread producer([&] { push_result = ring.Push(8, true); });
    std::thread consumer([&] {
        uint32_t value = 0;
        pop_result = empty.Pop(value, true);
    });
    // Gives both threads time to block. A thread that arrives late finds its ring aborted and
    // answers -2 as well, so timing cannot fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ring.Abort();
    empty.Abort();
    producer.join();
    consumer.join();
    EXPECT_EQ(push_result, -2);
    EXPECT_EQ(pop_result, -2);
}

TEST(RingQueue, SeveralBlockedConsumersAllReturnAfterAbort)
{
    RingQueue<4> ring;
    std::vector<std::thread> consumers;
    std::atomic<int> returned{0};
    for (int i = 0; i < 4; ++i) {
        consumers.emplace_back([&] {
            uint32_t value = 0;
            if (ring.Pop(value, true) == -2) ++returned;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One call has to wake all four threads; waking just one would leave the joins hanging.
    ring.Abort();
    for (std::thread& t : consumers) t.join();
    EXPECT_EQ(returned, 4);
}

TEST(RingQueue, ProducersAndConsumersHandOverEveryValueExactlyOnce)
{
    constexpr uint32_t kPerProducer = 5000;
    constexpr int kProducers = 3;
    constexpr int kConsumers = 2;
    RingQueue<16> ring;
    std::atomic<uint64_t> sum{0};
    std::atomic<uint32_t> count{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&ring, p] {
            // Producer p pushes p * 5000 + 1 to p * 5000 + 5000, so together the three cover 1 to
            // 15000 without overlap.
            for (uint32_t i = 1; i <= kPerProducer; ++i) ASSERT_GE(ring.Push(uint32_t(p) * kPerProducer + i, true), 0);
        });
    }
    for (int c = 0; c < kConsumers; ++c) {
        threads.emplace_back([&] {
            for (;;) {
                uint32_t value = 0;
                if (ring.Pop(value, true) != 1) return;
                sum += value;
                // The atomic increment lets exactly one consumer see 15000. By then every value
                // has been taken, so the abort loses nothing and only releases the other consumer.
                if (++count == kProducers * kPerProducer) ring.Abort();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    const uint64_t n = uint64_t(kProducers) * kPerProducer;
    EXPECT_EQ(count, n);
    // For n = 15000 the sum is 112507500. Together with the count it exposes lost or repeated
    // values.
    EXPECT_EQ(sum, n * (n + 1) / 2);
}

}  // namespace
