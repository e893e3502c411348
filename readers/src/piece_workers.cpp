/*
 * Cuts text into pieces at line ends and runs work on numbered pieces over a fixed set of threads.
 * Run publishes a job under the mutex and wakes the workers, which draw piece numbers from one
 * counter together with the calling thread. The state holds a single job, so calls to Run must not
 * overlap.
 */
#include "spektrel_readers_threads.hpp"

#include <algorithm>
#include <cstring>

namespace spektrel::readers {

std::size_t ResolveThreadCount(std::size_t threads) {
    if (threads != 0) return threads;
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

// The bytes left are shared evenly among the pieces left, and a cut moves on past the next line
// feed, so no line is split. With 2 threads, 100 bytes and pieceBytes 30, at most 4 pieces result
// and the first cut is sought from byte 25. pieceBytes must not be 0.
std::vector<std::string_view> CutAtLineEnds(std::string_view block, std::size_t threads, std::size_t pieceBytes) {
    const std::size_t most = std::max<std::size_t>(1, std::min(2 * threads, block.size() / pieceBytes + 1));
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    while (begin < block.size()) {
        const std::size_t left = most - pieces.size();
        std::size_t end = left == 1 ? block.size() : begin + (block.size() - begin) / left;
        if (end < block.size()) {
            const void* lf = std::memchr(block.data() + end, '\n', block.size() - end);
            end = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1
                                : block.size();
        }
        pieces.push_back(block.substr(begin, end - begin));
        begin = end;
    }
    return pieces;
}

// Keeps the lowest index: a failed exchange reloads seen, so a smaller one stored meanwhile ends
// the loop.
void NoteFault(std::atomic<std::size_t>& first, std::size_t index) {
    std::size_t seen = first.load(std::memory_order_relaxed);
    while (index < seen && !first.compare_exchange_weak(seen, index, std::memory_order_relaxed)) {
    }
}

PieceWorkers::PieceWorkers(std::size_t threads) {
    // Starts at 1 because Run's caller works too: 4 threads mean 3 workers.
    for (std::size_t i = 1; i < threads; ++i) workers_.emplace_back([this] { Serve(); });
}

PieceWorkers::~PieceWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// Pieces are taken one at a time, so that a slow piece does not hold the others back.
void PieceWorkers::TakePieces() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (work_ != nullptr && next_ < pieces_) {
        const std::size_t piece = next_++;
        const std::function<void(std::size_t)>& work = *work_;
        lock.unlock();
        work(piece);
        lock.lock();
        // Counted after the work returns, so Run cannot return while a piece still uses the
        // caller's function.
        if (++finished_ == pieces_) done_.notify_all();
    }
}

void PieceWorkers::Serve() {
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Comparing generations keeps a worker from missing a job published before it waits.
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
        }
        TakePieces();
    }
}

void PieceWorkers::Run(std::size_t pieces, const std::function<void(std::size_t)>& work) {
    if (pieces == 0) return;
    if (workers_.empty() || pieces == 1) {
        for (std::size_t i = 0; i < pieces; ++i) work(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        pieces_ = pieces;
        next_ = 0;
        finished_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    TakePieces();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == pieces_; });
    work_ = nullptr;
}

}  // namespace spektrel::readers
