#pragma once
// Frame-time probes (with VORL_FRAMETIMES): timing schedules between the engine's main
// schedules, a line for every slow frame and percentile reports when the application is asked
// to exit; the render probes join them (perf/render/render.hpp). Reports go to standard error,
// every line beginning "[perf] ".
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.hpp"

namespace vorl::perf {

using Clock = std::chrono::steady_clock;

// The timing schedule at boundary i: before main schedule i, or after the last one (i = n).
struct Stamp {
    std::size_t index = 0;
    engine::ScheduleLabel label() const;
};

struct Perf {
    std::vector<std::string> names;               // of the wrapped main schedules, in run order
    std::vector<Clock::time_point> stamps;        // n + 1: when each boundary last ran
    std::vector<float> period_ms;                 // per measured frame: boundary 0 to boundary 0
    std::vector<float> main_ms;                   // per measured frame: boundary 0 to boundary n
    std::vector<std::vector<float>> schedule_ms;  // per main schedule, per measured frame
    std::vector<std::uint8_t> in_match;           // per measured frame: 1 when a match was on
    // Per measured frame: the processor time of the whole process (every thread) in ms.
    std::vector<float> cpu_ms;
    std::optional<Clock::time_point> last_start;
    double last_cpu_ms = 0.0;  // the process's processor time at the last boundary 0
    std::array<std::uint64_t, 4> asset_counts{};  // images, meshes, standard materials, sounds
    // When the process started (from the system's record of it, to its 10 ms tick) and whether
    // the start-up line was reported: once, at the end of the first frame of a match.
    Clock::time_point process_start{};
    bool startup_reported = false;
};

// The set of perf::summary, which the render report orders after.
struct Summary {};

struct PerfPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::perf
