#pragma once
// Input scripts: timed steps of held keys, "w+attack:0.5;wait:1;yaw=90+jump:0.2".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/result.hpp"

namespace vorl::actor {

struct ScriptStep {
    std::optional<std::uint32_t> switch_to;  // loadout slot index
    const char* emote = nullptr;             // "wave", "bow", "cry", "laugh", "dance"
    bool forward = false, back = false, left = false, right = false;
    bool jump = false, fire = false, reload = false, guard = false, taunt = false;
    bool score = false;  // the "tab" key: shows the scoreboard
    bool dash = false;
    std::optional<float> set_pitch;  // radians
    std::optional<float> set_yaw;    // radians
    float seconds = 0.0f;
};

// Steps separated by ";", items of a step joined by "+", then ":" and the seconds. Items: jump,
// dash, attack, guard, reload, taunt, tab, w, a, s, d, wait, a digit 1-9 (slot digit - 1), an
// emote name, or a view setting yaw=DEGREES / pitch=DEGREES, applied as the step begins.
engine::Result<std::vector<ScriptStep>> parse_script(std::string_view text);

// The script's length in seconds: the sum of its steps.
float script_seconds(const std::vector<ScriptStep>& steps);

// A script being played on the local player's character: inserted at match entry when the
// command line names one, and never removed during the match.
struct Script {
    std::vector<ScriptStep> steps;
    std::size_t index = 0;    // the first step that has not finished
    float step_start = 0.0f;  // script time at which that step began
    float start = 0.0f;       // game time at which the script begins
    bool entered = false;     // that step has applied its view settings
};

// Advances the script to script time `t` (game time minus `start`) and returns the step that
// acts now, or null before the start and after the end. Every step entered on the way sets
// `yaw` and `pitch` as it asks, also one that begins and ends within the frame.
const ScriptStep* replay(Script& script, float t, float& yaw, float& pitch);

}  // namespace vorl::actor
