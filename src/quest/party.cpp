// The party: every new player or bot character joins the red team, and the player is moved into
// the waiting room when a sector's banner shows and to the map's start when its fight begins.
#include <cmath>

#include "game/angles.hpp"
#include "quest/detail/names.hpp"
#include "quest/detail/systems.hpp"

namespace vorl::quest {

// Assigns teams to new characters and moves the player once per sector and phase. The quest
// remembers the last sector and phase handled, which lets wait_room run every frame yet act only
// on a change. It runs last in the quest's chain, so it sees what the earlier systems set in that
// frame, and it queues the move as a command.
void allies(
    Commands commands,
    Query<Entity, engine::Added<game::Score>, Without<game::Team>, Without<game::Npc>> fresh) {
    for (Entity e : fresh) commands.entity(e).insert(game::Team::red());
}

void place_player(engine::World& world, Entity player, glm::vec3 at, float yaw) {
    Transform* place = world.get_mut<Transform>(player);
    game::Intent* intent = world.get_mut<game::Intent>(player);
    game::Motor* motor = world.get_mut<game::Motor>(player);
    // All three components are needed before anything is written, so a character is never half
    // moved.
    if (!place || !intent || !motor) return;
    place->translation = at + glm::vec3(0.0f, 0.1f, 0.0f);
    intent->yaw = yaw;
    motor->velocity = glm::vec3(0.0f);
}

void wait_room(ResMut<Quest> quest_mut, Res<level::Level> level, OptRes<actor::PlayerSetup> setup,
               PlacedPlayers players, Commands commands) {
    const Quest& quest = *quest_mut;
    if (quest.placed_phase != kNeverPlaced &&
        quest.placed_phase == static_cast<std::uint8_t>(quest.phase) &&
        quest.placed_sector == quest.sector)
        return;
    if (setup && (setup->at || setup->yaw)) return;
    auto player = players.single();
    if (!player) return;
    // Recorded only once a player exists, so a missing player is tried again on the next run. It
    // is recorded before the target search, so a map without a matching point is not searched
    // every frame.
    quest_mut->placed_sector = quest.sector;
    quest_mut->placed_phase = static_cast<std::uint8_t>(quest.phase);

    std::optional<std::pair<glm::vec3, float>> target;
    if (quest.phase == QuestPhase::Banner) {
        for (const map::Dummy& d : level->map.dummies)
            if (lower(d.name).starts_with("wait_pos")) {
                target = {dummy_point(d), dummy_yaw(d)};
                break;
            }
    } else if (quest.phase == QuestPhase::Fight) {
        const auto points = level::spawn_points(*level);
        if (!points.empty())
            target = {points.front().position, game::heading_of(points.front().direction)};
    }
    if (!target) return;
    commands.queue([e = *player, at = target->first, yaw = target->second](engine::World& w) {
        place_player(w, e, at, yaw);
    });
}

}  // namespace vorl::quest
