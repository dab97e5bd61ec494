#pragma once
// Dynamic duels: every character fights one-on-one duels in arenas of their own at the same
// time. The winner stays, the loser goes to the back of the waiting line and the first in line
// comes in after a pause. The arenas share the map's spawn points and are told apart by their
// duel pairing and by showing only the watched arena's fighters.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/world.hpp"

namespace vorl::modes::dynduel {

using engine::Entity;

struct Arena {
    std::uint32_t fighting = 0;  // 1 while the duel is on, 0 in the pause before it
    float phase_time = 1.0f;     // pause: seconds left; fight: seconds fought
    Entity first;
    Entity second;
    std::optional<Entity> outgoing;  // the last loser, whose pairing goes at the next fight
};

// The duels of a match; match-scoped. No arena list until the mode is set up.
struct Running {
    std::optional<std::vector<Arena>> arenas;
    std::deque<Entity> waiting;  // the front is the next challenger
    std::unordered_map<Entity, std::uint32_t, engine::EntityHash> streaks;
    std::size_t watched = 0;  // the arena the local player watches
};

// One character at the set-up: 0 for the local player, 1 for the others.
struct Row {
    std::uint8_t other = 1;
    Entity entity;
};
// The local player first, then the others in entity order; stable.
void sort_rows(std::vector<Row>& rows);

}  // namespace vorl::modes::dynduel
