#pragma once
// Time: the wall clock (Time<Real>), the game clock (Time<Virtual>: pausable, with a speed) and
// Time<> which systems read (the game clock's values). Nanoseconds inside.
#include <chrono>
#include <cstdint>
#include <optional>

namespace engine {

struct Real {};
struct Virtual {};
struct DefaultClock {};

template <class K = DefaultClock>
struct Time {
    std::int64_t delta_ns = 0;
    std::int64_t elapsed_ns = 0;

    float delta_secs() const { return static_cast<float>(delta_ns) * 1e-9f; }
    double delta_secs_f64() const { return static_cast<double>(delta_ns) * 1e-9; }
    float elapsed_secs() const { return static_cast<float>(elapsed_secs_f64()); }
    double elapsed_secs_f64() const { return static_cast<double>(elapsed_ns) * 1e-9; }
    void advance_by(std::int64_t ns) {
        delta_ns = ns;
        elapsed_ns += ns;
    }
};

template <>
struct Time<Virtual> {
    std::int64_t delta_ns = 0;
    std::int64_t elapsed_ns = 0;
    bool paused = false;
    double relative_speed = 1.0;
    std::int64_t max_delta_ns = 250'000'000;  // a long stall does not become one huge step

    float delta_secs() const { return static_cast<float>(delta_ns) * 1e-9f; }
    double delta_secs_f64() const { return static_cast<double>(delta_ns) * 1e-9; }
    float elapsed_secs() const { return static_cast<float>(elapsed_secs_f64()); }
    double elapsed_secs_f64() const { return static_cast<double>(elapsed_ns) * 1e-9; }
    void pause() { paused = true; }
    void unpause() { paused = false; }
    bool is_paused() const { return paused; }
    void set_relative_speed(double s) { relative_speed = s; }
};

// How the clocks advance: from the wall clock, or by a fixed step per update (screenshot mode:
// exactly 16,666,667 ns).
struct TimeUpdateStrategy {
    std::optional<std::int64_t> fixed_step_ns;
};

// The number of frames completed; wraps. Counted in Last, in FrameSystems.
struct FrameCount {
    std::uint32_t value = 0;
};
struct FrameSystems {};

// The set that advances Time<Real>, Time<Virtual> and Time<> at the start of First.
struct TimeSystems {};

}  // namespace engine
