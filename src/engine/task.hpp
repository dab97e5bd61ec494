#pragma once
// Task pools: compute, asynchronous compute and input/output. A spawned task hands back a Task<R>
// that systems poll each frame; parallel_for runs a scoped loop on a chosen number of threads.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace engine {

namespace detail {
template <class R>
struct TaskState {
    std::mutex mutex;
    std::condition_variable done_cv;
    std::optional<R> result;
    bool done = false;
};
}  // namespace detail

template <class R>
class Task {
public:
    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<R>> s) : s_(std::move(s)) {}
    bool valid() const { return s_ != nullptr; }
    bool is_finished() const {
        if (!s_) return false;
        std::lock_guard lock(s_->mutex);
        return s_->done;
    }
    // The result once, when the task has finished; nothing before.
    std::optional<R> poll() {
        if (!s_) return std::nullopt;
        std::lock_guard lock(s_->mutex);
        if (!s_->done || !s_->result) return std::nullopt;
        std::optional<R> out = std::move(s_->result);
        s_->result.reset();
        return out;
    }
    // Waits for the result.
    R block() {
        std::unique_lock lock(s_->mutex);
        s_->done_cv.wait(lock, [&] { return s_->done; });
        R out = std::move(*s_->result);
        s_->result.reset();
        return out;
    }

private:
    std::shared_ptr<detail::TaskState<R>> s_;
};

class TaskPool {
public:
    explicit TaskPool(std::size_t threads, const char* name);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    std::size_t thread_count() const { return workers_.size(); }

    template <class F>
    auto spawn(F f) -> Task<std::conditional_t<std::is_void_v<std::invoke_result_t<F>>, bool,
                                               std::invoke_result_t<F>>> {
        using Raw = std::invoke_result_t<F>;
        using R = std::conditional_t<std::is_void_v<Raw>, bool, Raw>;
        auto state = std::make_shared<detail::TaskState<R>>();
        push([state, f = std::move(f)]() mutable {
            if constexpr (std::is_void_v<Raw>) {
                f();
                finish(*state, true);
            } else {
                finish(*state, f());
            }
        });
        return Task<R>(state);
    }

    static TaskPool& compute();
    static TaskPool& async_compute();
    static TaskPool& io();

private:
    template <class R>
    static void finish(detail::TaskState<R>& s, R value) {
        {
            std::lock_guard lock(s.mutex);
            s.result = std::move(value);
            s.done = true;
        }
        s.done_cv.notify_all();
    }
    void push(std::function<void()> job);
    void work();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

// Calls f(i) for every i in [0, count) on `threads` threads (the caller's included) and returns
// when all are done. f must only read shared data, or write what belongs to its own i.
void parallel_for(std::size_t threads, std::size_t count,
                  const std::function<void(std::size_t)>& f);

}  // namespace engine
