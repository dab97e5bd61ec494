// The texts of the frame-time reports.
#include <algorithm>
#include <bit>
#include <cmath>

#include "perf/systems.hpp"

namespace vorl::perf {

float ms_between(Clock::time_point from, Clock::time_point to) {
    if (to < from) return 0.0f;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
    // Whole seconds and the leftover nanoseconds become floats apart, then are joined and scaled:
    // 1'234'500'000 ns gives 1 + 0.2345, about 1234.5 ms.
    const auto whole = ns / 1'000'000'000;
    return (float(whole) + float(ns % 1'000'000'000) / 1e9f) * 1000.0f;
}

void sort_total(std::vector<float>& values) {
    // The IEEE total order on the bits: negative values reversed, below the positive ones.
    auto key = [](float v) {
        const auto bits = std::bit_cast<std::int32_t>(v);
        // For a negative value the shift gives all ones, so every bit but the sign is flipped:
        // -2.0f becomes 0xbfffffff, below -1.0f at 0xc07fffff. Other values keep their bits. A NaN
        // gets a fixed place too, where a plain < on floats would break the ordering std::sort
        // requires.
        return bits ^ ((bits >> 31) & 0x7fffffff);
    };
    std::sort(values.begin(), values.end(), [&](float a, float b) { return key(a) < key(b); });
}

// `count` must be at least 1, since count - 1 wraps round at 0; a share from 0 to 1 then stays
// inside the list. A share of 0.99 of 100 values gives round(98.01) = 98, and 0.5 of 4 gives
// round(1.5) = 2.
std::size_t rank(float share, std::size_t count) {
    return std::size_t(std::round(share * float(count - 1)));
}

std::optional<std::string> phase_line(std::string_view label, const std::vector<float>& samples) {
    if (samples.empty()) return std::nullopt;
    std::vector<float> s = samples;
    sort_total(s);
    const std::size_t c = s.size();
    const auto over = [&](float limit) {
        // Strictly above: a frame of exactly 20 ms is not counted, and one of 40 ms counts under
        // both limits.
        return std::count_if(s.begin(), s.end(), [&](float v) { return v > limit; });
    };
    return engine::str("[perf] ", label, ": frames=", c, " p50=", fixed(s[rank(0.5f, c)], 1),
                       " p99=", fixed(s[rank(0.99f, c)], 1), " max=", fixed(s[c - 1], 1),
                       " >20ms=", over(20.0f), " >33ms=", over(33.0f));
}

void report_phase(std::string_view label, const std::vector<float>& samples) {
    if (auto line = phase_line(label, samples)) engine::report_line(*line);
}

std::optional<std::string> schedule_item(std::string_view name, const std::vector<float>& samples,
                                         std::size_t skip) {
    // Keeps the start iterator inside the list and leaves at least one value for the indexing
    // below.
    if (samples.size() <= skip) return std::nullopt;
    std::vector<float> s(samples.begin() + std::ptrdiff_t(skip), samples.end());
    sort_total(s);
    const float p50 = s[s.size() / 2];
    // The median alone decides, so a schedule that is idle in most frames is left out however high
    // its p99.
    if (p50 < 0.02f) return std::nullopt;
    return engine::str(name, "=", fixed(p50, 2), "/", fixed(s[rank(0.99f, s.size())], 2));
}

std::string p50_p99(std::vector<float> values) {
    sort_total(values);
    return fixed(values[rank(0.5f, values.size())], 2) + "/" +
           fixed(values[rank(0.99f, values.size())], 2);
}

std::optional<std::string> frame_part(const Perf& perf, std::size_t j) {
    // Schedule j lies between boundaries j and j + 1, so `stamps` needs one more element than
    // `names`. Stamps in reverse order give 0 and drop out below.
    const float d = ms_between(perf.stamps[j], perf.stamps[j + 1]);
    if (d < 1.0f) return std::nullopt;
    return engine::str(perf.names[j], "=", fixed(d, 1));
}

std::string frame_parts(const Perf& perf) {
    std::string pieces;
    for (std::size_t j = 0; j < perf.names.size(); ++j) {
        if (auto part = frame_part(perf, j)) {
            if (!pieces.empty()) pieces += ' ';
            pieces += *part;
        }
    }
    return pieces;
}

std::string slow_frame_line(const Perf& perf, float period, float main,
                            const std::array<std::uint64_t, 4>& counts) {
    const std::string pieces = frame_parts(perf);
    auto delta = [&](std::size_t k) {
        // Signed, so that a falling count shows as a negative number: 10 now against 12 in `perf`
        // gives -2. `perf` must still hold the earlier counts when this runs.
        return std::to_string(std::int64_t(counts[k]) - std::int64_t(perf.asset_counts[k]));
    };
    return engine::str("[perf] frame ", perf.period_ms.size(), " period=", fixed(period, 1),
                       "ms main=", fixed(main, 1), "ms [", pieces, "] +img", delta(0), " +mesh",
                       delta(1), " +mat", delta(2), " +snd", delta(3));
}

std::string startup_line(const Perf& perf, float period) {
    const float total = ms_between(perf.process_start, perf.stamps[perf.names.size()]);
    return engine::str("[perf] start-up: first match frame drawn ", fixed(total, 1),
                       " ms after the process started (entry frame ", fixed(period, 1),
                       " ms: ", frame_parts(perf), ")");
}

std::optional<std::string> cpu_line(const std::vector<float>& cpu_ms, std::size_t skip) {
    if (cpu_ms.size() <= skip) return std::nullopt;
    std::vector<float> s(cpu_ms.begin() + std::ptrdiff_t(skip), cpu_ms.end());
    // Summed in double, so that rounding builds up far less over a long run than in float.
    double sum = 0.0;
    for (float v : s) sum += v;
    sort_total(s);
    return engine::str("[perf] play processor time per frame (all threads): mean=",
                       fixed(sum / double(s.size()), 2),
                       " p50=", fixed(s[rank(0.5f, s.size())], 2));
}

std::vector<std::string> summary_lines(const Perf& perf) {
    std::vector<std::string> out;
    // At most the first 90 frames count as load. With 300 frames the split is 90 and 210; with 50
    // all are load, and the play lines are left out.
    const std::size_t g = std::min<std::size_t>(perf.period_ms.size(), 90);
    auto head = [&](const std::vector<float>& v) {
        return std::vector<float>(v.begin(), v.begin() + std::ptrdiff_t(std::min(g, v.size())));
    };
    // The play frames: after the load frames, those of a match (not of the menu).
    auto tail = [&](const std::vector<float>& v) {
        std::vector<float> out;
        // Index k means the same frame in `in_match` and in each list passed in, so the lists must
        // stay in step; a frame without a match flag is dropped.
        for (std::size_t k = g; k < v.size(); ++k)
            if (k < perf.in_match.size() && perf.in_match[k]) out.push_back(v[k]);
        return out;
    };
    for (auto line :
         {phase_line("load", head(perf.period_ms)), phase_line("play", tail(perf.period_ms)),
          phase_line("play main-thread work", tail(perf.main_ms)), cpu_line(tail(perf.cpu_ms), 0)})
        if (line) out.push_back(*line);
    std::string items;
    for (std::size_t j = 0; j < perf.names.size(); ++j) {
        if (auto item = schedule_item(perf.names[j], tail(perf.schedule_ms[j]), 0)) {
            if (!items.empty()) items += ' ';
            items += *item;
        }
    }
    // Added even when no schedule qualifies; the text then ends after the colon.
    out.push_back("[perf] main schedules p50/p99 ms: " + items);
    return out;
}

void summary(engine::MessageReader<engine::AppExit> exits, engine::Res<Perf> perf) {
    if (exits.is_empty()) return;
    exits.clear();
    for (const std::string& line : summary_lines(*perf)) engine::report_line(line);
}

}  // namespace vorl::perf
