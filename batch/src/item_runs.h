// Spreading the items of one batch call over threads: the threads take runs
// of consecutive items (each run computed in order) until none are left, and
// the call returns when all runs are done.
#ifndef SPEKTREL_BATCH_ITEM_RUNS_H
#define SPEKTREL_BATCH_ITEM_RUNS_H

#include <cstdint>

namespace spektrel_batch {

// The items [begin, end) of one run.
using RunBody = void (*)(const void* context, int64_t begin, int64_t end);

// The number of threads `requested` (0 = every hardware thread) stands for,
// for `count` items: never more than one per SPEKTREL_BATCH_MIN_ITEMS_PER_THREAD
// items, at least 1.
int32_t ThreadsFor(int64_t count, int32_t requested);

// The threads a call under `illuminant` may use: the user illuminant's (14)
// tables are process-wide state, read from the calling thread only, the one
// the host serialises against its registrations; any other, `requested`.
int32_t ThreadsForIlluminant(int32_t illuminant, int32_t requested);

// The hardware threads of this machine, at least 1.
int32_t HardwareThreads();

// Computes items 0 to count - 1 with `body` over at most `requested` threads
// (the calling thread among them). A thread the system refuses leaves its run
// to the calling thread, so every item is computed exactly once.
void RunItems(int64_t count, int32_t requested, RunBody body, const void* context);

}  // namespace spektrel_batch

#endif
