// The clan war's rules: the rival, the sides' names, the characters' clan names, the strip's
// score texts and the settlement of the result.
#include <cmath>
#include <cstdlib>

#include "clan/war/war.hpp"
#include "engine/exit.hpp"
#include "engine/log.hpp"

namespace vorl::clan {

using namespace engine;

namespace {

// Negative numbers bring their own sign, so only the others get one: 12 gives "+12", 0 gives "+0"
// and -7 gives "-7".
std::string signed_text(std::int32_t v) {
    return (v >= 0 ? "+" : "") + std::to_string(v);
}

}  // namespace

// The list must not be empty, which setup checks before the call. The result refers into that list
// and is valid only as long as the list is.
const Rival& pick_rival(const std::vector<Rival>& rivals, std::uint32_t points,
                        std::uint32_t games) {
    const auto distance = [&](const Rival& r) {
        // The smaller value is taken from the larger, because an unsigned difference below zero
        // would wrap to a huge distance.
        return r.points > points ? r.points - points : points - r.points;
    };
    std::vector<const Rival*> near;
    for (const Rival& r : rivals)
        if (distance(r) <= kRivalWindow) near.push_back(&r);
    // The number of games played walks through the near rivals in turn: with 3 of them and 7
    // games, index 1 is taken.
    if (!near.empty()) return *near[games % near.size()];
    // With nobody inside the window the closest rival is taken, and the strict comparison keeps
    // the earlier one on a tie.
    const Rival* best = &rivals.front();
    for (const Rival& r : rivals)
        if (distance(r) < distance(*best)) best = &r;
    return *best;
}

// The player takes the first of the kWarTeamSize places, and tag relies on that by giving the
// player index 0. Mates beyond the last place are left out.
std::vector<std::string> collect_members(std::string_view player,
                                         const std::vector<std::string>& mates) {
    std::vector<std::string> out{std::string(player)};
    for (const std::string& m : mates) {
        if (out.size() == kWarTeamSize) break;
        out.push_back(m);
    }
    return out;
}

// Any text other than the two exact words counts as a draw.
float result_score(std::string_view result) {
    if (result == "VICTORY") return 1.0f;
    if (result == "DEFEAT") return 0.0f;
    return 0.5f;
}

// An Elo rating. At 1000 points each after 5 games the expected score is 0.5 and k is 50, so a win
// gives +25. Against 1400 points the expected score is about 0.09, and a win gives +45.
Rating rate(std::uint32_t own, std::uint32_t rival, std::uint32_t games, float score) {
    // Widened before the subtraction, so a weaker rival gives a negative difference instead of a
    // wrapped one.
    const float diff = static_cast<float>(static_cast<std::int64_t>(rival) - own);
    const float expected = 1.0f / (1.0f + std::pow(10.0f, diff / 400.0f));
    const float k = games < 11 ? 50.0f : games < 51 ? 30.0f : 20.0f;
    // Halves away from zero.
    const auto change = static_cast<std::int32_t>(std::lround(k * (score - expected)));
    const std::int64_t sum = static_cast<std::int64_t>(own) + change;
    // The total is held between 0 and the largest 32-bit value, while the change is returned as
    // computed.
    return {change,
            sum > 0 ? static_cast<std::uint32_t>(std::min<std::int64_t>(sum, UINT32_MAX)) : 0u};
}

// Each early return leaves ClanWar uninserted, and the war's systems run only when it exists.
// Unreadable art and an empty rival list are fatal; a missing clan is only logged.
void setup(Commands commands, Res<phase::Mount> mount, Res<profile::Profile> profile,
           ResMut<Assets<image::Image>> images, MessageWriter<AppExit> exit) {
    auto art = load_art(mount->index, images.get_mut());
    if (!art) {
        fatal(exit, 1, "clan", "clan data: ", art.error().text);
        return;
    }
    const profile::Profile& p = profile.get();
    if (!p.clan) {
        error("", "clan war without a clan: create one in the menu's CLAN page");
        return;
    }
    if (art->rivals.empty()) {
        fatal(exit, 1, "clan", "rivals");
        return;
    }
    const ClanRecord& clan = *p.clan;
    const Rival& rival = pick_rival(art->rivals, clan.points, clan.wins + clan.losses);
    ClanWar war;
    war.sides[0] = Side{clan.name, collect_members(p.name, clan.members), clan.emblem,
                        clan.background, clan.points};
    war.sides[1] = Side{rival.name, rival.members, rival.emblem, rival.background, rival.points};
    info("", "clan war: ", clan.name, " (", clan.points, " points) against ", rival.name, " (",
         rival.points, " points)");
    // `rival` refers into the art's list, so the sides and the log line must be finished before
    // the art is moved away below.
    commands.insert_resource(std::move(war));
    commands.insert_resource(std::move(*art));
}

void tag(Commands commands, ResMut<ClanWar> war,
         Query<Entity, const game::Team&, Has<game::Player>, Name&, Added<game::Team>> characters) {
    for (auto [e, team, player, name] : characters) {
        // Blue is the rival's side; the player's side is never blue in a clan war.
        const std::size_t s = team.kind == game::Team::Kind::Blue ? 1 : 0;
        std::uint64_t i = 0;
        // Characters other than the player draw the next free number of their side, so each gets a
        // different member.
        if (!player) i = war->next[s]++;
        const Side& side = war.get().sides[s];
        // When a side has fewer members than characters, the rest keep their present name behind
        // the clan's name.
        const std::string member = i < side.members.size() ? side.members[i] : name.get().value;
        name->value = side.name + "." + member;
        commands.entity(e).insert(Member{member, s == 1});
    }
}

void strip(Res<ClanWar> war, Res<profile::Profile> profile,
           Query<const Points&, engine::ui::Text&> texts) {
    const ClanWar& w = war.get();
    const std::optional<ClanRecord>& clan = profile.get().clan;
    for (auto [points, text] : texts) {
        const std::size_t s = points.side == 0 ? 0 : 1;
        const Side& side = w.sides[s];
        std::string want;
        // The rival's points stay as they were at the start. The player's side switches to the
        // record once settled, for example from 1000 to "1025 (+25)".
        if (s == 1 || w.settled == 0 || !clan)
            want = side.name + "  " + std::to_string(side.points);
        else
            want = side.name + "  " + std::to_string(clan->points) + " (" + signed_text(w.change) +
                   ")";
        if (text.get().text != want) text->text = std::move(want);
    }
}

void settle(Res<session::Clock> clock, Res<profile::MatchGain> gain, ResMut<ClanWar> war,
            ResMut<profile::Profile> profile, MessageWriter<game::Reward> rewards) {
    // Waits for both the result and the booked gain, since the bonus below is taken from its XP.
    // The settled flag keeps later frames from booking the same match again.
    if (!clock->result || war.get().settled != 0 || !gain->booked) return;
    const std::string& result = *clock->result;
    const float score = result_score(result);
    if (!profile.get().clan) return;
    ClanRecord& clan = *profile->clan;
    const std::uint32_t own = clan.points;
    const Side& rival = war.get().sides[1];
    // The games are counted before this match is added, so the wins and losses must be raised
    // after this call.
    const Rating r = rate(own, rival.points, clan.wins + clan.losses, score);
    clan.points = r.points;
    // A draw raises neither count, so it does not move k or the choice of the next rival either.
    if (score > 0.5f) ++clan.wins;
    if (score < 0.5f) ++clan.losses;
    // Whole-number halving: 125 XP gives a bonus of 62.
    const std::uint32_t bonus = gain->xp / 2;
    info("", "clan war ", result, ": ", clan.name, " ", own, " -> ", clan.points, " points (",
         signed_text(r.change), ") against ", rival.name, " (", rival.points, "), won ", clan.wins,
         " lost ", clan.losses, ", clan EXP bonus +", bonus);
    war->settled = 1;
    war->change = r.change;
    rewards.write(game::Reward{bonus, 0, 0});
}

}  // namespace vorl::clan
