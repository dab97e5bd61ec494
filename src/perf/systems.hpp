#pragma once
// The frame-time probes' own room: the stamp, the report texts and the summary system (tests
// include this header).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ecs.hpp"
#include "game/trace.hpp"
#include "perf/perf.hpp"

namespace vorl::perf {

// Milliseconds from one instant to a later one in single precision; 0 when `to` is earlier.
float ms_between(Clock::time_point from, Clock::time_point to);
// A number with a fixed count of decimals ("4.17").
using game::fixed;
// Sorts ascending by the IEEE total order.
void sort_total(std::vector<float>& values);
// round(share * (count - 1)) in single precision, half away from zero.
std::size_t rank(float share, std::size_t count);

// The processor time the process has used so far, every thread counted, in ms.
double process_cpu_ms();
// Records boundary i of the frame (the slow-frame line printed at boundary 0).
void stamp(Perf& perf, const engine::World& world, std::size_t i);
// The piece of the slow-frame line for main schedule j ("Update=12.3"), if it took 1 ms or more.
std::optional<std::string> frame_part(const Perf& perf, std::size_t j);
// Those pieces of every main schedule, joined by spaces.
std::string frame_parts(const Perf& perf);
std::string slow_frame_line(const Perf& perf, float period, float main,
                            const std::array<std::uint64_t, 4>& counts);

// When this process started, on the steady clock: from the start time the system keeps for it,
// to a tick of 10 ms; `fallback` when that cannot be read.
Clock::time_point process_start(Clock::time_point fallback);
// "[perf] start-up: first match frame drawn 1234.5 ms after the process started (entry frame
// 800.0 ms: StateTransition=374.0 Update=188.0 Last=445.0)": the end of the frame whose stamps
// `perf` holds, against its process start, with that frame's schedules of 1 ms or more.
std::string startup_line(const Perf& perf, float period);

// "[perf] label: frames=... p50=... p99=... max=... >20ms=... >33ms=..."; none without samples.
std::optional<std::string> phase_line(std::string_view label, const std::vector<float>& samples);
void report_phase(std::string_view label, const std::vector<float>& samples);
// "Update=3.41/7.90" over the samples after the first `skip`; none when too few or too small.
std::optional<std::string> schedule_item(std::string_view name, const std::vector<float>& samples,
                                         std::size_t skip);
// "4.17/9.02": p50 and p99 with two decimals. Needs at least one value.
std::string p50_p99(std::vector<float> values);

// "[perf] play processor time per frame (all threads): mean=... p50=..." over the frames after the
// first `skip`; none when there are none.
std::optional<std::string> cpu_line(const std::vector<float>& cpu_ms, std::size_t skip);
// The exit reports of the frame-time probes, in order.
std::vector<std::string> summary_lines(const Perf& perf);
void summary(engine::MessageReader<engine::AppExit> exits, engine::Res<Perf> perf);

}  // namespace vorl::perf
