// The reward of a finished blitzkrieg match: whole minutes played, the minimum time and honour,
// and experience, bounty and medals with the MVP factors.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "blitz/blitz.hpp"

namespace vorl::blitz {

namespace {

// The amount is printed rounded to a whole number; text beyond the buffer is cut off by snprintf.
std::string needs(float amount, const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "needs %.0f %s", static_cast<double>(amount), what);
    return buf;
}

}  // namespace

// Both early returns keep the result, the MVP mark and the minutes, add a note on what was lacking
// and leave the rewards at their initial values.
Outcome reward_outcome(const Table& table, float match_time, bool victory, bool mvp, float earned) {
    Outcome out;
    out.victory = victory;
    out.mvp = mvp;
    // Unfinished minutes do not count: 179 s is 2.
    out.minutes = count_u32(std::trunc(match_time / 60.0f));
    if (match_time < table.min_time) {
        out.note = needs(table.min_time, "s of play");
        return out;
    }
    if (earned < table.min_honor) {
        out.note = needs(table.min_honor, "honor");
        return out;
    }
    const float m = static_cast<float>(out.minutes);
    const MvpBonus bonus = !mvp ? MvpBonus{} : victory ? table.win_mvp_bonus : table.lose_mvp_bonus;
    // The cap binds only the medals for minutes, and NaN means none. With 6 capped to 4, a
    // winner's 3 and a bonus of 0.5, the medals are 7 times 1.5, rounded to 11.
    float minute_medals = table.minute_bonus_medal * m;
    if (!std::isnan(table.minute_bonus_medal_max))
        minute_medals = std::min(minute_medals, table.minute_bonus_medal_max);
    const float medal = victory ? table.winner_medal : table.loser_medal;
    out.xp = count_u32(std::round((1.0f + bonus.exp) * (table.base_exp * m)));
    out.bounty = count_u32(std::round((1.0f + bonus.bounty) * (m * table.base_bounty)));
    out.medals = count_u32(std::round((1.0f + bonus.medals) * (minute_medals + medal)));
    return out;
}

}  // namespace vorl::blitz
