/*
 * Worker threads drain one first-in, first-out queue per pool, while parallel_for runs an indexed
 * loop on threads of its own. push adds a job under the mutex and wakes one worker, which runs it
 * with the mutex released, so a job may push more. Destroying a pool finishes the queued jobs
 * before joining.
 */
#include "engine/task.hpp"

#include <algorithm>
#include <atomic>

namespace engine {

TaskPool::TaskPool(std::size_t threads, const char*) {
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        // Without the lock, a worker that has just tested the condition but not yet slept could
        // miss the wake-up.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : workers_) t.join();
}

void TaskPool::push(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_one();
}

void TaskPool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping with nothing left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

namespace {
std::size_t cores() {
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}
}  // namespace

// Shares of the machine's cores: a quarter each for I/O and asynchronous compute, the rest compute.
TaskPool& TaskPool::compute() {
    static TaskPool pool(
        std::max<std::size_t>(1, cores() - 2 * std::max<std::size_t>(1, cores() / 4)), "compute");
    return pool;
}
TaskPool& TaskPool::async_compute() {
    static TaskPool pool(std::max<std::size_t>(1, cores() / 4), "async compute");
    return pool;
}
TaskPool& TaskPool::io() {
    static TaskPool pool(std::max<std::size_t>(1, cores() / 4), "io");
    return pool;
}

void parallel_for(std::size_t threads, std::size_t count,
                  const std::function<void(std::size_t)>& f) {
    // 8 threads for 3 indices become 3; a count of 0 still leaves the caller, which calls nothing.
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
    std::atomic<std::size_t> next{0};
    auto run = [&] {
        // fetch_add hands each index to exactly one thread.
        for (std::size_t i; (i = next.fetch_add(1)) < count;) f(i);
    };
    std::vector<std::thread> extra;
    for (std::size_t t = 1; t < threads; ++t) extra.emplace_back(run);
    run();
    for (auto& t : extra) t.join();
}

}  // namespace engine
