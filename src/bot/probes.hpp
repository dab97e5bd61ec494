#pragma once
// The questions the bot brain asks the map and the world. Each is a function of its arguments
// and the collision; none changes the world, except that script_step writes the intent and
// advances the cursor of the script it plays. The straight-walk test also serves the NPCs.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "actor/actor.hpp"
#include "bot/bot.hpp"
#include "col/col.hpp"
#include "game/game.hpp"
#include "pickup/pickup.hpp"

namespace vorl::bot {

// A wall to kick off: the horizontal unit normal pointing from the wall to the node, and the
// kick point at foot height.
struct WallProbe {
    glm::vec3 normal{0.0f};
    glm::vec3 kick_point{0.0f};
};

// One simulated throw that lands near its target.
struct ThrowCandidate {
    float miss = 0.0f;   // metres
    float pitch = 0.0f;  // radians
};

struct Enemy {
    engine::Entity entity;
    glm::vec3 pos{0.0f};
};

// One character considered by nearest_enemy.
struct EnemyCandidate {
    engine::Entity entity;
    glm::vec3 pos{0.0f};
    std::optional<game::Team> team;
};

struct SmokeBall {
    glm::vec3 centre{0.0f};
    float radius = 0.0f;
};

// A character can walk straight from a to b.
bool ground_probe(const col::MapCollision& collision, glm::vec3 a, glm::vec3 b);
// The heading form: from `from`, turned `angle_deg` off `base`, `distance_cm` away.
bool ground_probe(const col::MapCollision& collision, glm::vec3 from, float base, float angle_deg,
                  float distance_cm);
// One step in heading `h` is free and has floor.
bool step_clear(const col::MapCollision& collision, glm::vec3 p, float h);
// The first free heading around `base`, trying the bot's own side first.
std::optional<float> free_heading(const col::MapCollision& collision, glm::vec3 p, float base,
                                  float side, std::span<const float> offsets);
// The heading that faces a wall close in front, tall enough to run on.
std::optional<float> find_wall(const col::MapCollision& collision, glm::vec3 p, float yaw,
                               std::span<const float> offsets);
// The kick search's wall probe for direction k of 16.
std::optional<WallProbe> probe_ring(const col::MapCollision& collision, glm::vec3 node, int k);
std::optional<ThrowCandidate> sweep_probe(const col::MapCollision& collision, glm::vec3 thrower,
                                          glm::vec3 target, float heading, float flight_time,
                                          float radius, int pitch_index);
std::optional<float> solve_throw(const col::MapCollision& collision, glm::vec3 thrower,
                                 glm::vec3 target, float heading, float flight_time, float radius);
// `own_team` is the kind and duel number, kind 0xFF for no team.
Enemy nearest_enemy(std::span<const EnemyCandidate> candidates, engine::Entity self,
                    std::uint8_t own_kind, std::uint8_t own_number, glm::vec3 own_pos, Enemy best);
bool smoke_blocks(std::span<const SmokeBall> clouds, glm::vec3 a, glm::vec3 b);
bool wants_pickup(const pickup::WorldItem& item, const game::Vitals& vitals,
                  const game::Loadout& loadout, const actor::ActorData& data);
std::vector<std::size_t> firearm_slots(const game::Loadout& loadout, const actor::ActorData& data,
                                       std::size_t first, std::size_t end);
bool needs_gun(std::string_view script);
std::string slot_key_text(std::optional<std::size_t> slot);
// Plays `run` at time `now` into `intent`; false once the script is over.
bool script_step(ScriptRun& run, float now, game::Intent& intent);
glm::vec3 forward_of(const glm::quat& rotation);

}  // namespace vorl::bot
