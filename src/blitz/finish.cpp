// The match end: the score line of standing buildings, the fall of a radar or guardian, the
// result after the finish delay or at the time limit, the freeze, and the reward once.
#include <cmath>

#include "blitz/detail/systems.hpp"
#include "engine/log.hpp"

namespace vorl::blitz {

// Runs through three stages on each call: count what stands, settle the result, then pay the
// reward. The result lives in the session clock and the reward in Blitz, and each is guarded by
// its own "already set" test, so repeated calls change neither.
void finish(Res<engine::Time<>> time,
            Query<const game::Npc&, const game::Team&, Without<game::Dead>> living,
            MessageReader<game::Killed> kills, Query<const game::Npc&, const game::Team&> npcs,
            Query<const game::Team&, With<game::Player>> player, ResMut<Blitz> blitz,
            ResMut<session::Clock> clock, Commands commands,
            ResMut<engine::Time<engine::Virtual>> virtual_time,
            Query<const Honor&, const game::Team&, Has<game::Player>> holders,
            MessageWriter<game::Reward> rewards) {
    // Index 0 is red and 1 is blue, as side_of gives them.
    std::array<std::uint32_t, 2> buildings{}, soldiers{};
    for (auto [npc, team] : living) {
        if (npc.kind == "barricade") ++buildings[side_of(team)];
        if (is_soldier(npc.kind)) ++soldiers[side_of(team)];
    }
    session::Clock& c = clock.get_mut();
    const float t = c.elapsed;
    const float dt = time->delta_secs();
    c.mode_text = engine::str("BARRICADES RED ", buildings[0], " : ", buildings[1], " BLUE");
    // True on the frame that crosses a multiple of 20 s: at t = 40.01 with dt = 0.02 the floors
    // are 2 and 1, so one line is logged.
    if (std::floor(t / 20.0f) != std::floor((t - dt) / 20.0f))
        engine::info("", "t=", fixed0(t), " blitz: barricades RED ", buildings[0], " : ",
                     buildings[1], " BLUE, soldiers RED ", soldiers[0], " : ", soldiers[1],
                     " BLUE");

    Blitz& b = blitz.get_mut();
    for (const game::Killed& k : kills.read()) {
        auto npc = npcs.get(k.victim);
        // The first fallen radar or guardian decides the loser; later ones are read but ignored.
        if (!npc || b.loser) continue;
        auto [n, team] = *npc;
        if (n.kind != "radar" && n.kind != "guardian") continue;
        engine::info("", "t=", fixed1(t), " blitz: ", team_word(team), " ", n.kind, " destroyed");
        b.loser = team;
        b.finish_timer = 0.0f;
    }
    std::optional<game::Team> own;
    // Without a single player own stays empty, and both ways of ending then give "DRAW".
    if (auto p = player.single()) own = *p;

    std::optional<std::string> result;
    if (b.loser) {
        b.finish_timer += dt;
        const bool red_lost = b.loser->kind == game::Team::Kind::Red;
        c.mode_text = red_lost ? "RED DESTROYED - BLUE WINS" : "BLUE DESTROYED - RED WINS";
        // The delay started at 0 when the loser was set, and dt is added from that same call on.
        if (b.finish_timer >= b.table.finish_delay_time && !c.result)
            result = !own ? "DRAW" : *own == *b.loser ? "DEFEAT" : "VICTORY";
    } else if (b.time_limit && t >= *b.time_limit && !c.result) {
        engine::info("", "t=", fixed1(t), " blitz: time is up, barricades RED ", buildings[0],
                     " : ", buildings[1], " BLUE");
        // Fewer standing barricades loses: 5 red against 7 blue makes red the loser. Equal counts
        // leave this empty, which means a draw.
        std::optional<game::Team> losing;
        if (buildings[0] < buildings[1]) losing = game::Team::red();
        if (buildings[1] < buildings[0]) losing = game::Team::blue();
        result = !losing || !own ? "DRAW" : *own == *losing ? "DEFEAT" : "VICTORY";
    }
    if (result) {
        c.result = *result;
        commands.insert_resource(game::Frozen{});
        virtual_time->pause();
    }

    // From here on b.result is the mark that the reward was handled. It is set only at the end, so
    // a call that finds no player tries again next time.
    if (!c.result || b.result) return;
    std::optional<float> earned;
    game::Team team{};
    for (auto [honor, ht, is_player] : holders)
        if (is_player) {
            earned = honor.earned;
            team = ht;
            break;
        }
    if (!earned) return;
    float best = 0.0f;
    // Only the player's own team competes, the player included. With 120 and 90 earned, best is
    // 120; a tie still makes the player MVP.
    for (auto [honor, ht, is_player] : holders)
        if (ht == team && !std::isnan(honor.earned)) best = std::max(best, honor.earned);
    const bool mvp = *earned >= best;
    const bool victory = *c.result == "VICTORY";
    Outcome o = reward_outcome(b.table, t, victory, mvp, *earned);
    engine::info("", "t=", fixed0(t), " blitz: reward ", *c.result, mvp ? " (MVP)" : "", ": +",
                 o.xp, " XP, +", o.bounty, " bounty, +", o.medals, " medals",
                 o.note ? " (" + *o.note + ")" : std::string());
    // An outcome of nothing but zeros sends no message, yet is still stored below so that it is
    // not worked out again.
    if (o.xp != 0 || o.bounty != 0 || o.medals != 0)
        rewards.write(game::Reward{o.xp, o.bounty, o.medals});
    b.result = std::move(o);
}

}  // namespace vorl::blitz
