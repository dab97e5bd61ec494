// The class pass: the class screen's keys and its countdown (on real time, from the frame after
// the screen was first drawn, a stalled frame counting a quarter second at most), then once per
// match the player's pick and a random class for every bot (three per class and team at most),
// with the class's vitals bonus and loadout, and the end of the class screen's pause.
#include <algorithm>

#include "blitz/detail/systems.hpp"
#include "engine/log.hpp"
#include "game/random.hpp"
#include "util/text.hpp"

namespace vorl::blitz {

namespace {

constexpr std::array<std::uint32_t, 3> kNoClassItems = {2010000, 2050000, 2100001};
// The most one frame takes off the class countdown: a frame that stalls longer (a program
// compiled on first use) is one the player could not act in.
constexpr float kLongestCountedFrame = 0.25f;

void read_keys(const Keys& keys, Blitz& b) {
    using engine::KeyCode;
    constexpr std::array<KeyCode, 9> digits = {KeyCode::Digit1, KeyCode::Digit2, KeyCode::Digit3,
                                               KeyCode::Digit4, KeyCode::Digit5, KeyCode::Digit6,
                                               KeyCode::Digit7, KeyCode::Digit8, KeyCode::Digit9};
    for (std::size_t i = 0; i < digits.size(); ++i)
        if (keys.just_pressed(digits[i])) {
            b.picked_class = i;
            break;
        }
    if (keys.just_pressed(KeyCode::ArrowRight) || keys.just_pressed(KeyCode::ArrowDown))
        b.picked_class = (b.picked_class + 1) % CLASS_COUNT;
    if (keys.just_pressed(KeyCode::ArrowLeft) || keys.just_pressed(KeyCode::ArrowUp))
        b.picked_class = (b.picked_class + 8) % CLASS_COUNT;
}

}  // namespace

std::size_t draw_class_start(std::uint32_t& x) {
    x = game::xorshift(x);
    const float f = game::unit_of(x) * 9.0f;
    return static_cast<std::size_t>(f) % CLASS_COUNT;
}

void classes(Res<engine::Time<engine::Real>> real, Res<Keys> keys, Res<session::Clock> clock,
             ResMut<Blitz> blitz, ResMut<engine::Time<engine::Virtual>> virtual_time,
             MessageWriter<game::Equip> equips, Commands commands, CombatantQuery combatants) {
    if (!blitz.get().arm_pending) return;
    std::vector<std::pair<Entity, bool>> order;
    for (auto [e, honor, vitals, team, name, is_player] : combatants)
        order.emplace_back(e, is_player);
    if (std::none_of(order.begin(), order.end(), [](const auto& p) { return p.second; })) return;

    Blitz& b = blitz.get_mut();
    const std::uint8_t phase_before = b.class_phase;
    std::optional<std::size_t> player_class;
    if (phase_before == 2) {
        player_class = b.preset_class;
    } else {
        if (b.class_screen_drawn)
            b.class_timer -= std::min(real->delta_secs(), kLongestCountedFrame);
        read_keys(*keys, b);
        using engine::KeyCode;
        if (b.class_timer <= 0.0f || keys->just_pressed(KeyCode::Enter) ||
            keys->just_pressed(KeyCode::Space))
            b.class_phase = 1;
        if (b.class_phase != 1) return;
        player_class = static_cast<std::size_t>(b.picked_class % CLASS_COUNT);
    }

    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& c) { return a.second && !c.second; });
    std::uint32_t x = 625341585u;
    std::array<std::array<std::uint32_t, CLASS_COUNT>, 2> counts{};
    std::string line;
    for (const auto& [entity, is_player_entry] : order) {
        auto item = combatants.get(entity);
        if (!item) continue;
        auto [e, honor, vitals, team, name, is_player] = *item;
        const std::size_t side = side_of(team);
        std::optional<std::size_t> cls;
        if (is_player) {
            cls = player_class;
        } else {
            const std::size_t start = draw_class_start(x);
            for (std::size_t k = 0; k < CLASS_COUNT; ++k) {
                const std::size_t c = (start + k) % CLASS_COUNT;
                if (counts[side][c] < 3) {
                    cls = c;
                    break;
                }
            }
        }
        honor->cls = cls;
        const float v = class_setting(b.table, cls, "addMaxApHp");
        vitals->hp += v;
        vitals->ap += v;
        vitals->max_hp += v;
        vitals->max_ap += v;
        game::Equip equip;
        equip.target = e;
        if (cls) {
            for (const std::uint32_t id : b.class_items[*cls])
                equip.items.push_back({id, std::nullopt});
            equip.slot = *cls == 0 ? 0 : 1;
            ++counts[side][*cls];
            line += engine::str(" ", name.value, " (",
                                team.kind == game::Team::Kind::Red ? "RED" : "BLUE", ") ",
                                CLASS_NAMES[*cls].display, ";");
        } else {
            for (const std::uint32_t id : kNoClassItems) equip.items.push_back({id, std::nullopt});
            equip.slot = 0;
        }
        equips.write(std::move(equip));
        if (is_player) {
            b.notice_until = clock->elapsed + 4.0f;
            b.notice = cls ? "CLASS: " + util::upper_case(CLASS_NAMES[*cls].display) : "NO CLASS";
        }
    }
    engine::info("blitz", "classes:", line);
    b.arm_pending = false;
    b.rearm_frames = 3;
    if (phase_before != 2) {
        b.class_phase = 2;
        commands.remove_resource<game::Hold>();
        virtual_time->unpause();
        commands.remove_resource<game::Frozen>();
    }
}

}  // namespace vorl::blitz
