#pragma once
// The killcam: when another character kills the local player, the match camera glides from where
// it was onto a slow orbit around the killer until the player is alive again.
#include <cstdint>
#include <optional>

#include "col/col.hpp"
#include "combat/combat.hpp"
#include "engine/ecs.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"

namespace vorl::killcam {

struct Running {
    engine::Transform start;  // the match camera at the kill
    engine::Entity killer;
    float yaw_at_kill = 0.0f;
    float pitch_at_kill = 0.0f;
    float elapsed = 0.0f;
    float base_yaw = 0.0f;   // the horizontal direction from the killer to the victim
    float distance = 3.2f;   // orbit radius, 1.5 to 9 m
    bool seen_dead = false;  // the player has been seen dead since the kill
};

// Match-scoped: off at every match start.
struct Active {
    std::optional<Running> running;
};

// A 32-bit xorshift (13, 17, 5); a state of 0 starts from 0x2F6E2B1D.
struct Random {
    std::uint32_t state = 0;
    // In [0, 1): the new state's top 24 bits.
    float next();
};

void killcam(
    engine::Res<engine::Time<>> time, engine::OptRes<game::Settings> settings,
    engine::OptRes<game::Spectate> spectate, engine::OptRes<engine::AccumulatedMouseScroll> wheel,
    engine::OptRes<col::MapCollision> collision, engine::MessageReader<game::Killed> kills,
    engine::MessageWriter<combat::Vfx> vfx,
    engine::Query<engine::Entity, const game::Intent&, engine::Has<game::Dead>,
                  engine::With<game::Player>>
        player,
    engine::Query<const engine::GlobalTransform&, const game::HitShape*, const engine::Name*>
        lookup,
    engine::Query<engine::Transform&, engine::With<engine::render::Camera3d>,
                  engine::Without<game::Player>>
        camera,
    engine::ResMut<Active> active, engine::Local<Random> random);

struct KillcamPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::killcam
