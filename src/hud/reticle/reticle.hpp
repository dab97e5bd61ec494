#pragma once
// The reticle at the screen centre: the dot and four arms whose gap opens with movement and
// sustained fire, the hit and kill markers, the rising damage numbers, and the red arcs around
// the centre that point at the last attackers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"

namespace vorl::hud::reticle {

using engine::Entity;
using engine::Query;
using engine::With;
using engine::Without;

// The reticle's root.
struct Cross {};
// 0 top, 1 right, 2 bottom, 3 left.
struct Arm {
    std::uint32_t index = 0;
};
// A spoke group: false the hit marker, true the kill marker.
struct Burst {
    bool kill = false;
};
struct Spoke {
    bool kill = false;
};
// A damage number's slot, 0..5.
struct Num {
    std::uint32_t slot = 0;
};
// An arc around the centre; it shows attacker record `index`.
struct Indicator {
    std::uint32_t index = 0;
};

struct Number {
    enum class Phase : std::uint8_t { Free, Fresh, Shown };
    Phase phase = Phase::Free;
    float age = 0.0f;    // 0 at birth, 1 at the end of its 0.75 s
    float drift = 0.0f;  // horizontal pixels at the end of its life
    std::int32_t amount = 0;
    bool headshot = false;
};

struct Reticle {
    std::array<Number, 6> numbers{};
    float kick = 0.0f;
    float since_shot = 0.0f;
    glm::vec3 last_position{0.0f};
    float movement = 0.0f;
    float hit_timer = 0.0f;
    float kill_timer = 0.0f;
    std::uint32_t random = 0;
    // Kill messages read but left for the next frame (at most one kill marker a frame).
    std::vector<game::Killed> held_kills;
};

inline constexpr std::uint32_t kSeed = 0x2545F491u;

// ---- rules --------------------------------------------------------------------------------

// The slot a new number takes: the first free one, else the oldest (the higher index on ties).
std::size_t pick_slot(const std::array<Number, 6>& numbers);
// Rounded half away from zero, saturating, NaN 0.
std::int32_t round_amount(float amount);
// The arm gap in pixels.
float arm_gap(bool fixed, float movement, float vertical_speed, float kick);
// The rotation of an arc towards `source` seen from a camera (radians, clockwise, 0 ahead).
float arc_angle(const engine::GlobalTransform& camera, glm::vec3 source);

void plugin(engine::App& app);

// ---- systems ------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots);

using PlayerQuery = Query<Entity, const engine::GlobalTransform&, const game::Loadout&,
                          engine::Has<game::Dead>, With<game::Player>>;

void update(engine::Res<engine::Time<engine::Real>> time, engine::OptRes<actor::ActorData> data,
            engine::OptRes<game::Settings> settings, engine::ResMut<Reticle> reticle,
            engine::MessageReader<game::Fire> fires, engine::MessageReader<game::Damage> damage,
            engine::MessageReader<game::Killed> kills, PlayerQuery players,
            Query<const engine::GlobalTransform&> placed,
            Query<engine::Visibility&, With<Cross>> roots,
            Query<const Arm&, engine::ui::Node&> arms,
            Query<const Burst&, engine::ui::UiTransform&, Without<Num>> groups,
            Query<const Spoke&, engine::ui::BackgroundColor&> spokes,
            Query<const Num&, engine::ui::UiTransform&, engine::ui::Text&, engine::ui::TextFont&,
                  engine::ui::TextColor&, engine::ui::TextShadow&, Without<Burst>>
                numbers);

void indicators(
    engine::Res<Hurt> hurt, Query<const engine::GlobalTransform&> placed,
    Query<const engine::GlobalTransform&, With<engine::render::Camera3d>> cameras,
    Query<const Indicator&, engine::ui::UiTransform&, engine::Visibility&, const engine::Children*,
          Without<Cross>, Without<Num>, Without<Burst>>
        roots,
    Query<engine::ui::BackgroundColor*, engine::ui::BoxShadow*, Without<Spoke>, Without<Indicator>>
        segments);

}  // namespace vorl::hud::reticle
