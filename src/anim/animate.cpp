// The animator: clip timing, cross-fades, the upper-body slot, root motion and node opacity.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "anim/detail/systems.hpp"

namespace vorl::anim {

using engine::Entity;

std::uint8_t loop_mode_of(std::string_view word) {
    if (word == "loop") return kLoop;
    if (word == "onceidle" || word == "lonceidle") return kOnceIdle;
    if (word == "onceLowerbody") return kOnceLowerBody;
    return kOnce;
}

Animator::Animator(ClipRef clip, std::uint8_t mode) {
    main.clip = std::move(clip);
    main.mode = mode;
}

Animator Animator::effect(ClipRef clip, ModelRef model, float time, float speed,
                          std::uint8_t mode) {
    Animator a(std::move(clip), mode);
    a.main.time = time;
    a.speed = speed;
    a.model = std::move(model);
    return a;
}

void play_blended(Animator& a, ClipRef clip, std::uint8_t mode, float blend) {
    if (blend > 0.0f && a.main.clip)
        a.blend = BlendSource{a.main, blend, 0.0f};
    else
        a.blend.reset();
    a.main = Playing{std::move(clip), mode, 0.0f};
}

void play_upper(Animator& a, ClipRef clip, std::uint8_t mode, float blend) {
    UpperSlot slot;
    slot.play = Playing{std::move(clip), mode, 0.0f};
    slot.blend_in = blend > 0.0f ? blend : 0.0f;
    a.upper = std::move(slot);
}

void fade_upper(Animator& a, float seconds) {
    if (!a.upper || a.upper->fading) return;
    if (!(seconds > 0.0f)) {
        a.upper.reset();
        return;
    }
    a.upper->fading = true;
    a.upper->fade_time = seconds;
    a.upper->fade_elapsed = 0.0f;
}

UpperState upper_state(const Animator& a) {
    if (!a.upper) return UpperState::None;
    return a.upper->fading ? UpperState::Fading : UpperState::Playing;
}

namespace {

// Frame times are sums of float deltas: a 0.2 s blend run in four 0.05 s frames must end on
// the fourth, not one frame later.
constexpr float kTimeEpsilon = 1e-5f;

bool reached(float elapsed, float duration) {
    return elapsed >= duration - kTimeEpsilon;
}

const elu::Track* find_track(const ClipRef& clip, std::string_view node) {
    return clip ? clip->find(node) : nullptr;
}

glm::vec3 root_position(const elu::Track* root, float time) {
    if (!root || root->position.empty()) return glm::vec3(0.0f);
    return elu::sample(*root, time).position;
}

// Moves the play time by `step` seconds (looping clips wrap, others stop at their ends) and
// returns how far the root bone travelled on the ground meanwhile, across every wrap.
glm::vec3 advance(Playing& p, float step, const elu::Track* root) {
    const float length = p.length();
    if (!std::isfinite(step)) step = 0.0f;
    if (!(length > 0.0f)) {
        p.time = 0.0f;
        return glm::vec3(0.0f);
    }
    const float old_time = std::isfinite(p.time) ? p.time : 0.0f;
    glm::vec3 moved(0.0f);
    if (p.mode == kLoop) {
        const float unwrapped = old_time + step;
        const float wraps = std::floor(unwrapped / length);
        float now = unwrapped - wraps * length;
        if (!(now >= 0.0f) || now >= length) now = 0.0f;  // rounding at the seam
        if (root && !root->position.empty()) {
            const glm::vec3 cycle = root_position(root, length) - root_position(root, 0.0f);
            // Only the wraps of this step count: a time given past the end starts there.
            const float start_wraps = std::floor(old_time / length);
            const float start = old_time - start_wraps * length;
            moved = root_position(root, now) - root_position(root, start) +
                    (wraps - start_wraps) * cycle;
        }
        p.time = now;
    } else {
        const float start = std::clamp(old_time, 0.0f, length);
        float now = std::clamp(start + step, 0.0f, length);
        if (reached(now, length)) now = length;
        moved = root_position(root, now) - root_position(root, start);
        p.time = now;
    }
    return {moved.x, 0.0f, moved.z};
}

elu::Pose mix(const elu::Pose& a, const elu::Pose& b, float t) {
    elu::Pose out;
    out.position = glm::mix(a.position, b.position, t);
    out.rotation = glm::slerp(a.rotation, b.rotation, t);
    out.scale = glm::mix(a.scale, b.scale, t);
    out.opacity = a.opacity + (b.opacity - a.opacity) * t;
    return out;
}

// The pose of one node in one clip; the root bone held at its first-frame place if pinned.
elu::Pose pose_in(const elu::Track* track, float time, const elu::Pose& rest, bool root,
                  const Animator& a) {
    if (!track) return rest;
    elu::Pose pose = elu::sample(*track, time, rest);
    if (root && !track->position.empty() && (a.pin_horizontal || a.pin_vertical)) {
        const glm::vec3 first = track->position.front().value;
        if (a.pin_horizontal) {
            pose.position.x = first.x;
            pose.position.z = first.z;
        }
        if (a.pin_vertical) pose.position.y = first.y;
    }
    return pose;
}

bool has_opacity(const elu::Track* t) {
    return t && !t->opacity.empty();
}

using NodeQuery = engine::Query<const engine::Children*, const engine::Name*, const NodeAlpha*,
                                engine::Has<Animator>>;

// The named entities below the root, depth first, not entering another model's root.
void collect(NodeQuery& nodes, Entity e, bool upper, std::vector<Binding>& out) {
    auto item = nodes.get(e);
    if (!item) return;
    const auto [children, name, alpha, own_animator] = *item;
    (void)alpha;
    (void)own_animator;
    if (!children) return;
    for (Entity child : children->list) {
        auto c = nodes.get(child);
        if (!c) continue;
        const auto [grand, child_name, child_alpha, child_animator] = *c;
        (void)grand;
        (void)child_alpha;
        if (child_animator) continue;
        bool child_upper = upper;
        if (child_name) {
            Binding b;
            b.entity = child;
            b.name = child_name->value;
            b.spine = b.name == kUpperBodyBone;
            child_upper = upper || b.spine;
            b.upper = child_upper;
            b.root = b.name == kRootBone;
            out.push_back(std::move(b));
        }
        collect(nodes, child, child_upper, out);
    }
}

// Finds the nodes again and takes their rest poses: from the model when the animator has one,
// else kept from the last binding, else the node's transform now (as built, before posing).
void bind(Animator& a, Entity root, NodeQuery& nodes,
          engine::Query<engine::Transform&>& transforms) {
    std::vector<Binding> found;
    collect(nodes, root, false, found);
    for (Binding& b : found) {
        if (auto n = nodes.get(b.entity))
            if (const NodeAlpha* alpha = std::get<2>(*n)) b.alpha = alpha->value;
        const int index = a.model ? a.model->find(b.name) : -1;
        if (index >= 0) {
            b.rest = elu::local_rest(*a.model, static_cast<std::size_t>(index));
            continue;
        }
        auto old = std::find_if(a.cache.nodes.begin(), a.cache.nodes.end(),
                                [&](const Binding& o) { return o.entity == b.entity; });
        if (old != a.cache.nodes.end()) {
            b.rest = old->rest;
        } else if (auto t = transforms.get(b.entity)) {
            const engine::Transform& tr = t.get();
            b.rest.position = tr.translation;
            b.rest.rotation = tr.rotation;
            b.rest.scale = tr.scale;
        }
    }
    a.cache.nodes = std::move(found);
    a.cache.stale = a.cache.nodes.empty();  // nodes spawned later are looked for again
    a.cache.main = a.cache.source = a.cache.overlay = nullptr;  // tracks resolved below
}

void resolve_tracks(Animator& a) {
    const ClipRef none;
    const ClipRef& source = a.blend ? a.blend->from.clip : none;
    const ClipRef& overlay = a.upper ? a.upper->play.clip : none;
    BindCache& c = a.cache;
    if (c.main == a.main.clip.get() && c.source == source.get() && c.overlay == overlay.get())
        return;
    for (Binding& b : c.nodes) {
        b.main = find_track(a.main.clip, b.name);
        b.source = find_track(source, b.name);
        b.overlay = b.upper ? find_track(overlay, b.name) : nullptr;
    }
    c.main = a.main.clip.get();
    c.source = source.get();
    c.overlay = overlay.get();
}

const elu::Track* root_track(const BindCache& c, const elu::Track* Binding::*which) {
    for (const Binding& b : c.nodes)
        if (b.root) return b.*which;
    return nullptr;
}

// Advances the clocks of one animator by dt and adds the frame's root motion.
void step(Animator& a, float dt) {
    const float rate = a.speed;
    const glm::vec3 main_moved = advance(a.main, dt * rate, root_track(a.cache, &Binding::main));
    glm::vec3 moved = main_moved;
    if (a.blend) {
        BlendSource& b = *a.blend;
        const glm::vec3 source_moved =
            advance(b.from, dt * rate, root_track(a.cache, &Binding::source));
        const float w = std::clamp(b.elapsed / b.duration, 0.0f, 1.0f);
        moved = glm::mix(source_moved, main_moved, w);
        b.elapsed += dt;
    }
    if (std::isfinite(moved.x) && std::isfinite(moved.z)) a.root_motion += moved;

    if (a.upper) {
        UpperSlot& u = *a.upper;
        advance(u.play, dt * rate * a.upper_speed * u.speed, nullptr);
        u.elapsed += dt;
        if (u.fading) {
            u.fade_elapsed += dt;
            if (reached(u.fade_elapsed, u.fade_time)) a.upper.reset();
        } else if (u.play.mode != kLoop && reached(u.play.time, u.play.length())) {
            // A clip played once leaves the upper body by itself rather than freezing it.
            fade_upper(a);
        }
    }
}

}  // namespace

void animate(engine::Query<Entity, Animator&> animators,
             engine::Query<engine::Transform&> transforms, NodeQuery nodes,
             engine::Res<engine::Time<>> time, engine::Commands commands) {
    const float dt = time->delta_secs();
    for (auto [root, animator] : animators) {
        Animator& a = *animator;  // the clocks advance every frame
        if (a.cache.stale) bind(a, root, nodes, transforms);
        resolve_tracks(a);

        step(a, dt);
        if (a.blend && reached(a.blend->elapsed, a.blend->duration)) a.blend.reset();
        resolve_tracks(a);

        const float blend_w =
            a.blend ? std::clamp(a.blend->elapsed / a.blend->duration, 0.0f, 1.0f) : 1.0f;
        float upper_w = 0.0f;
        if (a.upper) {
            const UpperSlot& u = *a.upper;
            upper_w = u.blend_in > 0.0f ? std::min(1.0f, u.elapsed / u.blend_in) : 1.0f;
            if (u.fading) upper_w *= std::max(0.0f, 1.0f - u.fade_elapsed / u.fade_time);
        }
        const float pitch = std::clamp(a.pitch, -1.0f, 1.0f);

        for (Binding& b : a.cache.nodes) {
            auto t = transforms.get(b.entity);
            if (!t) {
                a.cache.stale = true;  // a node went away
                continue;
            }
            elu::Pose pose = pose_in(b.main, a.main.time, b.rest, b.root, a);
            if (a.blend) {
                const elu::Pose from = pose_in(b.source, a.blend->from.time, b.rest, b.root, a);
                pose = mix(from, pose, blend_w);
            }
            if (b.overlay && upper_w > 0.0f) {
                const elu::Pose over = pose_in(b.overlay, a.upper->play.time, b.rest, false, a);
                pose = mix(pose, over, upper_w);
            }
            if (b.spine && pitch != 0.0f) {
                // Positive pitch looks up: a turn about the parent's X axis (left) by -pitch.
                pose.rotation = glm::angleAxis(-pitch, glm::vec3(1, 0, 0)) * pose.rotation;
            }
            engine::Transform& tr = *t;
            tr.translation = pose.position;
            tr.rotation = pose.rotation;
            tr.scale = pose.scale;

            const bool animated =
                has_opacity(b.main) || has_opacity(b.source) || has_opacity(b.overlay);
            if (!animated && b.alpha < 0.0f) continue;
            const float alpha =
                std::isfinite(pose.opacity) ? std::clamp(pose.opacity, 0.0f, 1.0f) : 1.0f;
            if (alpha != b.alpha) {
                commands.entity(b.entity).insert(NodeAlpha{alpha});
                b.alpha = alpha;
            }
        }
    }
}

void AnimPlugin::build(engine::App& app) {
    // After the frame's clip changes, before the poses are propagated to the meshes.
    app.add_systems(
        engine::PostUpdate,
        engine::SystemConfigs(animate).in_set(AnimSystems{}).before(engine::TransformSystems{}));
}

}  // namespace vorl::anim
