#pragma once
// The tint palette of the character looks: index 0 ("None", white) leaves a part as it is; the
// colour multiplies the part's materials. The look page shows the names.
#include <array>
#include <cstdint>

#include <glm/vec3.hpp>

namespace vorl::character {

struct Tint {
    const char* name;
    glm::vec3 colour;  // linear multipliers of red, green, blue
};

inline constexpr std::array<Tint, 20> kTints{{
    {"None", {1.0f, 1.0f, 1.0f}},     {"Ash", {0.75f, 0.75f, 0.75f}},
    {"Slate", {0.55f, 0.6f, 0.68f}},  {"Charcoal", {0.3f, 0.3f, 0.32f}},
    {"Crimson", {1.0f, 0.25f, 0.3f}}, {"Red", {1.0f, 0.42f, 0.35f}},
    {"Orange", {1.0f, 0.6f, 0.3f}},   {"Gold", {1.0f, 0.82f, 0.4f}},
    {"Lime", {0.7f, 1.0f, 0.4f}},     {"Green", {0.4f, 0.85f, 0.45f}},
    {"Olive", {0.65f, 0.7f, 0.4f}},   {"Teal", {0.35f, 0.85f, 0.8f}},
    {"Sky", {0.5f, 0.8f, 1.0f}},      {"Blue", {0.4f, 0.55f, 1.0f}},
    {"Navy", {0.3f, 0.35f, 0.7f}},    {"Violet", {0.65f, 0.45f, 1.0f}},
    {"Magenta", {1.0f, 0.45f, 0.9f}}, {"Pink", {1.0f, 0.7f, 0.8f}},
    {"Brown", {0.65f, 0.45f, 0.3f}},  {"Tan", {0.9f, 0.78f, 0.6f}},
}};

// The colour of a tint index; an index outside the palette is "None".
inline glm::vec3 tint_colour(std::uint8_t index) {
    return index < kTints.size() ? kTints[index].colour : kTints[0].colour;
}

}  // namespace vorl::character
