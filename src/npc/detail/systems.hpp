#pragma once
// The NPC systems and the steps they share.
#include <optional>
#include <string>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "engine/render/render.hpp"
#include "level/level.hpp"
#include "model/model.hpp"
#include "nav/nav.hpp"
#include "npc/npc.hpp"

namespace vorl::npc {

using engine::Commands;
using engine::GlobalTransform;
using engine::Has;
using engine::MessageReader;
using engine::MessageWriter;
using engine::OptRes;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::Transform;
using engine::With;
using engine::Without;
using engine::render::Image;
using engine::render::Mesh;
using engine::render::SkinnedMeshInverseBindposes;
using engine::render::StandardMaterial;

// ---- models ----

// The model of a mesh name: from the cache, or loaded and cached. The error text otherwise.
engine::Result<NpcModelRef> get_model(Roster& roster, const pex::Index& index,
                                      const std::string& mesh);
// The clip an NPC starts with: "idle", else the first clip by name.
const ClipEntry* first_clip(const NpcModel& model);

struct BuiltModel {
    Entity root;
    std::array<std::optional<Entity>, 3> bones{};
};
// The model's entities under a new root (half a turn, `scale` and the unit scale), its animator
// playing the first clip.
BuiltModel build_model(Commands& commands, const model::Stores& stores, model::BuildContext& ctx,
                       const NpcModel& model, float scale);

// ---- spawning ----

struct Request {
    game::SpawnNpc spawn;
    std::optional<Entity> summoner;
};

// A valid NPC id: an optional "+", digits, at most 4294967295.
std::optional<std::uint32_t> npc_id(std::string_view text);
// The stats of a request, or none when the kind is unknown.
std::optional<NpcStats> resolve_stats(const Roster& roster, const game::SpawnNpc& request,
                                      float health_factor);
float health_factor(const game::SpawnNpc& request, const game::Routes& routes);
// VORL_NPC_HOLD as seconds, 0 when absent or not a number.
float hold_seconds(const char* text);
// The generator's first state: never 0, or xorshift would stay at 0.
std::uint32_t spawn_seed(float now, float x);

// ---- movement ----

struct MoveWorld {
    const col::MapCollision& collision;
    const nav::Nav* nav = nullptr;
    float now = 0.0f;
};

// Steer toward a goal, along a graph path when the way is not straight.
void run_to(Brain& brain, const MoveWorld& world, glm::vec3 pos, glm::vec3 goal, float speed);
// Walk the patrol route.
void follow_route(Brain& brain, const MoveWorld& world, glm::vec3 pos);
// Circle a target while facing it.
void orbit(Brain& brain, glm::vec3 pos, glm::vec3 target, float speed);
void turn_toward(Brain& brain, glm::vec3 pos, glm::vec3 point);
// The frame's move; `root_motion` is the root bone's ground displacement in metres along the
// model's own front, already scaled.
void move(Brain& brain, Transform& place, const col::MapCollision& collision, float dt,
          bool has_dead, glm::vec3 root_motion);

// A turn rate or acceleration from data that the clamps can take: negative and NaN give the
// fallback.
float sane_rate(float value, float fallback);

// Data text for a log line: control characters as \xNN.
std::string log_text(std::string_view text);

// ---- systems ----

// The possible targets of NPCs: every living entity with vitals.
using TargetQuery = Query<Entity, const GlobalTransform&, const game::Team*, Has<game::Guarding>,
                          Has<game::Protected>, const game::HitShape*, const game::Npc*,
                          With<game::Vitals>, Without<game::Dead>>;
using NpcQuery = Query<Entity, Brain&, Transform&, game::Vitals&, Has<game::Dead>, With<game::Npc>>;

void init(Commands commands, Res<level::Level> level, ResMut<engine::Assets<Mesh>> meshes,
          ResMut<engine::Assets<StandardMaterial>> materials, MessageWriter<engine::AppExit> exit);

void demo(OptRes<NpcDemo> demo, ResMut<DemoDone> done,
          Query<const Transform&, const game::Motor&, With<game::Player>> player,
          Res<col::MapCollision> collision, MessageWriter<game::SpawnNpc> spawns);

void spawn(Commands commands, MessageReader<game::SpawnNpc> spawns, MessageReader<Summon> summons,
           ResMut<Roster> roster, Res<level::Level> level, Res<col::MapCollision> collision,
           OptRes<nav::Nav> nav, Res<engine::Time<>> time, Res<game::Routes> routes,
           ResMut<engine::Assets<Mesh>> meshes,
           ResMut<engine::Assets<SkinnedMeshInverseBindposes>> bindposes,
           ResMut<engine::Assets<Image>> images,
           ResMut<engine::Assets<StandardMaterial>> materials);

void run(Res<engine::Time<>> time, Res<Roster> roster, Res<actor::ActorData> data,
         Res<col::MapCollision> collision, OptRes<nav::Nav> nav, Out out, Commands commands,
         NpcQuery npcs, TargetQuery targets, Query<const GlobalTransform&> bones,
         Query<anim::Animator&> animators, Query<const Summoned&, Without<game::Dead>> summoned);

void command(MessageReader<game::NpcState> states, Query<Brain&> brains);

void intake(Commands commands, MessageReader<game::Damage> hits, Query<Brain&> brains,
            Query<const game::Mods&> mods, Query<Entity, With<game::Player>> players,
            Query<Entity, With<game::Bot>> bots,
            Query<Entity, const game::Push&, With<game::Npc>> pushes,
            MessageWriter<game::PlaySound> sounds);

void fly(Res<engine::Time<>> time, Res<col::MapCollision> collision, Commands commands, Out out,
         Query<Entity, Transform&, Missile&> missiles, TargetQuery targets);

void corpses(Commands commands, Query<Entity, const Brain&> brains);

}  // namespace vorl::npc
