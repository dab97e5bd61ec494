// The spawn table of a match and the choice of the point farthest from everybody.
#include "modes/detail/systems.hpp"

namespace vorl::modes {

// Picks the dummies whose names begin with the prefix, in map order; "spawn_team1" also takes
// "spawn_team1_b". No match gives an empty list.
std::vector<SpawnPoint> collect_spawn_tables(const std::vector<map::Dummy>& dummies,
                                             std::string_view prefix) {
    std::vector<SpawnPoint> out;
    for (const map::Dummy& d : dummies)
        if (std::string_view(d.name).starts_with(prefix)) out.push_back(level::spawn_point_of(d));
    return out;
}

// farthest_point returns an index, so spots must not be empty; the callers test for that first.
SpawnPoint farthest_spot(const std::vector<SpawnPoint>& spots,
                         const std::vector<glm::vec3>& positions) {
    return spots[level::farthest_point(spots, positions)];
}

// The reference leads into spawns and lives as long as it does. Every team that is neither Red nor
// Duel shares team2.
const std::vector<SpawnPoint>& team_spawns(const Spawns& spawns, const game::Team* team) {
    if (!team || team->kind == game::Team::Kind::Duel) return spawns.solo;
    return team->kind == game::Team::Kind::Red ? spawns.team1 : spawns.team2;
}

void spawn_table(engine::Commands commands, engine::Res<level::Level> level) {
    const std::vector<SpawnPoint> base = level::spawn_points(*level);
    const auto& dummies = level->map.dummies;
    const auto list = [&](std::string_view prefix) {
        std::vector<SpawnPoint> found = collect_spawn_tables(dummies, prefix);
        // A map without points of its own for a list uses the general ones, so a list is empty
        // only if base is too.
        return found.empty() ? base : found;
    };
    if (base.empty())
        engine::warn("modes", "the map has no dummies: characters start at the map's origin");
    commands.insert_resource(Spawns{list("spawn_solo"), list("spawn_team1"), list("spawn_team2")});
}

}  // namespace vorl::modes
