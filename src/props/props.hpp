#pragma once
// The map's object models (trees, lamps, sky domes, flags), their clips, and the cloth flags of
// a map's flag.xml, which wave by two travelling sine waves.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "effect/effect.hpp"
#include "elu/elu.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "level/level.hpp"

namespace vorl::props {

// On a model-node entity whose vertices wave.
struct Cloth {
    glm::mat4 inverse_node_transform{1.0f};  // inverse of the node's transform T
    std::size_t node_index = 0;
    std::shared_ptr<const elu::Model> model;
    std::vector<glm::vec3> base_positions;  // the node's vertices times T, model units
    std::vector<float> weights;             // 0 at the node's top, 1 at its bottom
    std::vector<float> offsets;             // position along the wind direction
    glm::vec3 normal{1.0f, 0.0f, 0.0f};     // the axis vertices move along: x or z
    float amplitude = 0.0f;                 // model units
    float period = 0.5f;                    // seconds, at least 0.5
    float phase = 0.0f;                     // radians, [0, 2 pi)
    bool prepared = false;                  // the node's meshes are out of view culling
};

// One flag of flag.xml.
struct FlagEntry {
    float direction = 0.0f;  // wind direction, degrees
    float power = 0.0f;      // wave strength relative to the flag's height
    float delay = 0.0f;      // wave period, milliseconds
};
// Flag names, lower case, to their settings.
using FlagTable = std::map<std::string, FlagEntry>;

// The FLAG elements (at any depth) with NAME, DIRECTION and POWER and a DELAY on their first
// WINDTYPE element; an entry whose numbers do not parse is left out, a repeated NAME replaces
// the earlier one.
engine::Result<FlagTable> parse_flag_table(std::string_view text, std::string_view label);

// The flag entry whose name ends the file name (byte for byte), if any. An empty name matches
// nothing.
const FlagEntry* find_flag(const FlagTable& table, std::string_view file_name);

// The cloth of one node, or nothing for a node without vertices or less than 1.0 high.
std::optional<Cloth> prepare_cloth(std::shared_ptr<const elu::Model> model, std::size_t node,
                                   const FlagEntry& flag);

// The node's vertex positions (node space) at time t.
std::vector<glm::vec3> wave(const Cloth& cloth, double t);

// Spawns the map's props in `schedule` (the match start), in the level's scene set, and waves
// the cloth flags during the match.
struct PropsPlugin : engine::Plugin {
    engine::ScheduleLabel schedule;
    explicit PropsPlugin(engine::ScheduleLabel s) : schedule(std::move(s)) {}
    void build(engine::App& app) override;
};

// Spawns the props of the level and prints one summary line; run at the match start and again
// at each quest sector change.
void spawn_props(
    engine::Commands commands, engine::Res<level::Level> level,
    engine::ResMut<engine::Assets<engine::render::Mesh>> meshes,
    engine::ResMut<engine::Assets<engine::render::Image>> images,
    engine::ResMut<engine::Assets<engine::render::StandardMaterial>> materials,
    engine::ResMut<engine::Assets<engine::render::SkinnedMeshInverseBindposes>> bindposes,
    engine::OptRes<effect::Clock> clock);

}  // namespace vorl::props
