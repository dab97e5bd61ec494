#pragma once
// Blood drawn with real geometry while the realistic-blood toggle is on: droplets fly from a hit
// and leave stains where they land, stains on walls run down as drips, pools spread under the
// dead, badly wounded characters shed drops, and a red mist hangs for a moment. Every image is
// computed at match start from fixed seeds; every decal darkens in two steps as it ages.
//
// Units: metres, seconds; Y is up. Every gore entity carries game::MapEntity.
#include <array>
#include <cstdint>
#include <deque>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "col/col.hpp"
#include "combat/combat.hpp"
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

namespace vorl::gore {

using engine::Entity;
using engine::Handle;
using engine::image::Image;
using engine::render::StandardMaterial;
using Images = engine::Assets<Image>;
using Meshes = engine::Assets<engine::render::Mesh>;
using Materials = engine::Assets<StandardMaterial>;
using MaterialHandle = Handle<StandardMaterial>;

// ---- limits ----

inline constexpr std::size_t kMaxDroplets = 320;
inline constexpr std::size_t kMaxMist = 40;
inline constexpr std::size_t kMaxDecals = 480;  // stains, pools and drips together
inline constexpr std::uint32_t kStainsPerFrame = 24;
inline constexpr std::uint64_t kMaxDrips = 23;  // a new drip only while no more are running
// Rays the droplet flight casts in one frame; droplets beyond it wait for the next frame.
inline constexpr std::size_t kFlightRays = 320;

// ---- records ----

struct Droplet {
    glm::vec3 velocity{0.0f};
    float size = 0.0f;  // the drawn quad is twice as wide
    float age = 0.0f;
};

struct Mist {
    glm::vec3 velocity{0.0f};
    float size = 0.0f;  // peak scale, at half life
    float age = 0.0f;
    float life = 0.0f;
};

// Every blood decal: its wet, drying and dry materials and which one it shows.
struct Stain {
    std::array<MaterialHandle, 3> materials;
    std::uint64_t stage = 0;
    float born = 0.0f;  // the gore clock at placement
};

// A stain still spreading.
struct Pool {
    float age = -0.4f;  // waits 0.4 s before it grows
    float size = 0.0f;
    float aspect = 1.0f;  // second axis over the first
};

// A stain still running down its surface.
struct Drip {
    glm::vec3 start{0.0f};   // top end of the run
    glm::vec3 down{0.0f};    // unit, along the surface
    glm::vec3 normal{0.0f};  // unit surface normal
    float length = 0.01f;
    float run = 0.0f;  // final length
    float width = 0.0f;
};

// Three materials of one texture: wet, drying and dry tints.
struct StainLook {
    std::array<MaterialHandle, 3> materials;
};

// The match's gore assets, random state, decal queue and per-frame limits.
struct Gore {
    std::vector<StainLook> stain_looks;  // round
    std::vector<StainLook> smear_looks;  // elongated
    std::vector<StainLook> splat_looks;  // pools
    std::deque<Entity> stains;           // every decal, oldest first
    Handle<engine::render::Mesh> quad;   // 1 m square in XY, facing +Z
    MaterialHandle droplet_material;
    MaterialHandle mist_material;
    StainLook drip_look;
    std::uint64_t drips = 0;  // drips in progress
    std::uint32_t rng = 0xb10d5eedu;
    std::uint32_t serial = 0;  // stains placed this match
    std::uint32_t stain_budget = 0;
    float now = 0.0f;  // game seconds, copied by the spray each frame
};

// ---- randomness and textures ----

// Advances the xorshift state (13 left, 17 right, 5 left) and returns its top 24 bits in [0, 1).
float rand_unit(std::uint32_t& state);

// 128 x 128 sRGB RGBA images from a seed (the generator starts at seed | 1).
Image splat_texture(std::uint32_t seed);
Image pool_texture(std::uint32_t seed, bool smear);
Image drip_texture();     // 8 x 64
Image droplet_texture();  // 16 x 64, round head in the top row
Image mist_texture();     // 32 x 32

// The texture added to the images, and its three tinted materials.
StainLook make_look(Image image, float depth_bias, Images& images, Materials& materials);

// ---- placement ----

// The quad's transform for a drip: from `start` down `length`, `width` wide, flat on the surface.
engine::Transform drip_transform(const Drip& drip);

// A decal where blood reached the surface at `point` (unit `normal` toward the blood), arriving
// with `velocity`, `size` metres across; a large stain on a wall may start a drip.
void place_stain(Gore& gore, engine::Commands& commands, glm::vec3 point, glm::vec3 normal,
                 glm::vec3 velocity, float size);

// ---- systems ----

using CameraQuery =
    engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>>;

void setup(engine::Commands commands, engine::ResMut<Images> images, engine::ResMut<Meshes> meshes,
           engine::ResMut<Materials> materials);
void spray(engine::MessageReader<combat::Vfx> vfx, engine::OptRes<game::Settings> settings,
           engine::Res<col::MapCollision> collision, engine::ResMut<Gore> gore,
           engine::Commands commands, engine::Query<Entity, engine::With<Droplet>> droplets,
           engine::Query<Entity, engine::With<Mist>> mists, engine::Res<engine::Time<>> time);
void fly(engine::Commands commands, engine::Res<engine::Time<>> time,
         engine::Res<col::MapCollision> collision, engine::ResMut<Gore> gore, CameraQuery cameras,
         engine::Query<Entity, engine::Transform&, Droplet&> droplets);
void mist(engine::Commands commands, engine::Res<engine::Time<>> time, CameraQuery cameras,
          engine::Query<Entity, Mist&, engine::Transform&> puffs);
void drips(engine::Commands commands, engine::Res<engine::Time<>> time, engine::ResMut<Gore> gore,
           engine::Query<Entity, Drip&, engine::Transform&> running);
void pools(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::OptRes<game::Settings> settings, engine::Res<col::MapCollision> collision,
           engine::ResMut<Gore> gore,
           engine::Query<const engine::GlobalTransform&, engine::Added<game::Dead>,
                         engine::With<game::Vitals>, engine::Without<game::Npc>>
               dead,
           engine::Query<Entity, Pool&, engine::Transform&> spreading);
void bleed(
    engine::Commands commands, engine::Res<engine::Time<>> time,
    engine::OptRes<game::Settings> settings, engine::ResMut<Gore> gore,
    engine::Query<Entity, engine::With<Droplet>> droplets,
    engine::Query<const engine::GlobalTransform&, const game::Vitals&, engine::Without<game::Dead>,
                  engine::Without<game::Player>, engine::Without<game::Npc>>
        wounded);
struct AgeState {
    float next_pass = 0.0f;
};
void age(engine::Res<engine::Time<>> time, engine::Local<AgeState> state,
         engine::Query<Stain&, engine::render::MeshMaterial3d<StandardMaterial>&> stains);

// The gore chain of Update: spray, fly, mist, drips, pools, bleed, age.
struct GoreSystems {};

// Builds the gore at every match start and runs the chain in the match while the gore and the
// map collision exist.
struct GorePlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::gore
