// Small helpers the blitzkrieg systems share: NPC kinds, number texts, upgrade sums.
#include <array>
#include <charconv>
#include <cmath>

#include "blitz/detail/systems.hpp"
#include "game/trace.hpp"

namespace vorl::blitz {

// Exact, case-sensitive match on the whole kind, so "radar", "guardian" and "barricade" give
// false.
bool is_soldier(std::string_view kind) {
    static constexpr std::array<std::string_view, 6> kSoldiers = {
        "zealot", "cleric", "knight", "knifeman", "throwman", "terminator"};
    for (const std::string_view s : kSoldiers)
        if (kind == s) return true;
    return false;
}

std::string fixed0(float v) {
    return game::fixed(v, 0);
}

std::string fixed1(float v) {
    return game::fixed(v, 1);
}

std::string shortest(float v) {
    // Without a precision, to_chars writes the shortest text that reads back as the same float. It
    // adds no terminator, so r.ptr marks the end.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool in_reach(glm::vec3 a, glm::vec3 b, float radius) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    // Both limits are inclusive: offsets 3 and 4 give 5, which passes a radius of 5.
    return std::sqrt(dx * dx + dz * dz) <= radius && std::abs(a.y - b.y) <= 6.0f;
}

float upgrade_sum(const Table& table, std::size_t row, std::size_t steps) {
    float sum = 0.0f;
    // Steps above UPGRADE_LEVELS are capped; row is not checked.
    for (std::size_t i = 0; i < steps && i < UPGRADE_LEVELS; ++i)
        sum += table.upgrade_values[row][i];
    return sum;
}

}  // namespace vorl::blitz
