// Work over the rows of a chunk in slices on a pool of threads.
#ifndef SPEKTREL_CLI_SLICES_H
#define SPEKTREL_CLI_SLICES_H

#include <cstddef>
#include <functional>
#include <memory>

#include "spektrel_readers_threads.hpp"

namespace spektrel::cli {

// Rows a thread formats, fills or resamples at least: fewer are not worth its start.
constexpr std::size_t kRowsPerSlice = 2048;

// Calls work(begin, end) over slices of [0, count) on up to `threads` threads
// (0: every core) of `pool`, made or remade here as the count needs; the
// threads wait between calls. The fault of the lowest slice is raised here,
// the one a single pass over the rows would have met first. A pool serves
// one calling thread at a time: a thread that runs beside another has its own.
void ForEachSlice(std::unique_ptr<readers::PieceWorkers>& pool, int threads, std::size_t count,
                  const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace spektrel::cli

#endif
