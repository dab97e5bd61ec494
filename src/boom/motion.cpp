// The life of explosion pieces: puffs drift, swell and roll toward the camera, rings spread,
// sparks and chunks fly and bounce; all fade through their frame materials and go at the end.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "boom/boom.hpp"
#include "util/util.hpp"

namespace vorl::boom {

namespace {

// One long frame never moves or ages a piece by more than 50 ms.
float step_of(const engine::Time<>& time) {
    // Ageing and movement share this step, so below 20 frames a second pieces slow down and last
    // longer instead of jumping.
    return std::min(time.delta_secs(), 0.05f);
}

// The frame of `style` for life fraction t, set only when it differs; its index.
std::size_t flip(const Style& style, float t,
                 engine::Mut<engine::render::MeshMaterial3d<StandardMaterial>>& material) {
    // Must come before size() - 1, which would wrap for an empty style.
    if (style.empty()) return 0;
    // Rounds to the nearest frame, so the first and last show for half as long as the others. With
    // 20 frames, t = 0.5 gives 9.5 and so frame 10.
    const float at = std::round(std::max(t, 0.0f) * float(style.size() - 1));
    const std::size_t frame = std::min(static_cast<std::size_t>(at), style.size() - 1);
    if (material.get().material != style[frame]) material.get_mut().material = style[frame];
    return frame;
}

// The frame of the piece's style and its visibility with it.
void flip_and_show(const Look& look, std::uint64_t style, float t,
                   engine::Mut<engine::render::MeshMaterial3d<StandardMaterial>>& material,
                   engine::Mut<engine::Visibility>& visibility) {
    // An unknown style leaves the material and visibility as they were.
    if (style >= look.styles.size()) return;
    // Visibility has to follow the frame, because look.shows marks frames of zero alpha as hidden.
    // The component is optional in the queries, hence the null test that follows.
    const engine::Visibility v = visibility_of(look, style, flip(look.styles[style], t, material));
    if (visibility) visibility.set_if_neq(v);
}

}  // namespace

void puffs(engine::Res<engine::Time<>> time, engine::Res<col::MapCollision> collision,
           engine::Res<Look> look, CameraQuery cameras,
           engine::Query<Entity, engine::Transform&, Puff&,
                         engine::render::MeshMaterial3d<StandardMaterial>&, engine::Visibility*>
               alive,
           engine::Commands commands) {
    const float dt = step_of(*time);
    glm::quat facing(1.0f, 0.0f, 0.0f, 0.0f);
    for (const engine::GlobalTransform& g : cameras) {
        // Puffs copy the camera's orientation instead of each aiming at its position, so they all
        // lie parallel to the view. Without a camera they keep the identity rotation.
        facing = glm::normalize(g.to_transform().rotation);
        break;
    }
    for (auto [e, transform, puff, material, visibility] : alive) {
        Puff& p = puff.get_mut();
        p.age += dt;
        const float t = p.age / p.life;
        // The negated form also removes a piece whose life fraction is NaN, as 0 / 0 gives. Past
        // this point t is below 1, which the power and the frame choice rely on.
        if (!(t < 1.0f)) {
            commands.entity(e).despawn();
            continue;
        }
        // Swells fast at first and then slows. With ease 2, t = 0.5 has covered 1 - 0.25 = 0.75 of
        // the way, so a puff growing from 1 to 3 is at 2.5.
        const float R =
            p.start_size + (p.end_size - p.start_size) * (1.0f - std::pow(1.0f - t, float(p.ease)));
        // The floor of 0 stops a strong drag from reversing the motion. Since rise is added after
        // the drag, the upward speed settles at rise / drag: 1.0 / 2.0 gives a fireball 0.5.
        const float S = std::max(0.0f, 1.0f - p.drag * dt);
        p.velocity = {p.velocity.x * S, p.velocity.y * S + p.rise * dt, p.velocity.z * S};
        engine::Transform& tr = transform.get_mut();
        // The padding grows with the puff, so a large one stops further from a wall than a small
        // one.
        const Swept moved = sweep_point(*collision, tr.translation, p.velocity * dt, 0.2f * R);
        // Removes just the part of the velocity along the normal, so the puff slides on: (3, -2,
        // 0) on a floor becomes (3, 0, 0).
        if (moved.hit) p.velocity -= moved.normal * glm::dot(p.velocity, moved.normal);
        tr.translation = moved.pos;
        // The roll is applied in the quad's own plane before it is turned to the camera. It is
        // worked out afresh from the age, so no rounding builds up.
        tr.rotation = facing * glm::angleAxis(p.angle + p.spin * p.age, glm::vec3(0, 0, 1));
        tr.scale = glm::vec3(R);
        flip_and_show(*look, p.style, t, material, visibility);
    }
}

void rings(engine::Res<engine::Time<>> time, engine::Res<Look> look,
           engine::Query<Entity, engine::Transform&, Ring&,
                         engine::render::MeshMaterial3d<StandardMaterial>&, engine::Visibility*>
               alive,
           engine::Commands commands) {
    const float dt = step_of(*time);
    for (auto [e, transform, ring, material, visibility] : alive) {
        Ring& r = ring.get_mut();
        r.age += dt;
        const float t = r.age / r.life;
        if (!(t < 1.0f)) {
            commands.entity(e).despawn();
            continue;
        }
        // A cubic ease-out: at t = 0.5 the ring has covered 0.875 of its growth. Only the scale is
        // written, so the ring stays flat where `ring` laid it.
        const float k = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
        transform.get_mut().scale = glm::vec3(r.start_size + (r.end_size - r.start_size) * k);
        flip_and_show(*look, r.style, t, material, visibility);
    }
}

void sparks(engine::Res<engine::Time<>> time, engine::Res<col::MapCollision> collision,
            engine::Res<Look> look,
            engine::Query<Entity, engine::Transform&, Spark&,
                          engine::render::MeshMaterial3d<StandardMaterial>&>
                alive,
            engine::Commands commands) {
    const float dt = step_of(*time);
    for (auto [e, transform, spark, material] : alive) {
        Spark& s = spark.get_mut();
        s.age += dt;
        const float t = s.age / s.life;
        if (!(t < 1.0f)) {
            commands.entity(e).despawn();
            continue;
        }
        engine::Transform& tr = transform.get_mut();
        // A resting spark skips movement but still ages, shrinks and changes colour below.
        if (!s.resting) {
            s.velocity.y -= 14.0f * dt;
            // With the step capped at 0.05 this factor is at least 0.97, so it cannot turn the
            // velocity round.
            s.velocity *= 1.0f - 0.6f * dt;
            const Swept moved = sweep_point(*collision, tr.translation, s.velocity * dt, 0.02f);
            tr.translation = moved.pos;
            if (moved.hit) {
                const float vn = glm::dot(s.velocity, moved.normal);
                // Splits the velocity at the surface: 0.35 of the normal part comes back reversed
                // and 0.7 of the sliding part stays. (4, -10, 0) on a floor becomes (2.8, 3.5, 0),
                // a speed of about 4.5.
                s.velocity = -0.35f * vn * moved.normal + 0.7f * (s.velocity - vn * moved.normal);
                ++s.bounces;
                // Comes to rest at the fourth bounce, or sooner once slower than 1.5.
                if (s.bounces > 3 || glm::length(s.velocity) < 1.5f) {
                    s.resting = true;
                    s.velocity = glm::vec3(0.0f);
                }
            }
            // Below a speed of 0.2 the spark keeps its last rotation; a velocity of zero has no
            // direction to turn towards.
            if (glm::dot(s.velocity, s.velocity) > 0.04f)
                tr.rotation = util::rotation_towards(s.velocity);
        }
        const float f = 1.0f - t;
        // Shrinks to nothing over the life and stretches along Z, the long side of the spark mesh,
        // with speed: at speed 10 it is 2.2 times as long.
        tr.scale = {f, f, (1.0f + 0.12f * glm::length(s.velocity)) * f};
        if (kEmbers < look->styles.size()) (void)flip(look->styles[kEmbers], t, material);
    }
}

void chunks(engine::Res<engine::Time<>> time, engine::Res<col::MapCollision> collision,
            engine::Res<Look> look, engine::Query<Entity, engine::With<Puff>> puffs,
            engine::Query<Entity, engine::Transform&, Chunk&> alive, engine::Commands commands) {
    const float dt = step_of(*time);
    const std::size_t live_puffs = puffs.count();
    // Room for trail puffs, counted once and then lowered by hand as this loop spawns them.
    std::size_t budget = live_puffs >= kMaxPuffs ? 0 : kMaxPuffs - live_puffs;
    for (auto [e, transform, chunk] : alive) {
        Chunk& c = chunk.get_mut();
        c.age += dt;
        // A NaN age fails the first comparison, so the second test is what removes such a chunk.
        if (c.age >= c.life || !std::isfinite(c.age)) {
            commands.entity(e).despawn();
            continue;
        }
        engine::Transform& tr = transform.get_mut();
        if (!c.resting) {
            c.velocity.y -= 22.0f * dt;
            const Swept moved = sweep_point(*collision, tr.translation, c.velocity * dt, 0.06f);
            tr.translation = moved.pos;
            const glm::vec3 w = c.spin * dt;
            const float turn = glm::length(w);
            // The test guards the division that yields the axis. The new turn multiplies from the
            // left, so the chunk tumbles about world axes, and normalising stops rounding from
            // building up.
            if (turn != 0.0f && std::isfinite(turn))
                tr.rotation = glm::normalize(glm::angleAxis(turn, w / turn) * tr.rotation);
            if (moved.hit) {
                const float vn = glm::dot(c.velocity, moved.normal);
                c.velocity = -0.35f * vn * moved.normal + 0.6f * (c.velocity - vn * moved.normal);
                c.spin *= 0.6f;
                // Once at rest the chunk stops falling, tumbling and smoking, but still ages and
                // shrinks.
                if (glm::length(c.velocity) < 1.2f) {
                    c.resting = true;
                    c.velocity = glm::vec3(0.0f);
                }
            }
            c.trail -= dt;
            // Trails leave the last 40 places free for other puffs: with room for 43, three trail
            // puffs spawn and then none. The timer stays at or below zero while refused, so a
            // young chunk resumes as soon as there is room.
            if (c.trail <= 0.0f && c.age < 0.9f && budget > 40) {
                c.trail = 0.1f;
                --budget;
                Puff p;
                p.start_size = 0.2f + 0.15f * c.size;
                p.end_size = 0.6f + 0.4f * c.size;
                // Look is read-only here, so no random draw is available; the age picks between
                // two styles and sets the angle instead. An age of 0.25 gives 25, which is odd,
                // and so the second style.
                p.style = kSoot + static_cast<std::uint64_t>(std::floor(c.age * 100.0f)) % 2;
                p.life = 0.9f;
                p.ease = 2;
                p.drag = 1.0f;
                p.rise = 0.5f;
                p.angle = 53.0f * c.age;
                p.spin = 0.4f;
                spawn_puff(commands, *look, tr.translation, p);
            }
        }
        // Holds full size until the last half second, then shrinks: with 0.25 s left the factor is
        // 0.5. The age check above keeps it positive.
        tr.scale = glm::vec3(std::min(2.0f * (c.life - c.age), 1.0f) * c.size);
    }
}

}  // namespace vorl::boom
