#include "item_runs.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include "spektrel_batch.h"

namespace spektrel_batch {

int32_t HardwareThreads() {
    const unsigned reported = std::thread::hardware_concurrency();
    if (reported == 0) {
        return 1;
    }
    return reported > 4096 ? 4096 : static_cast<int32_t>(reported);
}

int32_t ThreadsFor(int64_t count, int32_t requested) {
    const int64_t wanted = requested == 0 ? HardwareThreads() : requested;
    const int64_t useful = std::max<int64_t>(1, count / SPEKTREL_BATCH_MIN_ITEMS_PER_THREAD);
    return static_cast<int32_t>(std::max<int64_t>(1, std::min(wanted, useful)));
}

void RunItems(int64_t count, int32_t requested, RunBody body, const void* context) {
    if (count <= 0) {
        return;
    }
    const int32_t threads = ThreadsFor(count, requested);
    // Run r starts at floor(r * count / threads): equal shares to within one
    // item, computed without a product that could overflow.
    const int64_t share = count / threads;
    const int64_t remainder = count % threads;
    auto runBegin = [share, remainder, threads](int64_t run) {
        return share * run + (remainder * run) / threads;
    };
    if (threads == 1) {
        body(context, 0, count);
        return;
    }
    std::vector<std::thread> workers;
    int32_t started = 0;
    try {
        workers.reserve(static_cast<std::size_t>(threads - 1));
        for (int32_t run = 1; run < threads; ++run) {
            workers.emplace_back(body, context, runBegin(run), runBegin(run + 1));
            ++started;
        }
    } catch (const std::exception&) {
        // No more threads to be had: the runs not started fall to this thread.
    }
    body(context, 0, runBegin(1));
    for (int32_t run = started + 1; run < threads; ++run) {
        body(context, runBegin(run), runBegin(run + 1));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace spektrel_batch
