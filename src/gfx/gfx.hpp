#pragma once
// Graphics settings in effect: the record of the profile (gfx/settings.hpp) applied to the 3-D
// camera, the window, the texture samplers and the frame limiter; the fallback that switches off
// what the device cannot render; and the preset asked for on the command line, at match entry.
#include <optional>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/transform.hpp"
#include "gfx/settings/settings.hpp"

namespace vorl::gfx {

// The set of the graphics systems of Update: apply, filtering and the screen effects, then the
// panel's systems (PanelSystems, added by the panel's own plugin), then the save.
struct GfxSystems {};
struct PanelSystems {};

// The screen-effect pass's values on the 3-D camera, present only while some effect is active;
// its bytes are the pass's uniform block (48 bytes, std140).
struct Fx {
    float time = 0.0f;  // real seconds, modulo 1000
    float grain = 0.0f;
    float hurt = 0.0f;
    float low = 0.0f;
    float speed = 0.0f;
    float aspect = 16.0f / 9.0f;
    float pulse = 0.0f;
    float contrast = 1.0f;
    glm::vec2 blur{0.0f};  // the camera turn's smear, in texture-coordinate units
    float kick = 0.0f;
    float gray = 0.0f;
    // The effects some pixel may show, each a #define of the pass's program (SMEAR, GRAY,
    // CONTRAST, with CONTRAST_BELOW under 1, RUSH, HURT, LOW, PULSE, GRAIN): the program leaves
    // out those no pixel would run.
    std::vector<std::string> shader_defs() const;
    friend bool operator==(const Fx&, const Fx&) = default;
};
static_assert(sizeof(Fx) == 48);

// The eased effect levels between frames, reset when the match is left.
struct Live {
    std::optional<glm::quat> prev_rotation;
    float hurt = 0.0f;
    float low = 0.0f;
    float speed = 0.0f;
    float kick = 0.0f;
    float gray = 0.0f;
};

// Counts the render errors the fallback could not attribute to a feature it can switch off.
struct RenderFailures {
    std::uint32_t count = 0;
    bool reset = false;  // the record was switched to ORIGINAL once
};

// The screen-effect shader, embedded in the program.
inline constexpr std::string_view kShaderPath = "embedded://vorl/gfx.glsl";

struct GfxPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::gfx
