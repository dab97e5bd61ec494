#pragma once
// The blitzkrieg mode's match state and the two conditions that gate its systems: `on` for the
// set-up at match start, `live` for the frame systems.
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blitz/table.hpp"
#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/image/image.hpp"
#include "engine/system.hpp"
#include "engine/ui/style.hpp"
#include "game/game.hpp"
#include "session/rules/rules.hpp"

namespace vorl::blitz {

// The classes' screen rows and loadouts, what an announcement holds, a remembered hit.
struct ClassItem {
    std::uint32_t id = 0;
    std::string name;
    // Its icon: a sheet and the cell on it, or a whole picture.
    engine::ui::ImageId icon = engine::ui::kWhiteImage;
    std::optional<engine::ui::ImageRect> icon_rect;
};
struct ClassRow {
    std::array<ClassItem, 2> items;
};
struct Announcement {
    std::string sound;
    std::string text;
    float seconds = 0;
};
struct Hit {
    engine::Entity victim;
    engine::Entity attacker;
    float at = 0;  // match time
};
struct CrateState {
    std::uint32_t waiting = 0;  // 1: waiting to respawn
    float seconds_left = 0;
};

// Every blitzkrieg combatant's honour: its class, spendable and earned honour, the steps bought
// per upgrade slot and the zone flags of the buffs.
struct Honor {
    std::optional<std::size_t> cls;
    float honor = 0;
    float earned = 0;
    std::array<std::uint8_t, UPGRADE_SLOTS> levels{};
    std::uint8_t zone_flags = 0;
};

// The six upgrades in slot order: the name and the description with "{}" for a step's value.
struct Upgrade {
    std::string_view name;
    std::string_view description;
};
inline constexpr std::array<Upgrade, UPGRADE_SLOTS> UPGRADES = {{
    {"Weapon power", "+{} attack power per second"},
    {"Rapid fire", "+{}% shooting speed"},
    {"Body armour", "+{} AP and HP"},
    {"Fire rounds", "{} fire damage per second for 4 s"},
    {"Big magazines", "+{}% bullets"},
    {"Field medics", "-{}% respawn time"},
}};

// A purchase's text, and whether it was bought (else refused and nothing changed).
struct Purchase {
    bool bought = false;
    std::string message;
};
// Buys the next step of `slot` (0..5) for the buyer: honour, steps, vitals (body armour) and
// reserve ammunition (big magazines) change in place. A price or honour that is not a finite
// number refuses the purchase.
Purchase buy_upgrade(const Table& table, Honor& honor, std::size_t slot, game::Vitals& vitals,
                     std::vector<game::Weapon>& weapons);

// A bot's purchase of this frame: the first slot it can pay in the order body armour, weapon
// power, rapid fire, big magazines, fire rounds, field medics; none when it can pay none.
std::optional<Purchase> bot_purchase(const Table& table, Honor& honor, game::Vitals& vitals,
                                     std::vector<game::Weapon>& weapons);

// The reward of a finished match, shown by the reward screen. `note` says why nothing was paid.
struct Outcome {
    std::optional<std::string> note;
    std::uint32_t minutes = 0;
    std::uint32_t xp = 0;
    std::uint32_t bounty = 0;
    std::uint32_t medals = 0;
    bool victory = false;
    bool mvp = false;
};
// The player's reward after `match_time` seconds, from the REWARD settings: nothing below the
// minimum time or honour; amounts rounded, negative or not-a-number ones giving 0.
Outcome reward_outcome(const Table& table, float match_time, bool victory, bool mvp, float earned);

// The whole state of one blitzkrieg match, inserted by the set-up in place of any earlier one.
// Per-team pairs hold red first, then blue.
struct Blitz {
    Table table;
    std::optional<std::size_t> preset_class;
    std::vector<ClassRow> classes;
    std::array<std::array<std::uint32_t, 2>, CLASS_COUNT> class_items{};
    std::uint8_t class_phase = 0;  // 0 choosing, 1 picked, 2 playing
    float class_timer = 0;
    // The class screen has been drawn: its countdown runs from the next frame on, so that a slow
    // first frame (a load, a program compile) does not eat the player's time.
    bool class_screen_drawn = false;
    std::uint64_t picked_class = 0;
    bool arm_pending = true;
    std::uint8_t rearm_frames = 0;
    std::optional<float> time_limit;
    float start_time = 0;
    float income_clock = 0;
    bool first_kill_pending = true;
    std::vector<Hit> recent_hits;
    std::uint64_t shop_slot = 0;
    bool shop_open = false;
    std::vector<std::pair<float, std::uint64_t>> scripted_buys;
    std::array<std::vector<std::uint8_t>, 2> reinforce_used;
    std::array<std::uint64_t, 2> reinforce_marks{};
    std::vector<std::array<float, 3>> crate_spots;
    std::vector<CrateState> crate_states;
    float radar_recovery_timer = 0;
    float barricade_recovery_timer = 0;
    std::array<float, 2> radar_alert_at{std::numeric_limits<float>::lowest(),
                                        std::numeric_limits<float>::lowest()};
    std::deque<Announcement> announcements;
    std::vector<float> feedback_queue;
    std::array<float, 3> feedback_timers{};
    std::uint16_t helps_shown = 0;
    std::string notice;
    float notice_until = 0;
    std::string banner;
    float banner_until = 0;
    std::optional<Outcome> result;
    engine::Handle<engine::image::Image> minimap_image;
    std::array<float, 4> map_bounds{};
    // The picture has extent on both axes; else no minimap is shown.
    bool minimap_usable = false;
    std::optional<game::Team> loser;
    float finish_timer = 0;
    // Combatants dead at the last re-arming pass, to see their respawns.
    std::vector<engine::Entity> dead_seen;
    // A divisor of 0 or below in the honour table has been reported.
    bool bad_divisor_logged = false;
};

// The honour arithmetic of the table. The income step: max(auto_inc_honor_sec, 0.1), 0.1 when
// the setting is not a number.
float income_step(const Table& table);
// What a combatant starts with when play starts at `start_time`.
float starting_honor(const Table& table, float start_time);
// One income step's amount for a combatant whose team (dead members included) has `team_size`
// members, before its class ratio.
float income_amount(const Table& table, std::size_t team_size);
// earned / divisor, the part of a victim's earned honour that a kill or an assist pays. A
// divisor of 0 or below, or not a number, pays nothing in place of endless honour, and is
// reported once per match (`logged`).
float earned_share(float earned, float divisor, std::string_view name, bool& logged);

// The mode's plugin: the set-up at match start, the frame chain and the three screens.
struct BlitzPlugin : engine::Plugin {
    void build(engine::App& app) override;
};
// The frame chain, and the screens after it.
struct BlitzSystems {};
struct ScreenSystems {};

// Rules exist and hold the blitzkrieg mode.
bool on(engine::OptRes<session::Rules> rules);
// As `on`, and the match state exists.
bool live(engine::OptRes<session::Rules> rules, engine::OptRes<Blitz> blitz);

}  // namespace vorl::blitz
