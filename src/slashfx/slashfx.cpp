// Sword trails: swinging weapons marked, their blades measured and sampled once a frame, the
// ribbons rebuilt from the samples; and the sparks of blade hits.
#include "slashfx/slashfx.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "dashfx/dashfx.hpp"
#include "engine/log.hpp"
#include "game/order.hpp"
#include "gfx/settings/settings.hpp"

namespace vorl::slashfx {

namespace {

using engine::render::Mesh;
using engine::render::StandardMaterial;

// One cross-section row: fraction from base to tip, transparency weight, white mix.
struct Row {
    // A c above 1 is allowed: the 1.04 rows lie 4% of the blade's length past the tip. Rows must
    // run from base to tip, since ribbon_mesh joins each row to the next one in the table.
    float c, a, w;
};
constexpr std::array<Row, 2> kArc = {{{0.55f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.2f}}};
constexpr std::array<Row, 4> kEnergy = {
    {{0.6f, 0.0f, 0.0f}, {0.85f, 0.35f, 0.0f}, {0.96f, 1.0f, 0.9f}, {1.04f, 0.25f, 0.0f}}};
constexpr std::array<Row, 4> kFire = {
    {{0.45f, 0.0f, 0.0f}, {0.7f, 0.5f, 0.0f}, {0.9f, 0.9f, 0.15f}, {1.04f, 0.6f, 0.7f}}};

constexpr std::uint8_t kEnergyStyle = 2;
constexpr std::uint8_t kFireStyle = 3;

// The returned span views a constexpr table, so it outlives the call. A style without a table of
// its own falls back to the arc, so a new style needs a branch here and, if it flickers, a place
// in ribbon_mesh's animated test.
std::span<const Row> rows_of(std::uint8_t style) {
    if (style == kEnergyStyle) return kEnergy;
    if (style == kFireStyle) return kFire;
    return kArc;
}

// The animated styles' hash, in single precision: [0, 1).
float hash(float x) {
    // The fraction of a scaled sine looks random but repeats for equal inputs, so the noise needs
    // no stored state. trunc rounds toward zero and leaves a negative fraction for a negative
    // sine, hence the abs.
    const float y = std::sin(x) * 43758.546875f;
    return std::abs(y - std::trunc(y));
}

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents.
// Neighbouring segments therefore meet exactly at the samples.
template <class T>
T catmull_rom(const T& p0, const T& p1, const T& p2, const T& p3, float t) {
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
}

Sample lerp_sample(const Sample& p0, const Sample& p1, const Sample& p2, const Sample& p3,
                   float t) {
    Sample s;
    s.base = catmull_rom(p0.base, p1.base, p2.base, p3.base, t);
    s.tip = catmull_rom(p0.tip, p1.tip, p2.tip, p3.tip, t);
    // Time, hue and power are mixed linearly, not along the spline, so they can't overshoot their
    // end values: power stays within 0 to 1 and age stays ordered.
    s.time = p1.time + t * (p2.time - p1.time);
    s.hue = p1.hue + t * (p2.hue - p1.hue);
    s.power = p1.power + t * (p2.power - p1.power);
    return s;
}

// Truncation of a non-negative float to u64, saturating.
std::uint64_t truncate_u64(float x) {
    // The negated test also sends NaN to 0. The bound below is 2^64; both checks come before the
    // cast because converting an out-of-range float to an integer is undefined.
    if (!(x > 0.0f)) return 0;
    if (x >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

std::string text_of(glm::vec3 v) {
    return engine::str("(", v.x, ", ", v.y, ", ", v.z, ")");
}

}  // namespace

TrailGate trail_gate(const profile::Profile* profile) {
    TrailGate gate;
    // Without a profile the defaults of TrailGate hold: shown, style 1, colour 0, amount 0.5.
    if (!profile) return gate;
    gate.style = profile->slash.style;
    gate.colour = profile->slash.color;
    gate.amount = profile->slash.amount;
    // Three things can hide trails and sparks alike: style 0, an amount that is not above zero
    // (NaN included), and graphics settings for which matching_preset gives 0.
    gate.shown =
        gate.style != 0 && gate.amount > 0.0f && gfx::matching_preset(profile->graphics) != 0;
    return gate;
}

glm::vec3 trail_colour(std::uint8_t index, std::uint8_t team, bool player, float p) {
    if (!player) index = 0;
    // Only the fraction of p counts, so the hue circle repeats with each whole step of p: 7.5
    // gives 180 degrees.
    if (index == 6) return dashfx::rainbow(360.0f * std::abs(p - std::trunc(p)));
    return dashfx::palette_colour(index, team);
}

// The blade runs through the box's centre along the longest axis. For min (-1, -2, -1) and max (1,
// 30, 1) that is y: the ends are (0, 30, 0) and (0, -2, 0), and the second, nearer the origin,
// becomes the base. With both ends equally far, the tip is the max end.
Blade blade_of(glm::vec3 min, glm::vec3 max) {
    const glm::vec3 e = max - min;
    int axis = 0;
    if (e.y > e[axis]) axis = 1;
    if (e.z > e[axis]) axis = 2;
    const glm::vec3 c = (min + max) * 0.5f;
    glm::vec3 a = c, b = c;
    a[axis] = max[axis];
    b[axis] = min[axis];
    if (glm::length(a) < glm::length(b)) return {a, b};
    return {b, a};
}

Mesh ribbon_mesh(const Ribbon& ribbon, const TrailGate& gate, float now) {
    const float m = gate.amount;
    // The amount sets both the longest age and the opacity: 0.5 gives 0.2 s and a factor of 0.7.
    // The age limit must match the one in sweep, which drops samples by it; otherwise the tail
    // would vanish before it has faded, or linger unseen.
    const float l0 = 0.2f * m + 0.1f;
    const float k = 0.6f * m + 0.4f;
    const float life = std::isnan(ribbon.life) ? l0 : std::min(l0, ribbon.life);
    // Stepped clocks: flicker holds its value for 1/30 s and the fire jitter for 1/24 s, whatever
    // the frame rate.
    const float f30 = std::floor(now * 30.0f), f24 = std::floor(now * 24.0f);
    const std::span<const Row> rows = rows_of(gate.style);
    const std::size_t r = rows.size();
    const bool animated = gate.style == kEnergyStyle || gate.style == kFireStyle;
    const bool fire = gate.style == kFireStyle;
    const std::uint8_t colour = ribbon.player ? gate.colour : 0;

    // The smoothed points: three per segment along the curve, then the newest sample.
    const std::deque<Sample>& s = ribbon.samples;
    // At least one sample is required, as n - 1 is unsigned and would wrap at zero. sweep calls
    // this with two or more; two samples give four points.
    const std::size_t n = s.size();
    std::vector<Sample> points;
    points.reserve(3 * (n - 1) + 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // At either end of the trail the missing neighbour is replaced by the end sample itself.
        const Sample& p0 = s[i == 0 ? 0 : i - 1];
        const Sample& p3 = s[std::min(i + 2, n - 1)];
        for (const float t : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f})
            points.push_back(lerp_sample(p0, s[i], s[i + 1], p3, t));
    }
    points.push_back(s[n - 1]);

    Mesh mesh;
    mesh.positions.reserve(points.size() * r);
    mesh.colors.reserve(points.size() * r);
    for (std::size_t j = 0; j < points.size(); ++j) {
        const Sample& p = points[j];
        const float fj = static_cast<float>(j);
        const float g = std::max(now - p.time, 0.0f);
        // Opacity falls faster than linearly with age: at half the life it is 0.5^1.5, about 0.35.
        const float fade = std::pow(std::clamp(1.0f - g / life, 0.0f, 1.0f), 1.5f);
        // Passing true is deliberate: the index was already set to 0 above for anyone but the
        // local player.
        const glm::vec3 rgb = trail_colour(colour, ribbon.team, true, p.hue);
        const float flicker = animated ? 0.7f + 0.3f * hash(7.1f * fj + f30) : 1.0f;
        // Fire rises 0.8 units per second of age, plus a fixed offset per point of up to 0.06.
        const float lift = fire ? 0.8f * g + 0.06f * hash(3.7f * fj) : 0.0f;
        for (std::size_t row = 0; row < r; ++row) {
            const Row& x = rows[row];
            glm::vec3 jitter(0.0f);
            if (fire) {
                const float q = 2.9f * static_cast<float>(row) + 5.3f * fj + f24;
                // Scaling by x.c makes the jitter grow toward the tip, to about 0.08 units either
                // way on each axis there. The offsets 1.7 and 3.1 give the three axes different
                // noise.
                jitter = x.c * 0.16f *
                         glm::vec3(hash(q) - 0.5f, hash(q + 1.7f) - 0.5f, hash(q + 3.1f) - 0.5f);
            }
            mesh.positions.push_back((1.0f - x.c) * p.base + x.c * p.tip +
                                     glm::vec3(0.0f, lift, 0.0f) + jitter);
            // White is mixed in at strength 2, so hot rows exceed 1: a w of 0.9 gives a tenth of
            // the colour plus 1.8. The alpha carries the row weight, tip speed, age and flicker
            // together.
            mesh.colors.push_back(
                glm::vec4((1.0f - x.w) * rgb + 2.0f * x.w, p.power * x.a * fade * k * flicker));
        }
    }
    // Two triangles between each pair of neighbouring rows of neighbouring points.
    mesh.indices.resize(6 * (points.size() - 1) * (r - 1));
    std::uint32_t* out = mesh.indices.data();
    for (std::size_t j = 0; j + 1 < points.size(); ++j)
        for (std::size_t row = 0; row + 1 < r; ++row) {
            // Vertices are stored point by point, r to a point. With two rows, point 1 starts at v
            // = 2 and yields the triangles 2, 3, 4 and 3, 5, 4.
            const auto v = static_cast<std::uint32_t>(j * r + row);
            const auto rr = static_cast<std::uint32_t>(r);
            for (const std::uint32_t i : {v, v + 1, v + rr, v + 1, v + rr + 1, v + rr}) *out++ = i;
        }
    return mesh;
}

// sweep takes Mat as a resource and gives its handle to each new ribbon, so this has to run before
// the first sweep.
void setup(engine::Commands commands, engine::ResMut<engine::Assets<StandardMaterial>> materials) {
    StandardMaterial m;
    m.alpha_mode = engine::render::AlphaMode::Add;
    m.unlit = true;
    m.double_sided = true;
    m.cull_mode = engine::render::CullMode::None;
    commands.insert_resource(Mat{materials->add(m)});
}

void mark(Fighters fighters, engine::Query<engine::Has<Swing>> marks, engine::Commands commands) {
    for (auto [actor, melee, team, player] : fighters) {
        const bool blow = std::holds_alternative<melee::state::Blow>(melee.state);
        for (const auto& list : actor.weapon_models)
            for (const Entity weapon : list) {
                const auto has = marks.get(weapon);
                if (!has) continue;  // gone
                // Only a change of state touches the weapon: the mark is put on when a blow begins
                // and taken off when it ends. Team and player are therefore fixed for the whole
                // blow.
                if (blow && !*has) {
                    Swing swing;
                    swing.team = team ? static_cast<std::uint8_t>(team->kind) : 255;
                    swing.player = player;
                    commands.entity(weapon).insert(swing);
                } else if (!blow && *has) {
                    commands.entity(weapon).remove<Swing>();
                }
            }
    }
}

namespace {

// The blade of a weapon from the boxes of the meshes below it; none while none has a box.
std::optional<Blade> measure(Entity weapon, const engine::GlobalTransform& weapon_pose,
                             engine::Query<const engine::Children&>& children, MeshBoxes& boxes,
                             const engine::Assets<Mesh>& meshes) {
    // Mesh corners go from mesh space to world by their own pose, then into the weapon's frame by
    // this inverse, so the result doesn't depend on where the weapon is held at the time.
    const glm::mat4 to_weapon = glm::inverse(weapon_pose.matrix);
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    bool any = false;
    std::vector<Entity> level;
    // The walk starts at the children, level by level; a mesh on the weapon entity itself is not
    // measured.
    if (auto c = children.get(weapon)) level = c->list;
    while (!level.empty()) {
        std::vector<Entity> next;
        for (const Entity e : level) {
            if (auto c = children.get(e)) next.insert(next.end(), c->list.begin(), c->list.end());
            auto box = boxes.get(e);
            if (!box) continue;
            const auto& [mesh, pose] = *box;
            const Mesh* data = meshes.get(mesh.mesh);
            if (!data || data->positions.empty()) continue;
            const engine::render::Aabb b = engine::render::bounds(*data);
            // All eight corners are needed, because a rotated box's extremes in the weapon's frame
            // can come from any of them.
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 p((corner & 1) ? b.max.x : b.min.x,
                                  (corner & 2) ? b.max.y : b.min.y,
                                  (corner & 4) ? b.max.z : b.min.z);
                const glm::vec3 local = glm::vec3(to_weapon * (pose.matrix * glm::vec4(p, 1.0f)));
                lo = glm::min(lo, local);
                hi = glm::max(hi, local);
                any = true;
            }
        }
        level = std::move(next);
    }
    if (!any) return std::nullopt;
    return blade_of(lo, hi);
}

}  // namespace

void sweep(engine::Res<engine::Time<>> time, engine::OptRes<profile::Profile> profile,
           engine::Res<Mat> mat, Weapons weapons, engine::Query<const engine::Children&> children,
           MeshBoxes boxes, Trails trails, engine::ResMut<engine::Assets<Mesh>> meshes,
           engine::Commands commands) {
    const TrailGate gate = trail_gate(profile ? &*profile : nullptr);
    if (!gate.shown) {
        // Switching trails off removes them at once, without a fade. The Swing and Blade
        // components stay, so a blow still going on when they return starts a new ribbon.
        for (auto [e, ribbon, visibility] : trails) commands.entity(e).despawn();
        return;
    }
    // The floor keeps the speed division below finite when no time has passed.
    const float dt = std::max(time->delta_secs(), 0.001f);
    const float now = time->elapsed_secs();

    // Sampling: one sample per swinging, shown weapon with a blade.
    std::unordered_map<Entity, Entity, engine::EntityHash> live_trail;
    // Ribbons no longer live are left out, so a new blow by the same weapon gets its own ribbon
    // while the old one fades.
    for (auto [e, ribbon, visibility] : trails)
        if (ribbon.get().live) live_trail.try_emplace(ribbon.get().owner, e);
    std::vector<Entity> seen;
    for (auto [weapon, blade, swing, pose, shown] : weapons) {
        // A hidden weapon is not added to seen, which ends its ribbon below just as the end of a
        // blow does.
        if (!shown.visible) continue;
        // The blade is measured once and kept on the weapon. The frame that measures takes no
        // sample, and while no mesh has a box the attempt repeats each frame.
        if (!blade) {
            if (auto measured = measure(weapon, pose, children, boxes, meshes.get())) {
                commands.entity(weapon).insert(*measured);
                engine::debug("slashfx", "blade ", text_of(measured->base), " -> ",
                              text_of(measured->tip), " (cm, model frame)");
            }
            continue;
        }
        seen.push_back(weapon);
        Sample sample;
        sample.base = pose.transform_point(blade->base);
        sample.tip = pose.transform_point(blade->tip);
        sample.time = now;
        sample.hue = 3.0f * now;
        if (auto it = live_trail.find(weapon); it != live_trail.end()) {
            auto trail = trails.get(it->second);
            auto& [e, ribbon, visibility] = *trail;
            Ribbon& r = ribbon.get_mut();
            if (!r.samples.empty()) {
                const float d = glm::distance(r.samples.back().tip, sample.tip);
                // Tip speed sets the opacity: 2 units per second or less is invisible, 7 or more
                // is full. A move of 0.1 in 0.02 s is 5 per second, giving 0.6. A ribbon's first
                // sample has nothing to compare with and keeps 0.
                sample.power = std::clamp((d / dt - 2.0f) / 5.0f, 0.0f, 1.0f);
            }
            r.samples.push_back(sample);
        } else {
            // Owner, life, team and player are copied, so the ribbon can fade out after the Swing
            // is gone from the weapon.
            Ribbon r;
            r.samples.push_back(sample);
            r.owner = weapon;
            r.life = swing.life;
            r.team = swing.team;
            r.player = swing.player;
            commands.spawn(std::move(r), engine::Transform{}, engine::GlobalTransform{},
                           engine::Visibility::Hidden,
                           engine::render::MeshMaterial3d<StandardMaterial>{mat->material});
        }
    }

    // Ribbons: aged, shown or hidden, rebuilt.
    const float l0 = 0.2f * gate.amount + 0.1f;
    for (auto [e, ribbon, visibility] : trails) {
        Ribbon& r = ribbon.get_mut();
        // Nothing sets live back to true. The ribbon takes no more samples, ages out, and is
        // despawned once empty.
        if (std::find(seen.begin(), seen.end(), r.owner) == seen.end()) r.live = false;
        const float life = std::isnan(r.life) ? l0 : std::min(l0, r.life);
        while (!r.samples.empty() && now - r.samples.front().time > life) r.samples.pop_front();
        if (r.samples.empty() && !r.live) {
            commands.entity(e).despawn();
            continue;
        }
        // One sample spans no area, so there is nothing to draw yet, or no longer.
        if (r.samples.size() < 2) {
            visibility.set_if_neq(engine::Visibility::Hidden);
            continue;
        }
        visibility.set_if_neq(engine::Visibility::Inherited);
        Mesh built = ribbon_mesh(r, gate, now);
        // The first build adds a mesh and attaches it; later ones replace the data under the same
        // id, so the entity's handle stays good.
        if (!r.mesh) {
            r.mesh = meshes->add(std::move(built));
            commands.entity(e).insert(engine::render::Mesh3d{*r.mesh});
        } else {
            meshes->insert(r.mesh->id(), std::move(built));
        }
    }
}

void sparks(engine::MessageReader<Hit> hits, engine::Res<engine::Time<>> time,
            engine::OptRes<profile::Profile> profile,
            engine::Query<const game::Team*, engine::Has<game::Player>> attackers,
            engine::MessageWriter<dashfx::Spray> sprays) {
    const TrailGate gate = trail_gate(profile ? &*profile : nullptr);
    if (!gate.shown) {
        // Hits are read even while hidden, so that old blows don't all spark at once when the
        // effect is switched back on.
        for (const Hit& h : hits.read()) (void)h;
        return;
    }
    // The default amount of 0.5 gives 14 sparks.
    const std::uint64_t count = truncate_u64(gate.amount * 20.0f + 4.0f);
    const float now = time->elapsed_secs();
    for (const Hit& hit : hits.read()) {
        std::uint8_t team = 255;
        bool player = false;
        // If the attacker can't be found, the sparks still fly, with team byte 255 and colour
        // index 0.
        if (auto who = attackers.get(hit.entity)) {
            const auto& [t, p] = *who;
            if (t) team = static_cast<std::uint8_t>(t->kind);
            player = p;
        }
        const glm::vec3 rgb = trail_colour(gate.colour, team, player, 3.0f * now);
        // Sparks fly back toward the attacker and a little up: a blow along (0, 0, 1) gives about
        // (0, 0.37, -0.93). If the sum has zero length, the inverse is infinite and the direction
        // falls back to zero.
        const glm::vec3 v = glm::vec3(0.0f, 0.4f, 0.0f) - hit.dir;
        const float inv = 1.0f / glm::length(v);
        const glm::vec3 dir = inv > 0.0f && std::isfinite(inv) ? v * inv : glm::vec3(0.0f);
        sprays.write(dashfx::Spray{glm::vec4(rgb, 1.0f), count, hit.pos, dir});
    }
}

void SlashFxPlugin::build(engine::App& app) {
    app.add_message<Hit>();
    app.add_systems(engine::Startup, &setup);
    // The chain matters: sweep samples the weapons that mark has flagged.
    app.add_systems(engine::Update,
                    engine::systems(&mark, &sweep, &sparks).chain().in_set(SlashFxSystems{}));
    game::order_shown(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(SlashFxSystems{}).in_set(game::Shown::Blades));
}

}  // namespace vorl::slashfx
