#pragma once
// Graphics settings in effect: the record of the profile (gfx/settings.hpp) applied to the 3-D
// camera, the window, the texture samplers and the frame limiter; the fallback that switches off
// what the device cannot render; and the preset asked for on the command line, at match entry.
#include "engine/app.hpp"
#include "gfx/settings.hpp"

namespace vorl::gfx {

// The set of the graphics systems of Update (apply, filtering, persist, in that order).
struct GfxSystems {};

// Counts the render errors the fallback could not attribute to a feature it can switch off.
struct RenderFailures {
    std::uint32_t count = 0;
    bool reset = false;  // the record was switched to ORIGINAL once
};

struct GfxPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::gfx
