#pragma once
// The graphics and sound panel: the PRESET, IMAGE, SCREEN EFFECTS and LIGHTING sections that edit
// the profile's graphics record, the systems that react to its buttons and sliders and keep its
// texts current, and the in-match overlay.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/audio/audio.hpp"
#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/game.hpp"
#include "gfx/settings/settings.hpp"
#include "output/output.hpp"
#include "profile/profile.hpp"
#include "ui/components.hpp"

namespace vorl::gfx {

// A clickable element of the panel (every one but the slider tracks).
struct Ctl {
    enum class Kind : std::uint8_t {
        Preset,
        Step,
        Tonemap,
        AntiAlias,
        Aniso,
        FrameLimit,
        Vsync,
        Output,
        Done
    };
    Kind kind = Kind::Preset;
    std::int8_t direction = 0;  // Step, Output: -1 or +1
    std::uint16_t value = 0;    // Step: the slider row; the others: the preset, index or number

    static Ctl preset(std::uint8_t p) { return {Kind::Preset, 0, p}; }
    static Ctl step(std::int8_t d, std::uint8_t row) { return {Kind::Step, d, row}; }
    static Ctl tonemap(std::uint8_t i) { return {Kind::Tonemap, 0, i}; }
    static Ctl anti_alias(std::uint8_t i) { return {Kind::AntiAlias, 0, i}; }
    static Ctl aniso(std::uint16_t level) { return {Kind::Aniso, 0, level}; }
    static Ctl frame_limit(std::uint16_t fps) { return {Kind::FrameLimit, 0, fps}; }
    static Ctl vsync(std::uint8_t on) { return {Kind::Vsync, 0, on}; }
    static Ctl output(std::int8_t d) { return {Kind::Output, d, 0}; }
    static Ctl done() { return {Kind::Done}; }
    friend bool operator==(const Ctl&, const Ctl&) = default;
};
// A slider track, and the fill bar inside it: the slider row.
struct Slider {
    std::uint8_t row = 0;
};
struct Fill {
    std::uint8_t row = 0;
};
// A text the refresh rewrites: 0-21 the value of that slider row, 22 the preset description, 23
// and above the audio output's label.
struct Show {
    std::uint8_t value = 0;
};
inline constexpr std::uint8_t kShowPreset = 22;
inline constexpr std::uint8_t kShowOutput = 23;
// The root node of the in-match overlay.
struct OverlayRoot {};
// The slider track being dragged, from its press to the release of the left button.
struct Panel {
    std::optional<engine::Entity> drag;
};

// The width both callers pass: three sections of 596 with two gaps of 16.
inline constexpr float kPanelWidth = 1820.0f;

// Builds the panel's sections as children of the parent, with DONE at the end of the PRESET row
// when asked.
void build_panel(engine::ChildBuilder& parent, float width, bool with_done);
// "+0.2 EV", "90 deg", "x1.0", "RETAIL", "OFF" or "105%" for a slider row's value.
std::string value_text(std::uint8_t row, float value);
// The description of the preset the record matches (0, 1, 2, or kCustom).
std::string_view preset_description(std::uint8_t preset);
// The value one step (d = -1, +1) from v on a slider row, and the value at t (0 to 1) along its
// track, each on the row's grid, rounded to two decimals and kept in its range.
float stepped(std::uint8_t row, float v, std::int8_t d);
float track_value(std::uint8_t row, float t);

// Presets, steps, choices and the audio output from the pressed elements; DONE closes the overlay.
void clicks(engine::Query<const engine::ui::Interaction&, const Ctl&,
                          engine::Changed<engine::ui::Interaction>>
                pressed,
            engine::OptResMut<profile::Profile> profile, engine::OptResMut<output::Outputs> outputs,
            engine::Commands commands);
// Sets a slider from the cursor along its track while the left button holds it.
void drag(engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
          engine::Query<engine::Entity, const engine::ui::Interaction&, const Slider&,
                        const engine::ui::RelativeCursorPosition&>
              tracks,
          engine::ResMut<Panel> panel, engine::OptResMut<profile::Profile> profile);
// Keeps the value texts, the description, the fill bars and the chosen marks in step with the
// record; writes only what differs.
void refresh(engine::OptRes<profile::Profile> profile, engine::OptRes<output::Outputs> outputs,
             engine::Query<const Show&, engine::ui::Text&> shows,
             engine::Query<const Fill&, engine::ui::Node&> fills,
             engine::Query<engine::Entity, const Ctl&, engine::Has<ui::Chosen>> elements,
             engine::Commands commands);
// Opens the in-match overlay while asked for and the match is paused; closes it otherwise.
void overlay(engine::Commands commands, engine::OptRes<Overlay> asked,
             engine::HasRes<game::Frozen> frozen,
             engine::Query<engine::Entity, engine::With<engine::render::Camera3d>> cameras,
             engine::Query<engine::Entity, engine::With<OverlayRoot>> roots);

// Takes a reading of the audio outputs once it has arrived (the first one starts by itself) and
// the step asked for with it.
void take_outputs(engine::OptResMut<profile::Profile> profile,
                  engine::OptResMut<output::Outputs> outputs);
// The audio system's device for a stored output: the one named by the output's description,
// else one whose name ends with it, else one holding the output's own name; none when the
// system offers no such device.
std::optional<std::string> device_for(const std::vector<std::string>& devices,
                                      const std::vector<output::Output>& list,
                                      std::string_view output);
// What the routing last asked of the audio device.
struct Routed {
    std::optional<std::string> applied;  // the record's output it acted on
    std::optional<std::string> waiting;  // the device asked for, until it has been re-opened
};
// Re-opens the audio device when the record's output changes (and at start-up): with the
// device the audio system offers for it. When it offers none, or the device does not open,
// it says so in the log and as a HUD notice and the sound stays where it plays.
void route_audio(engine::OptRes<profile::Profile> profile, engine::OptRes<output::Outputs> outputs,
                 engine::OptResMut<engine::audio::AudioDevice> device,
                 engine::MessageWriter<game::Notice> notices, engine::Local<Routed> routed);

// The panel's systems in the graphics chain (after the settings are applied, before they are
// saved), the drag state, and the mark that the graphics page is built.
struct PanelPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::gfx
