#pragma once
// The HUD root on the match camera with the ears of the match, and the text panels under it: the
// notice banner and the earnings line.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "hud/hud.hpp"
#include "profile/profile.hpp"
#include "session/rules.hpp"

namespace vorl::hud::panels {

using engine::Commands;
using engine::Entity;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::With;

// The banner's text node.
struct Banner {};
// The earnings line's text node.
struct Earned {};

// The banner's pop: seconds since the notice popped up, and the time left seen last frame.
struct Smooth {
    float pop_age = 0.0f;
    float last_left = 0.0f;
};

// Builds the panels' nodes under a new HUD root: the banner and the earnings line.
void build_panels(engine::ChildBuilder& root);

// With exactly one 3-D camera: the listener on it and the HUD root drawn on its view.
void spawn_ui(Commands commands, Query<Entity, With<engine::render::Camera3d>> cameras);

void banner(
    Res<Marks> marks, Res<engine::Time<engine::Real>> time,
    Query<engine::ui::Text&, engine::ui::TextColor&, engine::ui::UiTransform&, With<Banner>> texts,
    ResMut<Smooth> smooth);

// The index of the rank name of a level among n names.
std::size_t rank_index(std::uint32_t level, std::size_t n);
// The whole earnings line.
std::string earnings_line(std::uint32_t level, const profile::MatchGain& gain, std::uint32_t bounty,
                          const std::vector<std::string>& ranks);

void earned(Res<session::Clock> clock, Res<profile::MatchGain> gain, Res<profile::Profile> profile,
            engine::OptRes<profile::Ranks> ranks, Query<engine::ui::Text&, With<Earned>> texts);

}  // namespace vorl::hud::panels
