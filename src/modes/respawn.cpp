// Death timers, respawn points, spawn protection and the die-at hook.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "modes/detail/systems.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

// Round modes: the dead stay dead until the round set-up revives them.
constexpr float kDeadForTheRound = 1'000'000.0f;
// The respawn point is chosen again every frame in the last this many seconds of a death.
constexpr float kChooseSpotWithin = 0.6f;
// Spawn protection blinks at 8 states per second.
constexpr float kBlinkRate = 8.0f;

}  // namespace

// Runs when Dead leaves a character and hands the entity on as a Revived message. Nothing on the
// character changes here; protect reads the message and does the rest.
void note_revival(Trigger<OnRemove<game::Dead>> trigger, MessageWriter<Revived> revived) {
    revived.write(Revived{trigger.target()});
}

void dead_added(Res<session::Rules> rules, Query<game::Dead&, Added<game::Dead>> dead) {
    const bool round_mode = session::is_round_mode(rules->mode);
    for (Mut<game::Dead> d : dead) {
        // Zero is left alone because set_up_round gives Dead{0} to those who start a round at
        // once; the negated test also skips a NaN. A positive value only says that a delay is
        // wanted, and its size is replaced below.
        if (!(d.get().respawn_in > 0.0f)) continue;
        d->respawn_in = round_mode ? kDeadForTheRound : rules->respawn_time;
    }
}

std::vector<glm::vec3> living_positions(
    Query<const Transform&, With<game::Vitals>, Without<game::Dead>>& living) {
    std::vector<glm::vec3> out;
    for (const Transform& t : living) out.push_back(t.translation);
    return out;
}

void respawn_spots(Commands commands, Res<Spawns> spawns, Res<session::Rules> rules,
                   Query<const Transform&, With<game::Vitals>, Without<game::Dead>> living,
                   Query<Entity, const game::Dead&, const game::Team*, Without<Home>> dead) {
    std::optional<std::vector<glm::vec3>> positions;
    for (auto [entity, d, team] : dead) {
        if (d.respawn_in > kChooseSpotWithin) continue;
        // Gathered at most once per run, and only when some death is close enough to its end to
        // need a point.
        if (!positions) positions = living_positions(living);
        const std::vector<SpawnPoint>& list =
            session::is_team_mode(rules->mode) ? team_spawns(*spawns, team) : spawns->solo;
        // farthest_spot indexes into the list, so an empty one has to be caught here; the
        // character then gets a default SpawnPoint.
        const SpawnPoint spot = list.empty() ? SpawnPoint{} : farthest_spot(list, *positions);
        commands.entity(entity).insert(game::SpawnAt{spot.position, spot.direction});
    }
}

void die_at(
    Commands commands, Res<DieAt> hook, Res<session::Clock> clock, Res<session::Rules> rules,
    Query<Entity, game::Vitals&, game::Score&, With<game::Player>, Without<game::Dead>> players) {
    if (hook->at > clock->elapsed) return;
    // Removing the hook makes it act once. Left in place, it would kill the player again after
    // each revival, since its time stays in the past.
    commands.remove_resource<DieAt>();
    for (auto [entity, vitals, score] : players) {
        vitals->hp = 0.0f;
        score->deaths += 1;
        // The floor of 0.1 keeps the delay positive: with a respawn_time of 0, dead_added would
        // pass over it, and in a round mode the death would not be stretched over the round.
        commands.entity(entity).insert(game::Dead{std::max(rules->respawn_time, 0.1f)});
    }
}

void protect(Commands commands, Res<Time<>> time, Res<session::Rules> rules,
             Query<Entity, game::Protected&, Visibility&> protected_,
             Query<Entity, With<Home>> homes, MessageReader<Revived> revived) {
    // Round modes skip this block, since set_up_round hands out SpawnAt and Protected itself.
    if (!session::is_round_mode(rules->mode)) {
        for (const Revived& r : revived.read()) {
            auto character = commands.get_entity(r.entity);
            if (!character) continue;
            // A home is for good: only the others get a new point at their next death.
            const bool home = homes.contains(r.entity);
            if (!home) character->remove<game::SpawnAt>();
            if (rules->protect_time > 0.0f && !home)
                character->insert(game::Protected{rules->protect_time});
        }
    }

    const float dt = time->delta_secs();
    for (auto [entity, guard, visibility] : protected_) {
        guard->left -= dt;
        const float left = guard.get().left;
        Visibility wanted = Visibility::Inherited;
        if (left > 0.0f) {
            // With 1.0 s left steps is 8, even, so the character shows; with 0.9 s left it is 7.2,
            // floored to 7, so it is hidden. The cap below is needed because casting a float
            // beyond the int32 range is undefined.
            const float steps = left * kBlinkRate;
            const std::int32_t k =
                steps >= 2147483647.0f ? 2147483647 : static_cast<std::int32_t>(std::floor(steps));
            if (k % 2 != 0) wanted = Visibility::Hidden;
        } else {
            // wanted is still Inherited on this path, so protection ends with the character
            // visible, whatever the last blink showed.
            commands.entity(entity).remove<game::Protected>();
        }
        if (visibility.get() != wanted) *visibility = wanted;
    }
}

}  // namespace vorl::modes
