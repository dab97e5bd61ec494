#pragma once
// The launch record: what the command line asked for, changed by the menu (the set-up only) and
// read by the loading job and the match entry.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "actor/script/script.hpp"
#include "engine/result.hpp"
#include "menu/setup/setup.hpp"

namespace vorl::phase {

// The eight gameplay toggles of the "--[no-]" options, in this order.
enum class Toggle : std::uint8_t {
    KillSounds,
    Combo,
    HitSound,
    StaticSpread,
    TeamBars,
    ScreenBlood,
    Killcam,
    RealisticBlood
};
inline constexpr const char* kToggleNames[8] = {"kill-sounds",   "combo",          "hit-sound",
                                                "static-spread", "team-bars",      "screen-blood",
                                                "killcam",       "realistic-blood"};
// Defaults: on, on, off, off, on, on, on, on.
inline constexpr bool kToggleDefaults[8] = {true, true, false, false, true, true, true, true};

enum class Preset : std::uint8_t { Original, Enhanced, Ultra };

// The most bots a match is set up with: twice the built-in names (the second round carries a
// number), as many as a match still plays at its frame rate with.
inline constexpr std::uint32_t kMaxBots = 128;

struct Launch {
    menu::MatchSetup setup;
    std::uint8_t menu_page = 255;  // 0-6 from --menu-page, 255 none; the first menu entry takes it
    std::vector<std::pair<Toggle, bool>> toggles;  // the --[no-] options in command-line order
    std::optional<float> hp, ap;
    std::optional<float> pause_at;
    std::uint8_t pause_page = 255;  // 5 controls, 6 graphics, anything else no page
    std::optional<float> die_at;
    std::optional<std::string> npc;
    std::optional<float> bots_ahead;
    std::optional<float> respawn, protect, round_time;
    std::optional<glm::vec3> at;        // metres, Y up
    std::optional<float> yaw;           // degrees, as written
    std::optional<std::string> script;  // the input script text
    std::optional<std::string> shot;    // the screenshot path
    std::optional<Preset> preset;
    std::optional<float> time;  // --time
    float shot_time = 0.5f;

    // The shot time: --time, else 0.5 without a script, else the steps' sum plus 0.3.
    static float shot_time_of(std::optional<float> time, const std::optional<std::string>& script);
};

// What the character defaults come from (the profile's values, or built-in defaults).
struct Defaults {
    character::Look look;
    std::uint8_t sex = 0;
    std::vector<std::uint32_t> loadout;
    bool toggles[8] = {true, true, false, false, true, true, true, true};
};

// The result of parsing the command line.
struct CommandLine {
    Launch launch;
    std::optional<std::filesystem::path> game_folder;
    bool help = false;
    bool loadout_given = false;  // --loadout is on the line (checked against the catalogue)
};

// Either a usage error (exit 2, usage on standard error) or the parsed line. The arguments are
// without the program name.
engine::Result<CommandLine> parse_command_line(std::vector<std::string> args,
                                               const Defaults& defaults);

// The usage error for the first id of a --loadout value that the item catalogue lacks or holds
// as something other than a weapon (0, an empty slot, passes).
engine::Result<> check_loadout_option(const std::vector<std::uint32_t>& loadout,
                                      const actor::ItemCatalogue& catalogue);

// The usage text, listing every option.
const std::string& usage_text();

}  // namespace vorl::phase
