// The upgrade purchase shared by the player's shop and the bots, and the bots' order of choice.
#include <cmath>

#include "blitz/blitz.hpp"
#include "game/trace.hpp"
#include "util/text.hpp"

namespace vorl::blitz {

namespace {

// Used only in messages; the price itself is deducted unrounded.
std::string whole(float v) {
    return game::fixed(v, 0);
}

std::string fill(std::string_view templ, std::string_view value) {
    std::string out(templ);
    if (const auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, value);
    return out;
}

// Multiplies by new over old because the reserve already holds the earlier steps. With step values
// 0.1 and 0.2, a reserve of 90 becomes 99 (1.1 / 1.0), then 117 (1.3 / 1.1), the same as 90 * 1.3.
std::uint32_t rescaled(std::uint32_t reserve, float new_ratio, float old_ratio) {
    return count_u32(std::round(static_cast<float>(reserve) * new_ratio / old_ratio));
}

}  // namespace

// The slot is not checked here, so callers must keep it below UPGRADE_SLOTS. A refusal returns
// before anything is written, which lets bot_purchase try one slot after another on the same
// state.
Purchase buy_upgrade(const Table& table, Honor& honor, std::size_t slot, game::Vitals& vitals,
                     std::vector<game::Weapon>& weapons) {
    const std::string_view name = UPGRADES[slot].name;
    const std::size_t k = honor.levels[slot];
    if (k >= UPGRADE_LEVELS) return {false, fill("{} is at its last step", name)};
    // The price depends on the step, not on the slot. Honor equal to the price is enough.
    const float price = table.upgrade_cost[k];
    if (!std::isfinite(price) || !std::isfinite(honor.honor) || price > honor.honor)
        return {false, fill(fill("{} needs {} honor", name), whole(price))};

    honor.honor -= price;
    honor.levels[slot] = static_cast<std::uint8_t>(k + 1);
    const auto& values = table.upgrade_values[slot];
    if (slot == 2) {
        vitals.hp += values[k];
        vitals.ap += values[k];
        vitals.max_hp += values[k];
        vitals.max_ap += values[k];
    } else if (slot == 4) {
        float old_ratio = 1.0f;
        for (std::size_t i = 0; i < k; ++i) old_ratio += values[i];
        const float new_ratio = old_ratio + values[k];
        for (game::Weapon& w : weapons) w.reserve = rescaled(w.reserve, new_ratio, old_ratio);
    }
    return {true, util::upper_case(name) + " STEP " + std::to_string(k + 1) + " (-" + whole(price) +
                      " HONOR)"};
}

std::optional<Purchase> bot_purchase(const Table& table, Honor& honor, game::Vitals& vitals,
                                     std::vector<game::Weapon>& weapons) {
    // Stops at the first slot that can be paid. If the steps cost 100 and 200, a bot with 150
    // honor and slot 2 at level 1 gets slot 0 at level 0.
    for (const std::size_t slot : {2, 0, 1, 4, 3, 5}) {
        Purchase p = buy_upgrade(table, honor, slot, vitals, weapons);
        if (p.bought) return p;
    }
    return std::nullopt;
}

}  // namespace vorl::blitz
