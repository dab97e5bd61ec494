#pragma once
// The PLAYER page: the CHARACTER panel (sex, six parts with their dyes, the look's buttons),
// the preview frame with its views, the EFFECTS panel with the dash and slash trail sections;
// the systems that keep its own markers in step and run the trail amount sliders; and the floor
// rings under the preview character.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/asset.hpp"
#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"
#include "menu/matchpage.hpp"
#include "menu/menu.hpp"
#include "profile/profile.hpp"
#include "ui/builders.hpp"
#include "ui/components.hpp"
#include "view/shot.hpp"

namespace vorl::menu {

// The part captions, in look order.
inline constexpr std::array<const char*, 6> kPartNames = {"Hair/hat", "Face", "Chest",
                                                          "Hands",    "Legs", "Feet"};
// The preview views: label, focus height and camera distance (metres).
struct View {
    const char* label;
    float focus;
    float distance;
};
inline constexpr std::array<View, 5> kViews = {{{"FULL", 0.8f, 3.2f},
                                                {"HEAD", 1.62f, 1.0f},
                                                {"BODY", 1.25f, 1.8f},
                                                {"LEGS", 0.6f, 1.9f},
                                                {"FEET", 0.22f, 1.3f}}};

// "Hair/hat" gives "Hair / hat".
std::string spaced_slashes(std::string_view name);

// A caption 110 px wide: JetBrains Mono 13, dim, letter spacing 1.82.
struct PartLabelBundle {
    engine::ui::Node node;
    ui::TextBundle text;
    auto parts() const { return std::tuple(node); }
    template <class Builder>
    void children(Builder& b) const {
        std::apply([&](auto... c) { b.spawn(std::move(c)...); }, text.parts());
    }
};
PartLabelBundle part_label(std::string text);

// The PLAYER page's three columns under its root.
void character_page(engine::ChildBuilder& root, const PageContext& context);
// One trail section (0 dash, 1 slash) as the last child of the EFFECTS panel.
void trail_page(engine::ChildBuilder& panel, std::uint8_t tab,
                const std::array<std::pair<const char*, Act>, 4>& options,
                const profile::Profile& profile);

// The lit cells of a trail amount slider: round(amount x 20), never below 0.
std::uint64_t amount_cells(float amount);
// The amount a slider gives at a cursor offset from its centre (-0.5 left edge, +0.5 right).
float amount_at(float x);

// What the preview camera frames: the view, the zoom, the demonstration's pull, the render
// target's size in pixels and the centre of the page's character frame on it.
struct OrbitInput {
    bool on_page = false;
    std::size_t framing = 0;
    float zoom = 1.0f;
    bool slash = false;
    float blend = 0.0f;
    float shift = 0.0f;
    glm::vec2 screen{16.0f, 9.0f};
    std::optional<glm::vec2> frame_centre;
};
// The camera distance, the preview's sideways shift and the camera's place; no place while the
// target has no size (a minimised window), so that the camera stays where it is.
struct OrbitTarget {
    float distance = 0.0f;
    float shift_x = 0.0f;
    std::optional<glm::vec3> camera;
};
OrbitTarget orbit_target(const OrbitInput& in);
// The turntable angle pulled toward the nearest whole turn by the weight.
float facing(float base, float blend);

// The two rings under the preview character, hidden until the preview shows them.
void spawn_floor(engine::Assets<engine::render::Mesh>& meshes,
                 engine::Assets<engine::render::StandardMaterial>& materials,
                 engine::Commands& commands);

namespace player {

struct Floor {};
struct Frame {};
struct Ghost {};
struct HueTile {};
// 0 the preview frame's caption, 1 the preview button's label.
struct Live {
    std::uint8_t kind = 0;
};
struct Prog {
    std::size_t part = 0;
};
struct Slider {
    std::uint8_t tab = 0;
};
struct Swatch {
    std::size_t part = 0;
};
struct TabShow {
    std::uint8_t tab = 0;
};

// The trail settings as fx_panel last saw them; no dash style 255 yet before its first run.
struct Saved {
    profile::TrailStyle dash{0, 0, 255};
    profile::TrailStyle slash;
};
struct Drag {
    std::uint8_t dragging = 2;  // the tab being dragged, 2 none
    Saved saved;
};

void look(
    engine::Res<State> state, engine::Res<Catalog> catalog, engine::Res<Orbit> orbit,
    engine::Res<Fx> fx,
    engine::Query<const engine::ui::Interaction&, engine::Has<ui::Chosen>, engine::ui::BorderColor&,
                  engine::With<HueTile>>
        tiles,
    engine::Query<const engine::ui::Interaction&, engine::ui::BackgroundColor&, engine::With<Ghost>,
                  engine::Without<Swatch>>
        ghosts,
    engine::Query<const Live&, engine::ui::Text&> lives,
    engine::Query<const Prog&, engine::ui::Node&, engine::Without<TabShow>> bars,
    engine::Query<const Swatch&, engine::ui::BackgroundColor&, engine::Without<Ghost>> swatches,
    engine::Query<const TabShow&, engine::ui::Node&, engine::Without<Prog>> sections);

void fx_panel(
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::ResMut<profile::Profile> profile, engine::Query<ui::Segs&> segs,
    engine::Query<const engine::ui::Interaction&, const engine::ui::RelativeCursorPosition&,
                  const Slider&, const engine::Children&>
        sliders,
    engine::Local<Drag> memory);

}  // namespace player

// Turns, zooms and frames the preview character on the PLAYER page's character frame.
void orbit(engine::Res<engine::Time<>> time, engine::Res<Demo> demo, engine::Res<Fx> fx,
           engine::OptRes<view::Shot> shot, engine::Res<State> state, engine::ResMut<Orbit> orbit,
           engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
           engine::Res<engine::AccumulatedMouseMotion> motion,
           engine::Res<engine::AccumulatedMouseScroll> scroll,
           engine::OptRes<engine::window::Window> window,
           engine::Query<const engine::ui::Interaction&> interactions,
           engine::Query<engine::Transform&, engine::With<Preview>> previews,
           engine::Query<engine::Transform&, engine::With<engine::render::Camera3d>,
                         engine::Without<Preview>>
               cameras,
           engine::Query<const engine::ui::ComputedNode&, engine::With<player::Frame>> frames,
           engine::Local<std::optional<float>> angle);

}  // namespace vorl::menu
