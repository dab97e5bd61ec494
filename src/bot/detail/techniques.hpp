#pragma once
// The two technique tables the bots play and the filling of a script's slot letters.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorl::bot::detail {

// One technique: a timed input script with the lowest skill that may use it. In the scripts "B"
// stands for the melee slot, "G" for the first gun and "H" for the second.
struct Technique {
    enum class Kind : std::uint32_t {
        Ground = 0,   // a combination near the enemy
        Gun = 1,      // switches to a gun and back
        TwoGuns = 2,  // uses two different guns
        Wall = 3,     // played against a wall in front of the bot
    };
    const char* name;
    float min_skill;
    Kind kind;
    const char* script;
};

// The dagger table (10 rows) or the table of every other melee weapon (15 rows).
std::span<const Technique> technique_table(bool dagger);

// The script with its slot letters replaced by one-based slot numbers; a missing gun leaves
// nothing in its place.
std::string fill_slots(std::string_view script, std::size_t melee, std::optional<std::size_t> first,
                       std::optional<std::size_t> second);

}  // namespace vorl::bot::detail
