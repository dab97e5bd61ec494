/*
 * Turns and shifts the menu's preview model and moves the camera that looks at it. Each run of the
 * system gathers drag, wheel, demo and window values into one input record, from which a pure
 * function derives the model's shift and a camera target. The model takes its values at once,
 * while the camera eases towards its target.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/transform.hpp"
#include "game/angles.hpp"
#include "menu/player.hpp"

namespace vorl::menu {

using namespace engine;

namespace {

using game::kTwoPi;
constexpr float kTanHalfFov = 0.5625f;

}  // namespace

// Off the page this falls back to view 0 at zoom 1 with no frame offset. A slash demo at blend 1
// multiplies distance and focus height by 2.5.
OrbitTarget orbit_target(const OrbitInput& in) {
    OrbitTarget out;
    const std::size_t i = in.on_page ? std::min<std::size_t>(in.framing, kViews.size() - 1) : 0;
    const float q = in.slash ? 1.0f + 1.5f * in.blend : 1.0f;
    out.distance = kViews[i].distance * (in.on_page ? in.zoom : 1.0f) * q;
    // Scaling by distance keeps the shift equally wide on screen: at distance 6.4 it doubles.
    out.shift_x = in.shift * out.distance / 3.2f;
    // A target of no size (a minimised window) has no centre: the camera stays where it is.
    if (!(in.screen.x > 0.0f && in.screen.y > 0.0f)) return out;
    glm::vec2 w{0.0f};
    if (in.on_page && in.frame_centre)
        w = (*in.frame_centre - in.screen / 2.0f) / (in.screen / 2.0f);
    // The camera moves opposite to the wanted screen offset. On 1920 x 1080 with the frame centred
    // at x = 1440, w.x is 0.5, so at distance 3.2 the camera goes to x = -1.6 and the origin
    // appears at the frame's centre.
    out.camera =
        glm::vec3(-(in.screen.x / std::max(in.screen.y, 1.0f)) * kTanHalfFov * out.distance * w.x,
                  kTanHalfFov * out.distance * w.y + kViews[i].focus * q, out.distance);
    return out;
}

// Blend 1 lands on the nearest whole turn, so the model never swings more than half a turn: base 7
// goes to about 6.28, not back to 0.
float facing(float base, float blend) {
    return base + (std::round(base / kTwoPi) * kTwoPi - base) * blend;
}

void orbit(Res<Time<>> time, Res<Demo> demo, Res<Fx> fx, OptRes<view::Shot> shot, Res<State> state,
           ResMut<Orbit> orbit, Res<ButtonInput<MouseButton>> mouse,
           Res<AccumulatedMouseMotion> motion, Res<AccumulatedMouseScroll> scroll,
           OptRes<window::Window> window, Query<const engine::ui::Interaction&> interactions,
           Query<Transform&, With<Preview>> previews,
           Query<Transform&, With<render::Camera3d>, Without<Preview>> cameras,
           Query<const engine::ui::ComputedNode&, With<player::Frame>> frames,
           Local<std::optional<float>> angle) {
    std::size_t preview_count = 0, camera_count = 0;
    for ([[maybe_unused]] auto p : previews) ++preview_count;
    for ([[maybe_unused]] auto c : cameras) ++camera_count;
    if (preview_count != 1 || camera_count != 1) return;

    bool pointer_free = true;
    for (const engine::ui::Interaction& i : interactions)
        if (i != engine::ui::Interaction::None) pointer_free = false;
    const bool on_page = state->tab == 1;
    const float dx = mouse->pressed(MouseButton::Left) ? motion->delta.x : 0.0f;
    std::optional<float>& turn = *angle;
    // Once set, the dragged angle replaces the idle spin; 100 units of motion add one radian.
    if (on_page && pointer_free && dx != 0.0f) turn = turn.value_or(0.0f) + 0.01f * dx;
    const float dy = scroll->lines.y != 0.0f ? scroll->lines.y : scroll->pixels.y;
    if (on_page && dy != 0.0f) {
        // Only the scroll's sign counts, so one frame changes the zoom by one step at most.
        const float want = std::clamp(orbit.get().zoom * (dy > 0.0f ? 0.88f : 1.12f), 0.3f, 1.6f);
        if (want != orbit.get().zoom) orbit->zoom = want;
    }

    // Screenshot runs without a drag use angle 0, independent of elapsed time.
    const float base = turn ? *turn : shot ? 0.0f : 0.5f * time->elapsed_secs();
    OrbitInput in;
    in.on_page = on_page;
    in.framing = orbit.get().framing;
    in.zoom = orbit.get().zoom;
    in.slash = fx->slash;
    in.blend = demo->blend;
    in.shift = demo->shift;
    if (window) {
        in.screen = {static_cast<float>(window->physical_width),
                     static_cast<float>(window->physical_height)};
    } else {
        const view::Size s = view::shot_size();
        in.screen = {static_cast<float>(s.width), static_cast<float>(s.height)};
    }
    for (const engine::ui::ComputedNode& node : frames) {
        in.frame_centre = node.transform.translation;
        break;
    }
    const OrbitTarget target = orbit_target(in);

    for (auto preview : previews) {
        const glm::quat want = game::yaw_rotation(facing(base, demo->blend));
        if (preview.get().rotation != want) preview->rotation = want;
        if (preview.get().translation.x != target.shift_x) preview->translation.x = target.shift_x;
    }
    if (!target.camera) return;
    // The exponential makes easing independent of frame rate: about 12 % of the way per frame at
    // 60 fps. Screenshot runs jump straight to the target.
    const float a = shot ? 1.0f : 1.0f - std::exp(-8.0f * time->delta_secs());
    for (auto camera : cameras) {
        // old × (1 - a) + target × a, in the form that comes to rest on the target: the other
        // rounds its last bits round a loop, and the camera would never stop moving.
        const glm::vec3 now = camera.get().translation;
        const glm::vec3 want = now + (*target.camera - now) * a;
        if (want != now) camera->translation = want;
    }
}

}  // namespace vorl::menu
