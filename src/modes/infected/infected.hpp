#pragma once
// Infected: at each round's fight one living character is drawn as patient zero and turns into
// a zombie; whoever a zombie kills turns too. Zombies fight with a blade, have twice the health
// and armour limits, push whom they hit and come back three seconds after dying; at the next
// round everybody is human again with the loadout they had.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorl::modes::infected {

// On every zombie: the loadout it had when it was infected, given back at the next round.
struct Zombie {
    std::vector<std::uint32_t> items;
    std::size_t hand = 0;
};

// The patient-zero draws; match-scoped.
struct Picks {
    std::uint32_t seed = 0;   // the generator's state, 0 until seeded
    std::uint32_t round = 0;  // the round whose patient zero was drawn last
};

// The name without every trailing " [ZOMBIE]".
std::string base_name(std::string_view name);

// The generator's first state from VORL_SEED's text (none: unset), else from the clock's
// nanoseconds within the second; never 0.
std::uint32_t first_seed(const char* seed_text, std::uint32_t clock_nanos);

}  // namespace vorl::modes::infected
