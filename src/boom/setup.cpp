// The match's explosion assets, the debris rocks, and the plugin.
#include <cmath>
#include <limits>
#include <map>

#include "boom/boom.hpp"
#include "game/order.hpp"
#include "game/random.hpp"
#include "gfx/settings/settings.hpp"
#include "level/level.hpp"
#include "phase/phase.hpp"

namespace vorl::boom {

namespace {

float srgb_to_linear(float c) {
    // The standard sRGB decoding curve, linear near black and a power above. 0.1 becomes about
    // 0.01.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// round(1000 x), halves away from zero, as a saturating 32-bit integer; NaN gives 0.
std::int32_t milli(float x) {
    // NaN and the limits are tested before the cast, because converting a float outside the
    // integer's range is undefined. 0.0354 gives 35.
    const float r = std::round(1000.0f * x);
    if (std::isnan(r)) return 0;
    if (r <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    if (r >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

// Subdivisions of the engine's ico-sphere for a debris rock: 320 faces.
constexpr std::uint32_t kRockSubdivisions = 2;

}  // namespace

float rand_unit(std::uint32_t& state) {
    // Advances the caller's state, so each call yields the next number of one sequence; copying
    // the state and not storing it back would repeat draws.
    state = game::xorshift(state);
    return game::unit_of(state);
}

float amount(const profile::Profile* profile) {
    // Without a profile the slider's preset at index 1 stands in. The burst shows nothing for an
    // amount of zero or below.
    if (!profile) return gfx::SLIDERS[gfx::kExplosions].presets[1];
    return profile->graphics.sliders[gfx::kExplosions];
}

bool shows(const Look& look, std::uint64_t style, std::size_t frame) {
    // A style or frame outside the table counts as shown, so a missing entry does not hide a
    // piece.
    if (style >= look.shows.size() || frame >= look.shows[style].size()) return true;
    return look.shows[style][frame];
}

engine::Visibility visibility_of(const Look& look, std::uint64_t style, std::size_t frame) {
    return shows(look, style, frame) ? engine::Visibility::Inherited : engine::Visibility::Hidden;
}

// Makes a rock by scaling each vertex of a small sphere with a factor hashed from its position and
// the seed. The same seed gives the same rock.
engine::render::Mesh icosphere(std::uint32_t seed) {
    engine::render::Mesh m = engine::render::ico_sphere(0.07f, kRockSubdivisions);
    for (glm::vec3& p : m.positions) {
        // Corners shared by several triangles are stored once per triangle. Rounding to
        // thousandths gives those copies the same hash, so they move together and the surface does
        // not crack open. The unsigned casts make negative values wrap, and the multiplications
        // below well defined.
        const std::uint32_t qx = std::uint32_t(milli(p.x)), qy = std::uint32_t(milli(p.y)),
                            qz = std::uint32_t(milli(p.z));
        std::uint32_t h =
            (qx * 668265261u) ^ (seed * 0x9E3779B9u) ^ ((qy ^ (qz * 31u)) * 374761393u);
        h ^= h >> 15;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        // The XOR stays below 2^24, so the fraction lies in 0 to 1 and f in about 0.55 to 1.45.
        // The scaling after it makes the rock wider along X and flatter along Y.
        const float f =
            static_cast<float>((h & 0xFFFFFFu) ^ (h >> 16)) * (1.0f / 16777216.0f) * 0.9f + 0.55f;
        p = {p.x * f * 1.3f, p.y * f * 0.7f, p.z * f};
    }
    // Flat normals per triangle (the builder already gives every face its own vertices).
    for (std::size_t i = 0; i + 2 < m.positions.size(); i += 3) {
        // Has to follow the displacement, since the sphere's own normals no longer fit the moved
        // corners. One normal for all three corners gives hard facets.
        const glm::vec3 n = glm::normalize(
            glm::cross(m.positions[i + 1] - m.positions[i], m.positions[i + 2] - m.positions[i]));
        if (m.normals.size() == m.positions.size())
            m.normals[i] = m.normals[i + 1] = m.normals[i + 2] = n;
    }
    return m;
}

std::vector<Handle<engine::render::Mesh>> chunk_meshes(Meshes& meshes) {
    std::vector<Handle<engine::render::Mesh>> out;
    // Three seeds for three shapes; `debris` draws an index from 0 to 2, so the count here and the
    // 3 there must change together.
    for (const std::uint32_t seed : {8384u, 8385u, 8386u})
        out.push_back(meshes.add(icosphere(seed)));
    return out;
}

std::vector<MaterialHandle> chunk_materials(Materials& materials) {
    std::vector<MaterialHandle> out;
    // The colours are written as sRGB and converted below, alpha excepted. `debris` relies on
    // there being three.
    for (const glm::vec3 c : {glm::vec3(0.1f, 0.09f, 0.08f), glm::vec3(0.16f, 0.14f, 0.12f),
                              glm::vec3(0.2f, 0.15f, 0.11f)}) {
        StandardMaterial m;
        m.base_color = {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b), 1.0f};
        out.push_back(materials.add(std::move(m)));
    }
    return out;
}

void setup(engine::Commands commands, engine::ResMut<Images> images, engine::ResMut<Meshes> meshes,
           engine::ResMut<Materials> materials) {
    Look look;
    // The position in look.styles is the style number that puffs and rings carry, and kGlow,
    // kRingStyle and kEmbers index the same list. Moving or inserting a push would therefore give
    // pieces another look.
    look.styles = noise_styles(*images, *materials);
    look.styles.push_back(tint_style(
        *images, *materials, disc_image(64, 64), 0.0f,
        {{0.0f, {10, 7, 3.5f, 1.0f}}, {0.25f, {6, 4, 2, 0.8f}}, {1.0f, {1, 0.5f, 0.2f, 0.0f}}},
        20));
    look.styles.push_back(tint_style(*images, *materials, ring_image(128, 128), 5.0f,
                                     {{0.0f, {5, 4, 3, 0.9f}}, {1.0f, {1, 0.8f, 0.6f, 0.0f}}}, 20));
    look.styles.push_back(tint_style(
        *images, *materials, std::nullopt, 0.0f,
        {{0.0f, {5, 3, 1, 1}}, {0.4f, {2.5f, 1, 0.25f, 1}}, {1.0f, {0.8f, 0.1f, 0.02f, 1}}}, 8));
    const Handle<Image> scorch = images->add(scorch_image(128, 128));
    look.chunk_materials = chunk_materials(*materials);
    look.quad = meshes->add(engine::render::quad({1.0f, 1.0f}));
    // Builds look.shows in step with look.styles, so it must run after the last style is added. A
    // frame whose alpha is exactly 0 is marked hidden; one whose material cannot be found counts
    // as shown.
    for (const Style& style : look.styles) {
        std::vector<bool> shown;
        for (const MaterialHandle& frame : style) {
            const StandardMaterial* m = materials->get(frame);
            shown.push_back(!m || m->base_color.a != 0.0f);
        }
        look.shows.push_back(std::move(shown));
    }
    // Longest along Z, the axis that `sparks` stretches with speed.
    look.spark_mesh = meshes->add(engine::render::cuboid({0.02f, 0.02f, 0.1f}));
    look.chunk_meshes = chunk_meshes(*meshes);
    StandardMaterial s;
    // Unlit, so the mark keeps its dark tint whatever light falls on the surface, and blended, so
    // the texture's alpha can shape its edge.
    s.unlit = true;
    s.alpha_mode = engine::render::AlphaMode::Blend;
    s.cull_mode = engine::render::CullMode::None;
    s.double_sided = true;
    s.depth_bias = 3.0f;
    s.base_color = {0.02f, 0.018f, 0.016f, 1.0f};
    s.base_color_texture = scorch;
    look.scorch_material = materials->add(std::move(s));
    // A fixed start, so the sequence of draws begins the same way in every match; burst then
    // stores its progress here.
    look.rng = 0xB00B5EEDu;
    commands.insert_resource(std::move(look));
}

// The five systems run only while both Look and the map collision exist, so none of them checks
// for either. As their order is open, a new piece may be drawn before it is first moved, which is
// why the spawns set the world matrix themselves.
void BoomPlugin::build(engine::App& app) {
    app.add_message<Boom>();
    app.add_message<game::CameraShake>();
    // Built anew at every match start; it goes when the match is left, with the pieces.
    phase::MatchApp::match_resource<Look>(app);
    app.add_systems(phase::MatchStart{},
                    engine::SystemConfigs(&setup).in_set(level::SceneSystems{}));
    // No order among the five: the scheduler may run them in any order.
    app.add_systems(
        engine::Update,
        engine::systems(
            engine::SystemConfigs(&burst)
                .either_order_with(&puffs)
                .either_order_with(&rings)
                .either_order_with(&sparks)
                .either_order_with(&chunks),
            engine::SystemConfigs(&puffs)
                .either_order_with(&rings)
                .either_order_with(&sparks)
                .either_order_with(&chunks),
            engine::SystemConfigs(&rings).either_order_with(&sparks).either_order_with(&chunks),
            engine::SystemConfigs(&sparks).either_order_with(&chunks), &chunks)
            .in_set(BoomSystems{})
            .in_set(phase::MatchSystems{})
            .run_if(engine::resource_exists<Look>())
            .run_if(engine::resource_exists<col::MapCollision>()));
    game::order_shown(app);
    // Places all five in the frame through their common set, so a change of position is made here
    // and not system by system.
    app.configure_sets(engine::Update,
                       engine::SetConfigs(BoomSystems{}).in_set(game::Shown::Explosions));
}

}  // namespace vorl::boom
