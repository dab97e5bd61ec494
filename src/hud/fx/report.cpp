// The damage report: the hits the local player takes are tallied per attacker over one life, and
// each death of the player turns the tally into the report the death screen shows.
#include <algorithm>
#include <cstdio>

#include "engine/log.hpp"
#include "hud/fx/fx.hpp"

namespace vorl::hud::fx {

std::string report_line(double game_seconds, const Report& r) {
    char head[96];
    std::snprintf(head, sizeof head, "t=%.2f damage report: %.0f HP %.0f AP from %u hits by ",
                  game_seconds, static_cast<double>(r.taken_health),
                  static_cast<double>(r.taken_armour), r.hits);
    return head + (r.killer ? r.killer->name : std::string("yourself"));
}

void report(MessageReader<combat::Wounded> wounds, MessageReader<game::Killed> kills,
            MessageReader<game::NewRound> rounds, ResMut<Taken> taken, ResMut<Report> report,
            OptRes<actor::ActorData> data, Query<Entity, With<game::Player>> players,
            Query<const engine::Name&> names, Query<const game::Vitals&> vitals,
            Res<engine::Time<>> time) {
    // Read every frame: what came while there was no single player is dropped, so that it
    // never reaches the report of a later death.
    const auto hits = wounds.read();
    const auto deaths = kills.read();
    const bool new_round = !rounds.read().empty();
    auto one = players.single();
    if (!one) return;
    const Entity player = *one;

    if (new_round) taken->entries.clear();
    for (const combat::Wounded& w : hits) {
        if (w.victim != player) continue;
        auto& list = taken->entries;
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Taken::Entry& e) { return e.attacker == w.attacker; });
        if (it == list.end()) {
            list.push_back({w.attacker, w.health_lost, w.armour_lost, 1});
        } else {
            it->health += w.health_lost;
            it->armour += w.armour_lost;
            it->hits += 1;
        }
    }
    for (const game::Killed& k : deaths) {
        if (k.victim != player) continue;
        Report r;
        const auto& list = taken.get().entries;
        if (k.attacker != player) {
            Report::Killer killer;
            if (data)
                if (const auto* item = data->catalogue.item(k.weapon); item && item->display_name)
                    killer.weapon = *item->display_name;
            auto name = names.get(k.attacker);
            killer.name = name ? (*name).value : "?";
            if (auto v = vitals.get(k.attacker))
                r.killer_left = Report::Left{std::max((*v).hp, 0.0f), std::max((*v).ap, 0.0f)};
            r.killer = std::move(killer);
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const Taken::Entry& e) { return e.attacker == k.attacker; });
            r.hits = it == list.end() ? 0 : it->hits;
        }
        for (const Taken::Entry& e : list) {
            r.taken_health += e.health;
            r.taken_armour += e.armour;
        }
        engine::info("hud::fx", report_line(time->elapsed_secs_f64(), r));
        *report = std::move(r);
        taken->entries.clear();
    }
}

}  // namespace vorl::hud::fx
