#pragma once
// The computer-made clans beside the player's own, derived from the clan emblem table.
#include <cstdint>
#include <string>
#include <vector>

#include "clan/clan.hpp"

namespace vorl::menu {

struct Rival {
    std::string name;
    std::vector<std::string> members;  // four
    std::uint32_t emblem = 0;
    std::uint32_t background = 0;  // 0: none
    std::uint32_t points = 0;
};

// One rival per group word, in the words' order: the c-th takes the emblem c mod k of its group
// of k emblems, the background c mod n, the four member names from 4c on and 700 + 50 c points.
std::vector<Rival> rival_roster(const std::vector<std::string>& words,
                                const std::vector<clan::IconInfo>& emblems,
                                const std::vector<std::uint32_t>& backgrounds);

}  // namespace vorl::menu
