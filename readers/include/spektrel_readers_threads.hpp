// Threads that parse the pieces of one block of a file at once. They are
// started once per file and wait between blocks, so that a file of a
// million rows does not start thousands of threads. Part of the C++
// interface of the static library: the command-line tool formats the rows
// of its results on the same kind of threads.
#ifndef SPEKTREL_READERS_THREADS_HPP
#define SPEKTREL_READERS_THREADS_HPP

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace spektrel::readers {

// The threads a count asks for: 0 is every core the machine reports.
std::size_t ResolveThreadCount(std::size_t threads);

// The bytes of a piece one thread parses: enough that starting a piece
// costs nothing beside it, little enough that a block's samples stay a few
// megabytes and that the first block, whose memory is new to the process
// and is cleared by the system before anything is read into it, keeps the
// other threads waiting only briefly (256 KiB pieces took 5 to 10 ms longer
// over 300,000 spectra on 15 threads, 64 KiB as long).
inline constexpr std::size_t kPieceBytes = std::size_t{128} << 10;
// The bytes of a block of whole lines for `threads` threads, pieces of
// `pieceBytes`: two pieces for each thread.
inline std::size_t BlockBytes(std::size_t threads, std::size_t pieceBytes = kPieceBytes) {
    return pieceBytes * 2 * threads;
}

// A block of whole lines cut into pieces of about equal size for `threads`
// threads (two pieces each at most, none much below `pieceBytes`), each
// ending just after a LF, in order.
std::vector<std::string_view> CutAtLineEnds(std::string_view block, std::size_t threads,
                                            std::size_t pieceBytes = kPieceBytes);

// Notes that piece `index` has a fault: `first` keeps the lowest such index.
void NoteFault(std::atomic<std::size_t>& first, std::size_t index);

class PieceWorkers {
public:
    // `threads` counts the calling thread; 1 starts none.
    explicit PieceWorkers(std::size_t threads);
    ~PieceWorkers();
    PieceWorkers(const PieceWorkers&) = delete;
    PieceWorkers& operator=(const PieceWorkers&) = delete;

    std::size_t Threads() const { return workers_.size() + 1; }

    // Calls work(0) ... work(pieces - 1), spread over the threads, and
    // returns when every call has returned. `work` must not throw.
    void Run(std::size_t pieces, const std::function<void(std::size_t)>& work);

private:
    void Serve();
    // Takes pieces of the current run until none is left.
    void TakePieces();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(std::size_t)>* work_ = nullptr;
    std::size_t pieces_ = 0;
    std::size_t next_ = 0;      // the next piece to take
    std::size_t finished_ = 0;  // pieces whose call has returned
    std::size_t generation_ = 0;
    bool stopping_ = false;
};

}  // namespace spektrel::readers

#endif
