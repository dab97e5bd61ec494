// Reinforcement waves as barricades fall, and the honour crates' return.
#include "blitz/detail/systems.hpp"
#include "engine/log.hpp"

namespace vorl::blitz {

// Strips each leading "summon_" (7 characters), so "summon_terminator" becomes "terminator", the
// spelling that reinforce compares against when it picks its announcement.
std::string reinforcement_name(std::string_view state) {
    while (state.starts_with("summon_")) state.remove_prefix(7);
    return std::string(state);
}

// Recounts the living barricades and radars of both sides on every run, then fires each table row
// at most once per side, tracked in reinforce_used.
void reinforce(Res<session::Clock> clock, ResMut<Blitz> blitz,
               Query<Entity, const game::Npc&, const game::Team&, Without<game::Dead>> npcs,
               Query<const game::Team&, With<game::Player>> player,
               MessageWriter<game::NpcState> states) {
    std::array<std::uint64_t, 2> barricades{};
    std::array<std::optional<Entity>, 2> radars;
    for (auto [e, npc, team] : npcs) {
        if (npc.kind == "barricade") ++barricades[side_of(team)];
        // With several living radars on one side, the last one visited is kept.
        if (npc.kind == "radar") radars[side_of(team)] = e;
    }
    Blitz& b = blitz.get_mut();
    // The mark is the highest barricade count seen so far. While it is 0 no row may fire, as a
    // side whose barricades have not appeared yet would otherwise look like one that lost them
    // all.
    for (std::size_t s = 0; s < 2; ++s)
        b.reinforce_marks[s] = std::max(b.reinforce_marks[s], barricades[s]);
    std::optional<std::size_t> player_side;
    if (auto t = player.single()) player_side = side_of(*t);
    for (std::size_t s = 0; s < 2; ++s) {
        for (std::size_t r = 0; r < b.table.reinforcements.size(); ++r) {
            const Reinforcement& row = b.table.reinforcements[r];
            if (b.reinforce_marks[s] == 0 || b.reinforce_used[s][r]) continue;
            // A row with barricade_count 2 is skipped at 3 barricades and fires at 2 or fewer, so
            // several rows can fire in one run if the count drops sharply.
            if (!(row.barricade_count >= barricades[s])) continue;
            // Marked before the radar check, so a row that comes due while the caller has no
            // living radar is spent without effect.
            b.reinforce_used[s][r] = 1;
            // An alliance row calls the radar of the side that lost the barricades, any other row
            // that of the opponent.
            const std::size_t caller = row.alliance ? s : 1 - s;
            if (!radars[caller]) continue;
            states.write(game::NpcState{row.state, *radars[caller]});
            const std::string name = reinforcement_name(row.state);
            engine::info("", "t=", fixed1(clock->elapsed), " blitz: ", side_name(s), " has ",
                         barricades[s], " barricades left: ", side_name(caller), " radar calls ",
                         name);
            // Without a player side the loss branch is taken.
            if (player_side && *player_side == caller)
                push_announcement(b, b.table.sound_benefit, "ALLIED REINFORCEMENTS: " + name,
                                  b.table.event_view_time);
            else
                push_announcement(b, b.table.sound_loss,
                                  name == "terminator"
                                      ? "THE TERMINATOR HAS ARRIVED"
                                      : "The enemy's reinforcements have arrived. Eliminate them "
                                        "to win Honor Points.",
                                  b.table.event_view_time);
        }
    }
}

void crates(Res<engine::Time<>> time, ResMut<Blitz> blitz, MessageReader<game::Killed> kills,
            Query<const game::Npc&> npcs, MessageWriter<game::SpawnNpc> spawns,
            MessageWriter<combat::Vfx> vfx) {
    Blitz& b = blitz.get_mut();
    const std::vector<std::string>& names = b.table.honor_item_actors;
    for (const game::Killed& k : kills.read()) {
        auto npc = npcs.get(k.victim);
        if (!npc) continue;
        // Crate states and names share an index, and the first matching name wins.
        for (std::size_t i = 0; i < names.size() && i < b.crate_states.size(); ++i)
            if (names[i] == npc->key) {
                // A further kill under the same name while waiting restarts the full delay.
                b.crate_states[i] = {1, b.table.honor_item_respawn_time};
                break;
            }
    }
    const float dt = time->delta_secs();
    for (std::size_t j = 0; j < b.crate_states.size(); ++j) {
        CrateState& c = b.crate_states[j];
        if (!c.waiting) continue;
        c.seconds_left -= dt;
        // A crate killed in this run has already had dt taken off its delay.
        if (c.seconds_left > 0.0f) continue;
        c.waiting = 0;
        const glm::vec3 spot{b.crate_spots[j][0], b.crate_spots[j][1], b.crate_spots[j][2]};
        game::SpawnNpc s;
        s.npc = j < names.size() ? names[j] : std::string();
        s.pos = spot;
        s.hp_scale = 0.0f;
        s.team = 255;
        spawns.write(std::move(s));
        vfx.write(combat::Model{Transform::from_translation(spot), "ef_Blitz_HonorItem"});
    }
}

}  // namespace vorl::blitz
