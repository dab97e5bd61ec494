/*
 * Declares the systems that time a match, pause it and show its panels; they work together through
 * shared resources and components. clock is the one that takes Clock mutably, while pause_key,
 * panels and end_sounds read it. The panels carry buttons with an Act, which the buttons system
 * reads when their interaction changes. clock, pause_key and buttons can each write the virtual
 * time, so a change to pausing has to consider all three.
 */
#pragma once
// The session's systems.
#include "engine/input.hpp"
#include "engine/window/window.hpp"
#include "profile/profile.hpp"
#include "session/session.hpp"
#include "ui/ui.hpp"
#include "view/shot.hpp"

namespace vorl::session {

// The (round phase, round number) seen on the previous run.
struct CountdownMemory {
    // Empty until a first pair has been stored, which keeps the first run apart from a change of
    // phase or round.
    std::optional<std::pair<std::uint8_t, std::uint32_t>> seen;
};

// The first query matches scored entities that have no Team yet, so one that has been given a team
// drops out of it; the second reads the teams already handed out.
void teams(engine::Res<Rules> rules, engine::Commands commands,
           engine::Query<Entity, engine::Has<game::Player>, engine::With<game::Score>,
                         engine::Without<game::Team>>
               fresh,
           engine::Query<const game::Team&> given);

void clock(
    engine::Res<engine::Time<>> time, engine::Res<Rules> rules, engine::OptRes<modes::Round> round,
    engine::ResMut<Clock> clock, engine::Commands commands,
    engine::ResMut<engine::Time<engine::Virtual>> virtual_time,
    engine::Query<Entity, const game::Score&, engine::Has<game::Player>, const game::Team*> scores,
    engine::Query<const engine::Name&> names,
    engine::Query<const engine::Name&, engine::With<modes::Berserker>> berserker);

void pause_key(engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys, engine::Res<Clock> clock,
               engine::OptRes<game::Frozen> frozen, engine::OptRes<net::Lan> lan,
               engine::OptRes<PauseAt> pause_at, engine::OptRes<game::Hold> hold,
               engine::OptRes<controls::Overlay> controls, engine::OptRes<gfx::Overlay> gfx,
               engine::Commands commands,
               engine::ResMut<engine::Time<engine::Virtual>> virtual_time);

// The optional overlays say that a page is asked for, the two HasRes flags whether it exists. Both
// are needed to decide if the pause panel must give way.
void panels(engine::Commands commands, engine::OptRes<game::Frozen> frozen,
            engine::OptRes<game::Hold> hold, engine::OptRes<controls::Overlay> controls,
            engine::OptRes<gfx::Overlay> gfx, engine::HasRes<controls::Page> controls_built,
            engine::HasRes<gfx::Page> gfx_built, engine::Res<Clock> clock,
            engine::OptRes<game::Settings> settings,
            engine::Query<Entity, engine::With<engine::render::Camera3d>> cameras,
            engine::Query<Entity, engine::With<PauseUi>> pause_roots,
            engine::Query<Entity, engine::With<EndUi>> end_roots,
            engine::Query<Entity, const Act&, engine::Has<ui::Chosen>> buttons,
            engine::MessageWriter<ui::UiSound> sounds);

// Added<EndUi> matches when the end panel has just been spawned, which ties the sounds to that
// moment instead of every run.
void end_sounds(engine::Query<Entity, engine::Added<EndUi>> added, engine::Res<Clock> clock,
                engine::OptRes<profile::MatchGain> gain, engine::OptRes<profile::Profile> profile,
                engine::MessageWriter<ui::UiSound> sounds);

void countdown(engine::Res<Rules> rules, engine::OptRes<modes::Round> round,
               engine::Local<CountdownMemory> memory, engine::MessageWriter<ui::UiSound> sounds);

// The Changed filter limits the work to buttons whose interaction is new, so a button held down
// isn't handled again on each run.
void buttons(engine::Query<const engine::ui::Interaction&, const Act&,
                           engine::Changed<engine::ui::Interaction>>
                 changed,
             engine::Commands commands, engine::ResMut<engine::Time<engine::Virtual>> virtual_time,
             engine::OptResMut<game::Settings> settings,
             engine::OptResMut<profile::Profile> profile, engine::MessageWriter<phase::Leave> leave,
             engine::MessageWriter<engine::AppExit> exit);

void cursor(engine::OptRes<game::Frozen> frozen, engine::HasRes<view::Shot> shot,
            engine::OptResMut<engine::window::Window> window);

// Applies to players just added; those already present are not matched again.
void start_vitals(engine::Res<StartVitals> start,
                  engine::Query<game::Vitals&, engine::Added<game::Player>> players);

}  // namespace vorl::session
