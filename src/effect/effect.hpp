#pragma once
// The effects' plugins and their clock. The effect models, animated textures, node fading and the
// warm-up of the effect subsystem join these plugins when that subsystem is built; until then
// `FxPlugin` carries the clock and the model animation, and `WarmFxPlugin` holds its place in the
// program's plugin order.
#include "engine/app.hpp"
#include "engine/time.hpp"

namespace vorl::effect {

// The effect time: `seconds` while `set`, else the engine's elapsed time. No system changes it.
struct Clock {
    bool set = false;
    float seconds = 0.0f;
};

// The effect time of this frame in seconds.
inline double effect_time(const Clock* clock, const engine::Time<>& time) {
    return clock && clock->set ? double(clock->seconds) : time.elapsed_secs_f64();
}

// Inserts its clock (replacing one already present) and adds the model animation.
struct FxPlugin : engine::Plugin {
    Clock clock;
    FxPlugin() = default;
    explicit FxPlugin(Clock c) : clock(c) {}
    void build(engine::App& app) override;
};

struct WarmFxPlugin : engine::Plugin {
    void build(engine::App&) override {}
};

}  // namespace vorl::effect
