#pragma once
// The types of other modules that the level, lighting and props code reads: the shared gameplay
// components and resources, the graphics values of the player profile, the three messages that
// make light flashes and the effect clock. Those modules are not in the build yet, so each type
// is stood in for here with the fields this code reads; once a module exists its stand-ins
// become aliases of the real types (using MapEntity = game::MapEntity; and so on) and nothing
// else changes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/world.hpp"

namespace vorl::links {

// On every entity of the map's scene (geometry and props); the match clean-up removes them.
struct MapEntity {};
// Carried by every character; for lighting, characters are the entities that have it.
struct Motor {};
// On a dead character: seconds until it respawns.
struct Dead {
    float respawn_in = 5.0f;
};
// The match's gameplay toggles; its presence is the lighting group's run condition.
struct Settings {
    std::array<bool, 8> toggles{true, true, false, false, true, true, true, true};
};

// The player profile's graphics sliders, 22 values in the slider table's order.
struct Profile {
    std::array<float, 22> sliders{};
};

// A detonation as gameplay sees it.
struct Blast {
    std::string sound;
    glm::vec3 position{0.0f};
};
// A detonation as the effects show it; heavy for rockets, grenades and traps.
struct Boom {
    glm::vec3 position{0.0f};
    bool heavy = false;
};
// A visual-effect request; `tag` says which fields it carries: 0 an effect attached to a
// character (direction, position, owner), 1 an effect model by name (name, position), 5 a
// shot striking the map (position = impact point, normal).
struct Vfx {
    std::uint8_t tag = 0;
    std::string name;
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f};
    glm::vec3 normal{0.0f};
    engine::Entity owner;
};

// When it holds a time, effect animations and cloth flags use it instead of the elapsed time.
struct EffectClock {
    std::optional<double> time;
};

}  // namespace vorl::links
