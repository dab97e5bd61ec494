// Damage application: the one place where hits change health and armour.
#include <cmath>

#include "combat/detail/rules.hpp"
#include "combat/detail/systems.hpp"
#include "game/trace.hpp"

namespace vorl::combat {

using namespace engine;

namespace {

// What a hit needs to know of either side; an entity that is gone has none of it.
struct Side {
    const Name* name = nullptr;
    std::optional<game::Team> team;
    game::Mods mods;
    bool fighter = false;  // a player's or a bot's character
};

Side side_of(Query<const Name*, const game::Team*, const game::Mods*, Has<game::Player>,
                   Has<game::Bot>>& sides,
             Entity e) {
    // An entity the query does not find keeps the defaults: no name, no team, default modifiers,
    // not a fighter. A hit whose attacker has vanished is therefore still worked out.
    Side s;
    if (auto found = sides.get(e)) {
        auto [name, team, mods, player, bot] = *found;
        s.name = name;
        if (team) s.team = *team;
        if (mods) s.mods = *mods;
        s.fighter = player || bot;
    }
    return s;
}

bool usable(float amount) {
    // The finite test comes on top of the sign test because infinity would pass amount >= 0. NaN
    // fails both.
    return std::isfinite(amount) && amount >= 0.0f;
}

}  // namespace

void apply_damage(
    MessageReader<game::Damage> hits, Res<actor::ActorData> data,
    Query<game::Vitals&, Has<game::Protected>, const GlobalTransform*, Has<game::HitShape>,
          Without<game::Dead>>
        victims,
    Query<game::Score&> scores,
    Query<const Name*, const game::Team*, const game::Mods*, Has<game::Player>, Has<game::Bot>>
        sides,
    MessageWriter<Wounded> wounds, MessageWriter<game::Killed> kills, Res<Time<>> time,
    Commands commands) {
    const double now = time->elapsed_secs_f64();
    for (const game::Damage& hit : hits.read()) {
        const Side attacker = side_of(sides, hit.attacker);
        const Side target = side_of(sides, hit.target);
        // Self-inflicted damage skips the team test, since a character would otherwise count as
        // its own friend.
        if (hit.attacker != hit.target && game::friendly(attacker.team, target.team)) continue;

        float outgoing = attacker.mods.damage;
        if (target.mods.building) outgoing *= attacker.mods.vs_building;
        float incoming = target.mods.taken;
        // The extra factor applies just to hits from a player's or a bot's character; with taken 1
        // and taken_extra 0.5, a fighter's hit of 20 comes to 10, and another source's stays 20
        // (attacker factors at 1).
        if (attacker.fighter) incoming *= target.mods.taken_extra;
        const float amount = outgoing * hit.amount * incoming;
        // A broken amount would heal or never stop killing: such a hit is refused.
        if (!usable(hit.amount) || !usable(amount)) {
            warn("combat", "t=", game::fixed(now, 2), " damage: refused ",
                 game::shortest(hit.amount), " from ", game::name_or_unknown(attacker.name), " to ",
                 game::name_or_unknown(target.name));
            continue;
        }

        auto victim = victims.get(hit.target);
        if (!victim) continue;
        auto [vitals, is_protected, place, has_shape] = *victim;
        // The negated comparison also turns away NaN health. A victim brought to zero by an
        // earlier hit in this loop stops here too, so several lethal hits in one frame give one
        // death and one kill message.
        if (!(vitals.get().hp > 0.0f) || is_protected) continue;

        const actor::ItemDef* item = data->catalogue.item(hit.weapon);
        const actor::WeaponDef* weapon = item && item->weapon ? &*item->weapon : nullptr;
        // A hit that carries its own share overrides the weapon's. The weapon may be null here,
        // which pierce_of accepts.
        const float pierce = hit.to_health ? *hit.to_health : detail::pierce_of(weapon);

        game::Vitals& v = *vitals;
        const float hp = v.hp, ap = v.ap;
        const game::Split split = game::split_damage(amount, pierce, ap);
        v.ap = ap - split.armour;
        v.hp = hp - split.health;
        // The loss is capped at the health that was left: with hp 20 and a health share of 35,
        // v.hp is -15 for the moment and the wound reports 20.
        wounds.write({hit.target, hit.attacker, hp - std::max(v.hp, 0.0f), ap - v.ap});
        info("combat", "t=", game::fixed(now, 2), " damage: ", game::name_or_unknown(attacker.name),
             " -> ", game::name_or_unknown(target.name), " ", game::shortest(amount), " (pierce ",
             game::shortest(pierce), "; ap ", game::shortest(ap), " -> ", game::shortest(v.ap),
             ", hp ", game::shortest(hp), " -> ", game::shortest(std::max(v.hp, 0.0f)), ")");
        if (v.hp > 0.0f) continue;

        // Health is settled at exactly zero before the death is recorded, which is what the check
        // at the top of the loop relies on.
        v.hp = 0.0f;
        commands.entity(hit.target).insert(game::Dead{5.0f});
        if (auto score = scores.get(hit.target)) score->deaths += 1;
        // A self-kill counts as a death but earns no kill.
        if (hit.attacker != hit.target)
            if (auto score = scores.get(hit.attacker)) score->kills += 1;
        const std::optional<glm::vec3> feet =
            place ? std::optional(place->translation()) : std::nullopt;
        // Without a transform there are no feet to measure the hit's height from, so the rule gets
        // an empty position.
        const bool headshot = detail::is_headshot(weapon, feet, has_shape, hit.point);
        info("combat", "t=", game::fixed(now, 2), " kill: ", game::name_or_unknown(attacker.name),
             " killed ", game::name_or_unknown(target.name), headshot ? " (headshot)" : "");
        kills.write({hit.target, hit.attacker, hit.weapon, headshot});
    }
}

}  // namespace vorl::combat
