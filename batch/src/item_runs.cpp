#include "item_runs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

#include "spektrel_batch.h"
#include "support/interface_rules.h"

namespace spektrel_batch {

int32_t ThreadsForIlluminant(int32_t illuminant, int32_t requested) {
    // The host rule of the interface description, as libspektrel_host answers it.
    return spektrel_support::IlluminantIn(spektrel_support::kCallingThreadIlluminants, illuminant) ? 1 : requested;
}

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
    if (threads == 1) {
        body(context, 0, count);
        return;
    }
    // The threads take runs of consecutive items from a shared counter until
    // none are left, so that a thread slowed down by other work on the
    // machine takes fewer runs instead of holding up the whole call. A run
    // is long enough that taking it costs nothing against computing it.
    const int64_t run = std::max<int64_t>(256, std::min<int64_t>(4096, count / (8 * int64_t{threads})));
    std::atomic<int64_t> next{0};
    auto work = [&next, count, run, body, context] {
        for (;;) {
            const int64_t begin = next.fetch_add(run);
            if (begin >= count) {
                return;
            }
            body(context, begin, std::min(begin + run, count));
        }
    };
    std::vector<std::thread> workers;
    try {
        workers.reserve(static_cast<std::size_t>(threads - 1));
        for (int32_t worker = 1; worker < threads; ++worker) {
            workers.emplace_back(work);
        }
    } catch (const std::exception&) {
        // No more threads to be had: the calling thread takes the runs they leave.
    }
    work();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace spektrel_batch
