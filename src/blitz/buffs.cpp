// What class, upgrades and place make of a combatant: the stat multipliers and zone flags, the
// buildings' refills, re-arming, and the field medics' shorter wait.
#include <algorithm>
#include <cmath>

#include "blitz/detail/systems.hpp"

namespace vorl::blitz {

namespace {

// The keys of the weapon kinds 0 to 12 in the damage-per-second table.
constexpr std::array<std::string_view, 13> kDpsKeys = {
    "katana", "dagger", "doubleKatana", "pistol",     "pistol", "revolver", "revolver",
    "smg",    "smg",    "shotGun",      "machineGun", "rifle",  "roket"};

std::uint32_t to_count(float v) {
    return count_u32(v);
}

// Adds the share q of each weapon's full capacity to its reserve, up to that capacity. With
// maxbullet 120, ratio 1.5 and q 0.25 the capacity is 180 and the fill 45, so a reserve of 150
// ends at 180.
void refill(const actor::ItemCatalogue& items, std::vector<game::Weapon>& weapons, float ratio,
            float shotgun_bonus, float q) {
    for (game::Weapon& w : weapons) {
        const actor::ItemDef* d = items.item(w.item);
        if (!d || !d->weapon || !d->weapon->maxbullet) continue;
        float capacity = static_cast<float>(*d->weapon->maxbullet) * ratio;
        if (d->weapon->kind == actor::WeaponKind::Shotgun)
            capacity += static_cast<float>(d->weapon->magazine) * shotgun_bonus;
        // Rounded up, so that a small positive share still gives at least one round.
        const float fill = std::ceil(q * capacity);
        w.reserve = to_count(std::min(static_cast<float>(w.reserve) + fill, capacity));
    }
}

}  // namespace

// True as soon as one building of this kind and of the same team is within the radius; an enemy
// building does not count.
bool building_in_reach(BuildingQuery& buildings, std::string_view name, game::Team team,
                       glm::vec3 pos, float radius) {
    for (auto [npc, t, at] : buildings)
        if (npc.kind == name && t == team && in_reach(at.translation(), pos, radius)) return true;
    return false;
}

// Sets the reserve from the item's definition and does not add to what is there, so calling it
// again does not compound the bonus. With maxbullet 120, magazine 30 and ratio 1.25 the reserve is
// 90 * 1.25 = 112.5, rounded to 113.
void class_magazine_bonus(const Table& table, const actor::ItemCatalogue& items, const Honor& honor,
                          std::vector<game::Weapon>& weapons) {
    if (weapons.empty() || items.items.empty()) return;
    const float ratio = 1.0f + upgrade_sum(table, 4, honor.levels[4]) +
                        class_setting(table, honor.cls, "addMagazineRatio");
    const float shotgun = class_setting(table, honor.cls, "addShotgunMagazine");
    for (game::Weapon& w : weapons) {
        const actor::ItemDef* d = items.item(w.item);
        if (!d || !d->weapon) continue;
        const actor::WeaponDef& wd = *d->weapon;
        const float magazine = static_cast<float>(wd.magazine);
        // Without a maxbullet the total counts as four magazines, which leaves three for the
        // reserve before the ratio.
        const float base = wd.maxbullet ? static_cast<float>(*wd.maxbullet) : 4.0f * magazine;
        const float extra = wd.kind == actor::WeaponKind::Shotgun ? magazine * shotgun : 0.0f;
        // One magazine is taken off the total first, and the floor of zero covers a maxbullet
        // smaller than the magazine. The shotgun extra is added after the ratio and so is not
        // scaled by it.
        w.reserve = to_count(std::round(std::max(base - magazine, 0.0f) * ratio + extra));
    }
}

// Works out the multipliers afresh on each run from class, upgrade levels, held weapon and
// position, so nothing builds up from frame to frame and a buff ends once its cause is gone.
void buffs(Res<Blitz> blitz, Res<actor::ActorData> actors, BuildingQuery buildings,
           Query<game::Mods&, const game::Team*, const game::Loadout&, Honor&, const Transform&,
                 Without<game::Dead>>
               combatants) {
    const Table& t = blitz->table;
    // Class index 3 is the officer. Its aura settings are read from that class, whatever the class
    // of the combatant who receives the aura.
    const float officer_ratio = class_setting(t, 3, "reduceDamageRatioForMyTeam");
    const float officer_reach = class_setting(t, 3, "distance") * 0.01f;
    std::vector<std::pair<game::Team, glm::vec3>> officers;
    // The officers are gathered in a pass of their own, because one may come later in the query
    // than a team mate it covers. An officer's own entry is not left out when its own aura is
    // tested.
    for (auto [mods, team, loadout, honor, at] : combatants)
        if (team && honor.get().cls == 3) officers.emplace_back(*team, at.translation);

    for (auto [mods, team, loadout, honor, at] : combatants) {
        const Honor& h = honor.get();
        const actor::ItemDef* weapon = nullptr;
        // An index past the end, as with an empty loadout, leaves the weapon null: the weapon
        // terms drop out while the class and upgrade multipliers still apply.
        if (loadout.current < loadout.weapons.size())
            if (const actor::ItemDef* d =
                    actors->catalogue.item(loadout.weapons[loadout.current].item);
                d && d->weapon)
                weapon = d;
        const float dps = t.player_dps + upgrade_sum(t, 0, h.levels[0]);
        const float melee = weapon && actor::is_melee(weapon->weapon->kind)
                                ? class_setting(t, h.cls, "enhanceMeleeDPS")
                                : 0.0f;
        const float reduce = class_setting(t, h.cls, "reduceDPS");
        float m = 1.0f;
        // Kinds beyond the key list have no row, and the bound keeps the array access in range.
        // The multiplier then starts from 1.
        if (weapon && static_cast<std::size_t>(weapon->weapon->kind) < kDpsKeys.size() &&
            !t.dps_delay.empty()) {
            const auto row = t.dps_delay.find(
                std::string(kDpsKeys[static_cast<std::size_t>(weapon->weapon->kind)]));
            // Turns a bonus per second into a share of one hit's damage. A bonus of 10 with row
            // dps 1, delay 500 and weapon damage 25 gives 1 + 10 * 500 * 0.001 / 25 = 1.2. The
            // divisor is at least 1, so a weapon with damage 0 does not divide by zero.
            if (row != t.dps_delay.end())
                m = 1.0f + (dps + melee - reduce) * row->second.dps * row->second.delay * 0.001f /
                               std::max(static_cast<float>(weapon->weapon->damage), 1.0f);
        }
        m *= 1.0f + class_setting(t, h.cls, "enhanceDamageRatio");
        if (weapon && weapon->weapon->kind == actor::WeaponKind::Shotgun)
            m *= 1.0f + class_setting(t, h.cls, "enhanceShotgunDamage");
        // Starts from the current values, so that fields not computed here survive the write
        // below.
        game::Mods next = mods.get();
        next.damage = m;
        next.vs_building = 1.0f + class_setting(t, h.cls, "enhanceDamageRatioAtBuilding");
        // More speed means a shorter interval: a sum of 0.25 gives 1 / 1.25 = 0.8 of the usual
        // wait between shots.
        next.fire_interval = 1.0f / (1.0f + upgrade_sum(t, 1, h.levels[1]));
        std::uint8_t flags = 0;
        if (!team) {
            next.taken = 1.0f;
        } else {
            const glm::vec3 pos = at.translation;
            const bool radar = building_in_reach(buildings, "radar", *team, pos, t.radar_zone.dist);
            const bool barricade =
                building_in_reach(buildings, "barricade", *team, pos, t.barricade_zone.dist);
            const bool aura = std::any_of(officers.begin(), officers.end(), [&](const auto& o) {
                return o.first == *team && in_reach(o.second, pos, officer_reach);
            });
            // Near a barricade the larger of the zone's and the class's reduction counts, not
            // their sum, while the aura multiplies on top. With 0.2, 0.3 and an aura of 0.1 the
            // combatant takes 0.7 * 0.9 = 0.63. The class's reduction has no effect away from a
            // barricade.
            float taken = barricade ? 1.0f - std::max(t.barricade_zone.reduce_damage_ratio,
                                                      class_setting(t, h.cls, "reduceDamageRatio"))
                                    : 1.0f;
            if (aura) taken *= 1.0f - officer_ratio;
            next.taken = taken;
            // Bit 1 is the radar, 2 the barricade and 4 the officer's aura, so radar and aura
            // together give 5.
            flags =
                static_cast<std::uint8_t>((radar ? 1 : 0) | (barricade ? 2 : 0) | (aura ? 4 : 0));
        }
        const game::Mods& cur = mods.get();
        // The component is written only when one of the four computed values differs, and the
        // flags below likewise.
        if (cur.damage != next.damage || cur.taken != next.taken ||
            cur.fire_interval != next.fire_interval || cur.vs_building != next.vs_building)
            *mods = next;
        if (h.zone_flags != flags) honor->zone_flags = flags;
    }
}

// Takes an extra slice off the wait each frame. Beside a countdown of one second per second, r =
// 0.25 takes off a further third, so a 12 second wait lasts 9.
void faster_respawn(Res<engine::Time<>> time, Res<Blitz> blitz,
                    Query<const Honor&, game::Dead&> dead) {
    const Table& t = blitz->table;
    const float dt = time->delta_secs();
    for (auto [honor, d] : dead) {
        const std::size_t n = honor.levels[5];
        // The level counts from 1 and the values from 0, hence the minus one; levels above 4 use
        // the fourth value.
        const float r = n == 0 ? 0.0f : t.upgrade_values[5][std::min<std::size_t>(n, 4) - 1];
        const float left = d.get().respawn_in;
        // Written as a negation so that a wait that is not a number is skipped too. Waits of
        // 100000 seconds or more are left alone and not shortened.
        if (!(left > 0.0f && left < 100000.0f) || r == 0.0f) continue;
        // The divisor's floor of 0.05 keeps the step finite as r nears 1.
        d->respawn_in = left - r * dt / std::max(1.0f - r, 0.05f);
    }
}

// Sets the reserves on two occasions: once for everyone when the frame countdown runs out, and for
// a single combatant when it comes back from the dead.
void rearm(ResMut<Blitz> blitz, Res<actor::ActorData> actors,
           Query<Entity, const Honor&, game::Loadout&, Has<game::Dead>> combatants) {
    Blitz& b = blitz.get_mut();
    const actor::ItemCatalogue& items = actors->catalogue;
    // Zero means that no countdown is running. The step from 1 to 0 triggers the pass, so it
    // happens once per countdown, and it includes the dead.
    if (b.rearm_frames != 0) {
        --b.rearm_frames;
        if (b.rearm_frames == 0)
            for (auto [e, honor, loadout, dead] : combatants)
                class_magazine_bonus(b.table, items, honor, loadout->weapons);
    }
    std::vector<Entity> dead_now;
    for (auto [e, honor, loadout, dead] : combatants) {
        if (dead) {
            // Alive now but on the last pass's list of the dead means respawned since then.
            dead_now.push_back(e);
        } else if (std::find(b.dead_seen.begin(), b.dead_seen.end(), e) != b.dead_seen.end()) {
            class_magazine_bonus(b.table, items, honor, loadout->weapons);
        }
    }
    // Replaced only after the loop, which still compares against the old list. Entities that no
    // longer exist drop out this way.
    b.dead_seen = std::move(dead_now);
}

// The two recovery timers belong to the match, not to a combatant: everyone in reach is served in
// the same frame, and one who arrives just after it waits for the next round.
void zones(Res<engine::Time<>> time, Res<actor::ActorData> actors, ResMut<Blitz> blitz,
           BuildingQuery buildings,
           Query<const Honor&, const game::Team&, const Transform&, game::Vitals&, game::Loadout&,
                 Without<game::Dead>>
               combatants) {
    Blitz& b = blitz.get_mut();
    const Table& t = b.table;
    const float dt = time->delta_secs();
    b.radar_recovery_timer += dt;
    b.barricade_recovery_timer += dt;
    const bool radar_due = b.radar_recovery_timer >= t.radar_zone.recovery_delay;
    const bool barricade_due = b.barricade_recovery_timer >= t.barricade_zone.recovery_delay;
    if (!radar_due && !barricade_due) return;
    // Only the timer that came due restarts, so radar and barricade keep separate rhythms. Time
    // beyond the delay is dropped and not carried over.
    if (radar_due) b.radar_recovery_timer = 0.0f;
    if (barricade_due) b.barricade_recovery_timer = 0.0f;
    const actor::ItemCatalogue& items = actors->catalogue;
    for (auto [honor, team, at, vitals, loadout] : combatants) {
        // The same ratio as in class_magazine_bonus; the two must stay in step, or a refill would
        // aim at a different capacity from the one the reserve was set by.
        const float ratio = 1.0f + class_setting(t, honor.cls, "addMagazineRatio") +
                            upgrade_sum(t, 4, honor.levels[4]);
        const float shotgun = class_setting(t, honor.cls, "addShotgunMagazine");
        const float own_hp = class_setting(t, honor.cls, "recoveryApHpRatio");
        const float own_ammo = class_setting(t, honor.cls, "recoveryMagazineRatio");
        // The loop does not stop at the first match, so several of the team's buildings in reach
        // each give their refill.
        for (auto [npc, bt, bat] : buildings) {
            if (!(bt == team)) continue;
            const glm::vec3 where = bat.translation();
            // A barricade gives ammunition only; the radar branch restores health and armour as
            // well.
            if (barricade_due && npc.kind == "barricade" &&
                in_reach(where, at.translation, t.barricade_zone.dist)) {
                refill(items, loadout->weapons, ratio, shotgun,
                       std::max(t.barricade_zone.recovery_magazine_ratio, own_ammo));
            } else if (radar_due && npc.kind == "radar" &&
                       in_reach(where, at.translation, t.radar_zone.dist)) {
                // The better of the zone's and the class's ratio is used, as a share of the
                // maximum: 0.25 with a maximum of 100 lifts 60 to 85, and 90 stops at 100.
                const float h = std::max(t.radar_zone.recovery_ap_hp_ratio, own_hp);
                game::Vitals& v = vitals.get_mut();
                v.hp = std::min(v.hp + h * v.max_hp, v.max_hp);
                v.ap = std::min(v.ap + h * v.max_ap, v.max_ap);
                refill(items, loadout->weapons, ratio, shotgun,
                       std::max(t.radar_zone.recovery_magazine_ratio, own_ammo));
            }
        }
    }
}

}  // namespace vorl::blitz
