#include "rinex/ordered_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qelvan {

int DefaultJobs() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::size_t MapInOrder(std::size_t count, int jobs, const std::function<void(std::size_t)>& work,
                       const std::function<bool(std::size_t)>& consume) {
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), count);
    if (threads <= 1) {
        std::size_t i = 0;
        for (; i < count; ++i) {
            work(i);
            if (!consume(i)) break;
        }
        return i;
    }
    // Items are claimed in order from a counter, and marked done one by one;
    // the lock is taken only to sleep or to wake a sleeper. A worker sleeps
    // while its item is `window` or more ahead of the consumer; the consumer
    // sleeps while the item it needs is not done.
    const std::size_t window = threads * kItemsAheadPerJob, step = std::max<std::size_t>(window / 4, 1);
    constexpr std::size_t kNobody = static_cast<std::size_t>(-1);
    std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[count]);
    for (std::size_t i = 0; i < count; ++i) done[i] = false;
    std::atomic<std::size_t> next{0}, consumed{0}, awaited{kNobody};
    std::atomic<int> sleepers{0};
    std::atomic<bool> stop{false};
    std::vector<std::exception_ptr> failures(count);  // what work(i) threw, set before done[i]
    std::mutex mutex;
    std::condition_variable doneChanged, consumedChanged;

    auto worker = [&] {
        while (!stop) {
            const std::size_t i = next++;
            if (i >= count) return;
            if (i >= consumed + window) {
                std::unique_lock<std::mutex> lock(mutex);
                ++sleepers;
                consumedChanged.wait(lock, [&] { return stop || i < consumed + window; });
                --sleepers;
                if (stop) return;
            }
            try {
                work(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
            done[i] = true;
            if (awaited == i) {
                std::lock_guard<std::mutex> lock(mutex);
                doneChanged.notify_one();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);

    // What work or consume throws ends the run, and is thrown on once the
    // threads are joined.
    std::exception_ptr failure;
    std::size_t i = 0;
    try {
        for (; i < count; ++i) {
            if (!done[i]) {
                std::unique_lock<std::mutex> lock(mutex);
                awaited = i;
                doneChanged.wait(lock, [&] { return done[i].load(); });
                awaited = kNobody;
            }
            if (failures[i]) std::rethrow_exception(failures[i]);
            if (!consume(i)) break;
            consumed = i + 1;
            if ((i + 1) % step == 0 && sleepers > 0) {
                std::lock_guard<std::mutex> lock(mutex);
                consumedChanged.notify_all();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        consumedChanged.notify_all();
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    return i;
}

}  // namespace qelvan
