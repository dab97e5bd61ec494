// Status effects: requests merged into game::Status, timers, burning, held controls.
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "actor/detail/rules.hpp"
#include "actor/detail/systems.hpp"
#include "game/trace.hpp"

namespace vorl::actor {

namespace {

// A float as the trace lines write it: the shortest text that reads back the same.
std::string shortest(float v) {
    // The text is not null-terminated, so the string is built from the range up to `end`. "?"
    // stands in if the conversion reports an error.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

const char* flag(bool b) {
    return b ? "true" : "false";
}

}  // namespace

// Requests are merged before the timers run, so an affliction added to an existing status is
// already ticked in this run. A new status is only queued through `commands`, so the second pass
// does not see it yet.
void status(engine::Commands commands, engine::Res<engine::Time<>> time,
            engine::MessageReader<game::Afflict> requests,
            engine::MessageWriter<game::Damage> damage, engine::MessageWriter<combat::Vfx> vfx,
            engine::MessageReader<game::NewRound> rounds,
            engine::Query<Entity, const engine::GlobalTransform&, const game::Motor&, game::Intent&,
                          game::Status*, const engine::Name*, engine::Has<game::Dead>>
                characters) {
    const double now = time->elapsed_secs_f64();
    // Read once into a flag because both passes need it: the first to drop pending statuses, the
    // second to remove existing ones.
    const bool new_round = !rounds.read().empty();

    // Requests. A character without a status gathers this run's requests in one new status,
    // inserted at the end of the run and counted down from the next.
    std::vector<std::pair<Entity, game::Status>> pending;
    for (const game::Afflict& a : requests.read()) {
        auto target = characters.get(a.target);
        if (!target) continue;
        auto& [entity, place, motor, intent, current, name, dead] = *target;
        if (dead) continue;
        game::Status* status = current ? &current.get_mut() : nullptr;
        // Two requests for the same character in one run must share an entry, or the later insert
        // would replace the earlier one instead of merging with it. The pointer into `pending` is
        // good for this iteration only, since a later insertion may move the elements.
        if (!status) {
            auto it = std::find_if(pending.begin(), pending.end(),
                                   [&](const auto& p) { return p.first == entity; });
            if (it == pending.end()) it = pending.insert(pending.end(), {entity, game::Status{}});
            status = &it->second;
        }
        game::merge_affliction(*status, a);
        engine::info("actor", "t=", game::fixed(now, 2), " status: ", name ? name->value : "?",
                     " <- slow x", game::fixed(a.slow, 2), ", stun ", flag(a.stun), ", root ",
                     flag(a.root), ", dot ", shortest(a.burn), " for ", game::fixed(a.duration, 1),
                     " s");
        // Stun takes precedence over slow, and a slow factor of 1 means no slowing. A stun with
        // slow 0.5 shows only "ef_stun"; a root or burn alone shows nothing.
        const char* effect = a.stun ? "ef_stun" : a.slow < 1.0f ? "ef_slow_dam" : nullptr;
        if (effect) {
            vfx.write(combat::ModelOwned{
                effect, engine::Transform::from_translation(place.translation() +
                                                            glm::vec3(0.0f, 1.0f, 0.0f))});
        }
    }
    // A round that starts this frame clears every status, also one asked for in this frame.
    if (!new_round)
        for (auto& [entity, status] : pending) commands.entity(entity).insert(status);

    // Timers, burning and the controls they hold.
    const float dt = std::min(time->delta_secs(), detail::kMaxStep);
    characters.each([&](Entity entity, const engine::GlobalTransform& place,
                        const game::Motor& motor, engine::Mut<game::Intent> intent,
                        engine::Mut<game::Status> status, const engine::Name* name, bool dead) {
        if (!status) return;
        // Ticked first, so the checks below see the time left after this step.
        const float due = detail::tick_status(*status, dt);
        // True when this step crosses a half-second mark, which limits the log to about two lines
        // a second. With dt 0.02, now 5.01 gives floor(10.02) = 10 against floor(9.98) = 9 and
        // logs; now 5.03 gives 10 twice and does not.
        if (std::floor(2.0 * now) != std::floor(2.0 * (now - dt)) && status->slow_left > 0.0f)
            engine::debug("actor", "t=", game::fixed(now, 2), " status: ", name ? name->value : "?",
                          " slowed x", game::fixed(status->slow, 2), ", ground speed ",
                          game::fixed(std::hypot(motor.velocity.x, motor.velocity.z), 2), " m/s");
        if (due > 0.0f) {
            game::Damage d;
            d.target = entity;
            // A burn without a source is credited to the burning character itself.
            d.attacker = status->burn_source.is_null() ? entity : status->burn_source;
            d.amount = due;
            d.weapon = 0;
            d.point = place.translation() + glm::vec3(0.0f, 1.0f, 0.0f);
            d.direction = glm::vec3(0.0f, 1.0f, 0.0f);
            damage.write(d);
        }
        // The removal is only queued, so the status can still be read below.
        if (new_round || dead || detail::status_over(*status))
            commands.entity(entity).remove<game::Status>();
        // Only root and stun hold the controls; a slow or burn alone leaves the intent untouched
        // here.
        if (status.get().root_left > 0.0f || status.get().stun_left > 0.0f)
            detail::hold_controls(status.get(), *intent);
    });
}

}  // namespace vorl::actor
