/*
 * Checks how a batch is divided among threads. RunItems must pass the callback half-open ranges
 * that together visit each item once, and ThreadsFor must respect both the request and the number
 * of items.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "item_runs.h"
#include "spektrel_batch.h"

namespace spektrel_batch {
namespace {

struct Tally {
    std::unique_ptr<std::atomic<int>[]> visits;
};

void CountVisits(const void* context, int64_t begin, int64_t end) {
    const Tally& tally = *static_cast<const Tally*>(context);
    // Ranges may run on several threads at once; atomic additions keep two visits to one item from
    // being counted as one.
    for (int64_t item = begin; item < end; ++item) tally.visits[item].fetch_add(1);
}

// Every item exactly once, for counts around the per-thread minimum and any
// thread count a host may pass.
TEST(ItemRuns, EveryItemRunsExactlyOnce) {
    for (int64_t count : {int64_t{0}, int64_t{1}, int64_t{1023}, int64_t{2048}, int64_t{2049}, int64_t{8229}}) {
        for (int32_t requested : {0, 1, 2, 3, 7, 8, 1000, std::numeric_limits<int32_t>::max()}) {
            // The spare counter at the end catches a range that runs one item too far. The
            // counters are set to zero explicitly in the next line.
            Tally tally{std::unique_ptr<std::atomic<int>[]>(new std::atomic<int>[count + 1])};
            for (int64_t i = 0; i <= count; ++i) tally.visits[i] = 0;
            RunItems(count, requested, CountVisits, &tally);
            int64_t wrong = 0;
            for (int64_t i = 0; i < count; ++i) wrong += tally.visits[i] != 1;
            EXPECT_EQ(wrong, 0) << count << " items, " << requested << " threads";
            EXPECT_EQ(tally.visits[count], 0) << count << " items, " << requested << " threads";
        }
    }
}

TEST(ItemRuns, ThreadsAreBoundedByTheRequestAndTheItems) {
    const int64_t perThread = SPEKTREL_BATCH_MIN_ITEMS_PER_THREAD;
    struct Case { int64_t count; int32_t requested; int32_t expected; };
    // With twice the minimum of items, a request for 8 threads gets 2. A request of 0 takes the
    // hardware's count, here at most 100. The largest possible count checks that the calculation
    // does not overflow.
    const Case cases[] = {
        {0, 8, 1}, {perThread - 1, 8, 1}, {2 * perThread, 8, 2}, {100 * perThread, 8, 8},
        {100 * perThread, 1, 1}, {std::numeric_limits<int64_t>::max(), 3, 3},
        {100 * perThread, 0, HardwareThreads() < 100 ? HardwareThreads() : 100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThreadsFor(c.count, c.requested), c.expected) << c.count << " items, " << c.requested;
    }
}

}  // namespace
}  // namespace spektrel_batch
