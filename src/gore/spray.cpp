// Blood spray from hits, the flight of droplets, and the stains they leave.
#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "game/angles.hpp"
#include "gore/detail/spawn.hpp"

namespace vorl::gore {

namespace {

using detail::normalise_or_zero;

using game::kTwoPi;

// 2 d - 1 for three draws, in order.
glm::vec3 centred_draws(std::uint32_t& rng) {
    // Declarators are evaluated left to right, which fixes the order of the draws as x, y, z.
    const float a = rand_unit(rng), b = rand_unit(rng), c = rand_unit(rng);
    return {2.0f * a - 1.0f, 2.0f * b - 1.0f, 2.0f * c - 1.0f};
}

// Tests before subtracting because the counts are unsigned: 12 alive under a cap of 10 gives 0,
// not a huge number.
std::size_t room(std::size_t cap, std::size_t alive) {
    return alive >= cap ? 0 : cap - alive;
}

}  // namespace

// Centres the quad half a length below the start, so the top edge stays put whatever the length: a
// drip 0.4 long is centred 0.2 down the wall. Local y points back up the run and local z out of
// the wall.
engine::Transform drip_transform(const Drip& drip) {
    engine::Transform t;
    t.rotation = detail::from_axes(glm::cross(drip.normal, drip.down), -drip.down, drip.normal);
    t.translation = drip.start + drip.down * (drip.length / 2.0f);
    t.scale = {drip.width, drip.length, 1.0f};
    return t;
}

// Both spray and fly end here. The impact angle sets the stretch and the choice of texture, then a
// large stain on a steep wall may start a drip. Of the velocity only the direction counts, since
// both uses of it are normalised.
void place_stain(Gore& gore, engine::Commands& commands, glm::vec3 point, glm::vec3 normal,
                 glm::vec3 velocity, float size) {
    // The budget is refilled by spray each frame and shared by direct stains and landing droplets.
    // Once it is spent, further stains are dropped, not queued.
    if (gore.stain_budget == 0) return;
    --gore.stain_budget;
    const glm::vec3 v = normalise_or_zero(velocity);
    // w is the cosine of the impact angle, held at 0.4 or more so that the stretch e stays within
    // 2.5. A head-on hit gives w = 1 and e = 1; one 60 degrees off the normal gives w = 0.5 and e
    // = 2.
    const float w = std::max(0.4f, std::clamp(-glm::dot(v, normal), 0.0f, 1.0f));
    const float e = std::min(1.0f / w, 2.5f);

    const glm::vec3 along = velocity - normal * glm::dot(velocity, normal);
    // A head-on or zero velocity leaves nothing along the surface, so the division gives infinity.
    // The finite test catches that, and an arbitrary direction in the surface is used instead.
    const float inv = 1.0f / glm::length(along);
    const bool streaked = std::isfinite(inv) && inv > 0.0f;
    const glm::vec3 d = streaked ? along * inv : detail::any_orthogonal(normal);
    glm::quat q = detail::from_axes(d, glm::cross(normal, d), normal);
    // Nearly round blots get a random turn about the normal, which hides the repeated textures.
    // Longer ones must keep their long side on the direction of travel.
    if (e < 1.15f) q = q * glm::angleAxis(kTwoPi * rand_unit(gore.rng), glm::vec3(0, 0, 1));

    const std::vector<StainLook>& list =
        streaked && e > 1.45f ? gore.smear_looks : gore.stain_looks;
    // Drawn before the empty check, so the random sequence advances the same way whether or not
    // there are looks to choose from.
    const float pick = rand_unit(gore.rng);
    if (list.empty()) return;
    // The remainder catches a pick that scales up to the list's size: with four looks, 0.6 gives
    // index 2 and 1.0 would wrap to 0.
    const StainLook& look = list[std::size_t(pick * float(list.size())) % list.size()];

    // Sixteen heights, from 0.004 to 0.010 above the surface, keep overlapping stains from
    // flickering through one another. The seventeenth reuses the first.
    const float lift = 0.004f + 0.0004f * float(gore.serial % 16);
    ++gore.serial;

    engine::Transform t;
    t.translation = point + normal * lift;
    t.rotation = q;
    t.scale = {size * e, size, 1.0f};
    const Entity stain = detail::spawn_quad(commands, gore, look.materials[0], t,
                                            Stain{look.materials, 0, gore.now});
    detail::push_decal(gore, commands, stain);

    // Only stains wider than 0.07 on surfaces within about 24 degrees of upright can run, and the
    // draw below lets half of those through.
    if (!(size > 0.07f && std::abs(normal.y) < 0.4f && gore.drips <= kMaxDrips)) return;
    if (rand_unit(gore.rng) >= 0.5f) return;
    ++gore.drips;
    // This is straight down with its part along the normal removed, so the drip stays in the
    // surface. For a wall facing +x it is (0, -1, 0).
    glm::vec3 down =
        normalise_or_zero({normal.x * normal.y, normal.y * normal.y - 1.0f, normal.z * normal.y});
    if (down == glm::vec3(0.0f)) down = {0.0f, -1.0f, 0.0f};
    const glm::vec3 side = normalise_or_zero({-normal.z, 0.0f, normal.x});
    const float d2 = rand_unit(gore.rng), d3 = rand_unit(gore.rng);
    Drip drip;
    // Lies 0.0005 in front of its own stain and starts up to 0.3 of the stain's size to either
    // side of the centre.
    drip.start = point + normal * (lift + 0.0005f) + side * (d2 - 0.5f) * size * 0.6f;
    drip.down = down;
    drip.normal = normal;
    drip.length = 0.01f;
    drip.run = std::clamp(size / 0.12f, 0.6f, 1.6f) * (0.12f + 0.5f * d3);
    drip.width = 0.01f + 0.07f * size;
    const Entity running =
        detail::spawn_quad(commands, gore, gore.drip_look.materials[0], drip_transform(drip),
                           Stain{gore.drip_look.materials, 0, gore.now}, drip);
    detail::push_decal(gore, commands, running);
}

// Turns each blood message into droplets, mist and, for stronger hits, an immediate stain on the
// surface behind.
void spray(engine::MessageReader<combat::Vfx> vfx, engine::OptRes<game::Settings> settings,
           engine::Res<col::MapCollision> collision, engine::ResMut<Gore> gore_res,
           engine::Commands commands, engine::Query<Entity, engine::With<Droplet>> droplets,
           engine::Query<Entity, engine::With<Mist>> mists, engine::Res<engine::Time<>> time) {
    Gore& gore = *gore_res;
    // The clock and budget are set before any message is read, so they are fresh for fly even in a
    // frame without hits.
    gore.now = time->elapsed_secs();
    gore.stain_budget = kStainsPerFrame;
    // Running counts: every hit of the frame spends from the same room.
    std::size_t alive_droplets = droplets.count();
    std::size_t alive_mist = mists.count();
    const bool realistic = !settings || settings->realistic_blood;

    for (const combat::Vfx& request : vfx.read()) {
        const auto* blood = std::get_if<combat::Blood>(&request);
        if (!blood || !realistic) continue;
        const float a = blood->amount;
        // Strength relative to an amount of 25: 5 is raised to 0.3 and 100 is held at 3. The speed
        // factor k stops growing at u = 2, where it is 1.4.
        const float u = std::clamp(a / 25.0f, 0.3f, 3.0f);
        const float k = 0.6f + 0.4f * std::min(u, 2.0f);
        glm::vec3 n = normalise_or_zero(blood->dir);
        if (n == glm::vec3(0.0f)) n = {0.0f, 1.0f, 0.0f};

        // An amount of 25 asks for 26 droplets and the strongest hit for 54, cut to the room left.
        const std::size_t drops =
            std::min(room(kMaxDroplets, alive_droplets), std::size_t(12.0f + 14.0f * u));
        for (std::size_t i = 0; i < drops; ++i) {
            const bool backward = rand_unit(gore.rng) < 0.22f;
            glm::vec3 base = backward ? -n : n;
            base.y += 0.25f;
            glm::vec3 dir = normalise_or_zero(base + 0.7f * centred_draws(gore.rng));
            if (dir == glm::vec3(0.0f)) dir = base;
            const float d5 = rand_unit(gore.rng), d6 = rand_unit(gore.rng);
            // Ranges from 1.5 to 9 before the hit's factor. The product of two draws makes slow
            // droplets more common; backward ones are halved again at the spawn.
            const float speed = 1.5f + 7.5f * d5 * std::max(d6, 0.3f);
            const float d7 = rand_unit(gore.rng);
            // Squaring the draw favours small droplets.
            const float size = (0.008f + 0.022f * d7 * d7) * (0.8f + 0.2f * u);
            const glm::vec3 offset = 0.06f * normalise_or_zero(centred_draws(gore.rng));
            const engine::Transform t = engine::Transform::from_translation(blood->point + offset);
            detail::spawn_quad(commands, gore, gore.droplet_material, t,
                               Droplet{dir * speed * k * (backward ? 0.5f : 1.0f), size, 0.0f});
        }
        // Spawns through commands are deferred and the query would not show them yet, so the count
        // is kept by hand.
        alive_droplets += drops;

        const std::size_t puffs =
            std::min(room(kMaxMist, alive_mist), std::size_t(2.0f + 2.0f * u));
        for (std::size_t i = 0; i < puffs; ++i) {
            const glm::vec3 A = centred_draws(gore.rng);
            const glm::vec3 B = centred_draws(gore.rng);
            const float e7 = rand_unit(gore.rng), e8 = rand_unit(gore.rng);
            engine::Transform t =
                engine::Transform::from_translation(blood->point + 0.1f * normalise_or_zero(A));
            // Puffs begin with no size, so they stay invisible until their scale is changed.
            t.scale = glm::vec3(0.0f);
            detail::spawn_quad(commands, gore, gore.mist_material, t,
                               Mist{0.8f * normalise_or_zero(B) + 1.5f * n, 0.12f + 0.12f * e7,
                                    0.0f, 0.4f + 0.3f * e8});
        }
        alive_mist += puffs;

        // From an amount of 12, a ray of 2.5 units along the hit looks for a surface to stain at
        // once. At 25 the stain measures 0.4 to 0.6.
        if (a >= 12.0f) {
            if (auto hit = col::raycast(*collision, blood->point, n, 2.5f)) {
                const float d = rand_unit(gore.rng);
                place_stain(gore, commands, hit->point, hit->normal, 8.0f * n,
                            (0.8f + 0.4f * d) * (0.35f + 0.15f * u));
            }
        }
    }
}

void fly(engine::Commands commands, engine::Res<engine::Time<>> time,
         engine::Res<col::MapCollision> collision, engine::ResMut<Gore> gore_res,
         CameraQuery cameras, engine::Query<Entity, engine::Transform&, Droplet&> droplets) {
    Gore& gore = *gore_res;
    const float dt = time->delta_secs();
    std::optional<glm::vec3> camera;
    for (const engine::GlobalTransform& global : cameras) {
        camera = global.translation();
        break;
    }
    std::size_t rays = 0;
    for (auto [e, transform, droplet] : droplets) {
        // Past the frame's rays a droplet waits, whole, for the next frame.
        if (rays >= kFlightRays) continue;
        Droplet& d = droplet.get_mut();
        d.age += dt;
        // Velocity is updated before position, so gravity and drag already act on this frame's
        // step.
        d.velocity.y -= 9.8f * dt;
        d.velocity *= 1.0f - 0.35f * dt;
        const glm::vec3 step = d.velocity * dt;
        engine::Transform& t = transform.get_mut();
        // Ends droplets that never land, before they use up one of the frame's rays.
        if (d.age > 4.0f || t.translation.y < -100.0f) {
            commands.entity(e).despawn();
            continue;
        }
        const float reach = glm::length(step);
        ++rays;
        // The ray covers exactly this frame's step, so a fast droplet cannot jump through a thin
        // wall.
        if (auto hit = col::raycast(*collision, t.translation, step, reach)) {
            // Droplets above 0.009 always try to leave a stain, smaller ones four times in ten.
            // Either way the droplet is removed on contact.
            if (d.size > 0.009f || rand_unit(gore.rng) < 0.4f) {
                const float d2 = rand_unit(gore.rng);
                place_stain(gore, commands, hit->point, hit->normal, d.velocity,
                            (0.7f + 0.6f * d2) * (1.1f * glm::length(d.velocity) + 5.5f) * d.size);
            }
            commands.entity(e).despawn();
            continue;
        }
        t.translation += step;
        // Stretches the quad over the distance just flown: a step of 0.1 with size 0.01 gives a
        // streak 0.12 long.
        t.scale = {2.0f * d.size, reach + 2.0f * d.size, 1.0f};
        const glm::vec3 y = normalise_or_zero(d.velocity);
        if (!camera || y == glm::vec3(0.0f)) continue;
        glm::vec3 z = *camera - t.translation;
        // Removes the part of the view direction along the flight, so the streak keeps its axis
        // and turns its face to the camera around it. Seen end on nothing remains, and any
        // perpendicular will do.
        z = normalise_or_zero(z - y * glm::dot(z, y));
        if (z == glm::vec3(0.0f)) z = detail::any_orthogonal(y);
        t.rotation = detail::from_axes(glm::cross(y, z), y, z);
    }
}

}  // namespace vorl::gore
