#pragma once
// The spy mode's frame by frame: the trackers' mines (shown to whom, cleared at a new round,
// armed and set off), the location ping with its screen markers over the located spies, and
// the affliction test hook of VORL_AFFLICT.
//
// Units: metres, seconds; Y is up.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "projectile/projectile.hpp"

namespace vorl::spy {

using engine::Entity;

// The location ping: where the located characters were at the last ping; match-scoped.
struct Seen {
    std::unordered_map<Entity, glm::vec3, engine::EntityHash> snapshot;
    float next_ping = 0.0f;  // seconds to the next ping; 0: at the first located character
};

// The screen marker of one located character, on a UI text entity.
struct Blip {
    Entity target;
};

// A planted mine; the projectiles plant it.
using Mine = projectile::Mine;

// The test hook's afflictions still to apply; match-scoped.
struct AfflictTodo {
    struct Entry {
        float at = 0.0f;  // elapsed seconds of the engine's clock from which it is due
        std::string name;
    };
    std::optional<std::vector<Entry>> pending;  // none until VORL_AFFLICT was read this match
};

// SECONDS:NAME items separated by commas; malformed items are dropped.
std::vector<AfflictTodo::Entry> parse_afflictions(std::string_view text);

// The spy systems, every frame of every match.
struct SpySystems {};

struct SpyPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::spy
