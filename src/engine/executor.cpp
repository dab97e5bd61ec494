// Running a schedule's systems: one after another, or side by side on the compute task pool.
// Side by side, systems start in schedule order, each once every earlier system it waits for is
// done; conditions are evaluated and ticks handed out on the schedule's thread in that order,
// commands are applied at the same points and in the same order, and log lines and errors come
// out in that order too, so both ways do the same to the world.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/schedule.hpp"
#include "engine/task.hpp"

namespace engine {

namespace {

// A system whose runs take less than this on average runs on the schedule's own thread: handing
// it to the pool would cost more than running it.
constexpr std::int64_t kPoolCostNs = 20'000;
// A schedule whose runs take less than this runs one system after another; every so many of
// those runs time each system, so that a schedule that grows heavy is noticed.
constexpr std::int64_t kParallelRunNs = 100'000;
constexpr std::uint32_t kTimeEachEvery = 64;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void note_cost(std::int64_t& average, std::int64_t ns) {
    average = average < 0 ? ns : (average * 7 + ns) / 8;
}

}  // namespace

bool Schedule::should_run(World& world, const Step& step) {
    // Every gate of the list is asked the first time the list is (a gate once per run), also
    // after one of them said no.
    std::int8_t& list_ok = gate_list_ok_[step.gate_list];
    if (list_ok < 0) {
        bool all = true;
        for (std::uint32_t k = step.gates_at; k < step.gates_end; ++k) {
            const std::uint32_t g = step_gates_[k];
            std::int8_t& ok = gate_ok_[g];
            if (ok < 0) {
                bool each = true;
                for (auto& c : *gates_[g]) each = each && c.eval(world);
                ok = each ? 1 : 0;
            }
            all = all && ok == 1;
        }
        list_ok = all ? 1 : 0;
    }
    bool go = list_ok == 1;
    if (step.conditions)
        for (auto& c : step.entry->conditions) {
            if (!go) break;
            go = c.eval(world);
        }
    return go;
}

void Schedule::report_missing(World& world, Entry& e) {
    if (e.system->reported_missing) return;
    warn("engine", "system ", e.system->name(), " skipped: missing ", e.system->missing(world));
    e.system->reported_missing = true;
}

// Side by side only pays when the run is long and at least two of its systems are worth the pool.
Result<> Schedule::execute(World& world) {
    const bool parallel = world.schedules().execution() == Execution::Parallel &&
                          run_ns_ >= kParallelRunNs && worth_the_pool_ >= 2;
    const bool time_each = !parallel && runs_ % kTimeEachEvery == 0;
    const std::int64_t start = now_ns();
    // Both ways fill the stocks of ids at the same point, before any system runs.
    for (CommandQueue* queue : queues_) queue->top_up_ids(world);
    gate_ok_.assign(gates_.size(), -1);
    gate_list_ok_.assign(gate_lists_.size(), -1);
    Result<> r = parallel ? run_parallel(world) : run_serial(world, time_each);
    note_cost(run_ns_, now_ns() - start);
    ++runs_;
    if (parallel || time_each) {
        worth_the_pool_ = 0;
        for (const Entry& e : entries_)
            if (!e.system->exclusive() && e.cost_ns >= kPoolCostNs) ++worth_the_pool_;
    }
    return r;
}

Result<> Schedule::run_serial(World& world, bool time_each) {
    for (const Step& step : steps_) {
        if (should_run(world, step)) {
            SystemBase& system = *step.system;
            if (step.exclusive) world.flush_commands();
            if (!system.validate(world)) {
                report_missing(world, *step.entry);
            } else {
                const std::int64_t start = time_each ? now_ns() : 0;
                Result<> r = system.run(world);
                if (time_each) note_cost(step.entry->cost_ns, now_ns() - start);
                if (!r) world.report_error(system.name(), r.error());
            }
        }
        if (step.apply_after) world.flush_commands();
    }
    world.flush_commands();
    return {};
}

Result<> Schedule::run_parallel(World& world) {
    const std::size_t n = order_.size();
    struct Slot {
        bool done = false;
        LogCapture log;
        std::optional<Error> error;
        std::int64_t ns = -1;  // measured on the pool
    };
    std::vector<Slot> slots(n);
    // What the pool's workers hand back; which systems have ended, for those waiting to take
    // shared entity ids in schedule order.
    struct Finished {
        std::mutex mutex;
        std::condition_variable cv, ended_cv;
        std::vector<std::size_t> positions;
        std::vector<char> ended;
    } finished;
    finished.ended.assign(n, 0);
    auto end = [&](std::size_t pos) {
        std::lock_guard lock(finished.mutex);
        finished.ended[pos] = 1;
        finished.ended_cv.notify_all();
    };
    // Before a system takes an id from the shared reservation: every earlier system with
    // commands has ended. Those have started already (the pool starts tasks in the order they
    // came) and wait only for systems before them, so the wait comes to an end.
    for (std::size_t pos = 0; pos < n; ++pos) {
        if (!entries_[order_[pos]].access.deferred()) continue;
        entries_[order_[pos]].system->each_queue([&, pos](CommandQueue& q) {
            q.set_before_shared([&, pos] {
                std::unique_lock lock(finished.mutex);
                finished.ended_cv.wait(lock, [&] {
                    for (std::size_t p = 0; p < pos; ++p)
                        if (!finished.ended[p] && entries_[order_[p]].access.deferred())
                            return false;
                    return true;
                });
            });
        });
    }
    std::size_t in_flight = 0, emitted = 0, drained = 0;

    auto collect = [&] {
        std::unique_lock lock(finished.mutex);
        finished.cv.wait(lock, [&] { return !finished.positions.empty(); });
        for (std::size_t p : finished.positions) {
            slots[p].done = true;
            note_cost(entries_[order_[p]].cost_ns, slots[p].ns);
            --in_flight;
        }
        finished.positions.clear();
    };
    auto wait_for = [&](std::size_t p) {
        while (!slots[p].done) collect();
    };
    auto wait_all = [&] {
        while (in_flight > 0) collect();
    };
    // Log lines and errors of the systems done so far, in schedule order.
    auto emit = [&](std::size_t upto) {
        for (; emitted < upto && slots[emitted].done; ++emitted) {
            Slot& s = slots[emitted];
            write_captured(s.log);
            if (s.error) world.report_error(entries_[order_[emitted]].system->name(), *s.error);
        }
    };
    // The commands of the systems before `upto`, in schedule order, applied with no system
    // running (nothing is applied, and nothing waited for, when none were queued).
    auto apply = [&](std::size_t upto) {
        for (; drained < upto; ++drained) {
            Entry& e = entries_[order_[drained]];
            if (!e.access.deferred()) continue;
            wait_for(drained);
            e.system->drain_commands(world.command_queue());
        }
        if (world.command_queue().empty()) return;
        wait_all();
        world.flush_commands();
    };

    for (std::size_t pos = 0; pos < n; ++pos) {
        Entry& e = entries_[order_[pos]];
        Slot& slot = slots[pos];
        for (std::size_t p : e.waits_for) wait_for(p);
        if (!should_run(world, steps_[pos])) {
            slot.done = true;
        } else if (e.system->exclusive()) {
            wait_all();
            emit(pos);
            apply(pos);
            Result<> r = e.system->run(world);
            if (!r) slot.error = r.error();
            slot.done = true;
        } else if (!e.system->validate(world)) {
            capture_log_lines(&slot.log);
            report_missing(world, e);
            capture_log_lines(nullptr);
            slot.done = true;
        } else {
            const Tick tick = world.increment_change_tick();
            SystemBase* system = e.system.get();
            if (e.cost_ns >= 0 && e.cost_ns < kPoolCostNs) {
                capture_log_lines(&slot.log);
                const std::int64_t start = now_ns();
                Result<> r = system->run_at(world, tick);
                note_cost(e.cost_ns, now_ns() - start);
                capture_log_lines(nullptr);
                if (!r) slot.error = r.error();
                slot.done = true;
            } else {
                ++in_flight;
                (void)TaskPool::compute().spawn([&world, &finished, &slot, system, tick, pos] {
                    capture_log_lines(&slot.log);
                    const std::int64_t start = now_ns();
                    Result<> r = system->run_at(world, tick);
                    slot.ns = now_ns() - start;
                    capture_log_lines(nullptr);
                    if (!r) slot.error = r.error();
                    // Told while holding the lock: once the schedule's thread sees the
                    // position it may return, and `finished` is gone.
                    std::lock_guard lock(finished.mutex);
                    finished.positions.push_back(pos);
                    finished.ended[pos] = 1;
                    finished.cv.notify_one();
                    finished.ended_cv.notify_all();
                });
            }
        }
        if (slot.done) end(pos);
        if (e.apply_after) apply(pos + 1);
        emit(pos + 1);
    }
    wait_all();
    emit(n);
    apply(n);
    world.flush_commands();
    for (const Entry& e : entries_)
        if (e.access.deferred())
            e.system->each_queue([](CommandQueue& q) { q.set_before_shared({}); });
    return {};
}

}  // namespace engine
