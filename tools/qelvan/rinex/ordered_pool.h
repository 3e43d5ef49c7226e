// Per-item work on a few threads, its results taken in item order on the
// calling thread: rinex --fix and --add-aliases read and parse the files
// walked in parallel and report them as one job would.
#pragma once

#include <cstddef>
#include <functional>

namespace qelvan {

// How far the work runs ahead of the consumer, in items per thread.
constexpr std::size_t kItemsAheadPerJob = 256;

// The number of jobs when none is given: the machine's cores, at least 1.
int DefaultJobs();

// Runs work(i) for each i below count on up to jobs threads (work must be
// safe to run for different items at once), and consume(i) on the calling
// thread in order 0, 1, ... as each item's work is done. consume returning
// false stops the run: no further item is consumed, and no work is begun
// but at most one item per thread already on its way. What work or consume
// throws stops the run likewise and is thrown on from here. With jobs of 1
// everything runs on the calling thread, work then consume per item. Work
// begins no item kItemsAheadPerJob times the threads or more ahead of the
// one consume waits for. Returns the number of items consume returned true
// for.
std::size_t MapInOrder(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
                       const std::function<bool(std::size_t)>& consume);

}  // namespace qelvan
