// Projectile flight and detonation, and what a detonation does to the characters around it.
#include <cmath>

#include "combat/fx.hpp"
#include "engine/log.hpp"
#include "game/trace.hpp"
#include "gfx/settings/settings.hpp"
#include "profile/tables.hpp"
#include "projectile/detail/rules.hpp"
#include "projectile/detail/systems.hpp"

namespace vorl::projectile {

namespace {

using actor::WeaponKind;
using game::fixed;
using game::shortest;

constexpr float kGravity = 14.0f;  // m/s², on thrown projectiles
constexpr float kGrenadeRadius = 0.1f;
constexpr float kChest = 1.3f;
constexpr float kRocketRadius = 3.5f;
constexpr float kDefaultRadius = 4.0f;
// Rockets are launched with 8 s on their timer, so the owner is passed for the first 0.2 s, about
// 6 m at 30 m/s.
constexpr float kSelfSafe = 7.8f;  // a rocket passes its owner while this much flight time is left
// Metres by which a rocket's blast is held back from the contact, so that the cover rays start in
// front of the wall and not on its face.
constexpr float kContactSlack = 0.05f;
constexpr float kTrailGap = 0.04f;  // seconds between smoke puffs
// Metres before a character's axis in which a map hit does not count as cover.
constexpr float kCoverSlack = 0.4f;
constexpr std::size_t kExplosionsSetting = 18;  // the graphics row "explosions"

// The graphics value of the explosion effect: the profile's, else the first preset's.
float explosions_setting(const profile::Profile* profile) {
    return profile ? profile->graphics.sliders[kExplosionsSetting]
                   : gfx::preset_defaults(gfx::SLIDERS)[kExplosionsSetting];
}

// One character near a detonation: its capsule's nearest point and the distance to it.
struct Near {
    Entity entity;
    glm::vec3 point{0.0f};
    // Measured to the capsule's axis, not to its skin: falloff takes the capsule's radius off
    // again, while the flash and the stun compare this distance with their radius as it is.
    float distance = 0.0f;
    game::HitShape shape;
};

// What one detonation needs of the frame.
struct Scene {
    // These are references to what fly holds, so a Scene must not outlive the call that builds it.
    const col::MapCollision& collision;
    Targets& targets;
    Others& others;
    Cameras& cameras;
    Writers& out;
    engine::Commands& commands;
    double elapsed = 0.0;
    std::string now_text;  // made for the first line that needs it

    const std::string& now() {
        // The elapsed time is fixed for the whole call, so one text serves all its log lines, and
        // a frame without a detonation formats none.
        if (now_text.empty()) now_text = fixed(elapsed, 2);
        return now_text;
    }

    std::string name_of(Entity e) {
        auto o = others.get(e);
        const engine::Name* n = o ? std::get<3>(*o) : nullptr;
        return n ? n->value : "?";
    }
    // Empty both for an entity the query does not find and for one without a team; callers treat
    // the two alike.
    std::optional<game::Team> team_of(Entity e) {
        auto o = others.get(e);
        const game::Team* t = o ? std::get<0>(*o) : nullptr;
        return t ? std::optional<game::Team>(*t) : std::nullopt;
    }
    // True when the map blocks the line from the detonation to the character. For an axis point 3
    // m away a hit at 2.5 m covers and one at 2.7 m does not. Within 0.4 m of the detonation
    // nothing can cover.
    bool covered(glm::vec3 x, const Near& n) {
        const auto hit = col::raycast(collision, x, n.point - x, n.distance);
        return hit && hit->distance < n.distance - kCoverSlack;
    }
    // Lists all targets without any range test, so each effect must apply its own radius, team and
    // cover rules.
    std::vector<Near> around(glm::vec3 x) {
        std::vector<Near> out;
        for (auto [e, place, shape] : targets) {
            const game::HitShape s = shape ? *shape : game::kDefaultHitShape;
            const glm::vec3 c = detail::closest_point(x, place.translation(), s);
            out.push_back({e, c, glm::length(c - x), s});
        }
        return out;
    }
};

// Blinds those in range and in sight of the flash, the thrower and team mates included. Where a
// character looks matters for the player alone; others get the time that distance gives.
void flash(Scene& scene, glm::vec3 x, float radius, const actor::WeaponDef& weapon) {
    // The weapon's value is in milliseconds: 3000 gives a base of 3 s.
    const float base = weapon.handweaponstatetime
                           ? static_cast<float>(*weapon.handweaponstatetime) / 1000.0f
                           : 2.0f;
    std::optional<glm::vec3> forward;
    for (auto [e, camera] : scene.cameras) {
        // A camera looks along its negative Z axis, and the third matrix column is its Z axis. The
        // first camera is taken; without one, the player's facing is left out too.
        forward = glm::normalize(-glm::vec3(camera.matrix[2]));
        break;
    }
    for (const Near& n : scene.around(x)) {
        if (n.distance > radius || scene.covered(x, n)) continue;
        auto o = scene.others.get(n.entity);
        const bool player = o && std::get<1>(*o);
        std::optional<float> facing;
        // 1 when the player looks straight at the flash, 0 when it is to the side, -1 when it is
        // behind.
        if (player && forward) {
            // Looking straight at a flash inside one's own capsule.
            facing = n.distance > 0.0f ? glm::dot((x - n.point) / n.distance, *forward) : 1.0f;
        }
        const float t = detail::blind_time(base, n.distance, radius, facing);
        engine::info("projectile", "t=", scene.now(), " flashbang: blinds ",
                     scene.name_of(n.entity), " for ", fixed(t, 1), " s");
        // Left and total start equal. flash_overlay runs left down and draws full white until half
        // of total is gone, then fades.
        scene.commands.entity(n.entity).insert(Flashed{t, t});
    }
}

// Hurts nobody: it shows the smoke and spawns an entity that stands for the cloud, both with the
// same radius and life.
void smoke(Scene& scene, glm::vec3 x, float radius, const actor::WeaponDef& weapon) {
    const float life = weapon.handweaponstatetime
                           ? static_cast<float>(*weapon.handweaponstatetime) / 1000.0f
                           : 11.0f;
    // The cloud fills less than the weapon's radius: 4 m gives 2.4 m.
    const float cloud = 0.6f * radius;
    scene.out.vfx.write(combat::Smoke{x, cloud, life});
    scene.commands.spawn(SmokeCloud{cloud}, combat::Lifetime{life},
                         engine::Transform::from_translation(x), engine::GlobalTransform{});
}

void stun(Scene& scene, glm::vec3 x, float radius, Entity owner) {
    const std::optional<game::Team> side = scene.team_of(owner);
    for (const Near& n : scene.around(x)) {
        if (n.entity == owner) continue;
        // An owner without a team has no friends here, so everyone else in reach is stunned.
        if (side && game::friendly(side, scene.team_of(n.entity))) continue;
        if (n.distance > radius || scene.covered(x, n)) continue;
        scene.out.afflict.write({n.entity, owner, 3.0f, 1.0f, 0.0f, true, false});
    }
}

// Pushes and damages those in reach, both scaled by the same falloff. Team mates are not left out
// here, and the owner is hit too, at half damage but with the full push.
void blast(Scene& scene, glm::vec3 x, float radius, float damage, const Projectile& p) {
    for (const Near& n : scene.around(x)) {
        auto o = scene.others.get(n.entity);
        if (o && std::get<2>(*o)) continue;  // spawn protection
        const float f = detail::falloff(n.distance, n.shape.radius, radius);
        // Written as a negation so that a NaN falloff is skipped as well.
        if (!(f > 0.0f)) continue;
        glm::vec3 dir = (n.point - x) / n.distance;
        // A detonation exactly on the axis makes the division above 0/0; such a character is
        // thrown straight up.
        if (!(n.distance > 0.0f) || !std::isfinite(dir.x)) dir = {0.0f, 1.0f, 0.0f};
        if (scene.covered(x, n)) continue;
        glm::vec2 flat(dir.x, dir.z);
        const float len = glm::length(flat);
        // The sideways push uses the level direction at full length, so a blast from below does
        // not weaken it. Straight above or below, only the lift remains.
        flat = len > 0.0f ? flat / len : glm::vec2(0.0f);
        scene.commands.entity(n.entity).insert(
            game::Push{{9.0f * f * flat.x, 8.0f * f, 9.0f * f * flat.y}});
        // With a falloff of 0.5 and a damage of 80, others take 40 and the owner 20.
        const float amount = f * damage * (n.entity == p.owner ? 0.5f : 1.0f);
        engine::info("projectile", "t=", scene.now(), " blast: ", scene.name_of(p.owner), " -> ",
                     scene.name_of(n.entity), " ", shortest(amount), " (", fixed(n.distance, 1),
                     " m of ", fixed(radius, 1), " m)");
        scene.out.damage.write({std::nullopt, n.entity, p.owner, amount, p.item, n.point, dir});
        scene.out.vfx.write(combat::Blood{n.point, dir, amount});
    }
}

void detonate(Scene& scene, glm::vec3 x, const Projectile& p, const actor::WeaponDef& weapon,
              float explosions) {
    engine::info("projectile", "t=", scene.now(), " detonation: ", detail::kind_name(p.kind),
                 " of ", scene.name_of(p.owner), " at ", detail::vec_text(x));
    const float damage = static_cast<float>(weapon.damage);
    // A rocket's radius is fixed whatever its weapon says. Other kinds give theirs in centimetres:
    // 350 becomes 3.5 m.
    const float radius = p.kind == WeaponKind::Rocket ? kRocketRadius
                         : weapon.handweaponcolldist
                             ? static_cast<float>(*weapon.handweaponcolldist) * 0.01f
                             : kDefaultRadius;
    const detail::Detonation look = detail::detonation_of(p.kind);
    // A fiery explosion's model gives way to the explosion effect when that is turned up.
    if (!look.explosive || explosions <= 0.0f)
        scene.out.vfx.write(combat::Facing{x, look.scale, std::string(look.effect), std::nullopt});
    scene.out.blast.write({std::string(look.blast), x});
    if (p.kind != WeaponKind::Smoke) scene.out.boom.write({x, radius, look.explosive});
    switch (p.kind) {
        case WeaponKind::Flashbang:
            flash(scene, x, radius, weapon);
            break;
        case WeaponKind::Smoke:
            smoke(scene, x, radius, weapon);
            break;
        case WeaponKind::Stun:
            stun(scene, x, radius, p.owner);
            break;
        // Rockets, frag grenades and mines end here, the same kinds that detonation_of marks as
        // explosive.
        default:
            blast(scene, x, radius, damage, p);
            break;
    }
}

// The distance to a rocket's first contact along its step, if any.
std::optional<float> rocket_contact(Scene& scene, const Projectile& p, glm::vec3 from, glm::vec3 u,
                                    float length) {
    std::optional<float> best;
    // The map is searched a little past the step, so a rocket does not stop closer to a wall than
    // the slack and then detonate there.
    if (auto hit = col::raycast(scene.collision, from, u, length + kContactSlack))
        best = hit->distance;
    const std::optional<game::Team> side = scene.team_of(p.owner);
    const bool in_duel = side && side->kind == game::Team::Kind::Duel;
    for (auto [e, place, shape] : scene.targets) {
        // The timer has already been lowered for this step when this is tested.
        if (e == p.owner && p.timer > kSelfSafe) continue;
        if (in_duel) {
            const auto theirs = scene.team_of(e);
            // Both must be in a duel for the rocket to pass; one without a team, or in a team of
            // another sort, is still hit.
            if (theirs && theirs->kind == game::Team::Kind::Duel && theirs->number != side->number)
                continue;  // another duel
        }
        const auto t = detail::ray_capsule(from, u, place.translation(),
                                           shape ? *shape : game::kDefaultHitShape);
        // A character counts only within the step itself and when strictly nearer than the wall,
        // so nobody is hit through it.
        if (t && *t <= length && (!best || *t < *best)) best = t;
    }
    return best;
}

}  // namespace

void fly(engine::Commands commands, engine::Res<engine::Time<>> time,
         engine::Res<col::MapCollision> collision, engine::Res<actor::ActorData> data,
         engine::OptRes<profile::Profile> profile,
         engine::Query<Entity, engine::Transform&, Projectile&, engine::Visibility&> projectiles,
         Targets targets, Others others, Cameras cameras, Writers out) {
    // A long frame counts as at most kMaxStep, which bounds how far one step carries a projectile.
    const float dt = std::min(time->delta_secs(), detail::kMaxStep);
    const float explosions = explosions_setting(profile.get());
    Scene scene{*collision, targets, others, cameras, out, commands, time->elapsed_secs_f64()};

    for (auto [entity, place, projectile, visibility] : projectiles) {
        const actor::ItemDef* item = data->catalogue.item(projectile.get().item);
        // Without its weapon data a projectile has no radius or damage to detonate with, so it
        // just disappears.
        if (!item || !item->weapon) {
            commands.entity(entity).despawn();
            continue;
        }
        Projectile& p = *projectile;
        engine::Transform& t = *place;

        if (p.kind == WeaponKind::Rocket) {
            p.timer -= dt;
            const glm::vec3 step = p.velocity * dt;
            const float length = glm::length(step);
            // A step of zero or non-finite length has no direction; the stand-by axis keeps a
            // division by zero out of the contact test.
            const glm::vec3 u = std::isfinite(length) && length > 0.0f
                                    ? step / length
                                    : glm::vec3(0.0f, 0.0f, -1.0f);
            // Contact is tested before the timer, so a rocket that meets something on its last
            // step still detonates.
            if (const auto d = rocket_contact(scene, p, t.translation, u, length)) {
                // Pulled back along the path but never behind the start of the step: a contact at
                // 0.03 m detonates where the rocket is.
                detonate(scene, t.translation + u * std::max(*d - kContactSlack, 0.0f), p,
                         *item->weapon, explosions);
                commands.entity(entity).despawn();
                continue;
            }
            if (p.timer <= 0.0f) {
                commands.entity(entity).despawn();  // spent: gone without a sound
                continue;
            }
            const glm::vec3 from = t.translation;
            t.translation += step;
            p.trail -= dt;
            if (p.trail <= 0.0f) {
                // Set anew instead of added to, so a step leaves at most one puff however long it
                // was.
                p.trail = kTrailGap;
                out.vfx.write(combat::Facing{from, 1.0f, "rocket_smoke", -u});
            }
            continue;
        }

        if (p.timer > 0.0f) {  // still in the hand
            p.timer -= dt;
            // The grenade follows the thrower's chest; if the thrower is no longer found it stays
            // at its last place and is still released.
            if (auto owner = targets.get(p.owner))
                t.translation = std::get<1>(*owner).translation() + glm::vec3(0.0f, kChest, 0.0f);
            if (p.timer <= 0.0f) {
                // The velocity is still the aim direction here, so this moves the grenade half a
                // metre ahead of the chest. It must come before the next line, which turns the aim
                // into a speed.
                t.translation += p.velocity * 0.5f;
                p.velocity = detail::throw_velocity(p.velocity);
                *visibility = engine::Visibility::Inherited;
            }
            continue;
        }
        // Runs from the release on, not in the hand, and also for a resting grenade, which is why
        // it stands before the resting test.
        p.fuse -= dt;
        if (p.fuse <= 0.0f) {
            detonate(scene, t.translation, p, *item->weapon, explosions);
            commands.entity(entity).despawn();
            continue;
        }
        if (p.resting) continue;
        // Gravity goes in before the move, so the fall of this step already counts in the sweep.
        p.velocity.y -= kGravity * dt;
        const glm::vec3 delta = p.velocity * dt;
        const float offset = 0.0f;
        // The grenade is swept as a single sphere, its one offset being zero.
        const auto hit = col::sweep_spheres(*collision, t.translation, delta, kGrenadeRadius,
                                            std::span<const float>(&offset, 1));
        if (hit) {
            const float len = glm::length(delta);
            // It stops at the contact and the rest of the step is dropped; the bounced velocity
            // first moves it on the next frame.
            if (std::isfinite(len) && len > 0.0f) t.translation += delta / len * hit->distance;
            const detail::Bounce b = detail::bounce(p.velocity, hit->normal);
            p.velocity = b.velocity;
            p.resting = b.resting;
        } else {
            t.translation += delta;
        }
        const float spin = glm::length(p.velocity) * dt;
        // The quaternion holds half angles, so the turn about the local X axis is twice the spin:
        // 10 m/s over 0.02 s gives 0.2, a turn of 0.4 rad. A grenade just come to rest does not
        // turn.
        t.rotation = t.rotation * glm::quat(std::cos(spin), std::sin(spin), 0.0f, 0.0f);
    }
}

}  // namespace vorl::projectile
