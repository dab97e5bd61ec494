#pragma once
// World items: the health, armour and ammunition items that lie at the map's item dummies in
// most modes, are taken by walking over them and come back after their respawn time or at a new
// round.
#include <cstdint>
#include <ostream>

#include <glm/vec3.hpp>

#include "engine/app.hpp"
#include "engine/world.hpp"

namespace vorl::pickup {

using engine::Entity;

enum class WorldItemKind : std::uint8_t { Hp = 0, Ap = 1, Bullet = 2 };
// "Hp", "Ap", "Bullet".
const char* name_of(WorldItemKind kind);
std::ostream& operator<<(std::ostream& s, WorldItemKind kind);

// One item lying in the world. Taken, it waits `timer` seconds hidden; at 0 or less it can be
// taken.
struct WorldItem {
    std::uint32_t amount = 0;  // health or armour points, or magazines
    float respawn = 0.0f;      // seconds
    float timer = 0.0f;
    WorldItemKind kind = WorldItemKind::Hp;
};

// Marks the items the world-item set-up placed at the map's dummies, so that a later run of the
// set-up replaces them.
struct MapItem {};

// One pick-up: who took it, where it lay (metres) and the item's amount (not the part gained).
struct Picked {
    Entity actor;
    glm::vec3 position{0.0f};
    std::uint32_t amount = 0;
    WorldItemKind kind = WorldItemKind::Hp;
};

// The set of the world-item set-up in MatchPostStart and of pickup::collect in Update, inside
// the match. Other modules order against it.
struct PickupSystems {};

// Registers Picked, places the items in MatchPostStart (again after a quest sector change) and
// lets characters collect them during the match.
struct PickupPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::pickup
