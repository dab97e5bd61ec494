// The round cycle of the round modes: waiting for enough characters, the set-up and ready time
// of each round, the fight until one side is out or the time is up, the result with its score
// and duel line, and the end of the series once the match is decided.
#include <algorithm>

#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

// The wait after a round when the spy table gives none.
constexpr float kRoundOverWait = 4.0f;

// Side0 and Side1 stand for the indices 0 and 1 used in round.wins and SideNames: red, zombies or
// trackers for 0, their opponents for 1. In a duel they are the first and second in the queue.
enum class Winner : std::uint8_t { Nobody, Side0, Side1 };
struct Outcome {
    Winner winner = Winner::Nobody;
    bool by_time = false;
};

bool is_duel_mode(std::uint8_t mode) {
    return mode == session::Duel || mode == session::Tournament;
}
bool spy_or_infected(std::uint8_t mode) {
    return mode == session::Spy || mode == session::Infected;
}

// The pointer leads into the vector, so it holds only while that is not changed in size. Null
// means that the entity has no seat this frame.
const Seat* seat_of(const std::vector<Seat>& seats, Entity e) {
    auto it =
        std::find_if(seats.begin(), seats.end(), [&](const Seat& s) { return s.entity == e; });
    return it == seats.end() ? nullptr : &*it;
}

std::string name_of(const std::vector<Seat>& seats, Entity e) {
    const Seat* s = seat_of(seats, e);
    return s ? s->name.get().value : "?";
}

// Someone without a team is on neither side, and so counts neither as living nor as a dead VIP.
bool on_side(const Seat& s, std::uint8_t kind) {
    return s.team && static_cast<std::uint8_t>(s.team->kind) == kind;
}

std::size_t living_of(const std::vector<Seat>& seats, std::uint8_t kind) {
    return static_cast<std::size_t>(std::count_if(
        seats.begin(), seats.end(), [&](const Seat& s) { return on_side(s, kind) && s.alive(); }));
}

// False for a side that has no VIP at all; such a side can then lose only by being wiped out or on
// time.
bool vip_dead(const std::vector<Seat>& seats, std::uint8_t kind) {
    return std::any_of(seats.begin(), seats.end(),
                       [&](const Seat& s) { return on_side(s, kind) && s.vip && !s.alive(); });
}

// Both sides out: nobody; one side out: the other by elimination; else at the round time by
// `at_time`, or the round goes on.
std::optional<Outcome> settle(bool out0, bool out1, bool time_up, Winner at_time) {
    // The double knockout has to be tested first, or the next line would give the round to Side1.
    // Time comes last, so an elimination in the final frame still counts as one.
    if (out0 && out1) return Outcome{Winner::Nobody, false};
    if (out0) return Outcome{Winner::Side1, false};
    if (out1) return Outcome{Winner::Side0, false};
    if (time_up) return Outcome{at_time, true};
    return std::nullopt;
}

Winner more(std::size_t a, std::size_t b) {
    // A tie gives Nobody, and so does a NaN in the float overload, since both comparisons are then
    // false.
    return a > b ? Winner::Side0 : b > a ? Winner::Side1 : Winner::Nobody;
}
Winner more(float a, float b) {
    return a > b ? Winner::Side0 : b > a ? Winner::Side1 : Winner::Nobody;
}

// Looks at the round as it stands and returns nothing while it goes on. The timer was set to zero
// at the start of the fight, so round_time does not include the ready time.
std::optional<Outcome> decide(std::uint8_t mode, const Round& round, float round_time,
                              const std::vector<Seat>& seats) {
    const bool time_up = round.timer >= round_time;
    if (mode == session::Infected) {
        const bool zombies =
            std::any_of(seats.begin(), seats.end(), [](const Seat& s) { return on_side(s, 0); });
        // Without any zombie (nobody could be turned) the survivors still win at the round
        // time, so that the round ends.
        if (!zombies) return time_up ? std::optional(Outcome{Winner::Side1, true}) : std::nullopt;
        // Once there is a zombie, dead or alive, only the survivors are counted: the last one
        // falling ends the round even in the frame in which the time runs out.
        if (living_of(seats, 1) == 0) return Outcome{Winner::Side0, false};
        if (time_up) return Outcome{Winner::Side1, true};
        return std::nullopt;
    }
    if (is_duel_mode(mode) && round.queue.size() >= 2) {
        const Seat* a = seat_of(seats, round.queue[0]);
        const Seat* b = seat_of(seats, round.queue[1]);
        // What decides a fight on time: the health and armour left in a duel, the fighter's entry
        // in the tally in a tournament. Someone with no entry counts as 0, so two without one
        // draw.
        const auto value = [&](const Seat* s, Entity e) {
            if (mode == session::Duel) return s ? s->vitals.get().hp + s->vitals.get().ap : 0.0f;
            auto entry = std::find_if(round.tally.begin(), round.tally.end(),
                                      [&](const auto& t) { return t.first == e; });
            return entry == round.tally.end() ? 0.0f : entry->second;
        };
        return settle(a && !a->alive(), b && !b->alive(), time_up,
                      more(value(a, round.queue[0]), value(b, round.queue[1])));
    }
    if (mode == session::Spy) {
        const auto living = [&](bool spy) {
            return std::any_of(seats.begin(), seats.end(),
                               [&](const Seat& s) { return s.alive() && s.spy == spy; });
        };
        // Here the sides follow the spy flag and not the team, since spies wear red until they are
        // revealed. At the round time the spies win, however many trackers live.
        return settle(!living(false), !living(true), time_up, Winner::Side1);
    }
    const std::size_t red = living_of(seats, 0), blue = living_of(seats, 1);
    const bool assassinate = mode == session::Assassinate;
    // Losing the VIP puts a side out in assassinate even with others alive. On time the side with
    // more living wins: 3 red against 2 blue goes to red, 2 against 2 is a draw.
    return settle(red == 0 || (assassinate && vip_dead(seats, 0)),
                  blue == 0 || (assassinate && vip_dead(seats, 1)), time_up, more(red, blue));
}

struct SideNames {
    const char* short_name[2];
    const char* long_name[2];
};
SideNames side_names(std::uint8_t mode) {
    if (mode == session::Spy) return {{"TRACKERS", "SPIES"}, {"TRACKERS", "SPIES"}};
    if (mode == session::Infected) return {{"ZOMBIES", "SURVIVORS"}, {"ZOMBIES", "SURVIVORS"}};
    return {{"RED", "BLUE"}, {"RED TEAM", "BLUE TEAM"}};
}

void team_result(std::uint8_t mode, Round& round, Winner winner, const std::vector<Seat>& seats) {
    // Stays empty when there is no player or the player has no team; the headline then names the
    // winning side instead of saying won or lost.
    std::optional<std::size_t> local;
    auto me = std::find_if(seats.begin(), seats.end(), [](const Seat& s) { return s.player; });
    if (me != seats.end() && me->team) local = me->team->kind == game::Team::Kind::Red ? 0 : 1;

    const SideNames names = side_names(mode);
    std::string line;
    if (winner == Winner::Nobody) {
        round.headline = "ROUND DRAWN";
        line = "Nobody wins the round";
    } else {
        const std::size_t side = winner == Winner::Side0 ? 0 : 1;
        const std::string long_name = names.long_name[side];
        round.headline = local ? (*local == side ? "ROUND WON" : "ROUND LOST")
                               : detail::upper_case(long_name) + " WINS";
        round.wins[side] += 1;
        // best_score reads won and lost in these two modes, and wins in the other team modes. A
        // draw moves none of them.
        if (spy_or_infected(mode) && local) (*local == side ? round.won : round.lost) += 1;
        line = long_name + (spy_or_infected(mode) ? " win the round" : " wins the round");
    }
    // For a second win of red against one of blue this reads "RED TEAM wins the round    RED 2 : 1
    // BLUE".
    round.detail = line + "    " + names.short_name[0] + " " + std::to_string(round.wins[0]) +
                   " : " + std::to_string(round.wins[1]) + " " + names.short_name[1];
    if (mode != session::Spy) return;
    std::string spies;
    for (const Seat& s : seats)
        if (s.spy) spies += (spies.empty() ? "" : ", ") + s.shown_name();
    round.detail += "\nSpy's Identity: " + spies;
}

// Scores the duel, writes the texts and sets up the queue for the next one. The queue must hold at
// least two entries, which the caller checks. The order matters: the "Next" text is made from the
// queue as already rearranged.
void duel_result(std::uint8_t mode, Round& round, Outcome outcome, std::vector<Seat>& seats) {
    const Entity a = round.queue[0], b = round.queue[1];
    const bool won = outcome.winner != Winner::Nobody;
    // In a draw w falls to a and l to b, which means nothing; the branches that use them test won
    // first.
    const Entity w = outcome.winner == Winner::Side1 ? b : a;
    const Entity l = w == a ? b : a;
    // A win on time involves no kill, yet best_score measures duels in kills, so one is credited
    // here.
    if (won && outcome.by_time)
        for (Seat& s : seats)
            if (s.entity == w) s.score->kills += 1;

    const Seat* sa = seat_of(seats, a);
    const Seat* sb = seat_of(seats, b);
    if (!won)
        round.headline = "ROUND DRAWN";
    else if (sa && sa->player)
        round.headline = w == a ? "ROUND WON" : "ROUND LOST";
    else if (sb && sb->player)
        round.headline = w == b ? "ROUND WON" : "ROUND LOST";
    else
        round.headline = detail::upper_case(name_of(seats, w)) + " WINS";

    round.queue.pop_front();
    round.queue.pop_front();
    const bool tournament = mode == session::Tournament;
    if (tournament && won) {
        // The loser is not put back and so is out. From A, B, C, D a win by A leaves C, D, A; if C
        // then wins, A, C remain, and the winner of that fight is alone in the queue, which ends
        // the tournament.
        round.queue.push_back(w);
        if (round.queue.size() == 1) {
            const Seat* sw = seat_of(seats, w);
            round.result = sw && sw->player ? "VICTORY" : "DEFEAT";
        }
    } else if (tournament) {
        // Pushed in reverse, so that a and b are at the front in their old order and fight again.
        round.queue.push_front(b);
        round.queue.push_front(a);
    } else if (won) {
        // The winner stays on and meets the next in line: A, B, C with a win by A becomes A, C, B.
        // A draw instead sends both to the back, giving C, A, B.
        round.queue.push_front(w);
        round.queue.push_back(l);
    } else {
        round.queue.push_back(a);
        round.queue.push_back(b);
    }

    const std::string next = round.queue.size() >= 2 ? "Next: " + name_of(seats, round.queue[0]) +
                                                           " vs " + name_of(seats, round.queue[1])
                                                     : std::string();
    const std::string winner = name_of(seats, w);
    const Seat* sl = seat_of(seats, l);
    if (!tournament)
        round.detail =
            won ? winner + (outcome.by_time ? " wins on health" : " wins the duel") + "    " + next
                : "Both go to the back of the line    " + next;
    else if (!won)
        round.detail = "Drawn: fight again    " + next;
    else if (round.result)
        round.detail = winner + " wins the tournament";
    else if (sl && sl->player)
        round.detail = "You are out of the tournament    " + next;
    else
        round.detail = winner + " advances (" +
                       (outcome.by_time ? "dealt more damage" : "knockout") + ")    " + next;
}

// The score the match limit is held against.
std::uint32_t best_score(std::uint8_t mode, const Round& round, const std::vector<Seat>& seats) {
    // These two modes are scored by the rounds the local player has won or lost, so the limit is
    // met by whichever of the two gets there first.
    if (spy_or_infected(mode)) return std::max(round.won, round.lost);
    if (is_duel_mode(mode)) {
        std::uint32_t best = 0;
        for (const Seat& s : seats) best = std::max(best, s.score.get().kills);
        return best;
    }
    return std::max(round.wins[0], round.wins[1]);
}

}  // namespace

void rounds(Res<Time<>> time, Res<session::Rules> rules, Res<session::Clock> clock,
            Res<Spawns> spawns, OptRes<SpyCfg> spy, OptRes<actor::PlayerSetup> setup,
            HasRes<bot::BotAhead> bots_ahead, ResMut<Round> round_res,
            MessageWriter<game::NewRound> new_round, MessageWriter<game::Equip> equip,
            Commands commands, Seats query) {
    // State 3 is final, as no branch below leaves it. The test comes before get_mut, so a finished
    // cycle is only read.
    if (clock->result || round_res.get().state == 3) return;
    Round& round = round_res.get_mut();
    round.timer += time->delta_secs();
    const std::uint8_t mode = rules->mode;
    const SpyCfg* cfg = spy ? &*spy : nullptr;
    std::vector<Seat> seats = seats_of(query);

    // State 0 is the wait for the first round and then the ready time of each round, 1 the fight,
    // 2 the pause after it. The timer starts from zero at each change, so it gives the time spent
    // in the current state.
    switch (round.state) {
        case 0:
            // Number 0 means that no round has been set up yet. set_up_round raises it and stays
            // in state 0, so the next frames take the other branch and wait for the ready time.
            if (round.number == 0) {
                if (cfg && round.timer < cfg->selectSpyTime) return;
                if (!check_round_ready(mode, round, cfg, seats)) return;
                const bool first = (setup && setup->at) || bots_ahead;
                set_up_round(*rules, *spawns, cfg, round, first, commands, seats);
                // Has to follow set_up_round, which fills the round.spies that this reads.
                if (cfg) give_ready_kits(*cfg, round, seats, equip);
                new_round.write({});
                info("rounds", "round 1 begins (", round_mode_name(mode), ")");
            } else if (round.timer >= rules->ready_time) {
                round.state = 1;
                round.timer = 0.0f;
                if (cfg) give_spy_kits(*cfg, seats, equip);
            }
            return;
        case 1: {
            if (cfg && !round.revealed && round.timer >= cfg->locate_after)
                reveal_spies(round, seats, commands);
            const std::optional<Outcome> outcome = decide(mode, round, rules->round_time, seats);
            if (!outcome) return;
            // duel_result takes two entries off the queue unconditionally, so the size is tested
            // here just as in decide.
            if (is_duel_mode(mode) && round.queue.size() >= 2)
                duel_result(mode, round, *outcome, seats);
            else
                team_result(mode, round, outcome->winner, seats);
            round.state = 2;
            round.timer = 0.0f;
            info("rounds", "round ", round.number, " over: ", round.headline, " | ", round.detail);
            return;
        }
        case 2: {
            if (round.timer < (cfg ? cfg->RounFinishWaitTime : kRoundOverWait)) return;
            const std::uint32_t best = best_score(mode, round, seats);
            // Without a score limit only a tournament's result stops the series here. That test
            // also keeps the set-up from running with a single fighter left in the queue.
            if (round.result || (rules->score_limit && best >= *rules->score_limit)) {
                round.state = 3;
                return;
            }
            // Passing false gives a new spawn point to everyone taking part, including those who
            // lived through the last round.
            set_up_round(*rules, *spawns, cfg, round, false, commands, seats);
            if (cfg) give_ready_kits(*cfg, round, seats, equip);
            new_round.write({});
            info("rounds", "round ", round.number, " begins");
            return;
        }
        default:
            return;
    }
}

}  // namespace vorl::modes
