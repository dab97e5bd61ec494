#include "engine/time.hpp"

#include <algorithm>

#include "engine/world.hpp"

namespace engine {

namespace {
struct LastInstant {
    std::optional<std::chrono::steady_clock::time_point> at;
};
}  // namespace

void update_time(World& w) {
    auto& last = w.init_resource<LastInstant>();
    auto now = std::chrono::steady_clock::now();
    std::int64_t real_ns = 0;
    const auto* strategy = w.resource<TimeUpdateStrategy>();
    if (strategy && strategy->fixed_step_ns) {
        real_ns = *strategy->fixed_step_ns;
    } else if (last.at) {
        real_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *last.at).count();
    }
    last.at = now;
    auto& real = w.init_resource<Time<Real>>();
    real.advance_by(real_ns);

    auto& virt = w.init_resource<Time<Virtual>>();
    std::int64_t v = 0;
    if (!virt.paused) {
        v = std::min(real_ns, virt.max_delta_ns);
        if (virt.relative_speed != 1.0)
            v = static_cast<std::int64_t>(static_cast<double>(v) * virt.relative_speed);
    }
    virt.delta_ns = v;
    virt.elapsed_ns += v;

    auto& t = w.init_resource<Time<>>();
    t.delta_ns = virt.delta_ns;
    t.elapsed_ns = virt.elapsed_ns;
}

}  // namespace engine
