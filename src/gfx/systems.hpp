#pragma once
// The graphics module's own room: its systems and the pieces they are made of (tests include
// this header).
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/window/window.hpp"
#include "game/game.hpp"
#include "gfx/gfx.hpp"
#include "level/map_material.hpp"
#include "profile/profile.hpp"
#include "view/shot.hpp"

namespace vorl::gfx {

// What the settings put on the 3-D camera.
struct CameraFeatures {
    bool hdr = false;
    engine::render::Tonemapping tonemapping = engine::render::Tonemapping::None;
    engine::render::Msaa msaa;
    engine::render::ColorGrading grading;
    bool fxaa = false;
    std::optional<engine::render::Smaa> smaa;
    std::optional<engine::render::ContrastAdaptiveSharpening> sharpening;
    std::optional<engine::render::Bloom> bloom;
    std::optional<engine::render::Vignette> vignette;
    std::optional<engine::render::ChromaticAberration> aberration;
    std::optional<engine::render::Fog> fog;
};
// `packed_float`: the device can draw into the 11/11/10-bit float format bloom needs.
CameraFeatures camera_features(const Settings& settings, bool packed_float);
// The vertical angle, in radians, of a horizontal field of view in degrees at 16:9.
float vertical_fov(float fov_degrees);

struct Applied {
    Settings settings;
    engine::Entity camera;
};
void apply(engine::OptRes<profile::Profile> profile,
           engine::OptRes<engine::render::RenderLimits> device, engine::Commands commands,
           engine::Query<engine::Entity, engine::render::Camera&, engine::render::Projection&,
                         engine::With<engine::render::Camera3d>>
               cameras,
           engine::OptResMut<engine::window::Window> window,
           engine::Local<std::optional<Applied>> last);

struct Filtered {
    std::uint64_t map_materials = 0;
    std::uint16_t level = 0;
    std::uint64_t standard_materials = 0;
    friend bool operator==(const Filtered&, const Filtered&) = default;
};
void filtering(engine::OptRes<profile::Profile> profile,
               engine::OptRes<engine::Assets<level::MapMaterial>> map_materials,
               engine::OptRes<engine::Assets<engine::render::StandardMaterial>> standard_materials,
               engine::Commands commands, engine::Local<Filtered> last);
// The command: every image of the map and standard materials with an explicit, fully linear
// sampler takes the level as its anisotropy clamp (and is reported modified).
void set_anisotropy(engine::World& world, std::uint16_t level);

using Clock = std::chrono::steady_clock;
void limit(engine::OptRes<profile::Profile> profile, engine::OptRes<view::Shot> shot,
           engine::Local<std::optional<Clock::time_point>> last);
// The frame period of a limit, rounded to the nanosecond.
std::chrono::nanoseconds frame_period(std::uint16_t fps);

void persist(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
             engine::OptRes<profile::Profile> profile,
             engine::Local<std::optional<Settings>> saved);

// What the screen effects read of a frame besides the settings.
struct FxPlayer {
    float health = 100.0f, max_health = 100.0f;
    std::optional<game::Motor> motor;
    bool dead = false;
};
struct FxInputs {
    float dt = 0.0f;                 // virtual seconds of the frame
    float time = 0.0f;               // real seconds since start-up
    std::optional<FxPlayer> player;  // none: no player, or more than one
    std::vector<float> hits;         // the damage amounts aimed at the player this frame
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // the camera's
    // The camera's perspective projection (its vertical angle is updated) and aspect; none for
    // another projection.
    engine::render::Perspective* perspective = nullptr;
    float aspect = 16.0f / 9.0f;
};
// Eases the levels of `live` by a frame and returns the pass's values, or nothing when every
// effect is idle.
std::optional<Fx> effects(Live& live, const Settings& settings, const FxInputs& in);
// Width over height of what the camera draws into; 16:9 when unknown.
float camera_aspect(const engine::render::Camera& camera,
                    const engine::Assets<engine::render::Image>* images,
                    const engine::window::Window* window);
// The screen effects of the frame on the one 3-D camera: the pass's values (inserted while some
// effect is active, removed when all are idle), the field of view and the aberration.
void drive(engine::OptRes<profile::Profile> profile,
           engine::Res<engine::Time<engine::Virtual>> time,
           engine::Res<engine::Time<engine::Real>> real, engine::MessageReader<game::Damage> hits,
           engine::Query<engine::Entity, const game::Vitals&, const game::Motor*,
                         engine::Has<game::Dead>, engine::With<game::Player>>
               players,
           engine::Query<engine::Entity, const engine::Transform&, const engine::render::Camera&,
                         engine::render::Projection&, Fx*, engine::render::ChromaticAberration*,
                         engine::With<engine::render::Camera3d>>
               cameras,
           engine::OptRes<engine::Assets<engine::render::Image>> images,
           engine::OptRes<engine::window::Window> window, engine::Commands commands,
           engine::ResMut<Live> live);
// Escape closes the in-match graphics overlay and is taken from the frame's presses, so the
// pause panel does not see it.
void close(engine::OptResMut<engine::ButtonInput<engine::KeyCode>> keys,
           engine::OptRes<Overlay> overlay, engine::Commands commands);

// The device fallback: switches off the feature a render error names; true when handled.
bool handle_render_error(engine::World& world, const std::string& text);
engine::render::ErrorPolicy render_error_hook(engine::World& world,
                                              const engine::render::RenderError& error);

// The preset of the launch record, at match entry: its slider column with the rows a preset
// never sets put back, and its three choices.
void apply_launch_preset(Settings& settings, std::uint8_t preset);

}  // namespace vorl::gfx
