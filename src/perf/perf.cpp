// The frame-time probes: a timing schedule before each main schedule and after the last one.
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#ifdef __linux__
#include <unistd.h>
#endif

#include "engine/audio/audio.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "perf/render/render.hpp"
#include "perf/systems.hpp"

namespace vorl::perf {

using namespace engine;

namespace {

template <class T>
std::uint64_t count_of(const World& w) {
    const auto* assets = w.resource<Assets<T>>();
    return assets ? assets->size() : 0;
}

// "engine::UpdateSchedule" reads as "Update".
std::string short_name(const ScheduleLabel& label) {
    std::string n = label.name;
    if (auto colon = n.rfind("::"); colon != std::string::npos) n = n.substr(colon + 2);
    if (n.ends_with("Schedule") && n.size() > 8) n.resize(n.size() - 8);
    return n;
}

}  // namespace

Clock::time_point process_start(Clock::time_point fallback) {
#ifndef __linux__
    return fallback;  // elsewhere the process's own start is the probes' first stamp
#else
    // Field 22 of /proc/self/stat is the start in clock ticks after boot; the name in field 2
    // may hold spaces, so the fields are counted after its closing parenthesis.
    std::ifstream file("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    timespec boot{};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (close == std::string::npos || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return fallback;
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    for (int k = 3; k <= 22 && fields >> field; ++k) {
        if (k < 22) continue;
        const double started_s = std::strtod(field.c_str(), nullptr) / double(ticks);
        const double age_s = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9 - started_s;
        if (age_s < 0.0) return fallback;
        return Clock::now() -
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(age_s));
    }
    return fallback;
#endif
}

double process_cpu_ms() {
    return double(std::clock()) * 1000.0 / double(CLOCKS_PER_SEC);
}

ScheduleLabel Stamp::label() const {
    return ScheduleLabel(type_id<Stamp>(), std::int64_t(index), str("perf::Stamp(", index, ")"));
}

void stamp(Perf& perf, const World& world, std::size_t i) {
    const Clock::time_point now = Clock::now();
    const double cpu = i == 0 ? process_cpu_ms() : 0.0;
    const std::size_t n = perf.names.size();
    if (i == 0 && perf.last_start) {
        const float period = ms_between(*perf.last_start, now);
        perf.period_ms.push_back(period);
        // These stamps are still the previous frame's.
        const float main = ms_between(perf.stamps[0], perf.stamps[n]);
        perf.main_ms.push_back(main);
        perf.cpu_ms.push_back(float(cpu - perf.last_cpu_ms));
        for (std::size_t j = 0; j < n; ++j)
            perf.schedule_ms[j].push_back(ms_between(perf.stamps[j], perf.stamps[j + 1]));
        // The gameplay settings exist exactly while a match is on: menu frames are no play.
        perf.in_match.push_back(world.contains_resource<game::Settings>() ? 1 : 0);
        if (perf.in_match.back() && !perf.startup_reported) {
            perf.startup_reported = true;
            report_line(startup_line(perf, period));
        }
        const std::array<std::uint64_t, 4> counts = {
            count_of<engine::render::Image>(world), count_of<engine::render::Mesh>(world),
            count_of<engine::render::StandardMaterial>(world), count_of<audio::AudioClip>(world)};
        if (period > 20.0f) report_line(slow_frame_line(perf, period, main, counts));
        perf.asset_counts = counts;
    }
    if (i == 0) {
        perf.last_start = now;
        perf.last_cpu_ms = cpu;
    }
    perf.stamps[i] = now;
}

void PerfPlugin::build(App& app) {
    if (!std::getenv("VORL_FRAMETIMES")) return;
    World& world = app.world();
    auto& order = world.init_resource<MainScheduleOrder>();
    const std::vector<ScheduleLabel> main = order.labels;
    const std::size_t n = main.size();
    Perf perf;
    for (const ScheduleLabel& l : main) perf.names.push_back(short_name(l));
    std::vector<ScheduleLabel> wrapped;
    for (std::size_t i = 0; i <= n; ++i) {
        const ScheduleLabel label = Stamp{i}.label();
        wrapped.push_back(label);
        if (i < n) wrapped.push_back(main[i]);
        world.schedules().entry(label).add_systems(SystemConfigs([i](World& w) {
            if (Perf* p = w.resource_mut<Perf>()) stamp(*p, w, i);
        }));
    }
    order.labels = wrapped;
    perf.stamps.assign(n + 1, Clock::now());
    perf.process_start = process_start(perf.stamps[0]);
    perf.schedule_ms.resize(n);
    world.insert_resource(std::move(perf));
    // The reports of the frame in which the exit is asked for, once it is drawn.
    app.add_systems(
        Last, SystemConfigs(&summary).in_set(Summary{}).after(engine::render::RenderSystems{}));
    render::build(app);
}

}  // namespace vorl::perf
