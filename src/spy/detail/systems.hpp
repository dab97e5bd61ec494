#pragma once
// The spy systems. Other modules order against SpySystems, never against these.
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/game.hpp"
#include "modes/modes.hpp"
#include "spy/spy.hpp"

namespace vorl::spy {

// Every mine shown to a local spy, a tracker's own to him, none without one local player.
void show(engine::Query<const Mine&, engine::Visibility&> mines,
          engine::Query<Entity, engine::Has<modes::Spy>, engine::With<game::Player>> players);

// Every mine goes at a new round.
void clear(engine::Commands commands, engine::MessageReader<game::NewRound> new_round,
           engine::Query<Entity, engine::With<Mine>> mines);

void test_afflict(engine::Res<engine::Time<>> time, engine::ResMut<AfflictTodo> todo,
                  engine::Query<Entity, engine::With<game::Player>> players,
                  engine::MessageWriter<game::Afflict> afflict);

// The affliction of a test hook's name.
game::Afflict affliction_of(std::string_view name, Entity target);

// ---- location ping --------------------------------------------------------------------------

// A camera's view of the world for the markers: the logical screen size and the projection.
struct View {
    glm::vec2 size{1280.0f, 720.0f};
    glm::mat4 world_to_camera{1.0f};
    std::optional<engine::render::Projection> projection;
};
// The logical viewport position of a world point, none when the view cannot place it.
std::optional<glm::vec2> project(const View& view, glm::vec3 world);
// Where a marker of the point `p` goes: on screen, or stacked at an edge (`left`, `right`: the
// markers already there this frame).
glm::vec2 place_marker(const View& view, glm::vec3 p, std::size_t& left, std::size_t& right);
// "Ann 12M".
std::string marker_label(const std::string& name, float distance);

void ping(engine::Commands commands, engine::Res<engine::Time<>> time,
          engine::Query<Entity, const engine::render::Camera&, const engine::GlobalTransform&,
                        const engine::render::Projection*, engine::With<engine::render::Camera3d>>
              cameras,
          engine::Query<engine::Has<modes::Spy>, engine::With<game::Player>> players,
          engine::Query<Entity, const engine::GlobalTransform&, const engine::Name*,
                        engine::With<modes::Located>, engine::Without<game::Dead>>
              located,
          engine::Query<Entity, const Blip&, engine::ui::Node&, engine::ui::Text&> markers,
          engine::ResMut<Seen> seen, engine::OptRes<engine::ui::UiScale> scale,
          engine::OptRes<engine::ui::UiTargets> targets);

// ---- mines ----------------------------------------------------------------------------------

void trigger(engine::Commands commands, engine::Res<engine::Time<>> time,
             engine::Query<Entity, const engine::GlobalTransform&, Mine&> mines,
             engine::Query<Entity, const engine::GlobalTransform&, engine::With<game::Vitals>,
                           engine::Without<game::Dead>>
                 living,
             engine::Query<Entity, const game::Team*> teams);

}  // namespace vorl::spy
