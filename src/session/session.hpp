#pragma once
// The running match: rules, clock and result, teams, the pause and end-of-match panels with
// their buttons, the pause key, the cursor, the countdown and result sounds, and start vitals.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"
#include "game/game.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/links.hpp"
#include "session/rules.hpp"
#include "ui/components.hpp"
#include "view/shot.hpp"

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
// The tournament stage for a queue of n fighters.
std::string stage_text(const links::Round& round);
// The text colour of a result: VICTORY and DEFEAT have their own, anything else is light.
engine::ui::Color result_color(const std::string& result);

// ---- systems --------------------------------------------------------------------------------

void teams(engine::Res<Rules> rules, engine::Commands commands,
           engine::Query<Entity, engine::Has<game::Player>, engine::With<game::Score>,
                         engine::Without<game::Team>>
               fresh,
           engine::Query<const game::Team&> given);

void clock(
    engine::Res<engine::Time<>> time, engine::Res<Rules> rules, engine::OptRes<links::Round> round,
    engine::ResMut<Clock> clock, engine::Commands commands,
    engine::ResMut<engine::Time<engine::Virtual>> virtual_time,
    engine::Query<Entity, const game::Score&, engine::Has<game::Player>, const game::Team*> scores,
    engine::Query<const engine::Name&> names,
    engine::Query<const engine::Name&, engine::With<links::Berserker>> berserker);

void pause_key(engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<Clock> clock,
               engine::OptRes<game::Frozen> frozen, engine::OptRes<links::Lan> lan,
               engine::OptRes<PauseAt> pause_at, engine::OptRes<game::Hold> hold,
               engine::Commands commands,
               engine::ResMut<engine::Time<engine::Virtual>> virtual_time);

void panels(engine::Commands commands, engine::OptRes<game::Frozen> frozen,
            engine::OptRes<game::Hold> hold, engine::OptRes<links::ControlsOverlay> controls,
            engine::OptRes<links::GfxOverlay> gfx, engine::Res<Clock> clock,
            engine::OptRes<game::Settings> settings,
            engine::Query<Entity, engine::With<engine::render::Camera3d>> cameras,
            engine::Query<Entity, engine::With<PauseUi>> pause_roots,
            engine::Query<Entity, engine::With<EndUi>> end_roots,
            engine::Query<Entity, const Act&, engine::Has<ui::Chosen>> buttons,
            engine::MessageWriter<ui::UiSound> sounds);

void end_sounds(engine::Query<Entity, engine::Added<EndUi>> added, engine::Res<Clock> clock,
                engine::OptRes<profile::MatchGain> gain, engine::OptRes<profile::Profile> profile,
                engine::MessageWriter<ui::UiSound> sounds);

// The (round phase, round number) seen on the previous run.
struct CountdownMemory {
    std::optional<std::pair<std::uint8_t, std::uint32_t>> seen;
};
void countdown(engine::Res<Rules> rules, engine::OptRes<links::Round> round,
               engine::Local<CountdownMemory> memory, engine::MessageWriter<ui::UiSound> sounds);

void buttons(engine::Query<const engine::ui::Interaction&, const Act&,
                           engine::Changed<engine::ui::Interaction>>
                 changed,
             engine::Commands commands, engine::ResMut<engine::Time<engine::Virtual>> virtual_time,
             engine::OptResMut<game::Settings> settings,
             engine::OptResMut<profile::Profile> profile, engine::MessageWriter<phase::Leave> leave,
             engine::MessageWriter<engine::AppExit> exit);

void cursor(engine::OptRes<game::Frozen> frozen, engine::HasRes<view::Shot> shot,
            engine::OptResMut<engine::window::Window> window);

void start_vitals(engine::Res<StartVitals> start,
                  engine::Query<game::Vitals&, engine::Added<game::Player>> players);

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
