#pragma once
// Explosions: a flash, fire and smoke puffs, ground dust, sparks, debris chunks, a shock ring and
// a scorch decal for every detonation, all drawn from assets computed at match start; puffs,
// rings and sparks fade by stepping through prepared frame materials. The message itself lives
// in boom/requests, a module folder of its own below the projectiles that write it.
//
// Units: metres, seconds; Y is up.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "boom/requests/requests.hpp"
#include "col/col.hpp"
#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/commands.hpp"
#include "engine/image/image.hpp"
#include "engine/message.hpp"
#include "engine/query.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "game/game.hpp"
#include "profile/profile.hpp"

namespace vorl::boom {

using engine::Entity;
using engine::Handle;
using engine::image::Image;
using engine::render::StandardMaterial;
using Images = engine::Assets<Image>;
using Meshes = engine::Assets<engine::render::Mesh>;
using Materials = engine::Assets<StandardMaterial>;
using MaterialHandle = Handle<StandardMaterial>;
// One material per life frame.
using Style = std::vector<MaterialHandle>;

// ---- limits ----

inline constexpr std::size_t kMaxPuffs = 260;
inline constexpr std::size_t kMaxSparks = 700;
inline constexpr std::size_t kMaxChunks = 90;
inline constexpr std::size_t kMaxScorches = 16;
// Styles by use.
enum StyleIndex : std::size_t {
    kFire = 0,
    kHotSmoke = 1,  // and 2
    kSmoke = 3,     // and 4
    kSoot = 5,      // and 6
    kDust = 7,
    kGlow = 8,
    kRingStyle = 9,
    kEmbers = 10,
    kStyleCount = 11,
};

// ---- resources and components ----

// The match's explosion assets and random state.
struct Look {
    std::vector<Handle<engine::render::Mesh>> chunk_meshes;  // 3
    std::vector<Style> styles;                               // 11
    std::vector<MaterialHandle> chunk_materials;             // 3
    std::deque<Entity> scorches;                             // shown now, oldest first
    Handle<engine::render::Mesh> quad;                       // 1 x 1 m in XY, facing +Z
    std::vector<std::vector<bool>> shows;     // per style and frame: the frame's alpha is above 0
    Handle<engine::render::Mesh> spark_mesh;  // 0.02 x 0.02 x 0.1 m, long along Z
    MaterialHandle scorch_material;
    std::uint32_t rng = 0xB00B5EEDu;
};

struct Puff {
    float start_size = 0.0f;
    float end_size = 0.0f;
    std::uint64_t style = 0;
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    std::int32_t ease = 1;  // exponent of the size curve
    float drag = 0.0f;      // velocity lost per second (fraction)
    float rise = 0.0f;      // upward acceleration
    float angle = 0.0f;     // roll about the view axis at birth
    float spin = 0.0f;      // roll rate
};

struct Ring {
    float start_size = 0.0f;
    float end_size = 0.0f;
    std::uint64_t style = 0;
    float age = 0.0f;
    float life = 0.0f;
};

struct Spark {
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float life = 0.0f;
    std::uint8_t bounces = 0;
    bool resting = false;
};

struct Chunk {
    glm::vec3 velocity{0.0f};
    glm::vec3 spin{0.0f};  // axis times radians per second
    float size = 1.0f;
    float age = 0.0f;
    float life = 0.0f;
    float trail = 0.0f;  // seconds until the next smoke puff may go
    bool resting = false;
};

// ---- randomness ----

// Advances the xorshift state (13 left, 17 right, 5 left) and returns its top 24 bits in [0, 1).
float rand_unit(std::uint32_t& state);

// ---- procedural art ----

struct Key {
    float pos = 0.0f;
    float value = 0.0f;
};
struct ColourKey {
    float pos = 0.0f;
    glm::vec4 colour{0.0f};  // linear RGBA
};
float sample_curve(const std::vector<Key>& keys, float x);
glm::vec4 sample_gradient(const std::vector<ColourKey>& keys, float x);

// Lattice value noise in [0, 1), smooth between integer points.
float value_noise(float x, float y, std::uint32_t seed);

// A fading noise puff: how its 20 frames thin out, tint and blend.
struct NoiseStyle {
    bool additive = false;
    std::vector<Key> alpha;
    glm::vec3 (*colour)(float t, float c) = nullptr;
    float threshold_from = 0.0f, threshold_to = 1.0f, threshold_power = 1.0f;
    float softness = 0.1f;
    float intensity = 1.0f;
};
glm::vec3 fire_colour(float t, float c);
glm::vec3 hot_colour(float t, float c);
glm::vec3 smoke_colour(float t, float c);
glm::vec3 soot_colour(float t, float c);
glm::vec3 dust_colour(float t, float c);
// The five records: fire, hot smoke, smoke, soot, dust.
const std::array<NoiseStyle, 5>& noise_records();

inline constexpr std::uint32_t kFieldSide = 96;
std::vector<float> noise_field(std::uint32_t seed);  // 96 x 96, row by row
Image puff_frame_image(const std::vector<float>& field, const NoiseStyle& style, float t, float p);
Style noise_style(Images& images, Materials& materials, const NoiseStyle& style,
                  std::uint32_t seed);
std::vector<Style> noise_styles(Images& images, Materials& materials);  // styles 0 to 7
Style tint_style(Images& images, Materials& materials, std::optional<Image> image, float depth_bias,
                 const std::vector<ColourKey>& gradient, std::size_t frames);

Image disc_image(std::uint32_t w, std::uint32_t h);
Image ring_image(std::uint32_t w, std::uint32_t h);
Image scorch_image(std::uint32_t w, std::uint32_t h);

// A 7 cm faceted rock: an ico-sphere squashed per rounded vertex position by a hash of the seed.
engine::render::Mesh icosphere(std::uint32_t seed);
std::vector<Handle<engine::render::Mesh>> chunk_meshes(Meshes& meshes);
std::vector<MaterialHandle> chunk_materials(Materials& materials);

// ---- helpers of the burst and the motion ----

struct Swept {
    glm::vec3 pos{0.0f};
    bool hit = false;
    glm::vec3 normal{0.0f};
};
// Moves `from` by `delta`, stopping `pad` short of the map.
Swept sweep_point(const col::MapCollision& collision, glm::vec3 from, glm::vec3 delta, float pad);

struct Surface {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
};
// The nearest surface around a detonation: down first, then +X, -X, +Z, -Z, +Y.
std::optional<Surface> nearest_hit(const col::MapCollision& collision, glm::vec3 pos, float reach);

// Whether frame `frame` of style `style` draws anything: a frame whose alpha is 0 leaves every
// sample as it was (blended or added), so its pieces are hidden while they show it.
bool shows(const Look& look, std::uint64_t style, std::size_t frame);
engine::Visibility visibility_of(const Look& look, std::uint64_t style, std::size_t frame);

void spawn_puff(engine::Commands& commands, const Look& look, glm::vec3 pos, const Puff& puff);

// The amount of explosions the profile asks for (0.6 without one).
float amount(const profile::Profile* profile);

// ---- systems ----

using CameraQuery =
    engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>>;

void setup(engine::Commands commands, engine::ResMut<Images> images, engine::ResMut<Meshes> meshes,
           engine::ResMut<Materials> materials);
void burst(engine::MessageReader<Boom> booms, engine::ResMut<Look> look,
           engine::Res<col::MapCollision> collision, engine::OptRes<profile::Profile> profile,
           CameraQuery cameras, engine::Query<Entity, engine::With<Puff>> puffs,
           engine::Query<Entity, engine::With<Spark>> sparks,
           engine::Query<Entity, engine::With<Chunk>> chunks,
           engine::MessageWriter<game::CameraShake> shakes, engine::Commands commands);
void puffs(engine::Res<engine::Time<>> time, engine::Res<col::MapCollision> collision,
           engine::Res<Look> look, CameraQuery cameras,
           engine::Query<Entity, engine::Transform&, Puff&,
                         engine::render::MeshMaterial3d<StandardMaterial>&, engine::Visibility*>
               alive,
           engine::Commands commands);
void rings(engine::Res<engine::Time<>> time, engine::Res<Look> look,
           engine::Query<Entity, engine::Transform&, Ring&,
                         engine::render::MeshMaterial3d<StandardMaterial>&, engine::Visibility*>
               alive,
           engine::Commands commands);
void sparks(engine::Res<engine::Time<>> time, engine::Res<col::MapCollision> collision,
            engine::Res<Look> look,
            engine::Query<Entity, engine::Transform&, Spark&,
                          engine::render::MeshMaterial3d<StandardMaterial>&>
                alive,
            engine::Commands commands);
void chunks(engine::Res<engine::Time<>> time, engine::Res<col::MapCollision> collision,
            engine::Res<Look> look, engine::Query<Entity, engine::With<Puff>> puffs,
            engine::Query<Entity, engine::Transform&, Chunk&> alive, engine::Commands commands);

// The explosion systems of Update (no order among them).
struct BoomSystems {};

// Builds the look at every match start and runs the burst and the motion in the match while the
// look and the map collision exist.
struct BoomPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::boom
