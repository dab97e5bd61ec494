// The location ping: every 3 s the positions of the located spies are taken, and a local tracker
// sees one marker per spy at the pinged point, or at the screen's edge when it is off screen.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "game/trace.hpp"
#include "spy/detail/systems.hpp"
#include "ui/ui.hpp"

namespace vorl::spy {

using namespace engine;
namespace eui = engine::ui;

namespace {

// Seconds. The countdown restarts from this full value at each ping, so the overshoot of a frame
// is not carried into the next interval.
constexpr float kPingInterval = 3.0f;
constexpr float kLeftEdge = 16.0f;
// Measured from the right border to the marker's left side, so a label placed there has 200 pixels
// to run in. On the left the text runs inwards, and 16 is enough.
constexpr float kRightInset = 200.0f;
constexpr float kRowStep = 24.0f;
constexpr glm::vec4 kMarkerColor{1.0f, 0.302f, 0.239f, 1.0f};

// The order of the engine's 64-bit entity value: generation ascending, then index descending.
bool entity_before(Entity a, Entity b) {
    if (a.generation != b.generation) return a.generation < b.generation;
    // With equal generations the higher index comes first: index 7 sorts before index 3.
    return a.index > b.index;
}

// The size is in logical pixels: the camera's viewport if it has an area, else its UI target, each
// divided by its scale factor. A target 1920 wide at scale 1.5 gives 1280. A scale that is not
// positive counts as 1, and with no usable size the view keeps its default.
View view_of(Entity camera_entity, const render::Camera& camera, const GlobalTransform& transform,
             const render::Projection* projection, const eui::UiTargets* targets) {
    View view;
    if (camera.viewport && camera.viewport->size.x > 0 && camera.viewport->size.y > 0) {
        const float scale = camera.target.scale_factor > 0.0f ? camera.target.scale_factor : 1.0f;
        view.size = glm::vec2(camera.viewport->size) / scale;
    } else if (targets) {
        const eui::UiTarget& target = targets->of(camera_entity);
        const float scale = target.scale_factor > 0.0f ? target.scale_factor : 1.0f;
        if (target.size.x > 0.0f && target.size.y > 0.0f) view.size = target.size / scale;
    }
    view.world_to_camera = glm::inverse(transform.matrix);
    if (projection) view.projection = *projection;
    return view;
}

}  // namespace

std::optional<glm::vec2> project(const View& view, glm::vec3 world) {
    const glm::vec3 p = glm::vec3(view.world_to_camera * glm::vec4(world, 1.0f));
    // The camera looks down its negative z, so a point at or behind its plane has no place on the
    // screen. The negated test also turns away NaN.
    if (!(p.z < 0.0f)) return std::nullopt;
    glm::vec2 ndc;
    const float aspect = view.size.x / view.size.y;
    if (!view.projection || std::holds_alternative<render::Perspective>(*view.projection)) {
        const float fov = view.projection ? std::get<render::Perspective>(*view.projection).fov_y
                                          : render::Perspective{}.fov_y;
        // With a 90 degree field f is 1: at aspect 2 a point at x = 5, z = -10 lands at ndc x = 5
        // / 2 / 10 = 0.25.
        const float f = 1.0f / std::tan(fov * 0.5f);
        ndc = glm::vec2(p.x * f / aspect, p.y * f) / -p.z;
    } else {
        const auto& o = std::get<render::Orthographic>(*view.projection);
        // Without a height of its own the projection spans the view's, which makes one world unit
        // one logical pixel at scale 1.
        const float height = (o.height > 0.0f ? o.height : view.size.y) * o.scale;
        ndc = glm::vec2(p.x / (height * aspect * 0.5f), p.y / (height * 0.5f));
    }
    // Ndc runs from -1 to 1 with y up, the screen from the top left with y down: ndc y = 1 becomes
    // row 0.
    const glm::vec2 screen((ndc.x + 1.0f) * 0.5f * view.size.x,
                           (1.0f - ndc.y) * 0.5f * view.size.y);
    // A view of 0 by 0 has a NaN aspect, which ends here instead of reaching a node's position.
    if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return std::nullopt;
    return screen;
}

// Points off screen go to a column at the left or right edge, stacked downwards from mid-height.
// Each column has its own counter, which the caller zeroes every frame. In a 1280 by 720 view the
// first two on the right stand at (1080, 360) and (1080, 384).
glm::vec2 place_marker(const View& view, glm::vec3 p, std::size_t& left, std::size_t& right) {
    if (const std::optional<glm::vec2> at = project(view, p))
        if (at->x >= 0.0f && at->x <= view.size.x && at->y >= 0.0f && at->y <= view.size.y)
            return *at;
    // Camera-space x is not divided by depth, so a spy behind the camera keeps his true side
    // instead of being mirrored.
    const float side = glm::vec3(view.world_to_camera * glm::vec4(p, 1.0f)).x;
    const bool on_right = side >= 0.0f;
    std::size_t& k = on_right ? right : left;
    const glm::vec2 at(on_right ? view.size.x - kRightInset : kLeftEdge,
                       view.size.y / 2.0f + kRowStep * static_cast<float>(k));
    ++k;
    return at;
}

std::string marker_label(const std::string& name, float distance) {
    return name + " " + game::fixed(distance, 0) + "M";
}

void ping(
    Commands commands, Res<Time<>> time,
    Query<Entity, const render::Camera&, const GlobalTransform&, const render::Projection*,
          With<render::Camera3d>>
        cameras,
    Query<Has<modes::Spy>, With<game::Player>> players,
    Query<Entity, const GlobalTransform&, const Name*, With<modes::Located>, Without<game::Dead>>
        located,
    Query<Entity, const Blip&, eui::Node&, eui::Text&> markers, ResMut<Seen> seen,
    OptRes<eui::UiScale> scale, OptRes<eui::UiTargets> targets) {
    const auto clear_markers = [&] {
        for (auto [e, blip, node, text] : markers) commands.entity(e).despawn();
    };
    auto camera = cameras.single();
    auto me = players.single();
    // Needs exactly one camera and one player, who must not be a spy himself. The snapshot and the
    // countdown stay as they are, so the countdown stands still meanwhile.
    if (!camera || !me || *me) return clear_markers();
    if (located.empty()) {
        // Back to a countdown of 0, so the next spy to be located is pinged in that same frame.
        // Written only when there is something to reset.
        if (!seen.get().snapshot.empty() || seen.get().next_ping != 0.0f) *seen = Seen{};
        return clear_markers();
    }

    if (seen.get().next_ping - time->delta_secs() <= 0.0f) {
        Seen& s = seen.get_mut();
        s.next_ping = kPingInterval;
        s.snapshot.clear();
        for (auto [e, transform, name] : located) s.snapshot[e] = transform.translation();
        info("spy ping", s.snapshot.size(), " spies triangulated");
    } else {
        seen->next_ping -= time->delta_secs();
    }

    auto [camera_entity, cam, camera_transform, projection] = *camera;
    const View view =
        view_of(camera_entity, cam, camera_transform, projection, targets ? &*targets : nullptr);
    // The eye is read every frame while the pinged points stand still, so markers and distances
    // follow the tracker between pings.
    const glm::vec3 eye = camera_transform.translation();
    const float ui_scale = scale && scale->value > 0.0f ? scale->value : 1.0f;

    struct Character {
        Entity entity;
        std::string name;
    };
    std::vector<Character> order;
    for (auto [e, transform, name] : located) order.push_back({e, name ? name->value : ""});
    // Edge rows are handed out in this order, so a fixed order keeps the labels from swapping rows
    // between frames.
    std::stable_sort(order.begin(), order.end(), [](const Character& a, const Character& b) {
        return entity_before(a.entity, b.entity);
    });

    std::unordered_set<Entity, EntityHash> marked;
    std::size_t left = 0, right = 0;
    for (const Character& c : order) {
        auto pinged = seen.get().snapshot.find(c.entity);
        // Located since the last ping: no marker until the next one takes his position.
        if (pinged == seen.get().snapshot.end()) continue;
        const glm::vec3 p = pinged->second;
        marked.insert(c.entity);
        const glm::vec2 at = place_marker(view, p, left, right) / ui_scale;
        const std::string label = marker_label(c.name, glm::length(p - eye));

        bool found = false;
        for (auto [e, blip, node, text] : markers) {
            if (blip.target != c.entity) continue;
            found = true;
            node->left = eui::px(at.x);
            node->top = eui::px(at.y);
            if (text.get().text != label) text->text = label;
        }
        if (found) continue;
        eui::Node node;
        node.position_type = eui::PositionType::Absolute;
        node.left = eui::px(at.x);
        node.top = eui::px(at.y);
        eui::TextFont font;
        font.font = ui::FONT_BOLD;
        font.font_size = 20.0f;
        commands.spawn(Blip{c.entity}, eui::UiTargetCamera{camera_entity}, node, eui::Text{label},
                       font, eui::TextColor{kMarkerColor},
                       eui::TextShadow{{0.0f, 1.5f}, {0.0f, 0.0f, 0.0f, 0.65f}});
    }
    // Also removes the marker of a spy who is no longer located or has died, though his point may
    // stay in the snapshot until the next ping.
    for (auto [e, blip, node, text] : markers)
        if (!marked.count(blip.target)) commands.entity(e).despawn();
}

}  // namespace vorl::spy
