#pragma once
// The running match: rules, clock and result, teams, the pause and end-of-match panels with
// their buttons, the pause key, the cursor, the countdown and result sounds, and start vitals.
#include <cstdint>
#include <optional>
#include <string>

#include "controls/controls.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/game.hpp"
#include "gfx/settings/settings.hpp"
#include "modes/modes.hpp"
#include "net/net.hpp"
#include "phase/phase.hpp"
#include "session/rules/rules.hpp"
#include "ui/components.hpp"

namespace vorl::session {

using engine::Entity;

// ---- panels ---------------------------------------------------------------------------------

struct PauseUi {};
struct EndUi {};

// What a panel button does.
struct Act {
    enum class Kind : std::uint8_t {
        Resume,
        Controls,
        Graphics,
        Toggle,
        MainMenu,
        PlayAgain,
        Quit
    };
    Kind kind = Kind::Resume;
    std::uint8_t index = 0;  // Toggle: the toggle number 0-7 of game::Settings
    bool value = false;      // Toggle: OFF false, ON true

    static Act of(Kind k) { return {k, 0, false}; }
    static Act toggle(std::uint8_t index, bool value) { return {Kind::Toggle, index, value}; }
    friend bool operator==(const Act&, const Act&) = default;
};

// ---- texts ----------------------------------------------------------------------------------

// Whole seconds, saturating: negative or NaN gives 0, beyond 4294967295 gives 4294967295.
std::uint32_t whole_seconds(double s);
// "{}:{:02}": 245 reads 4:05.
std::string timer_text(std::uint32_t seconds);
// The text colour of a result: VICTORY and DEFEAT have their own, anything else is light.
engine::ui::Color result_color(const std::string& result);

// ---- plugin ---------------------------------------------------------------------------------

// The match resources the session inserts at match entry, from the launch record.
Rules rules_of(const phase::Launch& launch);
// The eight toggles start from the profile's (the defaults without one); the command line's
// --[no-] options then apply in their order.
game::Settings settings_of(const phase::Launch& launch,
                           const std::array<bool, 8>* profile_options = nullptr);

struct SessionPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::session
