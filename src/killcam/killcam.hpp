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

// The killcam system in Update, in the character systems' camera stage.
struct KillcamPlugin : engine::Plugin {
    void build(engine::App& app) override;
};
struct KillcamSystems {};

}  // namespace vorl::killcam
