// The burst of a detonation: flash, fire and smoke puffs, sparks, debris, ring, ground dust, a
// scorch decal and the camera shake, spent from budgets shared by every explosion of the frame.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/batch.hpp"

#include "boom/boom.hpp"
#include "game/angles.hpp"

namespace vorl::boom {

namespace {

using game::kTwoPi;
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// What is left under the cap. The comparison comes first because the subtraction is unsigned: 5
// alive under a cap of 3 would wrap to a huge budget instead of giving 0.
std::size_t room(std::size_t cap, std::size_t alive) {
    return alive >= cap ? 0 : cap - alive;
}

// A float count truncated; negative or NaN gives 0.
std::size_t count_of(float x) {
    // The comparison is false for NaN, so neither NaN nor a negative value reaches the cast. 18.9
    // gives 18.
    return x > 0.0f ? static_cast<std::size_t>(x) : 0;
}

// Tests the inverse length, which catches several cases at once: a zero vector gives infinity, an
// infinite one gives 0, and NaN stays NaN. All of them return the zero vector, which direction and
// smoke compare against to pick a fallback.
glm::vec3 normalise_or_zero(glm::vec3 v) {
    const float inv = 1.0f / glm::length(v);
    if (!(std::isfinite(inv) && inv > 0.0f)) return glm::vec3(0.0f);
    return v * inv;
}

// A unit vector from cos(theta) = 2u - 1 and the azimuth u 2 pi, Y the polar axis.
glm::vec3 sphere_point(float u1, float u2) {
    // A height drawn evenly over -1 to 1 spreads the points evenly over the sphere, without
    // crowding at the poles. u1 = 0.5 gives height 0 and s = 1, a point on the equator.
    const float z = 2.0f * u1 - 1.0f;
    const float phi = u2 * kTwoPi;
    const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {std::cos(phi) * s, z, std::sin(phi) * s};
}

// The shortest turn of +Z onto the unit normal n: a quad laid on the surface.
glm::quat flat_on(glm::vec3 n) {
    // Builds the half-angle quaternion straight from the dot and cross products, without
    // trigonometry. For n = (0, 1, 0), d is 0 and the axis is (-1, 0, 0), so (1, -1, 0, 0)
    // normalises to a quarter turn about X.
    const float d = n.z;
    if (d > 0.99999976f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // For a normal along -Z both 1 + d and the cross product shrink to nothing and leave no axis
    // to normalise, so a fixed half turn stands in.
    if (d < -0.99999976f) return game::yaw_rotation(game::kPi);
    const glm::vec3 axis = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), n);
    return glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z));
}

// The draws and budgets one frame's burst spends.
struct Burst {
    // A working copy of look.rng; burst writes it back after the last explosion, so the next frame
    // carries the sequence on.
    std::uint32_t rng;
    // Pieces that may still be spawned this frame. The counts are unsigned, so a step has to check
    // or clamp before it subtracts.
    std::size_t puffs, sparks, chunks;
    float u() { return rand_unit(rng); }

    // Rule R: a random direction, turned into the surface's side and leaning `bias` along it.
    glm::vec3 direction(const std::optional<Surface>& surface, float bias) {
        // Separate declarators are evaluated left to right. Drawn inside the call's argument list,
        // the order would be unspecified, and one seed could give different directions.
        const float u1 = u(), u2 = u();
        glm::vec3 d = sphere_point(u1, u2);
        // Without a surface `bias` plays no part: the direction leans a fixed 0.3 upward.
        if (!surface) {
            d.y += 0.3f;
            const glm::vec3 n = normalise_or_zero(d);
            return n == glm::vec3(0.0f) ? kUp : n;
        }
        const glm::vec3 N = surface->normal;
        const float dn = glm::dot(d, N);
        // Mirrors a direction that points into the surface instead of drawing again, so the number
        // of draws stays fixed. With N up, (0.6, -0.8, 0) becomes (0.6, 0.8, 0); a bias of 0.3
        // then makes it (0.6, 1.1, 0), about (0.48, 0.88, 0) once normalised.
        if (dn < 0.0f) d -= 2.0f * dn * N;
        d += bias * N;
        const glm::vec3 n = normalise_or_zero(d);
        return n == glm::vec3(0.0f) ? N : n;
    }
};

}  // namespace

// Moves a point along delta and stops it `pad` short of the first hit, measured along the ray. The
// puffs, sparks and chunks of motion use it for each step, and the burst uses it to place puffs
// without pushing them through walls.
Swept sweep_point(const col::MapCollision& collision, glm::vec3 from, glm::vec3 delta, float pad) {
    const float len = glm::length(delta);
    // Written as a negated test so that a NaN length also returns the start point, and so that the
    // division below never sees a length near zero.
    if (!(len >= 1e-5f)) return {from, false, glm::vec3(0.0f)};
    const glm::vec3 dir = delta / len;
    // The ray reaches `pad` past the end, so a wall just beyond the target counts as a hit too.
    // With length 1 and pad 0.2, a hit at 0.9 moves the point 0.7, one at 1.15 moves it 0.95, and
    // one at 0.1 leaves it in place, since the clamp forbids moving backwards.
    if (auto hit = col::raycast(collision, from, dir, pad + len))
        return {from + dir * std::clamp(hit->distance - pad, 0.0f, len), true, hit->normal};
    return {from + delta, false, glm::vec3(0.0f)};
}

// Probes along six axis directions and keeps the closest hit within `reach`; nothing hit gives
// nullopt, which the burst treats as an explosion in the open air.
std::optional<Surface> nearest_hit(const col::MapCollision& collision, glm::vec3 pos, float reach) {
    std::optional<Surface> best;
    float best_distance = 0.0f;
    bool best_is_side = false;
    // The down ray starts 0.1 higher, so a floor that pos lies on, or slightly under, is still
    // found. The extra 0.1 is added to the reach and taken off the distance again, which makes it
    // comparable with the side rays: a raw 0.6 counts as 0.5.
    if (auto down =
            col::raycast(collision, pos + glm::vec3(0.0f, 0.1f, 0.0f), -kUp, reach + 0.1f)) {
        best = Surface{down->point, down->normal};
        best_distance = down->distance - 0.1f;
    }
    // Down is absent because the ray above covers it; the last entry looks for a ceiling.
    const glm::vec3 sides[] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}};
    for (const glm::vec3& dir : sides) {
        auto hit = col::raycast(collision, pos, dir, reach);
        if (!hit) continue;
        // A side ray wins a tie against the down ray; an earlier side ray against a later one.
        const bool better = !best || hit->distance < best_distance ||
                            (hit->distance == best_distance && !best_is_side);
        if (!better) continue;
        best = Surface{hit->point, hit->normal};
        best_distance = hit->distance;
        best_is_side = true;
    }
    return best;
}

// Spawns the piece complete, with its world matrix and the material and visibility of frame 0, so
// it can be drawn before `puffs` first runs on it. The style must exist and hold at least one
// frame. Rotation is left to `puffs`, which derives it from angle and spin.
void spawn_puff(engine::Commands& commands, const Look& look, glm::vec3 pos, const Puff& puff) {
    engine::Transform t = engine::Transform::from_translation(pos);
    t.scale = glm::vec3(puff.start_size);
    commands.spawn(engine::render::Mesh3d{look.quad},
                   engine::render::MeshMaterial3d<StandardMaterial>{look.styles[puff.style][0]}, t,
                   engine::GlobalTransform{t.matrix()}, visibility_of(look, puff.style, 0),
                   engine::render::Batched{}, puff);
}

namespace {

// One explosion as its steps see it: where it is, its radius, the surface it lies on and that
// surface's normal (up without one), and what the steps spawn with and spend from.
struct Blast {
    // The steps unpack this struct with structured bindings, which go by position: reordering or
    // adding a member means changing the binding list in each step. The names are aliases, so
    // spending through s is seen by the later steps and by the next explosion.
    engine::Commands& commands;
    Look& look;
    const col::MapCollision& collision;
    Burst& s;
    glm::vec3 P;
    float r;
    std::optional<Surface> surface;
    glm::vec3 N;

    // Spawns and pays for one puff. The caller makes sure that s.puffs is above zero, as the
    // decrement would wrap.
    void puff(glm::vec3 at, const Puff& p) {
        spawn_puff(commands, look, at, p);
        --s.puffs;
    }
};

void flash(Blast& b, const Boom& boom, const std::optional<glm::vec3>& camera) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    // The flash, pulled toward the viewer so the walls it stands by do not cut it.
    glm::vec3 centre = P;
    if (camera) {
        // The pull is 0.4 r but at most half the way to the camera: with r = 4 it is 1.6 at a
        // distance of 10 and 1.0 at a distance of 2. A camera exactly at P divides 0 by 0; the
        // check on v turns that into no pull at all.
        const float d = glm::length(*camera - P);
        glm::vec3 v = (*camera - P) / d;
        if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))) v = glm::vec3(0);
        const float reach = std::isnan(d) ? 0.4f * r : std::min(0.4f * r, 0.5f * d);
        // The sweep keeps the pulled flash on this side of any wall between the blast and the
        // viewer.
        centre = sweep_point(collision, P, v * reach, 0.2f).pos;
    }
    if (s.puffs > 0) {
        // Without fire the flash is smaller but lasts longer. With r = 4 it grows from 3.2 to 7.2
        // with fire and from 2.24 to 5.04 without.
        const float k = boom.fire ? 1.0f : 0.7f;
        Puff p;
        p.start_size = 0.8f * r * k;
        p.end_size = 1.8f * r * k;
        p.style = kGlow;
        p.life = boom.fire ? 0.2f : 0.35f;
        p.ease = 3;
        p.angle = s.u() * kTwoPi;
        b.puff(centre, p);
    }
}

void fireballs(Blast& b) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    // The count is fixed before the loop because b.puff lowers s.puffs on each pass; testing the
    // live budget against i would stop early.
    const std::size_t fireballs = std::min<std::size_t>(3, s.puffs);
    for (std::size_t i = 0; i < fireballs; ++i) {
        const glm::vec3 d = s.direction(surface, 0.3f);
        // The start lies up to 0.12 r along the same direction the puff then flies, so the
        // fireballs open outward from P.
        const glm::vec3 at = sweep_point(collision, P, d * (s.u() * 0.12f * r), 0.2f).pos;
        Puff p;
        p.style = kFire;
        p.velocity = d * (0.5f + s.u());
        p.life = 0.3f + 0.15f * s.u();
        p.start_size = 0.3f * r;
        p.end_size = (0.8f + 0.4f * s.u()) * 0.65f * r;
        p.angle = s.u() * kTwoPi;
        p.spin = (s.u() - 0.5f) * 2.0f;
        p.ease = 2;
        p.drag = 2.0f;
        p.rise = 1.0f;
        b.puff(at, p);
    }
}

void smoke(Blast& b, std::size_t hot_count, std::size_t smoke_count) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    // Hot smoke and smoke share their draw order.
    struct Family {
        // The rows of the table below fill these fields by position, so the two orders must match.
        // A base and span pair gives base + span * u: hot smoke lives 0.8 to 1.5 s, plain smoke
        // 1.6 to 3.0 s.
        std::size_t count;
        std::uint64_t style;
        float bias, lift, offset_base, offset_span, speed_base, speed_span;
        float end_scale, life_base, life_span, drag, rise, spin;
    };
    const Family families[] = {
        {hot_count, kHotSmoke, 0.3f, 0.0f, 0.0f, 0.15f, 2.5f, 4.5f, 0.75f, 0.8f, 0.7f, 3.2f, 2.5f,
         3.0f},
        {smoke_count, kSmoke, 0.15f, 0.4f, 0.3f, 0.3f, 3.0f, 3.5f, 0.65f, 1.6f, 1.4f, 2.2f, 0.9f,
         1.6f},
    };
    // Hot smoke comes first and so has first claim on a budget that is running out.
    for (const Family& f : families) {
        const std::size_t n = std::min(f.count, s.puffs);
        for (std::size_t i = 0; i < n; ++i) {
            glm::vec3 d = s.direction(surface, f.bias);
            // Tilts plain smoke further upward after the surface bias, then normalises again so
            // that the speeds below hold. Hot smoke has a lift of 0 and skips this.
            if (f.lift != 0.0f) {
                d.y += f.lift;
                const glm::vec3 lifted = normalise_or_zero(d);
                d = lifted == glm::vec3(0.0f) ? N : lifted;
            }
            const float offset = (f.offset_base + f.offset_span * s.u()) * r;
            const glm::vec3 at = sweep_point(collision, P, d * offset, 0.2f).pos;
            Puff p;
            // Speeds in the table hold for a radius of 3.5 and scale with r: a middle draw for hot
            // smoke gives 4.75 at r = 3.5 and 9.5 at r = 7 / 3.5 times that radius.
            p.velocity = d * (f.speed_base + f.speed_span * s.u()) * r / 3.5f;
            p.life = f.life_base + f.life_span * s.u();
            p.start_size = (0.7f + 0.5f * s.u()) * 0.3f * r;
            p.end_size = (0.7f + 0.5f * s.u()) * f.end_scale * r;
            p.angle = s.u() * kTwoPi;
            p.spin = (s.u() - 0.5f) * f.spin;
            // Picks one of two neighbouring styles: a draw below 0.5 adds 0, one from 0.5 up adds
            // 1. The mask keeps the result to those two even for a draw of 1.
            p.style = f.style + (static_cast<std::uint32_t>(2.0f * s.u()) & 1u);
            p.ease = 2;
            p.drag = f.drag;
            p.rise = f.rise;
            b.puff(at, p);
        }
    }
}

void dust(Blast& b, std::size_t dust_count) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    // The drift leans off the surface but stays mostly upward. A wall with normal (1, 0, 0) gives
    // about (0.55, 0.83, 0); under a ceiling 0.6 - 0.4 leaves 0.2, which still normalises to
    // straight up.
    const glm::vec3 U = surface ? normalise_or_zero(0.4f * N + 0.6f * kUp) : kUp;
    const std::size_t dusts = std::min(dust_count, s.puffs);
    for (std::size_t i = 0; i < dusts; ++i) {
        const float g1 = 2.0f * s.u() - 1.0f;
        const float psi = s.u() * kTwoPi;
        const float u1 = s.u(), u2 = s.u();
        const glm::vec3 d = sphere_point(u1, u2);
        // This direction covers the whole sphere and is not turned to the surface's side; the
        // sweep is what stops a puff at the floor or wall.
        const glm::vec3 at = sweep_point(collision, P, d * (s.u() * 0.3f * r), 0.2f).pos;
        const float h = 0.8f + 2.0f * s.u();
        const float w = 1.0f + 2.5f * s.u();
        // The horizontal part of a random unit vector, so h is the upper limit of the sideways
        // speed and not its fixed value.
        const float flat = std::sqrt(std::max(0.0f, 1.0f - g1 * g1));
        Puff p;
        p.velocity = U * w + glm::vec3(std::cos(psi) * flat, 0.0f, std::sin(psi) * flat) * h;
        p.life = 4.0f + 2.5f * s.u();
        p.start_size = (0.6f + 0.5f * s.u()) * 0.45f * r;
        p.end_size = (0.6f + 0.5f * s.u()) * 0.95f * r;
        p.angle = s.u() * kTwoPi;
        p.spin = (s.u() - 0.5f) * 0.8f;
        p.style = kSoot + (static_cast<std::uint32_t>(2.0f * s.u()) & 1u);
        p.ease = 2;
        p.drag = 1.1f;
        p.rise = 0.6f;
        b.puff(at, p);
    }
}

// Expects spark_count to be no more than s.sparks, which burst ensures with a min; the subtraction
// after the loop relies on it.
void spark_spray(Blast& b, std::size_t spark_count) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    for (std::size_t i = 0; i < spark_count; ++i) {
        const glm::vec3 d = s.direction(surface, 0.2f);
        const float w = 6.0f + 20.0f * s.u();
        const float life = 0.5f + 1.3f * s.u();
        // Starts 0.1 off the surface, so that the first sweep does not begin inside it.
        const engine::Transform t = engine::Transform::from_translation(P + 0.1f * N);
        commands.spawn(engine::render::Mesh3d{look.spark_mesh},
                       engine::render::MeshMaterial3d<StandardMaterial>{look.styles[kEmbers][0]}, t,
                       engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited,
                       engine::render::Batched{},
                       Spark{d * w * std::max(r / 3.5f, 0.6f), 0.0f, life, 0, false});
    }
    s.sparks -= spark_count;
}

void debris(Blast& b, std::size_t chunk_count) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    // Clamped here and not by the caller, so the subtraction at the end cannot wrap.
    const std::size_t n = std::min(s.chunks, chunk_count);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 d = s.direction(surface, 0.4f);
        const float speed = 5.0f + 9.0f * s.u();
        const float size = 0.4f + s.u();
        // The 3 must match the number of entries made by chunk_meshes, and in the next line by
        // chunk_materials. The remainder keeps a draw of 1 inside the list.
        const std::size_t mesh = static_cast<std::size_t>(3.0f * s.u()) % 3;
        const std::size_t material = static_cast<std::size_t>(3.0f * s.u()) % 3;
        const float o1 = s.u(), o2 = s.u();
        const glm::quat turn = glm::angleAxis(s.u() * kTwoPi, sphere_point(o1, o2));
        const float a1 = s.u(), a2 = s.u();
        const glm::vec3 spin = sphere_point(a1, a2) * (4.0f + 8.0f * s.u());
        const float life = 2.5f + s.u();
        // The delay before the first smoke puff, at most 0.02 s, so the chunks do not all start
        // their trails in one step.
        const float trail = 0.02f * s.u();
        engine::Transform t = engine::Transform::from_translation(P + 0.15f * N);
        t.rotation = turn;
        t.scale = glm::vec3(size);
        commands.spawn(
            engine::render::Mesh3d{look.chunk_meshes[mesh]},
            engine::render::MeshMaterial3d<StandardMaterial>{look.chunk_materials[material]}, t,
            engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited,
            engine::render::Batched{}, Chunk{d * speed, spin, size, 0.0f, life, trail, false});
    }
    s.chunks -= n;
}

// The dust thrown along a floor under a fireball.
void ground_dust(Blast& b, std::size_t ground_count) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    // Reads the surface unchecked: this step, `ring` and `scorch` may run only when one was found,
    // which burst tests first.
    const glm::vec3 S = surface->point;
    const std::size_t n = std::min(ground_count, s.puffs);
    for (std::size_t i = 0; i < n; ++i) {
        const float phi = s.u() * kTwoPi;
        const float speed = 5.0f + 4.0f * s.u();
        const glm::vec3 out(std::cos(phi), 0.0f, std::sin(phi));
        Puff p;
        p.life = 1.2f + 0.8f * s.u();
        p.start_size = 0.25f * r;
        p.end_size = (0.6f + 0.4f * s.u()) * 0.7f * r;
        p.angle = s.u() * kTwoPi;
        p.spin = (s.u() - 0.5f) * 1.0f;
        p.style = kDust;
        // The push is purely horizontal, even on a slope; only the start point is lifted along the
        // normal.
        p.velocity = out * speed * r / 3.5f;
        p.ease = 2;
        p.drag = 2.2f;
        p.rise = 0.4f;
        b.puff(S + 0.3f * N + 0.5f * out, p);
    }
}

void ring(Blast& b) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    const glm::vec3 S = surface->point;
    // Lifted 0.03, above the 0.01 of the scorch, so the two quads do not share a plane with each
    // other or with the surface.
    engine::Transform t = engine::Transform::from_translation(S + 0.03f * N);
    t.rotation = flat_on(N);
    t.scale = glm::vec3(0.5f * r);
    commands.spawn(engine::render::Mesh3d{look.quad},
                   engine::render::MeshMaterial3d<StandardMaterial>{look.styles[kRingStyle][0]}, t,
                   engine::GlobalTransform{t.matrix()}, visibility_of(look, kRingStyle, 0),
                   engine::render::Batched{}, Ring{0.5f * r, 2.4f * r, kRingStyle, 0.0f, 0.28f});
}

// The scorch decal; the oldest goes past the most kept.
void scorch(Blast& b) {
    auto& [commands, look, collision, s, P, r, surface, N] = b;
    const glm::vec3 S = surface->point;
    const float roll = s.u() * kTwoPi;
    const float size = (0.8f + 0.4f * s.u()) * 1.5f * r;
    engine::Transform t = engine::Transform::from_translation(S + 0.01f * N);
    // The right-hand factor applies first: the quad rolls about its own Z and is then laid on the
    // surface. Swapped, the roll would swing it off any surface that does not face along Z.
    t.rotation = flat_on(N) * glm::angleAxis(roll, glm::vec3(0.0f, 0.0f, 1.0f));
    t.scale = glm::vec3(size);
    const Entity scorch =
        commands
            .spawn(game::MapEntity{}, engine::render::Mesh3d{look.quad},
                   engine::render::MeshMaterial3d<StandardMaterial>{look.scorch_material}, t,
                   engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited,
                   engine::render::Batched{})
            .id();
    // New decals go to the back, so the front is the oldest. One is added per call, so removing
    // one is enough to hold the limit.
    look.scorches.push_back(scorch);
    if (look.scorches.size() > kMaxScorches) {
        commands.entity(look.scorches.front()).despawn();
        look.scorches.pop_front();
    }
}

}  // namespace

void burst(engine::MessageReader<Boom> booms, engine::ResMut<Look> look_res,
           engine::Res<col::MapCollision> collision, engine::OptRes<profile::Profile> profile,
           CameraQuery cameras, engine::Query<Entity, engine::With<Puff>> puffs,
           engine::Query<Entity, engine::With<Spark>> sparks,
           engine::Query<Entity, engine::With<Chunk>> chunks,
           engine::MessageWriter<game::CameraShake> shakes, engine::Commands commands) {
    const float a = amount(profile ? &*profile : nullptr);
    if (!(a > 0.0f)) {
        // Reads the messages without showing them; otherwise they would wait and go off together
        // once the amount is raised. No camera shake is sent either.
        for (const Boom& b : booms.read()) (void)b;
        return;
    }
    Look& look = *look_res;
    std::optional<glm::vec3> camera;
    // Only the first camera counts, as in `puffs`; without one the flash stays at the blast.
    for (const engine::GlobalTransform& g : cameras) {
        camera = g.translation();
        break;
    }
    // Budgets from the pieces alive when the frame starts; every explosion spends from them.
    Burst s{look.rng, room(kMaxPuffs, puffs.count()), room(kMaxSparks, sparks.count()),
            room(kMaxChunks, chunks.count())};
    // With a = 1 these give 18, 16, 11, 12 and 14. Adding the flash and three fireballs, one fiery
    // blast on a floor asks for up to 63 puffs.
    const std::size_t hot_count = count_of(10 * a + 8), smoke_count = count_of(10 * a + 6),
                      dust_count = count_of(6 * a + 5), chunk_count = count_of(8 * a + 4),
                      ground_count = count_of(6 * a + 8);

    for (const Boom& boom : booms.read()) {
        const glm::vec3 P = boom.pos;
        // Holds the radius to 1.5 to 6; a NaN fails both comparisons and becomes 1.5.
        const float r = boom.radius > 6.0f ? 6.0f : (boom.radius >= 1.5f ? boom.radius : 1.5f);
        // A surface counts as near within 0.45 r, but never less than 1.2: r = 4 searches 1.8, r =
        // 1.5 searches 1.2.
        const std::optional<Surface> surface =
            nearest_hit(*collision, P, std::max(0.45f * r, 1.2f));
        Blast b{commands, look, *collision, s, P, r, surface, surface ? surface->normal : kUp};
        // The order of the steps is the order of claims on the puff budget: when it runs short the
        // flash is served first and the ground dust last.
        flash(b, boom, camera);
        if (boom.fire) {
            fireballs(b);
            smoke(b, hot_count, smoke_count);
            dust(b, dust_count);
        }
        spark_spray(b,
                    std::min(s.sparks, boom.fire ? count_of(90 * a + 30) : count_of(30 * a + 20)));
        if (boom.fire) debris(b, chunk_count);
        if (surface) {
            // A normal with y above 0.6 leans less than about 53 degrees from upright, so walls
            // and ceilings throw no ground dust.
            if (boom.fire && b.N.y > 0.6f) ground_dust(b, ground_count);
            // A blast without fire gets its ring at any amount, a fiery one only above 0.75.
            if (!boom.fire || a > 0.75f) ring(b);
            if (boom.fire) scorch(b);
        }
        // Sent even when the budgets are spent, so the shake does not depend on how many pieces
        // could be shown.
        shakes.write(game::CameraShake{P, 0.6f + 0.4f * a, 12.0f + 4.0f * r});
    }
    look.rng = s.rng;
}

}  // namespace vorl::boom
