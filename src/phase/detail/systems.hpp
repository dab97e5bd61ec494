/*
 * Once boot has picked the first screen, begin_load, spawn_loading and start_loading_job run in
 * that order on entering Loading, poll hands the job's result to enter_match, and end_match or
 * clear removes a screen's entities when it is left.
 */
#pragma once
// The phase module's systems and the steps of its loading and match entry.
#include "phase/phase.hpp"
#include "view/shot.hpp"

namespace vorl::phase {

void boot(engine::Query<engine::Entity> all, engine::OptRes<Launch> launch,
          engine::ResMut<engine::NextState<Screen>> next, engine::Commands commands);

void begin_load(engine::World& world);

void spawn_loading(engine::World& world);

void start_loading_job(engine::World& world);

void poll(engine::OptResMut<LoadJob> job, engine::HasRes<view::Shot> shot,
          engine::OptResMut<Launch> launch, engine::ResMut<engine::NextState<Screen>> next,
          engine::MessageWriter<engine::AppExit> exit, engine::Commands commands);

void enter_match(engine::World& world);

void leave(engine::MessageReader<Leave> leaves, engine::ResMut<engine::NextState<Screen>> next,
           engine::OptResMut<Launch> launch);

// Runs just before leave and writes at most one message per match, since it sets the left flag of
// MatchEntered.
void leave_at_hook(engine::OptRes<Hooks> hooks, engine::Res<engine::Time<>> time,
                   engine::OptResMut<MatchEntered> entered, engine::MessageWriter<Leave> out);

void end_match(engine::World& world);

void clear(engine::World& world);

}  // namespace vorl::phase
