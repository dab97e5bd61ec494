#pragma once
// The bot settings that the match start leaves for the bots, and the spawn points the spawner
// records for the brain.
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

namespace vorl::bot {

// ---- settings, inserted by the match start ----

// How many bots to spawn; absent means none.
struct BotCount {
    std::uint64_t value = 0;
};
// Present while the bots are lined up this many metres in front of the player at the start.
struct BotAhead {
    float value = 0.0f;
};
// The bots' skill, 0 to 1; absent means 0.5.
struct BotSkill {
    float value = 0.5f;
};
// The map's spawn points, in the level's order: the brain's roaming and fleeing goals.
struct Spawns {
    std::vector<glm::vec3> points;
};

}  // namespace vorl::bot
