// Dynamic duels: the arenas and their waiting line, each duel's pause, fight and decision, the
// local player's arena or the one it watches, who is shown, and the mode line.
#include "modes/dynduel/dynduel.hpp"

#include <algorithm>

#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"

namespace vorl::modes::dynduel {

using namespace engine;

namespace {

constexpr float kFirstPause = 1.0f;
constexpr float kPause = 3.0f;
// A fight starts by inserting Dead on both fighters, so is_dead can still be true for them in the
// first moments. Deciding before this time has passed could end the duel at once.
constexpr float kNoDecision = 0.5f;
// In seconds this is more than eleven days, which in practice keeps a character down until a fight
// starts and replaces it.
constexpr float kHeld = 1'000'000.0f;

std::string name_of(Query<const Name&>& names, Entity e) {
    auto name = names.get(e);
    return name ? name->value : "?";
}

// ["Ann", "Bob"]
std::string list_of(Query<const Name&>& names, const std::deque<Entity>& entities) {
    std::string out = "[";
    for (std::size_t i = 0; i < entities.size(); ++i)
        out += (i ? ", \"" : "\"") + name_of(names, entities[i]) + "\"";
    return out + "]";
}

}  // namespace

void sort_rows(std::vector<Row>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // The local player's 0 sorts before the 1 of the others, so after the set-up the player is
        // the first fighter of the first arena.
        if (a.other != b.other) return a.other < b.other;
        return detail::entity_before(a.entity, b.entity);
    });
}

void dynduel(Res<Time<>> time, OptRes<ButtonInput<KeyCode>> keys,
             OptRes<ButtonInput<MouseButton>> mouse, Res<session::Rules> rules, Res<Spawns> spawns,
             ResMut<Running> running, ResMut<session::Clock> clock, ResMut<game::Spectate> spectate,
             Commands commands, Query<const Name&> names, Query<game::Score&> scores,
             Query<game::Dead&> dead, Fighters fighters) {
    const float dt = time->delta_secs();
    const double now = time->elapsed_secs_f64();

    // Runs until the arenas exist. With fewer than two characters nothing is stored, and the
    // set-up is tried again on the next run.
    if (!running.get().arenas) {
        std::vector<Row> rows;
        for (auto [e, team, player, is_dead, protected_, vitals, visibility] : fighters)
            rows.push_back({static_cast<std::uint8_t>(player ? 0 : 1), e});
        sort_rows(rows);
        if (rows.size() < 2) return;
        Running& r = running.get_mut();
        r.arenas.emplace();
        // Neighbouring rows are paired: five rows give arenas (0, 1) and (2, 3), and row 4 starts
        // the waiting line. The i + 1 bound keeps the odd row out of the pairs.
        for (std::size_t i = 0; i + 1 < rows.size(); i += 2) {
            Arena a;
            a.phase_time = kFirstPause;
            a.first = rows[i].entity;
            a.second = rows[i + 1].entity;
            r.arenas->push_back(a);
        }
        if (rows.size() % 2 == 1) r.waiting.push_back(rows.back().entity);
        for (Entity e : r.waiting) commands.entity(e).insert(game::Dead{kHeld});
        info("dynduel", rows.size(), " players, ", r.arenas->size(), " arenas, queue ",
             list_of(names, r.waiting));
    }

    Running& r = running.get_mut();
    // Those who left the match neither wait nor come back as challengers.
    std::erase_if(r.waiting, [&](Entity e) { return !fighters.contains(e); });
    // The list does not change in size after the set-up, so this reference and the indices used
    // below stay valid for the whole run.
    std::vector<Arena>& arenas = *r.arenas;

    // An entity no longer among the fighters counts as not dead. A duel whose fighter has left is
    // therefore not decided by death on that account, but by the round time, where the missing
    // side has 0 health.
    const auto is_dead = [&](Entity e) {
        auto f = fighters.get(e);
        if (!f) return false;
        auto& [fighter, team, player, down, protected_, vitals, visibility] = *f;
        return bool(down);
    };
    const auto health_and_armour = [&](Entity e) {
        auto f = fighters.get(e);
        if (!f) return 0.0f;
        auto& [fighter, team, player, down, protected_, vitals, visibility] = *f;
        return vitals ? vitals->hp + vitals->ap : 0.0f;
    };

    for (std::size_t index = 0; index < arenas.size(); ++index) {
        Arena& a = arenas[index];
        if (a.fighting == 0) {
            // A fighter who left the match gives its place to the first in line; with nobody
            // in line the pause holds.
            for (Entity* slot : {&a.first, &a.second})
                if (!fighters.contains(*slot) && !r.waiting.empty()) {
                    *slot = r.waiting.front();
                    r.waiting.pop_front();
                }
            if (!fighters.contains(a.first) || !fighters.contains(a.second)) continue;
            // The frame that uses up the rest of the pause starts the fight: with 0.01 s left and
            // a frame of 0.016 s the code goes on below.
            if (dt < a.phase_time) {
                a.phase_time -= dt;
                continue;
            }
            // The last loser keeps its pairing through the pause and loses it here. It must keep
            // it when it is in this arena again, as happens when nobody else was waiting.
            if (a.outgoing && *a.outgoing != a.first && *a.outgoing != a.second)
                if (auto out = commands.get_entity(*a.outgoing)) out->remove<game::Team>();
            a.outgoing.reset();
            const SpawnPoint one =
                spawns->team1.empty() ? SpawnPoint{} : farthest_spot(spawns->team1, {});
            // The second choice is given the first fighter's spot, so the order of these two
            // statements matters.
            const SpawnPoint two =
                spawns->team2.empty() ? SpawnPoint{} : farthest_spot(spawns->team2, {one.position});
            // The team number is the arena's index; the visibility pass below compares it with
            // r.watched.
            const auto team = game::Team::duel(static_cast<std::uint8_t>(index));
            // The winner gets these components too, so both start the new duel from a spawn spot.
            // The wait of 0 is what the hold on positive waits further down leaves alone.
            for (auto [e, spot] : {std::pair(a.first, one), std::pair(a.second, two)})
                if (auto c = commands.get_entity(e))
                    c->insert(team, game::Dead{0.0f}, game::SpawnAt{spot.position, spot.direction});
            a.fighting = 1;
            a.phase_time = 0.0f;
            info("", "t=", detail::fixed(now, 2), " dynduel: arena ", index + 1, ": ",
                 name_of(names, a.first), " vs ", name_of(names, a.second));
            continue;
        }

        // The time before this frame is added, so the first frame of a fight is judged as 0 and
        // the round ends on the first frame that begins at or past round_time.
        const float t = a.phase_time;
        a.phase_time += dt;
        if (t < kNoDecision) continue;
        bool first_wins;
        bool on_time = false;
        // The second fighter is checked first, so when both are dead in the same frame the first
        // one wins.
        if (is_dead(a.second))
            first_wins = true;
        else if (is_dead(a.first))
            first_wins = false;
        else if (t >= rules->round_time) {
            on_time = true;
            // Health and armour are added up, and a tie goes to the first fighter: 60 + 20 against
            // 80 + 0 is a win for the first.
            first_wins = !(health_and_armour(a.second) > health_and_armour(a.first));
        } else
            continue;

        const Entity w = first_wins ? a.first : a.second;
        const Entity l = first_wins ? a.second : a.first;
        // A loser who left the match does not wait for another duel.
        if (fighters.contains(l)) r.waiting.push_back(l);
        // The loser joined the line before the front is taken. With C and D waiting, C comes in
        // and the line becomes D, loser; with nobody waiting the loser takes its own place back
        // and the same pair fights again.
        Entity challenger = l;
        if (!r.waiting.empty()) {
            challenger = r.waiting.front();
            r.waiting.pop_front();
        }
        (first_wins ? a.second : a.first) = challenger;
        a.fighting = 0;
        a.phase_time = kPause;
        a.outgoing = l;
        // A winner without an entry starts from 0, so its first win gives 1. Erasing the loser's
        // entry makes its next win count as 1 again.
        const std::uint32_t streak = ++r.streaks[w];
        r.streaks.erase(l);
        // Nobody died when time decides, so the kill and the death are credited here and the loser
        // is put down by hand. A duel decided by death gets no score from this function.
        if (on_time) {
            if (auto s = scores.get(w)) s->kills += 1;
            if (auto s = scores.get(l)) s->deaths += 1;
            if (auto c = commands.get_entity(l)) c->insert(game::Dead{kHeld});
        }
        info("", "t=", detail::fixed(now, 2), " dynduel: arena ", index + 1, ": ",
             name_of(names, w), " beats ", name_of(names, l), " (streak ", streak, ")",
             on_time ? " on time" : "", "; ", name_of(names, challenger), " challenges in ",
             static_cast<int>(kPause), " s, queue ", list_of(names, r.waiting));
    }

    // Renewed on every run so that a wait being counted down does not bring anyone back between
    // duels. Reading through get() first leaves the entries with a wait of 0 untouched.
    for (auto d : dead)
        if (d.get().respawn_in > 0.0f) d->respawn_in = kHeld;

    std::optional<Entity> me;
    for (auto [e, team, player, d, protected_, vitals, visibility] : fighters)
        if (player) {
            me = e;
            break;
        }
    const auto in_arena = [&](Entity e) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < arenas.size(); ++i)
            if (arenas[i].first == e || arenas[i].second == e) return i;
        return std::nullopt;
    };
    const std::optional<std::size_t> mine = me ? in_arena(*me) : std::nullopt;
    // A living winner in the pause also counts as fighting, so it keeps its own view and the
    // streak line instead of becoming a watcher.
    const bool fighting = mine && !is_dead(*me);
    bool skip_target = false;
    if (fighting) {
        r.watched = *mine;
        if (spectate.get().target) spectate->target.reset();
    } else {
        const bool next = (keys && keys->just_pressed(KeyCode::Space)) ||
                          (mouse && mouse->just_pressed(MouseButton::Left));
        // The choice wraps around: with three arenas, index 2 is followed by 0.
        if (next && !arenas.empty())
            r.watched = (r.watched + 1) % arenas.size();
        else if (r.watched >= arenas.size()) {
            if (spectate.get().target) spectate->target.reset();
            skip_target = true;
        }
    }
    if (!fighting && !skip_target && r.watched < arenas.size()) {
        const Arena& a = arenas[r.watched];
        std::optional<Entity> target;
        // The local player is passed over as a target, as is a dead fighter. When neither fighter
        // qualifies, the target becomes empty.
        if (me) {
            if (a.first != *me && !is_dead(a.first))
                target = a.first;
            else if (a.second != *me && !is_dead(a.second))
                target = a.second;
        } else {
            if (!a.first.is_null() && !is_dead(a.first))
                target = a.first;
            else if (!fighters.contains(a.second) || !is_dead(a.second))
                target = a.second;
        }
        // Compared before writing so that an unchanged target is not marked as changed on every
        // run.
        if (spectate.get().target != target) spectate->target = target;
    }

    for (auto [e, team, player, d, protected_, vitals, visibility] : fighters) {
        if (!visibility) continue;
        // Characters without a duel pairing, such as those waiting in line, are hidden.
        const bool shown = team && team->kind == game::Team::Kind::Duel &&
                           static_cast<std::size_t>(team->number) == r.watched;
        // A protected fighter of the watched arena keeps the visibility it has; this pass must not
        // overwrite it.
        if (shown && protected_) continue;
        const Visibility wanted = shown ? Visibility::Inherited : Visibility::Hidden;
        if (visibility.get() != wanted) *visibility = wanted;
    }

    std::string line;
    const std::string count = std::to_string(arenas.size());
    if (fighting) {
        auto streak = r.streaks.find(*me);
        line = "ARENA " + std::to_string(*mine + 1) + "/" + count + "   STREAK " +
               std::to_string(streak == r.streaks.end() ? 0 : streak->second);
    } else {
        // The text stays for a player who is down but no longer in the line, such as a challenger
        // already placed in an arena. The front of the line reads "QUEUE #1".
        std::string status = "YOU ARE NEXT";
        if (me) {
            auto at = std::find(r.waiting.begin(), r.waiting.end(), *me);
            if (at != r.waiting.end())
                status = "QUEUE #" + std::to_string(at - r.waiting.begin() + 1);
        }
        line = "ARENA " + std::to_string(r.watched + 1) + "/" + count + " WATCHING   " + status;
    }
    if (clock.get().mode_text != line) clock->mode_text = line;
}

}  // namespace vorl::modes::dynduel
