// Effect models for the frame's effect requests: muzzle flashes at the shooter's muzzle nodes,
// named models in the world or on a character, and models turned toward the camera.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "combat/detail/fx_systems.hpp"
#include "util/util.hpp"

namespace vorl::combat {

namespace {

using NodeQuery = engine::Query<const engine::Children*, const engine::Name*,
                                const engine::GlobalTransform*, const engine::Visibility*>;

constexpr float kMuzzleScale = 0.5f;
// In metres; the offset uses the node's rotation alone, so the node's scale does not stretch it.
constexpr float kMuzzleLift = 0.15f;  // along the muzzle node's +Y

bool is_muzzle(std::string_view name) {
    constexpr std::string_view kMuzzle = "muzzle_flash";
    if (name.size() != kMuzzle.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Folds ASCII capitals by hand, so "Muzzle_Flash" matches whatever the locale.
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        if (c != kMuzzle[i]) return false;
    }
    return true;
}

// IEEE total order as a signed integer key.
std::int32_t total_order(float f) {
    std::int32_t i;
    std::memcpy(&i, &f, sizeof i);
    // Flipping the lower 31 bits of a negative float reverses the order of its magnitudes, so -2
    // sorts below -1 and -0 (key -1) just below +0 (key 0). NaN gets a fixed place as well, which
    // keeps the sort's comparison consistent where a plain < would not.
    return i < 0 ? i ^ 0x7fffffff : i;
}

// The visible "muzzle_flash" nodes below the shooter, breadth first.
std::vector<detail::MuzzlePoint> muzzle_points(NodeQuery& nodes, Entity shooter) {
    std::vector<detail::MuzzlePoint> out;
    std::deque<Entity> queue;
    // An entity the query does not find counts as visible here; the walk then drops it when its
    // own lookup fails.
    const auto hidden = [&](Entity e) {
        auto node = nodes.get(e);
        if (!node) return false;
        const engine::Visibility* v = std::get<3>(*node);
        return v && *v == engine::Visibility::Hidden;
    };
    if (hidden(shooter)) return out;
    queue.push_back(shooter);
    while (!queue.empty()) {
        const Entity e = queue.front();
        queue.pop_front();
        auto node = nodes.get(e);
        if (!node) continue;
        const auto [children, name, world, visibility] = *node;
        if (e != shooter && name && world && is_muzzle(name->value)) {
            const glm::quat q = world->to_transform().rotation;
            // A quarter turn about X, built from the half angle of 45 degrees. Multiplied on the
            // right, it acts in the node's own frame and lays the model's -Z along the node's +Y,
            // the direction of the lift.
            const glm::quat quarter(std::cos(0.78539816f), std::sin(0.78539816f), 0.0f, 0.0f);
            out.push_back(
                {world->translation() + kMuzzleLift * (q * glm::vec3(0, 1, 0)), q * quarter});
        }
        if (!children) continue;
        // A hidden child is never queued, so everything below it is left out too, even nodes that
        // are not marked hidden themselves.
        for (Entity c : children->list)
            if (!hidden(c)) queue.push_back(c);
    }
    return out;
}

}  // namespace

namespace detail {

std::vector<MuzzlePoint> select_hand(std::vector<MuzzlePoint> points, std::uint8_t hand,
                                     glm::vec3 origin, glm::vec3 x) {
    if (hand == 2 || points.size() < 2) return points;
    // Sorts by signed distance along the right axis, leftmost first. Points at -0.2 and 0.3 give
    // the first to hand 1 and the second to hand 0. Ties keep the walk order, so the choice does
    // not flicker between frames with the same nodes.
    std::stable_sort(points.begin(), points.end(), [&](const MuzzlePoint& a, const MuzzlePoint& b) {
        return total_order(glm::dot(a.position - origin, x)) <
               total_order(glm::dot(b.position - origin, x));
    });
    return {hand % 2 == 1 ? points.front() : points.back()};
}

glm::quat facing_rotation(glm::vec3 pos, glm::vec3 camera, const std::optional<glm::vec3>& normal) {
    glm::vec3 d = glm::normalize(camera - pos);
    // A camera exactly at the model's position normalizes to NaN; +Z stands in for the view
    // direction.
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z)) d = {0, 0, 1};
    // NaN stands for "no normal", so one test below covers both an absent normal and one of zero
    // length.
    const glm::vec3 n = normal ? glm::normalize(*normal) : glm::vec3(NAN);
    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
        return util::rotation_towards(-d);
    // The view direction with its part along the normal removed, which leaves the heading within
    // the surface. For n = (0, 1, 0) and d = (0.6, 0.8, 0) this is (0.6, 0, 0), scaled to (1, 0,
    // 0).
    glm::vec3 t = d - n * glm::dot(n, d);
    const float len = glm::length(t);
    if (std::isfinite(len) && len > 0.0f) {
        t /= len;
    } else {
        // Seen straight along the normal there is no heading left, so a unit vector perpendicular
        // to n is built from n alone. Taking the sign of n.z keeps s + n.z away from zero: for n.z
        // = -1 it is -2. For n = (0, 1, 0) the result is (0, 0, -1).
        const float s = std::copysign(1.0f, n.z);
        const float a = -1.0f / (s + n.z);
        const float b = n.x * n.y * a;
        t = {b, s + n.y * n.y * a, -n.y};
    }
    // The columns are the model's X, Y and Z axes: Y on the normal, Z on the heading. The order of
    // the cross product keeps the basis right-handed, as quat_cast needs.
    return glm::normalize(glm::quat_cast(glm::mat3(glm::cross(n, t), n, t)));
}

}  // namespace detail

void spawn_elu_fx(engine::MessageReader<Vfx> requests, engine::ResMut<Fx> fx,
                  effect::FxAssets assets, engine::Commands commands, NodeQuery nodes,
                  CameraQuery cameras) {
    // The first camera found serves the whole frame; it stays empty when there is none.
    std::optional<glm::vec3> camera;
    for (const engine::GlobalTransform& c : cameras) {
        camera = c.translation();
        break;
    }
    const auto spawn = [&](std::string_view name, const engine::Transform& t) {
        return load_effect_model(*fx, name, t, assets, commands);
    };
    for (const Vfx& request : requests.read()) {
        if (const auto* m = std::get_if<Model>(&request)) {
            spawn(m->name, m->transform);
        } else if (const auto* o = std::get_if<ModelOwned>(&request)) {
            spawn(o->name, o->transform);
        } else if (const auto* a = std::get_if<Attached>(&request)) {
            // The model is spawned first and then hung on its target. If the target is no longer
            // alive, the model stays without a parent.
            const auto root = spawn(a->name, a->transform);
            if (root && commands.world().alive(a->target))
                commands.entity(*root).set_parent(a->target);
        } else if (const auto* m = std::get_if<Muzzle>(&request)) {
            std::vector<detail::MuzzlePoint> points = muzzle_points(nodes, m->shooter);
            auto shooter = nodes.get(m->shooter);
            // Choosing a hand needs the shooter's position and right axis; without a transform all
            // the points found are used.
            if (shooter && std::get<2>(*shooter)) {
                const engine::GlobalTransform& world = *std::get<2>(*shooter);
                points = detail::select_hand(std::move(points), m->hand, world.translation(),
                                             world.to_transform().rotation * glm::vec3(1, 0, 0));
            }
            // With no visible muzzle node, one flash is shown at the position and direction the
            // request carries.
            if (points.empty()) points.push_back({m->origin, util::rotation_towards(m->dir)});
            for (const detail::MuzzlePoint& p : points) {
                engine::Transform t = engine::Transform::from_translation(p.position);
                t.rotation = p.rotation;
                t.scale = glm::vec3(kMuzzleScale);
                spawn(m->name, t);
            }
        } else if (const auto* f = std::get_if<Facing>(&request)) {
            engine::Transform t = engine::Transform::from_translation(f->pos);
            // Without a camera, a point one metre along +Z takes its place, which gives a view
            // direction of +Z.
            t.rotation = detail::facing_rotation(
                f->pos, camera.value_or(f->pos + glm::vec3(0, 0, 1)), f->normal);
            t.scale = glm::vec3(f->scale);
            spawn(f->name, t);
        }
        // Blood, sparks and smoke are sprites.
    }
}

}  // namespace vorl::combat
