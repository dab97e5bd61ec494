// The local player's character and the match camera, made once when a match is entered.
#include <cmath>

#include "actor/detail/systems.hpp"
#include "engine/exit.hpp"
#include "game/angles.hpp"
#include "view/camera.hpp"

namespace vorl::actor {

void spawn_player(ActorSpawner spawner, engine::Res<PlayerSetup> setup,
                  engine::MessageWriter<engine::AppExit> exit) {
    // The first spawn point, lifted 0.1 m so the feet start clear of the floor.
    glm::vec3 start(0.0f, 0.1f, 0.0f);
    glm::vec3 facing(0.0f, 0.0f, -1.0f);
    if (!spawner.data->spawn_points.empty()) {
        const level::SpawnPoint& p = spawner.data->spawn_points.front();
        start = p.position + glm::vec3(0.0f, 0.1f, 0.0f);
        facing = p.direction;
    }
    SpawnSpec spec;
    spec.name = setup->name.empty() ? "Player" : setup->name;
    spec.position = setup->at.value_or(start);
    spec.yaw = setup->yaw.value_or(game::heading_of(facing));
    spec.items = setup->items;
    spec.look = setup->look;
    spec.woman = setup->woman;
    // A match without the player's character is no match: the run ends with the reason, with
    // 2 when it is an item the command line chose.
    auto character = spawn_character(spawner, spec);
    if (!character) {
        const engine::Error& e = character.error();
        if (e.kind != engine::ErrorKind::InvalidInput || setup->items_from.empty())
            return engine::fatal(exit, 1, "actor",
                                 "the player's character cannot be built: ", e.text);
        engine::fatal(exit, setup->items_from_line ? 2 : 1, "actor",
                      "the player's character cannot be built: ", e.text, " (the items of ",
                      setup->items_from, ")");
    }
}

void spawn_camera(engine::Commands commands,
                  engine::ResMut<engine::Assets<engine::render::Image>> images,
                  engine::OptRes<view::Shot> shot) {
    view::camera_bundle(commands, *images, static_cast<bool>(shot), glm::vec3(0.0f),
                        glm::vec3(0.0f, 0.0f, -1.0f));
}

}  // namespace vorl::actor
