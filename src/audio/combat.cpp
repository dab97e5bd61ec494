// Shots, swings, shell drops, body hits, pain and death voices, guards, impacts, explosions, and
// the cues of status effects.
#include <algorithm>
#include <cmath>

#include "actor/catalogue/catalogue.hpp"
#include "audio/detail/systems.hpp"

namespace vorl::audio {

namespace {

using actor::WeaponKind;

// The query is taken by reference and only read. An entity without an Actor counts as male.
bool is_female(Query<const actor::Actor&>& actors, Entity e) {
    if (auto a = actors.get(e)) return (*a).body == 1;
    return false;
}

// Accepts null, so the result of a catalogue lookup can be passed straight in; an unknown item or
// one that is no weapon gives the plain body hit.
const char* body_hit_cue(const actor::ItemDef* item) {
    if (!item || !item->weapon) return "hitbody00";
    switch (item->weapon->kind) {
        case WeaponKind::Katana:
        case WeaponKind::Dagger:
        case WeaponKind::DoubleKatana:
            return "blade_damage";
        case WeaponKind::SpyCase:
            return "rubber_damage";
        default:
            return "hitbody00";
    }
}

}  // namespace

glm::vec3 ground_point(Query<const GlobalTransform&>& globals, Entity e) {
    if (auto g = globals.get(e)) return (*g).translation();
    return glm::vec3(0.0f);
}

glm::vec3 head_point(Query<const GlobalTransform&>& globals, Entity e) {
    // The test comes first so that an entity without a transform gives the origin itself, not a
    // point 1 m above it.
    if (globals.contains(e)) return ground_point(globals, e) + glm::vec3(0.0f, 1.0f, 0.0f);
    return glm::vec3(0.0f);
}

// Each lower bound belongs to the higher step: 10 gives '2', 34.9 gives '3' and 35 gives '4'.
char pain_digit(float amount) {
    if (amount < 10.0f) return '1';
    if (amount < 20.0f) return '2';
    if (amount < 35.0f) return '3';
    return '4';  // 35 or more, and NaN
}

void combat_sounds(Res<actor::ActorData> data, Res<engine::Time<>> time,
                   MessageReader<game::Fire> fires, MessageReader<game::Damage> damages,
                   MessageReader<game::Killed> kills, MessageReader<game::Blocked> blocks,
                   MessageReader<game::Impact> impacts, MessageReader<game::Blast> blasts,
                   ResMut<Later> later, Query<const GlobalTransform&> globals,
                   Query<Entity, With<game::Player>> players, Query<Entity, With<game::Npc>> npcs,
                   Query<const actor::Actor&> actors, Sfx sfx) {
    const actor::ItemCatalogue& catalogue = data->catalogue;
    const float now = time->elapsed_secs();
    auto voice = [&](Entity e) { return std::string(is_female(actors, e) ? "fem" : "mal"); };

    // Pass 1: shots and swings.
    for (const game::Fire& f : fires.read()) {
        const actor::ItemDef* item = catalogue.item(f.weapon);
        // Without an item there is neither a shot nor a voice nor a shell, so the whole message is
        // skipped.
        if (!item) continue;
        const bool local = players.contains(f.shooter);
        const glm::vec3 head = head_point(globals, f.shooter);
        if (item->weapon) {
            // A mine falls back to its own default cue, and a melee weapon without a fire sound to
            // "blade_swing". Any other weapon without one leaves cue empty and is silent.
            std::optional<std::string> cue;
            if (item->weapon->kind == WeaponKind::Mine)
                cue = item->weapon->snd_fire.value_or("we_trap_fire");
            else if (item->weapon->snd_fire)
                cue = item->weapon->snd_fire;
            else if (actor::is_melee_item(*item))
                cue = "blade_swing";
            if (cue) play_named(sfx, *cue, local, head);
        }
        if (actor::is_melee_item(*item)) {
            // An odd step leaves the swing without a voice. An even one goes on to a second step,
            // which picks the digit, so a female voice plays "fem07" or "fem06".
            if (step_rng(sfx.sounds->rng) & 1u) continue;
            const char digit = (step_rng(sfx.sounds->rng) & 1u) ? '7' : '6';
            play_named(sfx, voice(f.shooter) + "0" + digit, local, head);
        } else if (item->weapon && item->weapon->slug_output) {
            // The surface is taken now; the shell lands a moment later where the shot was fired.
            const glm::vec3 ground = ground_point(globals, f.shooter);
            const Sounds& table = sfx.sounds.get();
            // The finished key is stored with the position, so the later playback needs neither
            // the shooter nor the surface. A shot at 10.0 s is due at 10.45 s.
            later->entries.push_back({surface_key(table, "fx_slugdrop", surface_at(table, ground)),
                                      now + 0.45f, ground});
        }
    }

    // Pass 2: the victims of this run.
    std::vector<Entity> victims;
    // Gathered before the wounds, because pass 3 has to know who died in order to leave their
    // voice to pass 4.
    for (const game::Killed& k : kills.read()) victims.push_back(k.victim);

    // Pass 3: wounds, one per target and run. The local player's hit confirmation is the hit
    // feedback's, so that a hit is confirmed once and the hit-sound toggle governs it.
    std::vector<Entity> damaged;
    for (const game::Damage& d : damages.read()) {
        // The first message for a target decides the weapon, the point and the amount; amounts
        // aren't added up. Two pellets of 8 give the voice for 8, digit '1', not the one for 16.
        if (std::find(damaged.begin(), damaged.end(), d.target) != damaged.end()) continue;
        damaged.push_back(d.target);
        // Played before the two tests below, so NPCs and characters who die in this run still give
        // the sound of the blow, though no pain voice.
        play_named(sfx, body_hit_cue(catalogue.item(d.weapon)), false, d.point);
        if (std::find(victims.begin(), victims.end(), d.target) != victims.end()) continue;
        if (npcs.contains(d.target)) continue;
        // A male character hurt by 22 plays "mal_shot_03".
        play_named(sfx, voice(d.target) + "_shot_0" + pain_digit(d.amount),
                   players.contains(d.target), head_point(globals, d.target));
    }

    // Pass 4: death voices.
    for (Entity v : victims) {
        // Taken from the kills alone, so a death without a damage message is heard as well.
        if (npcs.contains(v)) continue;
        play_named(sfx, is_female(actors, v) ? "fem_shot_04" : "death01_a_male",
                   players.contains(v), head_point(globals, v));
    }

    // Pass 5: guarded blows.
    for (const game::Blocked& b : blocks.read())
        play_named(sfx, "fx_guard", players.contains(b.defender), head_point(globals, b.defender));

    // Pass 6: the first three world impacts of the run.
    int impact_count = 0;
    for (const game::Impact& i : impacts.read()) {
        // Goes on instead of breaking off, so that the impacts beyond the third are still read in
        // this run.
        if (impact_count++ >= 3) continue;
        std::string cue;
        // Blades choose between fixed cues and ignore the surface. Other impacts look up the
        // surface at the point, with the normal passed along so that only planes facing that way
        // count.
        if (i.blade) {
            const actor::ItemDef* item = catalogue.item(i.weapon);
            if (item && item->weapon && item->weapon->kind == WeaponKind::SpyCase)
                cue = "rubber_concrete";
            else
                cue = (step_rng(sfx.sounds->rng) & 1u) ? "fx_bladeon_concrete" : "blade_concrete";
        } else {
            const Sounds& table = sfx.sounds.get();
            cue = surface_key(table, "fx_bullethit", surface_at(table, i.point, i.normal));
        }
        play_named(sfx, cue, false, i.point);
    }

    // Pass 7: explosions.
    for (const game::Blast& b : blasts.read()) play_named(sfx, b.sound, false, b.position);
}

void status_sounds(MessageReader<game::Afflict> afflictions, Query<const GlobalTransform&> globals,
                   Query<Entity, With<game::Player>> players, Query<Entity, With<game::Npc>> npcs,
                   Sfx sfx) {
    for (const game::Afflict& a : afflictions.read()) {
        // The test is on the source, not the target: effects that come from an NPC are silent,
        // whoever they hit.
        if (npcs.contains(a.source)) continue;
        const char* cue = nullptr;
        // One message gives at most one cue, and the order decides: burn 2 together with slow 0.5
        // plays "we_enfire". A slow of 1 or more counts as no slowing.
        if (a.burn > 0.0f)
            cue = "we_enfire";
        else if (a.stun)
            cue = "we_enlight";
        else if (a.root)
            cue = "bind_a_male";
        else if (a.slow < 1.0f)
            cue = "we_enice";
        // A message with none of the four effects makes no sound.
        if (!cue) continue;
        play_named(sfx, cue, players.contains(a.target), head_point(globals, a.target));
    }
}

}  // namespace vorl::audio
