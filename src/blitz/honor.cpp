// The honour arithmetic of the blitzkrieg table: the income step, the starting honour, the
// income by team size and the earned-honour share of kills and assists.
#include <algorithm>
#include <cmath>

#include "blitz/blitz.hpp"
#include "engine/log.hpp"

namespace vorl::blitz {

float income_step(const Table& table) {
    const float sec = table.auto_inc_honor_sec;
    return std::isnan(sec) ? 0.1f : std::max(sec, 0.1f);
}

float starting_honor(const Table& table, float start_time) {
    return table.start_honor + table.auto_inc_honor * (start_time / income_step(table));
}

float income_amount(const Table& table, std::size_t team_size) {
    const auto& leave = table.leave_auto_inc_honor;
    if (team_size >= 1 && team_size <= 3 && 3 - team_size < leave.size())
        return leave[3 - team_size];
    return table.auto_inc_honor;
}

float earned_share(float earned, float divisor, std::string_view name, bool& logged) {
    if (divisor > 0.0f) return earned / divisor;
    if (!logged) {
        engine::log_line(engine::LogLevel::Warn, "blitz",
                         engine::str("system/blitzkrieg.xml: PLYAER_HONOR ", name, " is ", divisor,
                                     "; kills pay no share of the victim's honour"));
        logged = true;
    }
    return 0.0f;
}

}  // namespace vorl::blitz
