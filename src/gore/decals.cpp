// Pools under the dead, the ageing of every decal, drips running down walls, mist puffs and the
// drops that badly wounded characters shed.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/log.hpp"
#include "game/angles.hpp"
#include "gore/detail/spawn.hpp"

namespace vorl::gore {

namespace {

using detail::normalise_or_zero;

using game::kTwoPi;

// The shortest turn of +Z onto the unit normal n.
glm::quat arc_from_z(glm::vec3 n) {
    // For unit vectors this is the cosine of the angle between +Z and n.
    const float d = n.z;
    if (d > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Opposite to +Z both the cross product and 1 + d vanish and could not be normalised, so a
    // half turn about the vertical axis is used.
    if (d < -0.99999976f) return game::yaw_rotation(game::kPi);
    const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), n);
    // Adding 1 to the cosine halves the angle once normalised: n = +X gives (1, 0, 1, 0), a
    // quarter turn about Y.
    return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

std::optional<glm::quat> camera_rotation(CameraQuery& cameras) {
    for (const engine::GlobalTransform& global : cameras)
        return glm::normalize(global.to_transform().rotation);
    return std::nullopt;
}

}  // namespace

void pools(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::OptRes<game::Settings> settings, engine::Res<col::MapCollision> collision,
           engine::ResMut<Gore> gore_res,
           engine::Query<const engine::GlobalTransform&, engine::Added<game::Dead>,
                         engine::With<game::Vitals>, engine::Without<game::Npc>>
               dead,
           engine::Query<Entity, Pool&, engine::Transform&> spreading) {
    const float dt = time->delta_secs();
    for (auto [e, pool, transform] : spreading) {
        Pool& p = pool.get_mut();
        p.age += dt;
        // Growth starts at age 0, so a new pool stays at zero scale for its first 0.4 s. At age
        // 0.6 k is about 0.63, and at 3 about 0.99, where growth is stopped.
        const float k = 1.0f - std::exp(-std::max(p.age, 0.0f) / 0.6f);
        const float first = 2.0f * p.size * k / 0.6f;
        transform.get_mut().scale = {first, p.aspect * first, 1.0f};
        // The entity remains as an ordinary stain at its last scale.
        if (p.age > 3.0f) commands.entity(e).remove<Pool>();
    }
    // Checked after the growth loop, so pools already down finish spreading when the toggle is
    // switched off.
    if (settings && !settings->realistic_blood) return;

    Gore& gore = *gore_res;
    for (const engine::GlobalTransform& body : dead) {
        // Starting half a metre up keeps the ray from beginning in the floor; it reaches 2.5 m
        // below the body, and a body higher than that leaves no pool.
        const glm::vec3 from = body.translation() + glm::vec3(0.0f, 0.5f, 0.0f);
        const auto hit = col::raycast(*collision, from, {0.0f, -1.0f, 0.0f}, 3.0f);
        if (!hit) continue;
        engine::debug("gore", "pool at (", hit->point.x, ", ", hit->point.y, ", ", hit->point.z,
                      ")");
        const float u1 = rand_unit(gore.rng), u2 = rand_unit(gore.rng), u3 = rand_unit(gore.rng),
                    u4 = rand_unit(gore.rng);
        const float roll = u1 * kTwoPi;
        const float aspect = 0.85f + 0.3f * u2;
        const float size = 0.5f + 0.25f * u3;
        if (gore.splat_looks.empty()) continue;
        const std::size_t m = gore.splat_looks.size();
        // With u4 = 0.7 and three looks, 2.1 gives index 2. The remainder catches a u4 so near 1
        // that the product rounds up to m.
        const StainLook& look = gore.splat_looks[std::size_t(std::floor(u4 * float(m))) % m];
        engine::Transform t;
        // The roll acts first, about the quad's own Z, and the result is then turned onto the
        // surface.
        t.rotation = arc_from_z(hit->normal) * glm::angleAxis(roll, glm::vec3(0.0f, 0.0f, 1.0f));
        // Lifted 4.2 mm so the quad does not lie in the same plane as the surface.
        t.translation = hit->point + hit->normal * 0.0042f;
        t.scale = glm::vec3(0.0f);
        const Entity spawned =
            detail::spawn_quad(commands, gore, look.materials[0], t,
                               Stain{look.materials, 0, gore.now}, Pool{-0.4f, size, aspect});
        detail::push_decal(gore, commands, spawned);
    }
}

void age(engine::Res<engine::Time<>> time, engine::Local<AgeState> state,
         engine::Query<Stain&, engine::render::MeshMaterial3d<StandardMaterial>&> stains) {
    const float now = time->elapsed_secs();
    AgeState& s = *state;
    // A next pass a second or more ahead means the clock went back, as with next_pass 90 and now
    // 0.2; the pass then runs at once instead of waiting.
    if (s.next_pass > now && s.next_pass - now < 1.0f) return;
    s.next_pass = now + 0.5f;
    for (auto [stain, material] : stains) {
        const float a = now - stain.get().born;
        // 10 s gives stage 0, 20 s stage 1 and 70 s stage 2.
        const std::uint64_t wanted = (a > 15.0f ? 1 : 0) + (a > 60.0f ? 1 : 0);
        if (wanted == stain.get().stage) continue;
        Stain& st = stain.get_mut();
        st.stage = wanted;
        material.get_mut().material = st.materials[wanted];
    }
}

void drips(engine::Commands commands, engine::Res<engine::Time<>> time, engine::ResMut<Gore> gore,
           engine::Query<Entity, Drip&, engine::Transform&> running) {
    gore->drips = running.count();
    const float dt = time->delta_secs();
    for (auto [e, drip, transform] : running) {
        Drip& d = drip.get_mut();
        // Closes half the remaining distance per second: with run 0.5, length 0.1 and dt 0.02 it
        // grows by 0.004. It never quite arrives, hence the 4 mm cut-off below.
        d.length += (d.run - d.length) * 0.5f * dt;
        transform.get_mut() = drip_transform(d);
        if (d.run - d.length < 0.004f) commands.entity(e).remove<Drip>();
    }
}

void mist(engine::Commands commands, engine::Res<engine::Time<>> time, CameraQuery cameras,
          engine::Query<Entity, Mist&, engine::Transform&> puffs) {
    const float dt = time->delta_secs();
    const std::optional<glm::quat> facing = camera_rotation(cameras);
    for (auto [e, puff, transform] : puffs) {
        Mist& m = puff.get_mut();
        m.age += dt;
        const float t = m.age / m.life;
        // A zero life makes t infinite or not a number; such a puff is removed too.
        if (t >= 1.0f || !std::isfinite(t)) {
            commands.entity(e).despawn();
            continue;
        }
        m.velocity *= 1.0f - 3.0f * dt;
        engine::Transform& tr = transform.get_mut();
        tr.translation += m.velocity * dt;
        // A parabola that is zero at both ends and reaches m.size at half life; at t = 0.25 it is
        // three quarters of that.
        tr.scale = glm::vec3(4.0f * m.size * t * (1.0f - t));
        // With no camera the puff keeps its last rotation.
        if (facing) tr.rotation = *facing;
    }
}

void bleed(
    engine::Commands commands, engine::Res<engine::Time<>> time,
    engine::OptRes<game::Settings> settings, engine::ResMut<Gore> gore_res,
    engine::Query<Entity, engine::With<Droplet>> droplets,
    engine::Query<const engine::GlobalTransform&, const game::Vitals&, engine::Without<game::Dead>,
                  engine::Without<game::Player>, engine::Without<game::Npc>>
        wounded) {
    if (settings && !settings->realistic_blood) return;
    Gore& gore = *gore_res;
    const float dt = time->delta_secs();
    const std::size_t alive = droplets.count();
    // Tested before subtracting because the counts are unsigned: 318 alive leaves 2, and 320 or
    // more leaves none.
    std::size_t budget = alive >= kMaxDroplets ? 0 : kMaxDroplets - alive;
    for (auto [body, vitals] : wounded) {
        if (budget == 0) continue;
        // Zero from half health up, rising to 1 at no health: 25 of 100 gives 0.5. The lower bound
        // on max_hp prevents a division by zero.
        const float severity =
            std::max(0.0f, (0.5f - vitals.hp / std::max(vitals.max_hp, 1.0f)) * 2.0f);
        // The chance scales with dt, so the rate does not depend on the frame rate: severity 0.5
        // averages about 2 drops per second, or 0.04 at dt 0.02.
        if (!(rand_unit(gore.rng) < std::min(1.0f, severity) * 4.0f * dt)) continue;
        const float a = rand_unit(gore.rng), b = rand_unit(gore.rng), c = rand_unit(gore.rng);
        const glm::vec3 v =
            0.2f * normalise_or_zero({(a - 0.5f) * 2.0f, (b - 0.5f) * 2.0f, (c - 0.5f) * 2.0f});
        const float height = 0.7f + 0.6f * rand_unit(gore.rng);
        const float size = 0.007f + 0.006f * rand_unit(gore.rng);
        // The sideways velocity also serves as the starting offset, at most 0.2 m, so the drop
        // begins on the side it moves toward.
        const engine::Transform t =
            engine::Transform::from_translation(body.translation() + glm::vec3(v.x, height, v.z));
        detail::spawn_quad(commands, gore, gore.droplet_material, t, Droplet{v, size, 0.0f});
        // `alive` was counted before these spawns, so the budget has to account for them.
        --budget;
    }
}

}  // namespace vorl::gore
