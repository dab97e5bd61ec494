// Dash after-images and particles, spark sprays, and the fading and flight of both.
#include "dashfx/dashfx.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/batch.hpp"
#include "game/order.hpp"
#include "gfx/settings/settings.hpp"

namespace vorl::dashfx {

namespace {

using engine::render::AlphaMode;

// Seconds an after-image lives. The fade system uses it both as the age of removal and as the
// divisor of the fade curve, so the alpha reaches zero just as the image goes.
constexpr float kGhostLife = 0.3f;

// The standard sRGB decoding of one channel, for example 0.5 to about 0.214.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Truncation to an unsigned 32-bit value: 0 below, the largest value above the range.
std::uint32_t truncate_u32(float x) {
    // Written as a negated comparison so that NaN also gives 0; casting it would be undefined.
    if (!(x > 0.0f)) return 0;
    // The bound is 2^32 exactly, the first float that no longer fits; casting it or more would be
    // undefined.
    if (x >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(x);
}

StandardMaterial glowing(glm::vec4 colour) {
    StandardMaterial m;
    m.base_color = colour;
    m.unlit = true;
    m.alpha_mode = AlphaMode::Add;
    return m;
}

// Fractional part for the hue turns (x is never negative here).
float fraction(float x) {
    return x - std::floor(x);
}

}  // namespace

// Index 0 and any index without a case take the team colour. Any non-zero team byte counts as the
// second team, so 255 (no team) is blue.
glm::vec3 palette_colour(std::uint8_t index, std::uint8_t team) {
    switch (index) {
        case 1:
            return {0.1f, 1.3f, 1.6f};
        case 2:
            return {1.7f, 1.2f, 0.2f};
        case 3:
            return {1.0f, 0.3f, 1.8f};
        case 4:
            return {1.8f, 0.55f, 0.1f};
        case 5:
            return {0.5f, 1.7f, 0.15f};
        default:
            return team == 0 ? glm::vec3(1.6f, 0.35f, 0.2f) : glm::vec3(0.3f, 0.75f, 1.6f);
    }
}

// Splits the hue into six sectors of 60 degrees. A hue of 90 gives h = 1.5 and x = 0.5, so sRGB
// (0.5, 1, 0), which becomes about (0.34, 1.6, 0) after decoding and scaling. The hue must not be
// negative: fmod keeps the sign and x could then leave 0 to 1.
glm::vec3 rainbow(float hue_degrees) {
    // HSL with saturation 1 and lightness 0.5: chroma 1, no offset.
    const float h = std::fmod(hue_degrees, 360.0f) / 60.0f;
    const float x = 1.0f - std::abs(std::fmod(h, 2.0f) - 1.0f);
    glm::vec3 c(0.0f);
    if (h < 1.0f)
        c = {1.0f, x, 0.0f};
    else if (h < 2.0f)
        c = {x, 1.0f, 0.0f};
    else if (h < 3.0f)
        c = {0.0f, 1.0f, x};
    else if (h < 4.0f)
        c = {0.0f, x, 1.0f};
    else if (h < 5.0f)
        c = {x, 0.0f, 1.0f};
    else
        c = {1.0f, 0.0f, x};
    return glm::vec3(srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)) * 1.6f;
}

glm::vec3 dash_colour(std::uint8_t choice, std::uint8_t team, bool player, float now,
                      bool particles) {
    const std::uint8_t index = player ? choice : 0;
    if (index != 6) return palette_colour(index, team);
    // Both forms make three turns a second, but particles hold a hue for 1/36 s, which keeps the
    // rainbow to few cached materials. At now = 0.5 the particles get floor(18) / 12 = 1.5 turns,
    // so hue 180.
    const float turns = particles ? std::floor(36.0f * now) / 12.0f : 3.0f * now;
    return rainbow(360.0f * fraction(turns));
}

// The colour (0.1, 1.3, 1.6) scales to 1.6, 20.8 and 25.6 and packs as 1, 20 and 25. Green and
// blue must stay below 64 to keep within their ten bits and out of the next channel's.
std::uint32_t colour_key(glm::vec3 rgb) {
    return (truncate_u32(16.0f * rgb.r) << 20) | (truncate_u32(16.0f * rgb.g) << 10) |
           truncate_u32(16.0f * rgb.b);
}

Handle<StandardMaterial> Sparks::material(glm::vec3 rgb, StandardMaterials& materials) {
    // Colours that truncate to the same key share one material, and the first of them to arrive
    // decides its exact shade.
    const std::uint32_t key = colour_key(rgb);
    if (auto it = mats.find(key); it != mats.end()) return it->second;
    Handle<StandardMaterial> made = materials.add(glowing(glm::vec4(3.5f * rgb, 1.0f)));
    mats.emplace(key, made);
    return made;
}

void Sparks::spawn(engine::Commands& commands, Handle<StandardMaterial> mat, glm::vec3 pos,
                   glm::vec3 vel, float stretch, float life) const {
    engine::Transform t = engine::Transform::from_translation(pos);
    const float speed = glm::length(vel);
    // A spark without a usable direction keeps the identity rotation; dividing by a zero or
    // infinite speed would put NaN into it.
    if (speed > 0.0f && std::isfinite(speed)) {
        // -Z toward the flight, +Y up; straight up or down takes -Z as its side axis.
        const glm::vec3 forward = vel / speed;
        const glm::vec3 back = -forward;
        glm::vec3 side = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), back);
        const float len = glm::length(side);
        // The cross product vanishes when the flight is vertical, so its length is tested before
        // the division.
        side = len > 1e-6f ? side / len : glm::vec3(0.0f, 0.0f, -1.0f);
        const glm::vec3 up = glm::cross(back, side);
        // The columns are the images of the local X, Y and Z axes, so the box's long Z axis lies
        // along the flight.
        t.rotation = glm::quat_cast(glm::mat3(side, up, back));
    }
    // Only the length is stretched. The stretch is stored in the Spark as well, because fade
    // rebuilds the scale from it each frame.
    t.scale = glm::vec3(1.0f, 1.0f, stretch);
    commands.spawn(Spark{vel, 0.0f, life, stretch}, engine::render::Mesh3d{mesh},
                   engine::render::MeshMaterial3d<StandardMaterial>{std::move(mat)}, t,
                   engine::GlobalTransform{t.matrix()}, engine::Visibility::Inherited,
                   engine::render::Batched{});
}

DashLook dash_look(const profile::Profile* profile) {
    DashLook look;
    // Without a profile the defaults stand: after-images shown at amount 0.5, with no look at the
    // graphics preset.
    if (!profile) return look;
    look.style = profile->dash.style;
    look.colour = profile->dash.color;
    look.amount = profile->dash.amount;
    // All three conditions must hold. Emit tests only this flag before it starts work, so a zero
    // amount or preset 0 also turns off the after-images.
    look.shown =
        look.style != 0 && look.amount > 0.0f && gfx::matching_preset(profile->graphics) != 0;
    return look;
}

// An amount of 0.5 gives 18 sparks for a following pulse and thus 54 for a burst; an amount of 1
// gives 30 and 90.
std::size_t stream_count(float amount) {
    const float l = std::round(amount * 24.0f + 6.0f);  // half away from zero
    // The negated test also catches NaN, and negative results never reach the unsigned cast.
    if (!(l > 0.0f)) return 0;
    return static_cast<std::size_t>(l);
}

// The spark box on its eight corners alone: drawn unlit it needs no normals, and a third of the
// vertices of a box with a normal per face is what a software rasteriser feels with 1,200 of them.
engine::render::Mesh spark_box(glm::vec3 half) {
    engine::render::Mesh m;
    // Bits 0, 1 and 2 of the corner number choose the sign of x, y and z, so corner 5 is (+x, -y,
    // +z). The index list below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        m.positions.push_back(
            {(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z});
    // Two counter-clockwise triangles per face, seen from outside.
    m.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    return m;
}

// Must run before emit and spray, which both take the Sparks resource inserted here.
void setup(engine::ResMut<engine::Assets<engine::render::Mesh>> meshes, engine::Commands commands) {
    Sparks sparks;
    sparks.mesh = meshes->add(spark_box({0.0175f, 0.0175f, 0.1f}));
    commands.insert_resource(std::move(sparks));
}

namespace {

// A copy of every visible mesh part under `entity`, in its pose of the moment, under `root`.
void copy_parts(Entity entity, Entity root, const Handle<StandardMaterial>& mat,
                engine::Query<const engine::Children&>& children, MeshParts& parts,
                engine::Query<const engine::GlobalTransform&>& transforms, EmitState& state,
                engine::Commands& commands) {
    std::vector<std::pair<Entity, Entity>>& frozen = state.frozen;
    // The joint copies belong to one after-image, so the list starts empty for each root; only its
    // storage is reused.
    frozen.clear();
    // Returns the still copy of a joint, making it on first request, so skins that share a
    // skeleton share the copies too. A joint without a global transform is frozen at the identity.
    const auto freeze = [&](Entity joint) {
        const auto it = std::find_if(frozen.begin(), frozen.end(),
                                     [joint](const auto& f) { return f.first == joint; });
        if (it != frozen.end()) return it->second;
        const auto pose = transforms.get(joint);
        // The world pose becomes the copy's local transform. That is right only because the root
        // stands at the identity.
        const engine::Transform t = pose ? pose->to_transform() : engine::Transform{};
        const Entity copy = commands.spawn(t, engine::GlobalTransform{t.matrix()}).id();
        commands.entity(copy).set_parent(root);
        frozen.emplace_back(joint, copy);
        return copy;
    };
    // Breadth first: children before grandchildren, each in stored order (a queue read from the
    // front while the children of each part are put at its back).
    std::vector<Entity>& queue = state.queue;
    queue.clear();
    if (auto c = children.get(entity)) queue.assign(c->list.begin(), c->list.end());
    // Walks by index and takes the entity by value, because the insertion below may reallocate the
    // queue and invalidate iterators and references.
    for (std::size_t n = 0; n < queue.size(); ++n) {
        const Entity e = queue[n];
        // Children are queued before the part is tested, so meshes below a hidden node or one
        // without a mesh are still reached.
        if (auto c = children.get(e)) queue.insert(queue.end(), c->list.begin(), c->list.end());
        auto part = parts.get(e);
        if (!part) continue;
        const auto& [mesh, skin, shown, global] = *part;
        if (!shown.visible) continue;
        const engine::render::Mesh3d same{mesh.mesh};
        const engine::render::MeshMaterial3d<StandardMaterial> look{mat};
        if (skin) {
            // The joint copies must keep the order of the original list, since each joint is
            // paired with its inverse bind pose by index.
            engine::render::SkinnedMesh frozen_skin{skin->inverse_bindposes, {}};
            for (const Entity joint : skin->joints) frozen_skin.joints.push_back(freeze(joint));
            // The skinned copy stays at the identity because its joints carry the pose. Its own
            // transform therefore does not tell where it appears, and culling is turned off.
            const Entity copy = commands
                                    .spawn(same, look, std::move(frozen_skin),
                                           engine::render::NoFrustumCulling{}, engine::Transform{},
                                           engine::GlobalTransform{}, engine::Visibility::Inherited)
                                    .id();
            commands.entity(copy).set_parent(root);
        } else {
            // A rigid part has no joints to hold its pose, so its world transform is copied
            // directly.
            const engine::Transform t = global.to_transform();
            const Entity copy = commands
                                    .spawn(same, look, t, engine::GlobalTransform{t.matrix()},
                                           engine::Visibility::Inherited)
                                    .id();
            commands.entity(copy).set_parent(root);
        }
    }
}

}  // namespace

void emit(engine::MessageReader<Dash> dashes, engine::Res<engine::Time<>> time,
          engine::OptRes<profile::Profile> profile, engine::ResMut<Sparks> sparks,
          engine::ResMut<StandardMaterials> materials,
          engine::Query<Entity, engine::With<Spark>> alive,
          engine::Query<const engine::Children&> children, MeshParts parts,
          engine::Query<const engine::GlobalTransform&> transforms, engine::Local<EmitState> state,
          engine::Commands commands) {
    const DashLook look = dash_look(profile ? &*profile : nullptr);
    if (!look.shown) {
        // Reads the pulses without using them, so that they do not wait for the moment the effect
        // is turned on.
        for (const Dash& d : dashes.read()) (void)d;
        return;
    }
    EmitState& s = *state;
    // Zero is a fixed point of xorshift and would give the same draw for ever, so a fresh state
    // gets a seed.
    if (s.random.state == 0) s.random.state = 0x9E3779B9u;
    const float now = time->elapsed_secs();
    const float a0 = 0.54f * look.amount;
    const std::size_t stream = stream_count(look.amount);
    const std::size_t burst = 3 * stream;
    const bool ghosts = look.style == 1 || look.style == 3;
    const bool particles = look.style == 2 || look.style == 3;
    // One running budget for the frame: several dashers share what is left of it.
    const std::size_t existing = alive.count();
    // Tested before subtracting because the counts are unsigned and would wrap.
    std::size_t budget = existing >= kSparkBudget ? 0 : kSparkBudget - existing;

    for (const Dash& dash : dashes.read()) {
        if (ghosts) {
            const glm::vec3 rgb = dash_colour(look.colour, dash.team, dash.player, now, false);
            // Each after-image gets a material of its own, not a cached one, because fade changes
            // its alpha in place.
            Handle<StandardMaterial> mat = materials->add(glowing(glm::vec4(rgb, a0)));
            const Entity root = commands
                                    .spawn(Ghost{mat, 0.0f, a0}, engine::Transform{},
                                           engine::GlobalTransform{}, engine::Visibility::Visible)
                                    .id();
            copy_parts(dash.entity, root, mat, children, parts, transforms, s, commands);
        }
        if (!particles) continue;
        const glm::vec3 rgb = dash_colour(look.colour, dash.team, dash.player, now, true);
        Handle<StandardMaterial> mat = sparks->material(rgb, *materials);
        const auto origin = transforms.get(dash.entity);
        const glm::vec3 p0 = origin ? origin->translation() : glm::vec3(0.0f);
        // Forgets characters that have not dashed for two seconds, so the map does not keep
        // growing. The limit lies well above the 0.2 s used below, so no running dash is cut.
        std::erase_if(s.last_burst, [now](const auto& kv) { return now - kv.second >= 2.0f; });
        const auto [it, first] = s.last_burst.try_emplace(dash.entity, now);
        const float before = it->second;
        it->second = now;
        // A pulse within 0.2 s of the character's previous one continues that dash. Pulses at 1.00
        // and 1.04 s give a burst and then a stream; one at 1.50 s is a burst again.
        const bool streaming = !first && now - before <= 0.2f;
        // The budget cuts the pulse short instead of dropping it: a burst of 54 with 30 left
        // spawns 30.
        const std::size_t count = std::min(streaming ? stream : burst, budget);
        budget -= count;
        for (std::size_t i = 0; i < count; ++i) {
            const float u1 = s.random.next(), u2 = s.random.next(), u3 = s.random.next(),
                        u4 = s.random.next(), u5 = s.random.next(), u6 = s.random.next(),
                        u7 = s.random.next(), u8 = s.random.next();
            const float speed = 2.0f + 5.0f * u1;
            // Scatter of up to 0.8 sideways and from -0.48 to 1.12 in height, plus 2 to 7 against
            // the dash. A zero direction leaves the scatter alone.
            const glm::vec3 vel =
                glm::vec3((u2 - 0.5f) * 1.6f, (u3 - 0.3f) * 1.6f, (u4 - 0.5f) * 1.6f) -
                dash.dir * speed;
            // Starts within 0.35 of the character's origin on x and z, and 0.05 to 1.7 above it.
            const glm::vec3 pos =
                p0 + glm::vec3((u5 - 0.5f) * 0.7f, u6 * 1.65f + 0.05f, (u7 - 0.5f) * 0.7f);
            // Faster sparks are drawn longer, with a stretch from 1.8 to 3.8; they live 0.35 to
            // 0.85 s.
            sparks->spawn(commands, mat, pos, vel, 1.0f + 0.4f * speed, 0.35f + 0.5f * u8);
        }
    }
}

void spray(engine::MessageReader<Spray> sprays, engine::ResMut<Sparks> sparks,
           engine::Query<Entity, engine::With<Spark>> alive,
           engine::ResMut<StandardMaterials> materials, engine::Local<Xorshift> random,
           engine::Commands commands) {
    Xorshift& r = *random;
    // A non-zero seed for the same reason as in emit, but a different one, so the two systems do
    // not draw the same sequence.
    if (r.state == 0) r.state = 0x85EBCA6Bu;
    const std::size_t existing = alive.count();
    std::uint64_t budget = existing >= kSparkBudget ? 0 : kSparkBudget - existing;
    for (const Spray& s : sprays.read()) {
        Handle<StandardMaterial> mat = sparks->material(glm::vec3(s.color), *materials);
        // The requested count is 64 bits wide and is cut to the budget, so a huge request cannot
        // run the loop beyond it.
        const std::uint64_t n = std::min<std::uint64_t>(s.count, budget);
        budget -= n;
        for (std::uint64_t i = 0; i < n; ++i) {
            const float u1 = r.next(), u2 = r.next(), u3 = r.next(), u4 = r.next(), u5 = r.next();
            const float speed = 2.5f + 5.0f * u1;
            // Wider scatter than a dash's and thrown along the direction, not against it. The
            // direction's length scales the 2.5 to 7.5 of speed.
            const glm::vec3 vel =
                glm::vec3((u2 - 0.5f) * 3.0f, (u3 - 0.2f) * 3.0f, (u4 - 0.5f) * 3.0f) +
                s.dir * speed;
            sparks->spawn(commands, mat, s.pos, vel, 1.0f + 0.3f * speed, 0.2f + 0.3f * u5);
        }
    }
}

void fade(engine::Res<engine::Time<>> time, engine::Query<Entity, Ghost&> ghosts,
          engine::Query<Entity, Spark&, engine::Transform&> sparks,
          engine::ResMut<StandardMaterials> materials, engine::Commands commands) {
    const float dt = time->delta_secs();
    for (auto [e, ghost] : ghosts) {
        ghost->age += dt;
        const float age = ghost.get().age;
        if (age >= kGhostLife) {
            commands.entity(e).despawn();
            continue;
        }
        if (StandardMaterial* m = materials->get_mut(ghost.get().mat)) {
            const float f = 1.0f - age / kGhostLife;
            // Computed from the alpha at birth, so the result does not compound over frames. At
            // half its life an image that began at 0.27 has a quarter of that, about 0.07.
            m->base_color.a = ghost.get().alpha * f * f;
        }
    }
    // Linear drag for the frame. The clamp matters above a third of a second, where the factor
    // would turn negative and throw the sparks backwards.
    const float k = std::max(0.0f, 1.0f - 3.0f * dt);
    for (auto [e, spark, t] : sparks) {
        Spark& s = spark.get_mut();
        s.age += dt;
        // Ends the spark before the division by its life below, so a life of zero never gets
        // there.
        if (s.age >= s.life) {
            commands.entity(e).despawn();
            continue;
        }
        s.vel *= k;
        s.vel.y -= 2.0f * dt;
        engine::Transform& tr = t.get_mut();
        // Moves by the velocity already slowed and pulled down in this frame.
        tr.translation += s.vel * dt;
        const float f = 1.0f - s.age / s.life;
        // Shrinks evenly from the spawn scale, where f is 1, towards nothing, keeping the spark's
        // proportions.
        tr.scale = glm::vec3(f, f, s.stretch * f);
    }
}

void DashFxPlugin::build(engine::App& app) {
    app.add_message<Dash>().add_message<Spray>();
    app.add_systems(engine::Startup, &setup);
    // No order among the three: each touches only its own effects in the shared stores.
    app.add_systems(
        engine::Update,
        engine::systems(
            engine::SystemConfigs(&emit).either_order_with(&spray).either_order_with(&fade),
            engine::SystemConfigs(&spray).either_order_with(&fade), &fade)
            .in_set(DashFxSystems{}));
    game::order_shown(app);
    app.configure_sets(engine::Update,
                       engine::SetConfigs(DashFxSystems{}).in_set(game::Shown::Dashes));
}

}  // namespace vorl::dashfx
