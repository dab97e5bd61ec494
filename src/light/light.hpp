#pragma once
// Lighting of the characters to fit the baked map: the rim light and the camera's ambient light,
// character materials switched between unlit and lit, probe-coloured fill lights, blob shadows
// and short combat flashes. Light entities are top-level and owned by the one system that
// spawns them.
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "boom/requests/requests.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "level/level.hpp"
#include "profile/profile.hpp"

namespace vorl::light {

// ---- graphics values ----

// The four graphics sliders the lighting reads (rows 15 to 18 of the slider table).
struct Graphics {
    float light_actors = 0.8f;   // "Character lighting"
    float light_dynamic = 0.8f;  // "Dynamic lights"
    float light_shadow = 0.6f;   // "Contact shadows"
    float explosions = 0.6f;     // "Explosions"
};
// From the profile; without one the "ORIGINAL" values with the "ENHANCED" ones written over.
Graphics graphics_of(const profile::Profile* profile);

// An sRGB colour as linear RGB, per channel by the sRGB decoding curve.
glm::vec3 srgb_to_linear(glm::vec3 srgb);

// ---- components and resources ----

struct Rim {};

struct Fill {
    engine::Entity target;
    glm::vec3 colour{0.0f};  // smoothed probe colour, linear RGB
};

struct Blob {
    engine::Entity target;
};

struct Flash {
    float age = 0.0f;   // seconds since made
    float life = 0.0f;  // seconds after which it goes
    float peak = 0.0f;  // intensity at age 0 before the "Dynamic lights" scale
};

struct ProbeSample {
    glm::vec3 position{0.0f};  // world, a polygon's centroid
    glm::vec3 colour{0.0f};    // linear RGB, 0..1
};

// A 3 m cube of the world: (floor(x / 3), floor(y / 3), floor(z / 3)), saturating.
struct CellKey {
    std::int32_t i = 0, j = 0, k = 0;
    friend bool operator==(CellKey, CellKey) = default;
};
struct CellKeyHash {
    std::size_t operator()(CellKey c) const {
        return std::size_t(std::uint32_t(c.i)) * 73856093u ^
               std::size_t(std::uint32_t(c.j)) * 19349663u ^
               std::size_t(std::uint32_t(c.k)) * 83492791u;
    }
};
CellKey cell_key(glm::vec3 world);

// The cells as one block over the box of those that hold samples, for the look-up: cell
// (lo.i + x, lo.j + y, lo.k + z) holds samples[first[c]] up to samples[first[c + 1]], with
// c = (x * ny + y) * nz + z, in the order of its list. Made from `cells` by index_probes.
struct ProbeGrid {
    CellKey lo;
    std::int64_t nx = 0, ny = 0, nz = 0;
    std::vector<std::uint32_t> first;
    std::vector<ProbeSample> samples;
};

struct Probes {
    std::unordered_map<CellKey, std::vector<ProbeSample>, CellKeyHash> cells;
    glm::vec3 mean{0.5f};
    ProbeGrid grid;  // empty until index_probes; the look-up then reads `cells`, as the same
};

// Makes the grid of the probes' cells (make_probes does); call again after changing the cells.
// A box of cells too large for a grid (damaged geometry far off) leaves the grid empty.
void index_probes(Probes& probes);

struct BlobAssets {
    engine::Handle<engine::render::Mesh> mesh;
    std::array<engine::Handle<engine::render::StandardMaterial>, 5> materials;
};

// ---- the computations behind the systems ----

// Samples every polygon's lightmap colour: its centroid in world units, the mean of four
// lightmap samples (the mean coordinate and the first three vertices').
Probes make_probes(const map::Map& map);
// A texel of lightmap `index` at (u, v) as linear RGB: min(4 c, 1) ^ 2.2; white for an index
// with no decoded page.
glm::vec3 sample_lightmap(const std::vector<std::optional<engine::render::Image>>& pages,
                          std::uint32_t index, glm::vec2 uv);
// The probe colour at a world position: samples of the 27 cells around it weighted by
// (1 - distance / 4)^2, else the mean; each channel max(c, 0.04) ^ 0.6.
glm::vec3 sample_probes(const Probes& probes, glm::vec3 position);

// The 32 x 32 disc texture (sRGB, white, alpha falling off smoothly) and the 1 m square.
engine::render::Image blob_texture();
engine::render::Mesh blob_mesh();
// The material number (1 to 5, 0 = hidden) of a shadow h metres under its character.
std::uint32_t blob_level(float height, bool dead, float light_shadow);

// The most flashes that exist at a time.
inline constexpr std::size_t kMaxFlashes = 14;

// Probes and blob assets at the match start; the five lighting systems, in order, during the
// match while the match settings exist.
// The match's lighting chain of Update (rig, character materials, fills, flashes, blobs).
struct LightSystems {};

struct LightPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::light
