// The characters' own sounds: steps on their surfaces, reloads and dry fire, named movement and
// melee cues, emotes, grunts, whooshes, pick-ups, the local player's respawn and weapon switches.
#include <variant>

#include "audio/detail/systems.hpp"

namespace vorl::audio {

namespace {

using actor::WeaponKind;

// Folds only ASCII letters, whatever the locale; all other bytes pass through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Null means that the kind has no sheath sound, which pass 4 takes as silence.
const char* sheath_cue(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::Katana:
        case WeaponKind::DoubleKatana:
            return "fx_blade_sheath";
        case WeaponKind::Dagger:
            return "fx_dagger_sheath";
        case WeaponKind::SpyCase:
            return "fx_rubber_sheath";
        default:
            return nullptr;
    }
}

// The pointer refers into the catalogue and isn't owned by the caller. It is null when there is no
// such item or the item isn't a weapon, so each use tests it first.
const actor::WeaponDef* weapon_of(const actor::ItemCatalogue& catalogue, std::uint32_t id) {
    const actor::ItemDef* item = catalogue.item(id);
    return item && item->weapon ? &*item->weapon : nullptr;
}

}  // namespace

void actor_sounds(Res<actor::ActorData> data, MessageReader<game::ActorSound> sounds,
                  MessageReader<pickup::Picked> picked, Query<Entity, With<game::Dead>> dead,
                  Query<const GlobalTransform&> globals, Query<Entity, With<game::Player>> players,
                  Query<const actor::Actor&> actors,
                  Query<Entity, const game::Loadout&, Has<game::Dead>, With<actor::Actor>> loadouts,
                  Local<ActorMemory> memory, Sfx sfx) {
    const actor::ItemCatalogue& catalogue = data->catalogue;

    // Pass 1: the characters' own requests.
    for (const game::ActorSound& m : sounds.read()) {
        const Entity c = m.actor;
        // Passed on as the flat argument of play_named: the local player hears their own sounds
        // unplaced, everyone else's come from the head point.
        const bool local = players.contains(c);
        bool female = false;
        // A character without an Actor keeps the male voice.
        if (auto a = actors.get(c)) female = (*a).body == 1;
        const std::string voice = female ? "fem" : "mal";
        bool spy_case = false;
        if (auto l = loadouts.get(c)) {
            const auto& [e, loadout, is_dead] = *l;
            // The current slot can lie outside the weapon list, for example when the list is
            // empty; the character then counts as not holding a spy case.
            if (loadout.current < loadout.weapons.size()) {
                const auto* w = weapon_of(catalogue, loadout.weapons[loadout.current].item);
                spy_case = w && w->kind == WeaponKind::SpyCase;
            }
        }
        const glm::vec3 head = head_point(globals, c);
        // head_point adds 1 m to the entity's position, so taking it off again gives the position
        // itself, which is where the surface lookup starts.
        const glm::vec3 feet = head - glm::vec3(0.0f, 1.0f, 0.0f);
        const Sounds& table = sfx.sounds.get();

        std::optional<std::string> cue;
        // Each sound type has its own branch, chosen at compile time. A branch may leave cue
        // empty, as an unlisted emote or an item that is no weapon does, and then nothing is
        // played after the visit.
        std::visit(
            [&](const auto& kind) {
                using K = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<K, game::sound::Footstep>) {
                    cue = surface_key(table, kind.left ? "man_fs_l" : "man_fs_r",
                                      surface_at(table, feet));
                } else if constexpr (std::is_same_v<K, game::sound::Reload>) {
                    if (const auto* w = weapon_of(catalogue, kind.item)) cue = w->snd_reload;
                } else if constexpr (std::is_same_v<K, game::sound::DryFire>) {
                    if (const auto* w = weapon_of(catalogue, kind.item)) cue = w->snd_dryfire;
                } else if constexpr (std::is_same_v<K, game::sound::Cue>) {
                    const std::string& name = kind.name;
                    // The spy case replacements compare the name as sent, before any lowering, and
                    // take precedence over surface variants.
                    if (spy_case && name == "uppercut") {
                        cue = "we_rubber_smash";
                    } else if (spy_case && name == "hangonwall") {
                        cue = "rubber_hangonwall";
                    } else if (spy_case && name == "fx_chargecomplete") {
                        cue = "fx_rubber_chargecomplete";
                    } else if (const std::string base = lower(name);
                               table.files.count(base + "_mt_con")) {
                        cue = surface_key(table, base, surface_at(table, feet));
                    } else {
                        cue = name;
                    }
                } else if constexpr (std::is_same_v<K, game::sound::Voice>) {
                    if (kind.emote == "cry") {
                        cue = voice + "02";
                    } else if (kind.emote == "laugh") {
                        cue = voice + "01";
                    } else if (kind.emote == "taunt") {
                        // The remainder plus one gives 1 to 3: a generator value of 7 leaves 1, so
                        // n is 2 and a male taunt is "mal12".
                        const std::uint32_t n = step_rng(sfx.sounds->rng) % 3 + 1;
                        cue = voice + "1" + std::to_string(n);
                    }
                } else if constexpr (std::is_same_v<K, game::sound::Grunt>) {
                    cue = female ? "ooh_female" : "ooh_male";
                } else if constexpr (std::is_same_v<K, game::sound::Whoosh>) {
                    // The local player gets the whoosh in addition to the voice cue, which is set
                    // for everybody and played after the visit.
                    if (local) play_named(sfx, "fx_whoosh01", true, glm::vec3(0.0f));
                    cue = voice + "10";
                }
            },
            m.sound);
        if (cue) play_named(sfx, *cue, local, head);
    }

    // Pass 2: pick-ups, heard where the item lay.
    for (const pickup::Picked& p : picked.read())
        play_named(sfx, "fx_itemget", players.contains(p.actor), p.position);

    // Pass 3: the local player's return to life.
    std::unordered_set<Entity, engine::EntityHash> now_dead;
    // A respawn is found by comparison: a player who was in the last run's set and is missing from
    // this one has come back. The stored set may be replaced only after that comparison.
    for (Entity e : dead) now_dead.insert(e);
    for (Entity e : memory->dead)
        if (!now_dead.count(e) && players.contains(e))
            play_named(sfx, "fx_respawn", true, glm::vec3(0.0f));
    memory->dead = std::move(now_dead);

    // Pass 4: weapon switches, against the slot seen in the last run.
    std::unordered_map<Entity, std::size_t, engine::EntityHash> seen;
    for (auto [e, loadout, is_dead] : loadouts) {
        auto it = memory->slots.find(e);
        // A character seen for the first time has no stored slot, so their starting weapon makes
        // no switch sound. A change while dead is silent but still recorded below, so it isn't
        // played late after the respawn.
        if (it != memory->slots.end() && it->second != loadout.current && !is_dead) {
            const bool local = players.contains(e);
            if (local) play_named(sfx, "we_weapon_rdy", true, glm::vec3(0.0f));
            const std::size_t old = it->second;
            // The stored slot comes from an earlier run and the weapon list may have shrunk since,
            // so it is checked before use. The sheath sound belongs to the weapon now in that old
            // slot, not to the one drawn.
            if (old < loadout.weapons.size())
                if (const auto* w = weapon_of(catalogue, loadout.weapons[old].item))
                    if (const char* sheath = sheath_cue(w->kind))
                        play_named(sfx, sheath, local, head_point(globals, e));
        }
        seen[e] = loadout.current;
    }
    // Characters that went, or lost their loadout, are forgotten.
    memory->slots = std::move(seen);
}

}  // namespace vorl::audio
