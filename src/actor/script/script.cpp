/*
 * Turns the text of an input script into timed steps and plays them back against a clock. Parsing
 * is all or nothing: the first bad step ends it with an InvalidInput error, and no partial list is
 * returned. Playback keeps its position in the Script passed to it, so successive calls must bring
 * times that do not go back.
 */
#include "actor/script/script.hpp"

#include "engine/number.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace vorl::actor {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

// Returns a view into the same text, so the result lives only as long as the caller's string.
std::string_view trim(std::string_view s) {
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

engine::Error fail(std::string text) {
    return engine::Error(engine::ErrorKind::InvalidInput, std::move(text));
}

}  // namespace

// Cuts the text at each `;`, then each step at its last `:`, then the left part at each `+`. Blank
// steps are dropped, so a trailing `;` does no harm, and an empty text gives an empty list.
engine::Result<std::vector<ScriptStep>> parse_script(std::string_view text) {
    std::vector<ScriptStep> steps;
    while (!text.empty()) {
        auto semi = text.find(';');
        std::string_view step_text = trim(text.substr(0, semi));
        text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
        if (step_text.empty()) continue;

        auto colon = step_text.rfind(':');
        if (colon == std::string_view::npos)
            return fail("missing `:` in " + std::string(step_text));
        auto seconds = engine::parse_f32(trim(step_text.substr(colon + 1)));
        if (!seconds || *seconds < 0) return fail("bad seconds in " + std::string(step_text));

        ScriptStep step;
        step.seconds = *seconds;
        std::string_view keys = step_text.substr(0, colon);
        // Runs at least once, so a step with no keys, such as ":1", fails as an unknown key; a
        // pause has to say `wait`.
        while (true) {
            auto plus = keys.find('+');
            std::string_view key = trim(keys.substr(0, plus));
            keys = plus == std::string_view::npos ? std::string_view() : keys.substr(plus + 1);
            if (auto eq = key.find('='); eq != std::string_view::npos) {
                std::string_view name = trim(key.substr(0, eq));
                if (name != "yaw" && name != "pitch")
                    return fail("unknown setting " + std::string(name));
                auto deg = engine::parse_f32(trim(key.substr(eq + 1)));
                // A later setting of the same name in one step replaces the earlier one. 90
                // degrees are stored as about 1.5708.
                if (!deg) return fail("bad number in " + std::string(key));
                (name == "yaw" ? step.set_yaw : step.set_pitch) = *deg * kRadiansPerDegree;
            } else if (key == "w") {
                step.forward = true;
            } else if (key == "s") {
                step.back = true;
            } else if (key == "a") {
                step.left = true;
            } else if (key == "d") {
                step.right = true;
            } else if (key == "jump") {
                step.jump = true;
            } else if (key == "dash") {
                step.dash = true;
            } else if (key == "attack") {
                step.fire = true;
            } else if (key == "guard") {
                step.guard = true;
            } else if (key == "reload") {
                step.reload = true;
            } else if (key == "taunt") {
                step.taunt = true;
            } else if (key == "tab") {
                step.score = true;
            } else if (key == "wait") {
                // no key held
            } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
                // Key 1 is slot 0 and key 9 is slot 8; whether the loadout has that slot is not
                // checked here.
                step.switch_to = static_cast<std::uint32_t>(key[0] - '1');
            } else if (key == "wave" || key == "bow" || key == "cry" || key == "laugh" ||
                       key == "dance") {
                // The step keeps a pointer to one of these literals, not to the key, whose text
                // may be gone by the time the script plays.
                static constexpr const char* kEmotes[] = {"wave", "bow", "cry", "laugh", "dance"};
                for (const char* e : kEmotes)
                    if (key == e) step.emote = e;
            } else {
                return fail("unknown key " + std::string(key));
            }
            if (plus == std::string_view::npos) break;
        }
        steps.push_back(step);
    }
    return steps;
}

float script_seconds(const std::vector<ScriptStep>& steps) {
    float sum = 0;
    for (const auto& s : steps) sum += s.seconds;
    return sum;
}

// The returned pointer refers into `script.steps`, so it holds only while that vector is left
// unchanged.
const ScriptStep* replay(Script& script, float t, float& yaw, float& pitch) {
    if (t < 0.0f) return nullptr;
    while (script.index < script.steps.size()) {
        const ScriptStep& step = script.steps[script.index];
        // View settings are applied once per step, so changes the caller makes to the view during
        // the step are not overwritten.
        if (!script.entered) {
            if (step.set_yaw) yaw = *step.set_yaw;
            if (step.set_pitch) pitch = *step.set_pitch;
            script.entered = true;
        }
        if (t < script.step_start + step.seconds) return &step;
        // The start moves on by the step's length, not to `t`, so long frames do not stretch the
        // script. With steps of 0.5 s and 1 s, t = 0.6 finishes the first and returns the second,
        // which still ends at 1.5.
        script.step_start += step.seconds;
        ++script.index;
        script.entered = false;
    }
    return nullptr;
}

}  // namespace vorl::actor
