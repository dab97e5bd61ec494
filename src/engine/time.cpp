/*
 * Advances three clocks per call: the fixed or measured step goes to real time, its capped and
 * scaled form to virtual time, whose values are then copied to the default clock.
 */
#include "engine/time.hpp"

#include <algorithm>

#include "engine/detail/core_systems.hpp"

namespace engine::detail {

void update_time(Local<LastInstant> last, OptRes<TimeUpdateStrategy> strategy,
                 ResMut<Time<Real>> real, ResMut<Time<Virtual>> virtual_time, ResMut<Time<>> time) {
    auto now = std::chrono::steady_clock::now();
    std::int64_t real_ns = 0;
    if (strategy && strategy->fixed_step_ns) {
        real_ns = *strategy->fixed_step_ns;
    } else if (last->at) {
        real_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now - *last->at).count();
    }
    // Kept under a fixed step too, so a return to measuring starts from the latest call.
    last->at = now;
    real->advance_by(real_ns);

    Time<Virtual>& virt = *virtual_time;
    std::int64_t v = 0;
    if (!virt.paused) {
        // Capped before scaling: at speed 2, 400 ms becomes 250, then 500.
        v = std::min(real_ns, virt.max_delta_ns);
        if (virt.relative_speed != 1.0)
            v = static_cast<std::int64_t>(static_cast<double>(v) * virt.relative_speed);
    }
    virt.delta_ns = v;
    virt.elapsed_ns += v;

    time->delta_ns = virt.delta_ns;
    time->elapsed_ns = virt.elapsed_ns;
}

}  // namespace engine::detail
