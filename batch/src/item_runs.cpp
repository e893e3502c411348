#include "item_runs.h"

#include <algorithm>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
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

namespace {

// This process, to tell a pool from a parent's after fork() (Windows has no fork).
long ProcessId() {
#ifdef _WIN32
    return 0;
#else
    return static_cast<long>(::getpid());
#endif
}

// The items of one call and the counter its threads take runs from.
struct Call {
    RunBody body;
    const void* context;
    int64_t count;
    int64_t run;
    std::atomic<int64_t> next{0};

    void Work() {
        for (;;) {
            const int64_t begin = next.fetch_add(run);
            if (begin >= count) {
                return;
            }
            body(context, begin, std::min(begin + run, count));
        }
    }
};

// Threads kept between calls: a host that computes chunk after chunk
// (the tool, a binding reading a file) would otherwise start and end every
// thread of every call, and each start and end takes the process's lock on
// its memory map, which the threads computing need for their page faults.
// One call at a time uses them; a call made while another does starts
// threads of its own. A child process after fork() has none of its
// parent's threads: it makes a pool of its own.
class Pool {
public:
    // Whether the pool took the call (the calling thread takes part).
    static bool Take(Call& call, int32_t threads) {
        // Made once per process and never destroyed: its threads wait for
        // calls until the process ends. A pool of another process is a
        // parent's and is never touched, not even its locks.
        static std::atomic<Pool*> current{nullptr};
        Pool* pool = current.load(std::memory_order_acquire);
        if (pool == nullptr || pool->owner_ != ProcessId()) {
            Pool* made = new (std::nothrow) Pool();
            if (made == nullptr) return false;
            if (current.compare_exchange_strong(pool, made, std::memory_order_acq_rel)) {
                pool = made;
            } else {
                delete made;  // another thread's pool came first: `pool` is it
            }
        }
        std::unique_lock<std::mutex> busy(pool->busy_, std::try_to_lock);
        if (!busy.owns_lock()) return false;
        pool->Run(call, threads - 1);
        return true;
    }

private:
    void Run(Call& call, int32_t helpers) {
        std::unique_lock<std::mutex> lock(mutex_);
        try {
            while (static_cast<int32_t>(threads_.size()) < helpers) threads_.emplace_back([this] { Serve(); });
        } catch (const std::exception&) {
            // No more threads to be had: those there are take the runs.
        }
        call_ = &call;
        wanted_ = std::min<int32_t>(helpers, static_cast<int32_t>(threads_.size()));
        joined_ = 0;
        left_ = wanted_;
        ++generation_;
        lock.unlock();
        wake_.notify_all();
        call.Work();
        lock.lock();
        done_.wait(lock, [this] { return left_ == 0; });
        call_ = nullptr;
    }

    void Serve() {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (call_ == nullptr || joined_ >= wanted_) continue;
            ++joined_;
            Call& call = *call_;
            lock.unlock();
            call.Work();
            lock.lock();
            if (--left_ == 0) done_.notify_all();
        }
    }

    const long owner_ = ProcessId();
    std::mutex busy_;  // held by the call using the pool
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    Call* call_ = nullptr;
    int32_t wanted_ = 0;  // threads of the pool the call uses
    int32_t joined_ = 0;  // of them, those that have begun
    int32_t left_ = 0;    // of them, those not yet done
    uint64_t generation_ = 0;
};

}  // namespace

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
    Call call{body, context, count, std::max<int64_t>(256, std::min<int64_t>(4096, count / (8 * int64_t{threads})))};
    // A count above the machine's threads (a host's own choice) gets threads of its own, as it asked.
    if (threads <= HardwareThreads() && Pool::Take(call, threads)) {
        return;
    }
    std::vector<std::thread> workers;
    try {
        workers.reserve(static_cast<std::size_t>(threads - 1));
        for (int32_t worker = 1; worker < threads; ++worker) {
            workers.emplace_back([&call] { call.Work(); });
        }
    } catch (const std::exception&) {
        // No more threads to be had: the calling thread takes the runs they leave.
    }
    call.Work();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace spektrel_batch
