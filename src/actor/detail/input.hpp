#pragma once
// The local player's controls: keys, mouse buttons and wheel through the bindings, the pad
// state, mouse motion, or a running input script.
#include "actor/script/script.hpp"
#include "controls/controls.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "profile/profile.hpp"

namespace vorl::actor {

using Players = engine::Query<game::Intent&, const game::Loadout&, engine::With<game::Player>>;

// Writes the player character's intent for the frame; the sensitivity keys change the
// profile's mouse sensitivity and say so on the HUD.
void player_input(engine::Res<engine::Time<>> time,
                  engine::Res<engine::Time<engine::Real>> real_time,
                  engine::Res<engine::ButtonInput<engine::KeyCode>> keys,
                  engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
                  engine::Res<engine::AccumulatedMouseMotion> motion,
                  engine::Res<engine::AccumulatedMouseScroll> scroll,
                  engine::ResMut<controls::Pad> pad, engine::OptResMut<profile::Profile> profile,
                  engine::OptRes<game::TouchScreen> touch, engine::OptRes<game::Frozen> frozen,
                  engine::OptResMut<Script> script, engine::MessageWriter<game::Notice> notices,
                  Players players);

}  // namespace vorl::actor
