// Gun game: characters climb the weapon ladder by kills, fall back a step when killed with a
// blade, and the first kill made on the last step wins the match.
#include "modes/gungame/gungame.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/number.hpp"
#include "modes/detail/systems.hpp"
#include "modes/weapons.hpp"

namespace vorl::modes::gungame {

using namespace engine;

namespace {

// Steps a victim loses when killed with an item: the blades take one.
std::size_t demotion_of(const actor::ItemCatalogue& catalogue, std::uint32_t item) {
    // An unknown item, or one that is not a weapon, costs the victim nothing.
    const actor::ItemDef* def = catalogue.item(item);
    return def && def->weapon && actor::is_melee(def->weapon->kind) ? 1 : 0;
}

}  // namespace

std::vector<std::uint32_t> collect_steps(const std::vector<actor::WeaponKind>& kinds,
                                         const actor::ItemCatalogue& catalogue) {
    // Skipped kinds make the ladder shorter than kLadderKinds, so callers must go by the size of
    // the result.
    std::vector<std::uint32_t> out;
    for (actor::WeaponKind kind : kinds)
        if (auto id = weapon_of_kind(catalogue, kind)) out.push_back(*id);
    return out;
}

std::vector<std::uint32_t> shorten_ladder(std::vector<std::uint32_t> ladder,
                                          std::optional<std::string_view> steps) {
    if (!steps) return ladder;
    const std::optional<std::uint32_t> k = engine::parse_u32(*steps);
    // An empty ladder always leaves here, since any number is >= 0, so back() below is not called
    // on it. Text that does not parse also keeps the full ladder.
    if (!k || *k < 2 || *k >= ladder.size()) return ladder;
    const std::uint32_t last = ladder.back();
    // With 12 steps and a value of 4, entries 0, 1 and 2 stay and the old entry 11 becomes the
    // fourth, so the match still ends on the same weapon.
    ladder.resize(*k - 1);
    ladder.push_back(last);
    return ladder;
}

std::vector<std::uint32_t> build_ladder(const actor::ItemCatalogue& catalogue) {
    std::vector<std::uint32_t> ladder = collect_steps(
        std::vector<actor::WeaponKind>(std::begin(kLadderKinds), std::end(kLadderKinds)),
        catalogue);
    // Without the variable the ladder keeps its full length.
    const char* steps = std::getenv("VORL_GUNGAME_STEPS");
    return shorten_ladder(std::move(ladder),
                          steps ? std::optional<std::string_view>(steps) : std::nullopt);
}

void send_step_equip(const std::vector<std::uint32_t>& ladder, Entity character, std::size_t step,
                     MessageWriter<game::Equip>& equip) {
    game::Equip e;
    e.target = character;
    // The step is not checked here: it must be below ladder.size(). Slot 0 refers to this entry,
    // so it has to be pushed first.
    e.items.push_back({ladder[step], std::nullopt});
    if (step + 1 < ladder.size()) e.items.push_back({ladder.back(), std::nullopt});
    e.slot = 0;
    equip.write(std::move(e));
}

std::string step_item_name(const actor::ItemCatalogue& catalogue,
                           const std::vector<std::uint32_t>& ladder, std::size_t index) {
    const actor::ItemDef* item = catalogue.item(ladder[index]);
    return item && item->display_name ? *item->display_name : "?";
}

void gungame(Commands commands, Res<game::Arsenal> arsenal, Res<actor::ActorData> data,
             MessageReader<game::Killed> kills,
             Query<Entity, Added<game::Loadout>, Without<Step>> newcomers,
             Query<Entity, Step&, const Name&, Has<game::Player>> ladder_query,
             MessageWriter<game::Equip> equip, ResMut<session::Clock> clock,
             ResMut<Time<Virtual>> virtual_time) {
    const std::vector<std::uint32_t>& ladder = arsenal->items;
    // Without this return, n - 1 would wrap around for an empty ladder and no step would count as
    // the last.
    if (ladder.empty()) return;
    const std::size_t n = ladder.size(), last = n - 1;
    const actor::ItemCatalogue& catalogue = data->catalogue;

    // Only characters without a Step are taken, so a loadout added again later does not throw
    // anyone back to the start.
    for (Entity e : newcomers) {
        commands.entity(e).insert(Step{0});
        send_step_equip(ladder, e, 0, equip);
    }

    // Kills after a win would be ignored in the next frame anyway (the result is set), so all
    // of them are read at once.
    for (const game::Killed& kill : kills.read()) {
        // Killing oneself moves nobody, and once a result is set the remaining kills are read but
        // have no effect.
        if (kill.attacker == kill.victim || clock.get().result) continue;
        const std::size_t d = demotion_of(catalogue, kill.weapon);
        auto killer = ladder_query.get(kill.attacker);
        auto victim = ladder_query.get(kill.victim);
        // Both sides need a place on the ladder; a kill with one side missing changes neither
        // step.
        if (!killer || !victim) continue;
        auto& [killer_id, killer_step, killer_name, killer_is_player] = *killer;
        auto& [victim_id, victim_step, victim_name, victim_is_player] = *victim;
        // Read anew for each kill, so several kills in one batch add up: a killer on the step
        // before the last can reach the last and win with its next kill.
        const std::size_t k = killer_step.get().step, v = victim_step.get().step;
        if (k < last) {
            const std::size_t up = k + 1;
            // A demotion stops at the bottom: from step 3 a blade kill leads to 2, from step 0 it
            // stays at 0. Testing v > d first keeps the unsigned subtraction from wrapping.
            const std::size_t down = v > d ? v - d : 0;
            killer_step->step = up;
            info("gungame", killer_name.value, " promoted to step ", up + 1, "/", n, " (",
                 step_item_name(catalogue, ladder, up), ")");
            send_step_equip(ladder, killer_id, up, equip);
            // A victim whose step did not change gets no new equipment.
            if (down != v) {
                victim_step->step = down;
                info("gungame", victim_name.value, " demoted to step ", down + 1);
                send_step_equip(ladder, victim_id, down, equip);
            }
            continue;
        }
        info("gungame", killer_name.value, " wins with the last step (",
             step_item_name(catalogue, ladder, last), ")");
        // The result is told from the local player's side, so a win by any other character reads
        // as a defeat.
        clock->result = killer_is_player ? "VICTORY" : "DEFEAT";
        virtual_time->pause();
        commands.insert_resource(game::Frozen{});
        // Leaves the remaining kills and the mode line alone; the line is next rebuilt on a later
        // run.
        return;
    }

    // The player's step, and the leader: the highest step, the later one among equals.
    std::size_t mine = 1;
    // Without a local player on the ladder the line shows step 1.
    bool mine_found = false;
    std::optional<std::pair<std::string, std::size_t>> leader;
    for (auto [e, step, name, is_player] : ladder_query) {
        const std::size_t s = step.get().step;
        if (is_player && !mine_found) {
            mine = s + 1;
            mine_found = true;
        }
        // The >= lets a later entry with an equal step replace the earlier one. Steps are stored
        // from 0 and shown from 1, so a stored 4 of 12 reads "5/12".
        if (!leader || s >= leader->second) leader = std::pair(name.value, s);
    }
    std::string line = "STEP " + std::to_string(mine) + "/" + std::to_string(n) + "   ";
    if (leader)
        line += "LEADER " + leader->first + " " + std::to_string(leader->second + 1) + "/" +
                std::to_string(n);
    // The clock is written only when the text differs, so that an equal line does not mark it as
    // changed.
    if (clock.get().mode_text != line) clock->mode_text = std::move(line);
}

}  // namespace vorl::modes::gungame
