// Setting up a round: who takes part and on which side, the VIPs of assassinate, the spies and
// their kits, where everybody starts, and the spies' unmasking.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

// Those who sit a round out stay dead until a later set-up lets them in.
constexpr float kSitOut = 1'000'000.0f;

std::string names_joined(const std::vector<std::string>& names, const char* separator = ", ") {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : separator) + n;
    return out;
}

// The minimum and maximum that ignore a NaN operand.
float max_of(float a, float b) {
    // std::max alone would give a result that depends on the operand order when one is NaN. With
    // both NaN the result is NaN.
    return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}
float min_of(float a, float b) {
    return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}

// Ties of the spy draw: a hash of the player's index and the round number.
std::uint32_t draw_tie(std::uint32_t index, std::uint32_t round) {
    // Unsigned arithmetic wraps, so the products are well defined, and the same index and round
    // give the same value each time. Two indices may still collide after the shift; the stable
    // sort then keeps their seat order.
    return ((index ^ (round * 0x9E3779B9u)) * 0x85EBCA6Bu) >> 7;
}

// The spies of this round, with the ratings moved on from the last.
std::vector<Entity> draw_spies(const SpyCfg& cfg, Round& round, const std::vector<Seat>& seats) {
    const std::size_t n = seats.size();
    std::vector<float> rating(n);
    for (std::size_t i = 0; i < n; ++i) {
        // try_emplace keeps a rating from earlier rounds and gives newcomers the default. r refers
        // into the map, so writing it below stores the new rating for the next round.
        float& r = round.ratings.try_emplace(seats[i].entity, cfg.DefaultRating).first->second;
        // set_up_round has already raised the number, so the first draw uses the ratings as they
        // are. From the second on, seats[i].spy still tells who was a spy in the round just ended,
        // because the new markers are inserted after this draw.
        if (round.number > 1) {
            // Everyone else climbs by half the distance from default to maximum. With a default of
            // 100 and a maximum of 200, a rating goes 100, 150, 200 and stays there. A NaN rating
            // comes out of min_of as the maximum, so it does not persist.
            r = seats[i].spy ? cfg.SelectedRating
                             : max_of(min_of(r + (cfg.MaximumRating - cfg.DefaultRating) * 0.5f,
                                             cfg.MaximumRating),
                                      cfg.MinimumRating);
        }
        rating[i] = r;
    }
    // At least one seat is kept out of the draw so that the spies have an opponent: with 3 seats
    // and a SpyCount of 5, count is 2. The test for zero stops n - 1 from wrapping round.
    const std::size_t count = n == 0 ? 0 : std::min<std::size_t>(n - 1, spy_row(cfg, n).SpyCount);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        // Floats in their total order: by their bits, negatives reversed.
        const auto key = [](float f) {
            std::int32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            // Flipping all but the sign bit turns the order of negatives round, so -2 sorts below
            // -1 as integers. Unlike a plain float comparison, this stays a valid ordering for the
            // sort even with a NaN among the ratings.
            return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
        };
        // The highest rating comes first, so the first count entries of order are the spies; equal
        // ratings are settled by draw_tie.
        if (key(rating[a]) != key(rating[b])) return key(rating[a]) > key(rating[b]);
        return draw_tie(a, round.number) < draw_tie(b, round.number);
    });
    std::vector<Entity> spies;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        spies.push_back(seats[order[i]].entity);
        names.push_back(seats[order[i]].name.get().value);
    }
    info("rounds", "round ", round.number, ": spies ", names_joined(names), " of ", n);
    return spies;
}

}  // namespace

// A snapshot of one frame. Components inserted or removed through Commands later in that frame do
// not show up in the spy flag copied here, which is why some callers go by round.spies instead.
std::vector<Seat> seats_of(Seats& query) {
    std::vector<Seat> out;
    for (auto [entity, name, team, player, dead, vitals, score, vip, spy] : query)
        out.push_back({entity, name, team, player, dead, vitals, score, vip, spy});
    return out;
}

const char* round_mode_name(std::uint8_t mode) {
    switch (mode) {
        case session::Elimination:
            return "Elimination";
        case session::Assassinate:
            return "Assassinate";
        case session::Duel:
            return "Duel";
        case session::Tournament:
            return "Tournament";
        case session::Spy:
            return "Spy";
        case session::Clanwar:
            return "Clan War";
        case session::Infected:
            return "Infected";
        default:
            return "?";
    }
}

// Finds the row for n players, with n first brought into the span between the first and the last
// row. With rows for 4 to 12 players, 2 uses row 4 and 20 uses row 12; a count missing in between
// falls back to the first row. cfg.rows must not be empty.
const SpyRow& spy_row(const SpyCfg& cfg, std::size_t n) {
    const std::size_t lo = cfg.rows.front().TotalCount, hi = cfg.rows.back().TotalCount;
    // The rows may run upwards or downwards; std::clamp needs its lower bound first, hence the min
    // and max.
    const std::size_t want = std::clamp(n, std::min(lo, hi), std::max(lo, hi));
    for (const SpyRow& row : cfg.rows)
        if (row.TotalCount == want) return row;
    return cfg.rows.front();
}

// Decides whether the first round can start, and for the duel modes also builds the queue. A false
// result has two meanings: with the state unchanged the caller asks again next frame, with state 3
// the round cycle is over for good.
bool check_round_ready(std::uint8_t mode, Round& round, const SpyCfg* spy,
                       const std::vector<Seat>& seats) {
    bool ready = false;
    if (mode == session::Duel || mode == session::Tournament) {
        std::vector<Entity> players, others;
        for (const Seat& s : seats) (s.player ? players : others).push_back(s.entity);
        // Sorting gives the queue an order that does not depend on how the query happened to list
        // the characters. Players go ahead of the others, so a player is in the first duel.
        std::sort(players.begin(), players.end(), detail::entity_before);
        std::sort(others.begin(), others.end(), detail::entity_before);
        round.queue.assign(players.begin(), players.end());
        round.queue.insert(round.queue.end(), others.begin(), others.end());
        ready = round.queue.size() >= 2;
    } else if (mode == session::Infected) {
        ready = seats.size() >= 2;
    } else if (spy) {
        ready = seats.size() >= spy->minPlayer;
    } else {
        // Teams are handed out in the first frames: wait for them quietly.
        if (std::any_of(seats.begin(), seats.end(), [](const Seat& s) { return !s.team; }))
            return false;
        const bool red = std::any_of(seats.begin(), seats.end(), [](const Seat& s) {
            return s.team->kind == game::Team::Kind::Red;
        });
        const bool other = std::any_of(seats.begin(), seats.end(), [](const Seat& s) {
            return s.team->kind != game::Team::Kind::Red;
        });
        ready = red && other;
    }
    if (ready) return true;
    warn("rounds", round_mode_name(mode), ": not enough actors for rounds, free play");
    // rounds returns early in state 3, so this warning appears once and no later frame tries
    // again.
    round.state = 3;
    return false;
}

void set_up_round(const session::Rules& rules, const Spawns& spawns, const SpyCfg* spy,
                  Round& round, bool first_round, Commands& commands, std::vector<Seat>& seats) {
    // Raised before draw_spies and crown, which both work from the number of the round being set
    // up.
    round.number += 1;
    round.state = 0;
    round.timer = 0.0f;
    round.notice_until = 0.0f;
    round.tally.clear();
    const std::size_t n = seats.size();
    if (spy && spy->map_players && (n < spy->map_players->first || n > spy->map_players->second))
        warn("rounds", "spymaplist.xml lists this map for ", spy->map_players->first, "-",
             spy->map_players->second, " players");
    round.revealed = false;
    round.spies = spy ? draw_spies(*spy, round, seats) : std::vector<Entity>{};

    const bool duel = rules.mode == session::Duel || rules.mode == session::Tournament;
    std::vector<Entity> fighters;
    // The duel is between the first two in the queue. duel_result reorders the queue after each
    // round, so no other record of who is next is needed.
    if (duel)
        for (std::size_t i = 0; i < 2 && i < round.queue.size(); ++i)
            fighters.push_back(round.queue[i]);
    const auto takes_part = [&](Entity e) {
        return !duel || std::find(fighters.begin(), fighters.end(), e) != fighters.end();
    };

    std::vector<Entity> red, blue;
    std::vector<glm::vec3> chosen;
    for (Seat& s : seats) {
        EntityCommands character = commands.entity(s.entity);
        // The tag holds the name as it was before " [VIP]" or " [SPY]" was added. It must be
        // restored before crown runs, or a character chosen twice in a row would carry the suffix
        // twice.
        if (s.vip) {
            s.name->value = s.vip->name;
            character.remove<game::Vip>().remove<VipTag>();
        }
        if (!takes_part(s.entity)) {
            // An existing death only has its timer stretched; a living character gets a new Dead.
            // Skipping the rest keeps those who sit out off the side lists and away from the spawn
            // points.
            if (s.dead)
                s.dead->respawn_in = kSitOut;
            else
                character.insert(game::Dead{kSitOut});
            character.insert(Visibility::Hidden);
            continue;
        }

        std::optional<game::Team> team = s.team ? std::optional(*s.team) : std::nullopt;
        if (duel) {
            // fighters cannot be empty here, since takes_part let this character through. The head
            // of the queue is red and the second is blue, matching Side0 and Side1 in decide.
            team = fighters.front() == s.entity ? game::Team::red() : game::Team::blue();
            character.insert(*team);
        } else if (spy) {
            // Spies start out red like the others; reveal_spies later turns them blue.
            team = game::Team::red();
            character.insert(*team);
        }
        if (team) {
            (team->kind == game::Team::Kind::Red ? red : blue).push_back(s.entity);
            if (spy) {
                const bool is_spy = std::find(round.spies.begin(), round.spies.end(), s.entity) !=
                                    round.spies.end();
                if (is_spy) {
                    // The row is picked by the number of all seats, the same count that draw_spies
                    // and the kits use.
                    const float hpap = spy_row(*spy, n).HPAP;
                    *s.vitals = game::Vitals{hpap, hpap, hpap, hpap};
                    character.insert(Spy{});
                } else {
                    *s.vitals = game::Vitals{100.0f, 50.0f, 100.0f, 50.0f};
                    character.remove<Spy>().remove<Located>();
                }
            }
        }

        // In a first round that keeps its starting places, the living stay where they are. The
        // dead still get a point, and in later rounds everyone taking part does.
        if (!(first_round && s.alive())) {
            // The duels start their two sides apart, as the team modes do.
            const bool sides = session::is_team_mode(rules.mode) || duel;
            const std::vector<SpawnPoint>& list =
                sides ? team_spawns(spawns, team ? &*team : nullptr) : spawns.solo;
            // The distance is measured against the points already given out in this loop, not
            // against where characters stand now, since they are about to be moved. Used points
            // stay in the list, so with more characters than points some are shared.
            const SpawnPoint spot = list.empty() ? SpawnPoint{} : farthest_spot(list, chosen);
            chosen.push_back(spot.position);
            info("rounds", s.name.get().value, " (", team ? game::debug_text(*team) : "no team",
                 ") starts at (", spot.position.x, ", ", spot.position.y, ", ", spot.position.z,
                 ")");
            // Living characters are put through a death of zero seconds too, so that they reach
            // their new SpawnAt by the same path as the dead. dead_added leaves a zero timer
            // unchanged.
            if (s.dead)
                s.dead->respawn_in = 0.0f;
            else
                character.insert(game::Dead{0.0f});
            character.insert(game::SpawnAt{spot.position, spot.direction});
        }
        // Protection covers the ready time and then protect_time of the fight: 5 s and 3 s give 8
        // s in all. Inherited undoes the Hidden of a round that was sat out.
        character.insert(game::Protected{rules.ready_time + rules.protect_time},
                         Visibility::Inherited);
    }

    if (rules.mode != session::Assassinate) return;
    const auto crown = [&](const std::vector<Entity>& list, std::uint32_t k) {
        if (list.empty()) return;
        // In round 1 four reds give index 5 % 4 = 1, and in round 2 10 % 4 = 2. Blue adds 3, so
        // four blues give 8 % 4 = 0 in round 1.
        const Entity vip = list[(5u * round.number + k) % list.size()];
        auto seat = std::find_if(seats.begin(), seats.end(),
                                 [&](const Seat& s) { return s.entity == vip; });
        if (seat == seats.end()) return;
        // Copied before the suffix goes on, because the tag must hold the name that the next
        // set-up will restore.
        const std::string plain = seat->name.get().value;
        seat->name->value = plain + " [VIP]";
        commands.entity(vip).insert(game::Vip{}, VipTag{plain});
    };
    crown(red, 0);
    crown(blue, 3);
}

namespace {

// Builds the message for one character. The mines flag matters only to those who are not spies,
// and separates the kit of the ready time from that of the fight.
game::Equip spy_kit(const SpyCfg& spy, const SpyRow& row, Entity e, bool is_spy, bool mines) {
    game::Equip kit;
    kit.target = e;
    if (is_spy) {
        kit.items = {
            {601006, std::nullopt}, {601003, row.ICE}, {2200002, row.SMOKE}, {2200001, row.LIGHT}};
    } else {
        kit.items = {{2010000, std::nullopt},
                     {2050000, std::nullopt},
                     {2100001, std::nullopt},
                     {601004, spy.STUN}};
        if (mines) kit.items.push_back({601005, spy.MINE});
    }
    return kit;
}

}  // namespace

void give_spy_kits(const SpyCfg& spy, const std::vector<Seat>& seats,
                   MessageWriter<game::Equip>& equip) {
    const SpyRow& row = spy_row(spy, seats.size());
    // Called as the fight starts, in a later frame than the set-up, so the Spy markers are already
    // in the seats. The mines are added now.
    for (const Seat& s : seats) equip.write(spy_kit(spy, row, s.entity, s.spy, true));
}

void give_ready_kits(const SpyCfg& spy, const Round& round, const std::vector<Seat>& seats,
                     MessageWriter<game::Equip>& equip) {
    const SpyRow& row = spy_row(spy, seats.size());
    for (const Seat& s : seats) {
        // Called right after set_up_round with seats gathered before it, so s.spy would still
        // describe the last round; round.spies is already the new draw.
        const bool is_spy =
            std::find(round.spies.begin(), round.spies.end(), s.entity) != round.spies.end();
        equip.write(spy_kit(spy, row, s.entity, is_spy, false));
    }
}

void reveal_spies(Round& round, std::vector<Seat>& seats, Commands& commands) {
    // Keeps rounds from revealing twice in one round, which would add the suffix to names that
    // already have it. The next set-up clears it.
    round.revealed = true;
    std::vector<std::string> names;
    for (Seat& s : seats) {
        if (!s.spy) continue;
        const std::string plain = s.name.get().value;
        names.push_back(plain);
        s.name->value = plain + " [SPY]";
        // The plain name goes into the same tag that the VIPs use, so the next set-up restores it
        // without a case for spies.
        commands.entity(s.entity).insert(game::Team::blue(), VipTag{plain}, Located{});
    }
    info("rounds", "round ", round.number, ": spies located: ", names_joined(names));
    round.spy_notice = "Your location has been compromised; avoid the Trackers to survive!";
    round.tracker_notice =
        "The Spies' locations have been successfully triangulated; you must hurry!\n" +
        names_joined(names);
    // Counted on the timer of the fight: a reveal at 60 s keeps the notice until 64 s.
    round.notice_until = round.timer + 4.0f;
}

}  // namespace vorl::modes
