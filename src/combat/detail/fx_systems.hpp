#pragma once
// The combat module's effect systems, and the geometry they place effects by. Other modules
// order against combat::CombatSystems and its stages, never against these.
#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "combat/combat.hpp"
#include "combat/fx.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "level/level.hpp"

namespace vorl::combat {

using CameraQuery =
    engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>>;
using StandardMaterials = engine::Assets<engine::render::StandardMaterial>;

// Once per match: the effect table, the effect list, the sprite quad and textures. A table or
// list that cannot be read ends the program with its error.
void init_fx(engine::Res<level::Level> level,
             engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
             engine::ResMut<engine::Assets<engine::render::Image>> images,
             engine::Commands commands, engine::MessageWriter<engine::AppExit> exit);

// The effect models of the frame's requests: muzzle flashes, named models in the world or on a
// character, and models turned toward the camera.
void spawn_elu_fx(engine::MessageReader<Vfx> requests, engine::ResMut<Fx> fx,
                  effect::FxAssets assets, engine::Commands commands,
                  engine::Query<const engine::Children*, const engine::Name*,
                                const engine::GlobalTransform*, const engine::Visibility*>
                      nodes,
                  CameraQuery cameras);

// The sprites of the frame's blood, spark and smoke requests.
void spawn_sprites(engine::MessageReader<Vfx> requests, engine::Res<Fx> fx,
                   engine::ResMut<StandardMaterials> materials, engine::Commands commands,
                   engine::Local<std::uint32_t> random, engine::Res<game::Settings> settings);

// Ages, moves, grows, fades and turns every sprite; removes it at the end of its life.
void update_sprites(
    CameraQuery cameras,
    engine::Query<Entity, engine::Transform&, Sprite&,
                  const engine::render::MeshMaterial3d<engine::render::StandardMaterial>&>
        sprites,
    engine::Res<engine::Time<>> time, engine::ResMut<StandardMaterials> materials,
    engine::Commands commands);

// Counts every Lifetime down and removes the entities whose time is up, with their children.
void expire(engine::Res<engine::Time<>> time, engine::Query<Entity, Lifetime&> entities,
            engine::Commands commands);

namespace detail {

// A place for a muzzle flash: where and how the model stands.
struct MuzzlePoint {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The points a hand's flash shows at: of `points` (in walk order) all for hand 2; otherwise
// sorted along the shooter's right axis `x` from `origin`, the first for an odd hand and the
// last for an even one.
std::vector<MuzzlePoint> select_hand(std::vector<MuzzlePoint> points, std::uint8_t hand,
                                     glm::vec3 origin, glm::vec3 x);

// The rotation of a Facing model at `pos` seen from `camera`: its +Z toward the camera, or,
// with a surface normal, standing on the surface and turned toward the viewer.
glm::quat facing_rotation(glm::vec3 pos, glm::vec3 camera, const std::optional<glm::vec3>& normal);

// One xorshift step of the effects' random state (13, 17, 5), and the draw it gives in [0, 1).
float draw(std::uint32_t& state);

// Adds the sprite's own material and queues its entity.
void spawn_sprite(engine::Commands& commands, StandardMaterials& materials, const Fx& fx,
                  Handle<Image> texture, glm::vec4 tint, bool additive, glm::vec3 position,
                  const Sprite& sprite);

}  // namespace detail

}  // namespace vorl::combat
