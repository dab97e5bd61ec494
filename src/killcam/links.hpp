#pragma once
// The visual-effect request of the combat code, which the killcam writes. That module is not in
// the build yet, so the message is stood in for here with the fields the killcam fills; once it
// exists this becomes an alias of the real type and nothing else changes.
#include <cstdint>

#include <glm/vec3.hpp>

namespace vorl::links {

// Tag 4: a burst at `position` towards `direction`, with one number.
struct CombatVfx {
    std::uint8_t tag = 4;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    float number = 0.0f;
};

}  // namespace vorl::links
