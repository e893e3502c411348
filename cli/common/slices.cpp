#include "slices.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace spektrel::cli {

// Slices of equal size in order; one slice runs on the calling thread alone.
void ForEachSlice(std::unique_ptr<readers::PieceWorkers>& pool, int threads, std::size_t count,
                  const std::function<void(std::size_t, std::size_t)>& work) {
    const std::size_t slices = std::min(
        readers::ResolveThreadCount(threads > 0 ? static_cast<std::size_t>(threads) : 0), count / kRowsPerSlice);
    if (slices <= 1) {
        work(0, count);
        return;
    }
    if (!pool || pool->Threads() != slices) pool = std::make_unique<readers::PieceWorkers>(slices);
    std::vector<std::exception_ptr> faults(slices);
    pool->Run(slices, [&](std::size_t i) {
        try {
            work(count * i / slices, count * (i + 1) / slices);
        } catch (...) {
            faults[i] = std::current_exception();  // raised on the calling thread
        }
    });
    for (const std::exception_ptr& fault : faults) {
        if (fault) std::rethrow_exception(fault);
    }
}

}  // namespace spektrel::cli
