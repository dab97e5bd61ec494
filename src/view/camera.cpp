/*
 * Sets up the 3D camera and, for screenshot runs, captures its picture. camera_bundle gives such a
 * camera an image as its target, and that image is what take_shot later requires before it
 * captures anything. take_shot counts frames in Shot, requests captures on the chosen frames and
 * finally asks the app to exit.
 */
#include "view/detail/systems.hpp"

#include <cmath>

namespace vorl::view {

using namespace engine;

namespace {

// The rotation whose -Z points along the direction with +Y up; zero or non-finite: -Z.
glm::quat towards(glm::vec3 d) {
    // Normalizing a zero vector would give NaN, so lengths below 1e-6 fall back to -Z as well.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z) ||
        glm::dot(d, d) < 1e-12f)
        d = {0, 0, -1};
    Transform t;
    t.look_at(glm::normalize(d));
    return t.rotation;
}

}  // namespace

EntityCommands camera_bundle(Commands& commands, Assets<render::Image>& images, bool screenshot,
                             glm::vec3 position, glm::vec3 direction) {
    render::Camera3dBundle bundle;
    bundle.tonemapping = render::Tonemapping::None;
    render::Perspective p;
    // The half-height tangent is 9/16, about 58.7 degrees vertically; at a 16:9 aspect the
    // half-width tangent is 1, exactly 90 degrees horizontally.
    p.fov_y = 2.0f * std::atan(9.0f / 16.0f);
    p.near = 0.05f;
    p.far = 1000.0f;
    bundle.projection = p;
    Transform t = Transform::from_translation(position);
    t.rotation = towards(direction);
    if (screenshot) {
        // The size is checked only if the RenderLimits resource exists.
        Size s = shot_size();
        // A size the GPU cannot take as a render target is refused, not attempted.
        if (const auto* limits = commands.world().resource<render::RenderLimits>();
            limits && (s.width > limits->max_texture_size || s.height > limits->max_texture_size)) {
            warn("view", "VORL_SHOT_SIZE ", s.width, "x", s.height,
                 " is larger than the renderer's limit of ", limits->max_texture_size,
                 "; using 1280x720");
            s = Size{};
        }
        bundle.camera.target.image = images.add(image::render_target(s.width, s.height, true));
        // One logical pixel per image pixel.
        bundle.camera.target.scale_factor = 1.0f;
    }
    EntityCommands e =
        commands.spawn(bundle.marker, bundle.camera, bundle.projection, bundle.tonemapping, t);
    e.insert(render::NoIndirectDrawing{});
    return e;
}

void take_shot(Commands commands, ResMut<Shot> shot,
               Query<Entity, const render::Camera&, With<render::Camera3d>> cameras,
               MessageWriter<AppExit> exit, OptRes<PendingSaves> pending) {
    // Frames without exactly one 3D camera are not counted, so frame numbers start once it exists.
    auto one = cameras.single();
    if (!one) return;
    auto [entity, camera] = *one;
    (void)entity;
    shot->frame += 1;
    std::uint32_t e = shot->frame;
    std::uint32_t f = shot->shot_frame;
    if (!camera.target.image) return;  // a window: counted, never captured

    auto seq = env("VORL_SEQ");
    std::uint32_t l =
        sequence_length(seq ? std::optional<std::string_view>(*seq) : std::nullopt, shot->path);
    if (should_capture(e, f, l)) {
        std::string path = capture_name(shot->path, e);
        // The pending count lives in a shared cell so the exit can wait for the save.
        PendingSaves saves = pending ? *pending : PendingSaves{};
        // Raised before the request is spawned, and lowered by the callback after the save
        // attempt, whether or not it succeeded. The callback holds its own copy of saves.
        ++*saves.in_flight;
        commands.spawn(
            render::Screenshot{*camera.target.image, [path, saves](const render::Image& img) {
                                   if (!render::save_screenshot(img, path)) *saves.failed = true;
                                   --*saves.in_flight;
                               }});
        return;
    }
    // Equality sends the exit on a single frame: with shot_frame 10, on frame 70.
    if (e == f + 60u) exit.write(AppExit::success());
}

}  // namespace vorl::view
