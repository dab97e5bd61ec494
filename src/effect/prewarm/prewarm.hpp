#pragma once
// The effect warm-up: on the second frame of a match with a single 3-D camera, every common
// effect model is asked for once, at a thousandth of its size, 1 m in front of the camera. A
// folder of its own because it writes combat's requests in the match phase, both of which build
// on the effect module.
#include <array>
#include <cstdint>
#include <string_view>

#include "combat/combat.hpp"
#include "effect/effect.hpp"
#include "engine/app.hpp"
#include "engine/query.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"
#include "engine/transform.hpp"

namespace vorl::effect {

// Frames of this match with exactly one 3-D camera, up to 255. Reset when a match is left.
struct WarmFrames {
    std::uint8_t frames = 0;
};

// The effects asked for, in this order.
inline constexpr std::array<std::string_view, 18> kWarmList = {
    "flame_pistol",
    "flame_rifle",
    "flame_mg",
    "flame_shotgun",
    "ef_sword_flash",
    "sword_damage1",
    "sword_damage2",
    "sword_damage3",
    "rocket_effect",
    "rocket_smoke",
    "ef_exgrenade",
    "ef_gre_ex",
    "ef_heal_instant",
    "ef_repair_instant",
    "ef_heal_overtime_begin",
    "ef_heal_overtime",
    "ef_repair_overtime_begin",
    "ef_repair_overtime",
};

void warm(
    engine::Query<const engine::GlobalTransform&, engine::With<engine::render::Camera3d>> cameras,
    engine::MessageWriter<combat::Vfx> vfx, engine::ResMut<WarmFrames> frames);

// Registers WarmFrames for the match and runs warm in the match.
struct WarmFxPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::effect
