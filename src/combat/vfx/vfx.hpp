#pragma once
// The visual-effect request that every gameplay module writes and the combat effects read: its
// kinds and the message. A module of its own, so that the characters write it without the rest of
// combat.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <glm/vec3.hpp>

#include "engine/transform.hpp"
#include "engine/world.hpp"

namespace vorl::combat {

// The kinds of a visual-effect request. Lengths in metres, directions in the system's axes (Y
// up). Every kind owns its names.

// A muzzle flash at the shooter's hands.
struct Muzzle {
    std::uint8_t hand = 2;  // 0 or 1: which gun of a two-gun weapon fired; 2: a one-gun weapon
    glm::vec3 dir{0.0f};    // aim direction
    glm::vec3 origin{0.0f};
    engine::Entity shooter;
    std::string name;
};
// An effect model placed in the world.
struct Model {
    engine::Transform transform;
    std::string name;
};
struct ModelOwned {
    std::string name;
    engine::Transform transform;
};
// An effect model made a child of the target, if the target still exists.
struct Attached {
    engine::Entity target;
    engine::Transform transform;  // local to the target
    std::string name;
};
struct Blood {
    glm::vec3 point{0.0f};
    glm::vec3 dir{0.0f};  // of the hit
    float amount = 0.0f;  // damage points
};
struct Spark {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // of the surface
};
struct Smoke {
    glm::vec3 point{0.0f};
    float radius = 0.0f;
    float duration = 0.0f;
};
// An effect model turned toward the camera; with a normal, its up axis follows the normal.
struct Facing {
    glm::vec3 pos{0.0f};
    float scale = 1.0f;
    std::string name;
    std::optional<glm::vec3> normal;
};

// Message: a visual-effect request; its kind's number is the variant's index.
using Vfx = std::variant<Muzzle, Model, ModelOwned, Attached, Blood, Spark, Smoke, Facing>;

}  // namespace vorl::combat
