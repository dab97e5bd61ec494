#pragma once
// The bot plugin's two systems, and the spawner's placement, names and fresh brains.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <glm/vec3.hpp>

#include "actor/spawner.hpp"
#include "bot/bot.hpp"
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/transform.hpp"
#include "game/game.hpp"
#include "level/level.hpp"
#include "nav/nav.hpp"
#include "pickup/pickup.hpp"
#include "projectile/projectile.hpp"

namespace vorl::bot {

// ---- the spawner ----

// The items every bot carries, one per slot from slot 0.
inline constexpr std::array<std::uint32_t, 5> kBotItems = {2010000, 2050000, 2100001, 2200007,
                                                           2200002};

// Where bot `i` of `n` starts and the heading it faces.
struct Placement {
    glm::vec3 position{0.0f};
    float yaw = 0.0f;
};

// Lined up `ahead` metres in front of `player`, facing it.
Placement placement_ahead(std::size_t i, std::size_t n, float ahead,
                          const engine::Transform& player);
// On spawn point (i + 1) mod count, facing along its direction; none without spawn points.
std::optional<Placement> placement_at_spawn(std::size_t i,
                                            std::span<const level::SpawnPoint> points);
// The name of bot `i`: an entry of the name list in the seed's order, numbered from the 65th
// bot on.
std::string bot_name(std::uint64_t seed, std::size_t i);
// The brain a bot starts with.
BotAi fresh_brain(std::size_t i, const Placement& at);

// Spawns the match's bots once the graph is ready; a rerun during the match adds none. A bot
// that cannot be built is reported by name and left out.
void spawn_bots(actor::ActorSpawner spawner, engine::OptRes<BotCount> count,
                engine::OptRes<BotAhead> ahead,
                engine::Query<const engine::Transform&, engine::With<game::Player>> players,
                engine::Query<engine::Entity, engine::With<BotAi>> spawned);

// ---- the brain ----

using MotionQuery =
    engine::Query<const game::Acting*, engine::Has<game::Guarding>, const game::Motor*>;
using ItemQuery = engine::Query<const pickup::WorldItem&, const engine::Transform&>;
using SmokeQuery = engine::Query<const projectile::SmokeCloud&, const engine::Transform&>;
using TargetQuery = engine::Query<engine::Entity, const engine::Transform&, const game::Team*,
                                  engine::With<game::Vitals>, engine::Without<game::Dead>>;
using BotQuery =
    engine::Query<engine::Entity, const engine::Name&, const engine::Transform&, game::Intent&,
                  BotAi&, const game::Loadout&, const game::Vitals&, const game::Team*,
                  engine::Has<game::Dead>, engine::Has<projectile::Flashed>, const game::Status*,
                  const game::Motor&>;

// Drives every bot through its intent for one frame.
void bot_ai(engine::Res<engine::Time<>> time, engine::OptRes<BotSkill> skill,
            engine::Res<actor::ActorData> data, engine::Res<col::MapCollision> collision,
            engine::OptResMut<nav::Nav> nav, engine::OptRes<Spawns> spawns, MotionQuery motions,
            ItemQuery items, SmokeQuery smokes, TargetQuery targets, BotQuery bots);

}  // namespace vorl::bot
