#pragma once
// The loaded map of a match together with the archive index it was read through (a quest
// sector change replaces only the map part), its spawn points, and the plugin that turns it
// into the scene.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "map/map.hpp"
#include "pex/pex.hpp"

namespace vorl::level {

struct Level {
    map::Map map;
    pex::Index data;
};

// A place where a character may be put: metres, Y up; the direction has unit length, or is
// exactly (0, 0, -1) when the dummy's own direction has no usable length.
struct SpawnPoint {
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
};

// A dummy's place: centimetres, Z up, to metres, Y up; the direction made unit, or (0, 0, -1).
SpawnPoint spawn_point_of(const map::Dummy& dummy);
// The dummies named "spawn..." (byte for byte, so not "Spawn...") except "spawn_npc...", in
// map order.
std::vector<SpawnPoint> collect_spawn_dummies(const std::vector<map::Dummy>& dummies);
// The spawn dummies; without any, the first dummy of the map whatever its name; without
// dummies, none.
std::vector<SpawnPoint> spawn_points(const Level& level);
// The index of the point of `points` (not empty) whose nearest of `positions` is farthest away.
// A distance that is NaN is left out and a point with no distance scores the largest finite
// float; each later point replaces the choice unless its score is smaller, so on equal scores
// the later point wins and with no positions the last point is taken.
std::size_t farthest_point(const std::vector<SpawnPoint>& points,
                           const std::vector<glm::vec3>& positions);

// Registers the map material and its shader, and spawns the map in `schedule` (the match
// start). The props module's plugin spawns the props there too.
struct LevelPlugin : engine::Plugin {
    engine::ScheduleLabel schedule;
    explicit LevelPlugin(engine::ScheduleLabel s) : schedule(std::move(s)) {}
    void build(engine::App& app) override;
};

// The systems that build the match's scene in the plugin's schedule (the map, its props, the
// light's assets): they only add assets and entities, in either order.
struct SceneSystems {};
// The cloth flags' waving in Update, during the match.
struct PropSystems {};

}  // namespace vorl::level
