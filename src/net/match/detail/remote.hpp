#pragma once
// The steps that turn messages into characters and characters into messages, on both sides.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "game/game.hpp"
#include "net/wire.hpp"

namespace vorl::net {

// A character id is its entity on the host: index low, generation high.
std::uint64_t id_of(engine::Entity e);
engine::Entity entity_of(std::uint64_t id);

// A joiner's name: control characters dropped, at most 20 characters, white space trimmed at
// both ends, "Player" when nothing is left.
std::string sanitize_name(std::string_view name);
// The name, or "{name} 2", "{name} 3"... whichever `taken` lacks; added to `taken`.
std::string unique_name(const std::string& name, std::vector<std::string>& taken);
// The ids of items the host can show: weapons of the catalogue whose model it has.
std::vector<std::uint32_t> known_items(const std::vector<std::int32_t>& ids,
                                       const actor::ActorData& data);

struct Placement {
    glm::vec3 position{0.0f, 0.1f, 0.0f};
    float yaw = 0.0f;
};
// The spawn point farthest from every character (the later one on a tie), raised by 0.1 m.
Placement choose_spawn(const std::vector<level::SpawnPoint>& points,
                       const std::vector<glm::vec3>& occupied);

// Where a joiner's character may go on its way to `wanted`: at most `reach` metres from `from`,
// and inside the map's box with a margin.
glm::vec3 bounded_position(glm::vec3 from, glm::vec3 wanted, float reach,
                           const col::MapCollision* map);

// The intent of a record for a character with this loadout: pitch clamped, and a weapon switch
// when the record's hand slot is another existing slot.
game::Intent intent_of(const Record& record, const game::Loadout& loadout);

}  // namespace vorl::net
