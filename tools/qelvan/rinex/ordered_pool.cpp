#include "rinex/ordered_pool.h"

#include <algorithm>
#include <condition_variable>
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
    // Items are claimed in order; a worker waits while it would run more
    // than `window` items ahead of the consumer.
    const std::size_t window = threads * 16;
    std::mutex mutex;
    std::condition_variable readyChanged, consumedChanged;
    std::vector<char> ready(count, 0);
    std::size_t next = 0, consumed = 0;
    bool stop = false;

    auto worker = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            consumedChanged.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
            if (stop || next >= count) return;
            const std::size_t i = next++;
            lock.unlock();
            work(i);
            lock.lock();
            ready[i] = 1;
            if (i == consumed) readyChanged.notify_one();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(worker);

    std::size_t i = 0;
    for (; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            readyChanged.wait(lock, [&] { return ready[i] != 0; });
        }
        const bool more = consume(i);
        std::lock_guard<std::mutex> lock(mutex);
        consumed = i + 1;
        consumedChanged.notify_all();
        if (!more) {
            stop = true;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
        consumedChanged.notify_all();
    }
    for (std::thread& t : pool) t.join();
    return i;
}

}  // namespace qelvan
