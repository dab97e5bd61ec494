/*
 * Works out weapon changes, timed status effects and blocked controls as plain functions over
 * values the caller passes in. Nothing is remembered between calls: results are returned or
 * written into the caller's status, intent or list of refused ids. The status functions share one
 * convention, that a countdown at zero or below means the effect is off.
 */
#include <algorithm>

#include "actor/detail/rules.hpp"

namespace vorl::actor::detail {

// Fills the magazine first: with a magazine of 30, a total of 100 gives 30 and 70, and a total of
// 12 gives 12 and 0.
Rounds rounds_for(const WeaponDef& weapon, std::optional<std::uint32_t> ammo) {
    if (!ammo) return full_rounds(weapon);
    const std::uint32_t loaded = std::min(weapon.magazine, *ammo);
    return {loaded, *ammo - loaded};
}

std::optional<Rearm> rearm(const game::Equip& message,
                           const std::vector<std::uint32_t>& model_items,
                           const ItemCatalogue& catalogue,
                           std::vector<std::uint32_t>& not_weapons) {
    Rearm out;
    for (const game::EquipItem& entry : message.items) {
        const auto group = std::find(model_items.begin(), model_items.end(), entry.item);
        // An item without a built model is only skipped, but one without weapon data calls off the
        // whole change.
        if (group == model_items.end()) continue;
        const ItemDef* item = catalogue.item(entry.item);
        if (!item || !item->weapon) {
            not_weapons.push_back(entry.item);
            return std::nullopt;
        }
        const Rounds r = rounds_for(*item->weapon, entry.rounds);
        out.slots.push_back({entry.item, r.magazine, r.reserve});
        out.slot_models.push_back(static_cast<std::size_t>(group - model_items.begin()));
    }
    if (out.slots.empty()) return std::nullopt;
    // The list is not empty here, so the subtraction cannot wrap; slot 5 of 3 becomes 2.
    out.in_hand = std::min(message.slot, out.slots.size() - 1);
    return out;
}

float tick_status(game::Status& s, float dt) {
    s.slow_left = std::max(s.slow_left - dt, 0.0f);
    s.stun_left = std::max(s.stun_left - dt, 0.0f);
    s.root_left = std::max(s.root_left - dt, 0.0f);
    if (s.burn_left <= 0.0f) return 0.0f;
    // Only the burning part of the frame counts: 0.05 s left at rate 10 adds 0.5, even when dt is
    // 0.1.
    const float step = std::min(dt, s.burn_left);
    s.burn_left -= step;
    s.burn_due += s.burn_rate * step;
    s.burn_tick -= dt;
    // Damage is held back until the tick runs out, or paid at once when the burn ends.
    if (s.burn_left > 0.0f && s.burn_tick > 0.0f) return 0.0f;
    const float due = s.burn_due;
    s.burn_tick = kBurnTick;
    s.burn_due = 0.0f;
    return due;
}

bool status_over(const game::Status& s) {
    return s.slow_left <= 0.0f && s.stun_left <= 0.0f && s.root_left <= 0.0f && s.burn_left <= 0.0f;
}

void hold_controls(const game::Status& s, game::Intent& intent) {
    if (s.root_left <= 0.0f && s.stun_left <= 0.0f) return;
    intent.move = glm::vec2(0.0f);
    intent.jump = false;
    // A root alone stops here, so a rooted character can still fire, reload and guard.
    if (s.stun_left <= 0.0f) return;
    intent.fire = intent.reload = intent.guard = intent.taunt = false;
    intent.switch_to.reset();
    intent.emote.reset();
}

}  // namespace vorl::actor::detail
