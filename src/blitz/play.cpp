// Honour in play: tagging the combatants and buildings, the timed income with the NPCs'
// enhancement, and the honour of hits and kills.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "blitz/detail/systems.hpp"
#include "engine/log.hpp"

namespace vorl::blitz {

// Inserting Honor takes a combatant out of the fresh query, which is what keeps the vitals bonus
// below from being added again on a later frame.
void tag(Res<Blitz> blitz, OptRes<actor::PlayerSetup> player_setup,
         OptRes<bot::BotAhead> bots_ahead, Commands commands,
         Query<Entity, const game::Npc&, Added<game::Npc>> new_npcs,
         Query<Entity, game::Vitals&, Has<game::Player>, With<game::Score>, With<game::Team>,
               Without<Honor>>
             fresh) {
    const Table& t = blitz->table;
    for (auto [e, npc] : new_npcs) {
        if (npc.kind != "radar" && npc.kind != "barricade") continue;
        game::Mods mods;
        mods.taken_extra = t.building_damage_factor;
        mods.building = true;
        commands.entity(e).insert(mods);
    }
    const float start = starting_honor(t, blitz->start_time);
    for (auto [e, vitals, is_player] : fresh) {
        // Current and greatest values rise together, so the bonus arrives filled.
        vitals->hp += t.player_ap_hp;
        vitals->ap += t.player_ap_hp;
        vitals->max_hp += t.player_ap_hp;
        vitals->max_ap += t.player_ap_hp;
        Honor honor;
        honor.honor = start;
        honor.earned = start;
        auto entity = commands.entity(e);
        entity.insert(honor);
        entity.insert(game::Mods{});
        // The player stays alive only if the setup holds a position, a bot only if the BotAhead
        // resource exists. Everyone else starts marked Dead.
        const bool stays = is_player ? player_setup && player_setup->at.has_value()
                                     : static_cast<bool>(bots_ahead);
        if (!stays) entity.insert(game::Dead{0.0f});
    }
}

void income(Res<engine::Time<>> time, Res<session::Clock> clock, ResMut<Blitz> blitz,
            ResMut<game::Routes> routes,
            Query<Honor&, const game::Team&, Has<game::Dead>> holders) {
    Blitz& b = blitz.get_mut();
    const Table& t = b.table;
    // Time left over carries into the next frame, and a long frame pays several times: with a step
    // of 2 s, a clock at 4.5 pays twice and keeps 0.5. The loop needs a step above zero to end.
    b.income_clock += time->delta_secs();
    std::size_t blue = 0, red = 0;
    // The dead count towards their team's size here, although the payment below passes them over.
    for (auto [honor, team, dead] : holders) ++(side_of(team) == 1 ? blue : red);
    const float step = income_step(t);
    while (b.income_clock >= step) {
        b.income_clock -= step;
        for (auto [honor, team, dead] : holders) {
            if (dead) continue;
            const float amount = income_amount(t, side_of(team) == 1 ? blue : red) *
                                 (1.0f + class_setting(t, honor.get().cls, "aquirHonorRatio"));
            // Both totals grow alike; scoring later reads the earned one to price the holder's
            // death.
            honor->honor += amount;
            honor->earned += amount;
        }
    }
    // The interval is held to at least 1 s to keep the division sound, and a NaN count means no
    // cap. At 200 s with an interval of 60 there are 3 steps; a cap of 2 and a ratio of 0.05 make
    // the bonus 0.1.
    const float steps = std::floor(clock->elapsed / std::max(t.npc_next_time, 1.0f));
    const float capped = std::isnan(t.npc_max_count) ? steps : std::min(steps, t.npc_max_count);
    const float bonus = capped * t.npc_enhanced_ratio;
    // Written only when the value differs, so frames between two steps leave the routes untouched.
    if (routes.get().npc_bonus != bonus) routes->npc_bonus = bonus;
}

namespace {

using TeamMap = std::unordered_map<Entity, std::optional<game::Team>, engine::EntityHash>;

// Holders are looked up first, then NPCs. A holder without a team falls through to the NPC query,
// and an entity found in neither has no team.
std::optional<game::Team> team_of(const TeamMap& map,
                                  Query<Entity, const game::Npc&, const game::Team&>& npcs,
                                  Entity e) {
    if (const auto it = map.find(e); it != map.end() && it->second) return it->second;
    if (auto npc = npcs.get(e)) return std::get<2>(*npc);
    return std::nullopt;
}

}  // namespace

// Hits are handled before kills, so a hit from the same frame as the kill can still earn an
// assist.
void scoring(Res<session::Clock> clock, ResMut<Blitz> blitz, MessageReader<game::Damage> damage,
             MessageReader<game::Killed> kills, MessageWriter<game::Afflict> afflict,
             HolderQuery holders, Query<Entity, const game::Npc&, const game::Team&> npcs) {
    Blitz& b = blitz.get_mut();
    const Table& t = b.table;
    const float now = clock->elapsed;
    TeamMap map;
    // Holders without a team are entered as well, because the presence of a key is used below as
    // the test for being a holder.
    for (auto [e, honor, name, team, is_player] : holders)
        map[e] = team ? std::optional<game::Team>(*team) : std::nullopt;

    for (const game::Damage& d : damage.read()) {
        const auto attacker = team_of(map, npcs, d.attacker);
        if (!attacker) continue;
        const auto victim = team_of(map, npcs, d.target);
        if (!victim) continue;
        // Only a holder's hit of more than zero on another team goes on; NPC attackers stop here.
        const auto holder = map.find(d.attacker);
        if (holder == map.end() || !(d.amount > 0.0f) || *attacker == *victim) continue;
        auto att = holders.get(d.attacker);
        if (!att) continue;
        const Honor& h = std::get<1>(*att).get();
        // The upgrade levels and the class add up: a sum of 5 sends 20 in the Afflict, a sum of
        // zero sends nothing.
        const float fire =
            upgrade_sum(t, 3, h.levels[3]) + class_setting(t, h.cls, "enchantFireDamage");
        if (fire > 0.0f)
            afflict.write(
                game::Afflict{d.target, d.attacker, 4.0f, 1.0f, 4.0f * fire, false, false});
        // Only hits on holders are kept, since assists are paid for no other victims.
        if (map.contains(d.target)) b.recent_hits.push_back({d.target, d.attacker, now});
    }
    // A hit stays while its age is at most the delay: with 10 s, one made at 50 lasts through 60.
    // A NaN delay fails the comparison and drops them all.
    std::erase_if(b.recent_hits,
                  [&](const Hit& h) { return !(t.honor_assist_delay >= now - h.at); });

    for (const game::Killed& k : kills.read()) {
        const auto killer_team = team_of(map, npcs, k.attacker);
        if (!killer_team) continue;
        const auto victim_team = team_of(map, npcs, k.victim);
        // A victim whose team is unknown still counts; only a kill within the team is refused.
        if (victim_team && *victim_team == *killer_team) continue;
        std::vector<std::pair<Entity, float>> awards;
        float share = 0.0f;
        std::string label;
        if (auto npc = npcs.get(k.victim)) {
            const game::Npc& n = std::get<1>(*npc);
            const auto entry = t.honor_by_actor.find(n.kind);
            // An NPC kind without a table entry pays nobody.
            if (entry == t.honor_by_actor.end()) continue;
            label = n.kind;
            // An NPC killer gets no award of its own, but its team's holders still receive the
            // share.
            if (map.contains(k.attacker)) awards.emplace_back(k.attacker, entry->second.single);
            share = entry->second.all;
        } else {
            if (!map.contains(k.victim) || !map.contains(k.attacker)) continue;
            label = "player";
            float earned = 0.0f;
            if (auto v = holders.get(k.victim)) earned = std::get<1>(*v).get().earned;
            const float first = b.first_kill_pending ? t.first_kill_honor : 0.0f;
            // Spent by the first kill of one holder by another across teams, even if the table's
            // bonus is zero.
            b.first_kill_pending = false;
            awards.emplace_back(k.attacker, earned_share(earned, t.honor_single_total_div,
                                                         "singleTotalDiv", b.bad_divisor_logged) +
                                                t.honor_single + first);
            const float assist = earned_share(earned, t.honor_assist_total_div, "assistTotalDiv",
                                              b.bad_divisor_logged) +
                                 t.honor_assist;
            // Assists go to the killer's team mates with a recent hit on this victim. The killer
            // is left out, and the search through awards keeps several hits from paying twice.
            for (const Hit& h : b.recent_hits) {
                if (h.victim != k.victim || h.attacker == k.attacker) continue;
                const auto team = team_of(map, npcs, h.attacker);
                if (!team || !(*team == *killer_team)) continue;
                if (std::any_of(awards.begin(), awards.end(),
                                [&](const auto& a) { return a.first == h.attacker; }))
                    continue;
                awards.emplace_back(h.attacker, assist);
            }
        }
        std::string trace;
        for (auto [e, honor, name, team, is_player] : holders) {
            float own = 0.0f;
            for (const auto& [who, amount] : awards)
                if (who == e) {
                    own = amount;
                    break;
                }
            const float s = team && *team == *killer_team ? share : 0.0f;
            // The team share comes on top of a holder's own award, and the class ratio applies to
            // both: 100 of its own, 30 shared and a ratio of 0.2 give 156.
            const float gain =
                (own + s) * (1.0f + class_setting(t, honor.get().cls, "aquirHonorRatio"));
            // The negated test also skips a NaN gain, which would otherwise spoil the totals for
            // good.
            if (!(gain > 0.0f)) continue;
            honor->honor += gain;
            honor->earned += gain;
            trace += " " + name.value + " +" + fixed0(gain);
            if (is_player) {
                b.notice = "+" + fixed0(gain) + " HONOR";
                b.notice_until = now + 2.0f;
                b.feedback_queue.push_back(gain);
            }
        }
        if (!trace.empty())
            engine::info("", "t=", fixed1(now), " blitz: ", team_word(*killer_team), " killed a ",
                         label, ": honor", trace);
    }
}

}  // namespace vorl::blitz
