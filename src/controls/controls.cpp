/*
 * Answers two questions about a stored binding, whether it is active in this frame and what text
 * names it, and hooks the capture system into the schedule. A binding is a kind plus a code, and
 * the kind decides what the code means: an index into kBindableKeys for a key, a button number for
 * the mouse, nothing for the wheel. An action is tested by trying its primary slot and then its
 * secondary one. The plugin creates the panel and pad state and fixes where ControlsSystems runs
 * in PreUpdate and in Update.
 */
#include "controls/controls.hpp"

#include "engine/ui/ui_plugin.hpp"
#include "game/order.hpp"
#include "phase/phase.hpp"
#include "profile/tables.hpp"

namespace vorl::controls {

namespace {

// Changes ASCII letters only; other bytes pass through, whatever the locale.
std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Tries the fixed table, then the prefixes, then a scan that spells out Numpad: "KeyW" gives "W",
// "ArrowUp" gives "UP", "Numpad7" gives "NUM 7" and "Space" gives "SPACE".
std::string key_label(std::string_view name) {
    // The table has to be searched first: "NumpadAdd" would otherwise reach the scan and come out
    // as "NUM ADD".
    static constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
        {"Minus", "-"},           {"Backslash", "\\"},
        {"Equal", "="},           {"Semicolon", ";"},
        {"Quote", "'"},           {"NumpadAdd", "NUM +"},
        {"Comma", ","},           {"ShiftRight", "R-SHIFT"},
        {"Slash", "/"},           {"ControlLeft", "L-CTRL"},
        {"PageUp", "PG UP"},      {"BracketLeft", "["},
        {"Insert", "INS"},        {"NumpadEnter", "NUM ENT"},
        {"Period", "."},          {"ControlRight", "R-CTRL"},
        {"AltLeft", "L-ALT"},     {"BracketRight", "]"},
        {"AltRight", "R-ALT"},    {"NumpadDivide", "NUM /"},
        {"CapsLock", "CAPS"},     {"IntlBackslash", "ISO \\"},
        {"PageDown", "PG DN"},    {"NumpadDecimal", "NUM ."},
        {"ShiftLeft", "L-SHIFT"}, {"NumpadSubtract", "NUM -"},
        {"Backquote", "`"},       {"NumpadMultiply", "NUM *"}};
    for (auto [from, to] : kFixed)
        if (name == from) return std::string(to);
    if (name.starts_with("Key")) return upper(std::string(name.substr(3)));
    // Both prefixes are five letters long, so one cut serves both.
    if (name.starts_with("Digit") || name.starts_with("Arrow"))
        return upper(std::string(name.substr(5)));
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        if (name.substr(i).starts_with("Numpad")) {
            out += "NUM ";
            i += 6;
        } else {
            out += name[i++];
        }
    }
    return upper(out);
}

bool slot_active(const BindingContext& c, const profile::Binding& b, bool just) {
    using Kind = profile::Binding::Kind;
    switch (b.kind) {
        case Kind::None:
            return false;
        case Kind::Key: {
            // The code indexes the key table, so a number beyond its end counts as inactive
            // instead of reading outside it.
            if (b.code >= profile::kBindableKeys.size()) return false;
            const engine::KeyCode key = profile::kBindableKeys[b.code];
            return just ? c.keys.just_pressed(key) : c.keys.pressed(key);
        }
        case Kind::Mouse: {
            if (b.code >= static_cast<std::uint16_t>(engine::MouseButton::Count)) return false;
            const auto button = static_cast<engine::MouseButton>(b.code);
            return just ? c.mouse.just_pressed(button) : c.mouse.pressed(button);
        }
        case Kind::WheelUp:
            // The wheel has no held state, so `just` makes no difference here. Zero or NaN
            // movement activates neither direction.
            return c.wheel > 0.0f;
        case Kind::WheelDown:
            return c.wheel < 0.0f;
    }
    return false;
}

}  // namespace

bool binding_active(const BindingContext& context, Action action, bool just) {
    if (action >= kActions) return false;
    const profile::BindingPair& pair = context.bindings[action];
    return slot_active(context, pair.primary, just) || slot_active(context, pair.secondary, just);
}

std::string binding_label(const profile::Binding& b) {
    using Kind = profile::Binding::Kind;
    switch (b.kind) {
        case Kind::None:
            return {};
        case Kind::Key:
            // A code outside the table gives the same empty text as an empty slot.
            return b.code < profile::kBindableKeys.size()
                       ? key_label(engine::key_name(profile::kBindableKeys[b.code]))
                       : "";
        case Kind::Mouse:
            // Codes start at 0 and labels at 1, so code 0 reads "MOUSE 1".
            return "MOUSE " + std::to_string(b.code + 1);
        case Kind::WheelUp:
            return "WHEEL UP";
        case Kind::WheelDown:
            return "WHEEL DN";
    }
    return {};
}

const std::array<profile::BindingPair, 25>& default_bindings() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const profile::Controls defaults = profile::default_controls();
    return defaults.bindings;
}

void ControlsPlugin::build(engine::App& app) {
    phase::MatchApp::init_match_resource<Pad>(app);
    app.init_resource<Panel>();
    // An input taken for a binding is gone before the buttons, the pause panel or play see it.
    app.add_systems(engine::PreUpdate, engine::SystemConfigs(&capture)
                                           .in_set(ControlsSystems{})
                                           .before(engine::ui::UiSystems::Focus));
    game::order_keys(app);
    app.configure_sets(engine::PreUpdate,
                       engine::SetConfigs(ControlsSystems{}).in_set(game::Keys::Capture));
    // The panel's clicks, drags and save come before the frame's gameplay and its users of the
    // profile, so a new binding or mouse setting acts in the same frame; in the menu they follow
    // the menu's own presses, which may change the profile or the page first.
    app.configure_sets(engine::Update, engine::SetConfigs(ControlsSystems{})
                                           .after(phase::MenuSystems{})
                                           .before(game::GameplaySystems{}));
}

}  // namespace vorl::controls
