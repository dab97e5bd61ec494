// Infected: patient zero at each fight start, bites, the zombies' blade, limits, push and quick
// revival, the return to human at a new round, and the counter line.
#include "modes/infected/infected.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/number.hpp"
#include "modes/detail/random.hpp"
#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"

namespace vorl::modes::infected {

using namespace engine;

namespace {

// The leading space belongs to the tag: base_name cuts off exactly what infect appends, so
// "Ann[ZOMBIE]", without the space, keeps its ending.
constexpr std::string_view kTag = " [ZOMBIE]";
constexpr std::uint32_t kSeedFactor = 0x9E3779B1u;
constexpr float kPushSpeed = 6.0f;
constexpr float kRevival = 3.0f;
// Timers from here up keep a character dead until something else revives it.
constexpr float kHeld = 500'000.0f;

game::Mods zombie_mods() {
    game::Mods m;
    m.speed = 1.2f;
    return m;
}

bool is_blade(const actor::ActorData& data, std::uint32_t item) {
    const actor::ItemDef* def = data.catalogue.item(item);
    return def && def->weapon && actor::is_melee(def->weapon->kind);
}

// A time before the epoch gives 0, because a negative remainder would turn into a huge unsigned
// value. Otherwise the result is below 1,000,000,000 and fits 32 bits.
std::uint32_t clock_nanos() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() % 1'000'000'000);
}

}  // namespace

std::string base_name(std::string_view name) {
    while (name.ends_with(kTag)) name.remove_suffix(kTag.size());
    return std::string(name);
}

// Text that parse_u32 rejects falls through to the clock, just like an unset variable. Setting the
// lowest bit keeps the state from being 0, which spread takes as "not seeded yet": the text "0"
// gives 0 * kSeedFactor | 1 = 1.
std::uint32_t first_seed(const char* seed_text, std::uint32_t nanos) {
    if (seed_text)
        if (const std::optional<std::uint32_t> n = parse_u32(seed_text))
            return (*n * kSeedFactor) | 1u;
    return ((nanos == 0 ? 1u : nanos) * kSeedFactor) | 1u;
}

void infect(Commands& commands, MessageWriter<game::Equip>& equip, const actor::ActorData& data,
            Entity e, Mut<Name>& name, Mut<game::Vitals>& vitals, const game::Loadout& loadout,
            bool patient_zero, const std::string& reason) {
    // The first blade in loadout order is sent as the whole new loadout, with hand 0. A character
    // that carries no blade gets no Equip message from here.
    for (const game::Weapon& w : loadout.weapons)
        if (is_blade(data, w.item)) {
            equip.write({{{w.item, std::nullopt}}, e, 0});
            break;
        }
    // Only the item numbers and the selected index are saved, so spread can give back the same
    // weapons in the same order but no other state they had.
    Zombie saved;
    for (const game::Weapon& w : loadout.weapons) saved.items.push_back(w.item);
    saved.hand = loadout.current;
    commands.entity(e).insert(std::move(saved), game::Team::red(), zombie_mods());

    vitals->max_hp = 200.0f;
    vitals->max_ap = 100.0f;
    // Patient zero turns while alive and is filled to the new limits at once. For a bitten victim
    // only the limits rise; its current values stay as they are.
    if (patient_zero) {
        vitals->hp = 200.0f;
        vitals->ap = 100.0f;
    }
    const std::string base = base_name(name.get().value);
    info("infected", base, " -> zombie (", reason, ")");
    name->value = base + std::string(kTag);
}

// Leaves out the dead only; the zombie flag is not looked at.
std::vector<Entity> collect_humans(Characters& characters) {
    std::vector<Entity> out;
    for (auto [e, name, vitals, loadout, zombie, dead] : characters)
        if (!dead) out.push_back(e);
    return out;
}

// Handles the new round first, then the draw, then the bites.
void spread(Commands commands, ResMut<Picks> picks, Res<Round> round, Res<actor::ActorData> data,
            MessageReader<game::NewRound> new_round, MessageReader<game::Killed> kills,
            MessageWriter<game::Equip> equip, Characters characters) {
    if (!new_round.read().empty()) {
        for (auto [e, name, vitals, loadout, zombie, dead] : characters) {
            // Everyone goes back to blue, including those who were never infected; the rest of the
            // loop body is for zombies.
            EntityCommands c = commands.entity(e);
            c.insert(game::Team::blue());
            if (!zombie) continue;
            // zombie is still read below, so this relies on the removal being queued and not
            // applied at once.
            c.remove<Zombie>().remove<game::Mods>();
            *vitals = game::Vitals{100.0f, 50.0f, 100.0f, 50.0f};
            name->value = base_name(name.get().value);
            game::Equip back{{}, e, zombie->hand};
            for (std::uint32_t item : zombie->items) back.items.push_back({item, std::nullopt});
            equip.write(std::move(back));
        }
    }

    // The round number is stored before the candidates are checked, so there is one draw per round
    // at most: a fight that starts with nobody alive gets no patient zero later.
    if (round->state == 1 && round->number != picks.get().round) {
        picks->round = round->number;
        std::vector<Entity> candidates = collect_humans(characters);
        // A fixed order makes the draw depend on the generator state and the set of candidates,
        // not on the order in which the query yields them.
        std::sort(candidates.begin(), candidates.end(), detail::entity_before);
        if (picks.get().seed == 0)
            picks->seed = first_seed(std::getenv("VORL_SEED"), clock_nanos());
        if (!candidates.empty()) {
            const std::uint32_t x = game::xorshift(picks.get().seed);
            picks->seed = x;
            const Entity chosen = candidates[detail::draw_index(x, candidates.size())];
            if (auto c = characters.get(chosen)) {
                auto& [e, name, vitals, loadout, zombie, dead] = *c;
                infect(commands, equip, *data, e, name, vitals, loadout, true, "patient zero");
            }
        }
    }

    for (const game::Killed& kill : kills.read()) {
        // Suicides infect nobody. The killer must carry Zombie, but its own death is not checked,
        // so a zombie that died as well still passes the infection on.
        if (kill.attacker == kill.victim) continue;
        auto killer = characters.get(kill.attacker);
        if (!killer) continue;
        auto& [killer_entity, killer_name_field, killer_vitals, killer_loadout, killer_zombie,
               killer_dead] = *killer;
        if (!killer_zombie) continue;
        const std::string killer_name = base_name(killer_name_field.get().value);
        auto victim = characters.get(kill.victim);
        if (!victim) continue;
        auto& [e, name, vitals, loadout, zombie, dead] = *victim;
        // Infecting a zombie again would replace its saved human loadout with the one it holds
        // now.
        if (zombie) continue;
        infect(commands, equip, *data, e, name, vitals, loadout, false, "bitten by " + killer_name);
    }
}

void upkeep(Res<Spawns> spawns, Res<Round> round, ResMut<session::Clock> clock, Commands commands,
            MessageReader<game::Damage> damage, Query<const game::Push&> pushes,
            Query<const Transform&> transforms,
            Query<const Transform*, Has<Zombie>, Has<game::Dead>, With<game::Score>> characters,
            Query<Entity, game::Dead&, With<Zombie>> dead_zombies,
            Query<Entity, With<Zombie>> zombies) {
    const bool fight = round->state == 1;
    // The fight is tested inside the loop so that damage from outside a fight is still read and
    // dropped, not left over for the first fight frame.
    for (const game::Damage& hit : damage.read()) {
        // Written as a negated comparison so that a NaN amount is skipped too.
        if (!fight || !(hit.amount > 0.0f)) continue;
        auto from = transforms.get(hit.attacker);
        auto to = transforms.get(hit.target);
        if (!from || !to) continue;
        if (!zombies.contains(hit.attacker) || zombies.contains(hit.target)) continue;
        glm::vec3 d = to->translation - from->translation;
        d.y = 0.0f;
        const float length = std::sqrt(d.x * d.x + d.z * d.z);
        // Only the horizontal direction counts: an offset of (3, 0, 4) has length 5 and gives
        // (3.6, 0, 4.8). Two characters on the same spot have length 0 and get no horizontal push,
        // which avoids a division by zero.
        const glm::vec3 h =
            std::isfinite(length) && length > 0.0f ? d / length * kPushSpeed : glm::vec3(0.0f);
        auto old = pushes.get(hit.target);
        // A push already under way keeps its vertical part, while its horizontal part is replaced,
        // not added to.
        const float v = old ? old->impulse.y : 0.0f;
        commands.entity(hit.target).insert(game::Push{{h.x, v, h.z}});
    }

    if (fight) {
        std::optional<std::vector<glm::vec3>> survivors;
        for (auto [e, dead] : dead_zombies) {
            // Setting the timer to kRevival takes it below kHeld, so each death is handled once
            // and the spawn point is not chosen again every frame.
            if (dead.get().respawn_in < kHeld) continue;
            dead->respawn_in = kRevival;
            SpawnPoint spot;
            if (!spawns->solo.empty()) {
                // Built for the first zombie that needs it and shared by the others in this run.
                // With no survivors the list is empty and farthest_spot returns the last point.
                if (!survivors) {
                    survivors.emplace();
                    for (auto [transform, zombie, is_dead] : characters)
                        if (transform && !zombie && !is_dead)
                            survivors->push_back(transform->translation);
                }
                spot = farthest_spot(spawns->solo, *survivors);
            }
            commands.entity(e).insert(game::SpawnAt{spot.position, spot.direction});
        }
    }

    // Zombies count even while dead, humans only while alive. With two zombies, one of them dead,
    // two living humans and a dead one, the line shows 2 survivors and 2 zombies.
    std::size_t living = 0, infected = 0;
    for (auto [transform, zombie, dead] : characters) {
        if (zombie)
            ++infected;
        else if (!dead)
            ++living;
    }
    const std::string line = "SURVIVORS " + std::to_string(living) + "   ZOMBIES " +
                             std::to_string(infected) + "   ROUND " +
                             std::to_string(round->number == 0 ? 1 : round->number);
    if (clock.get().mode_text != line) clock->mode_text = line;
}

}  // namespace vorl::modes::infected
