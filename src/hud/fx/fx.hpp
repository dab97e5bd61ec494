#pragma once
// The HUD's screen effects: the damage report of the last death, screen blood splats with the
// low-health corners, blood on the lens with its vignette, and the bars over team mates.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "level/level.hpp"

namespace vorl::hud::fx {

using engine::Commands;
using engine::Entity;
using engine::Has;
using engine::MessageReader;
using engine::OptRes;
using engine::Query;
using engine::Res;
using engine::ResMut;
using engine::With;
using engine::Without;
using Image = engine::image::Image;
using RealTime = engine::Time<engine::Real>;

// ---- damage report ----------------------------------------------------------------------------

// Hits taken by the local player in the current life, per attacker in first-hit order.
struct Taken {
    struct Entry {
        Entity attacker;
        float health = 0.0f;
        float armour = 0.0f;
        std::uint32_t hits = 0;
    };
    std::vector<Entry> entries;
};

// The report of the local player's last death.
struct Report {
    struct Killer {
        std::string name;
        std::string weapon;
    };
    struct Left {
        float health = 0.0f;
        float armour = 0.0f;
    };
    std::optional<Killer> killer;  // none for a self-kill and before the first death
    float taken_health = 0.0f;
    float taken_armour = 0.0f;
    std::optional<Left> killer_left;
    std::uint32_t hits = 0;
};

// The report's log line (without the module prefix).
std::string report_line(double game_seconds, const Report& report);

void report(MessageReader<combat::Wounded> wounds, MessageReader<game::Killed> kills,
            MessageReader<game::NewRound> rounds, ResMut<Taken> taken, ResMut<Report> report,
            OptRes<actor::ActorData> data, Query<Entity, With<game::Player>> players,
            Query<const engine::Name&> names, Query<const game::Vitals&> vitals,
            Res<engine::Time<>> time);

// ---- screen blood -----------------------------------------------------------------------------

inline constexpr std::size_t kSplats = 12;
inline constexpr std::size_t kLenses = 40;
inline constexpr float kSplatLife = 1.8f;

// One node of the splat pool; idle from an age of 1.8 s on.
struct Splat {
    float age = kSplatLife;
    float peak = 0.0f;
};
// One of the four low-health corner images.
struct Corner {};

// Counters and generator states of the splats and the lens marks, per match.
struct Blood {
    std::uint64_t splats = 0;
    std::uint64_t lenses = 0;
    std::uint32_t splat_rng = 0;
    float lens_level = 0.0f;
    std::uint32_t lens_rng = 0;
};

// Loads the five blood marks and spawns the 12 splat nodes and the 4 corners under the root. A
// mark that cannot be had ends the run (exit 1) with the text naming the file.
void spawn_pools(Commands commands, Query<Entity, With<Root>> roots, Res<level::Level> level,
                 ResMut<engine::Assets<Image>> images, engine::MessageWriter<engine::AppExit> exit);

void splat(MessageReader<combat::Wounded> wounds, Query<Entity, With<game::Player>> players,
           Res<game::Settings> settings, Res<RealTime> time,
           Query<Splat&, engine::ui::Node&, engine::ui::UiTransform&, engine::ui::ImageNode&,
                 engine::Visibility&, Without<Corner>>
               pool,
           ResMut<Blood> blood);

// The corners' opacity for severity g at real time t; g 0 hides them.
float corner_opacity(float g, float t);
void low_blood(Res<game::Settings> settings, Res<RealTime> time,
               Query<const game::Vitals&, Has<game::Dead>, With<game::Player>> players,
               Query<engine::ui::ImageNode&, engine::Visibility&, With<Corner>> corners);

// ---- lens -------------------------------------------------------------------------------------

// One lens pool node; idle while age = life.
struct Lens {
    float x = 0.0f, y = 0.0f;
    float age = 0.0f;
    float life = 0.0f;
    float peak = 0.0f;
    float size = 0.0f;
    float trickle_at = std::numeric_limits<float>::max();
    float trickle = 0.0f;
    float trickle_len = 0.0f;
};
// The streak child of a lens node, and the full-screen vignette.
struct Trail {};
struct Vignette {};

// The lens images, made once per HUD and kept for the run.
struct LensArt {
    std::vector<engine::Handle<Image>> drops;
    std::vector<engine::Handle<Image>> streaks;
    std::vector<engine::Handle<Image>> blots;
    engine::Handle<Image> streak;
    engine::Handle<Image> ring;
};

// 96 x 96 droplet images, plain or streaked, the same for the same seed and kind.
Image droplet_image(std::uint32_t seed, bool streaked);
// 16 x 64: a wavy vertical run of blood; 128 x 128: dark red towards the edges.
Image streak_image();
Image ring_image();
// 128 x 128: a blood pool for the blots.
Image pool_image(std::uint32_t seed);

void spawn_lens(Commands commands, Query<Entity, With<Root>> roots,
                ResMut<engine::Assets<Image>> images);

void lens(MessageReader<combat::Wounded> wounds,
          Query<Entity, Has<game::Dead>, With<game::Player>> players, Res<game::Settings> settings,
          Res<RealTime> time, Res<LensArt> art,
          Query<const engine::ui::ComputedNode&, With<Root>> roots,
          Query<Lens&, engine::ui::Node&, engine::ui::UiTransform&, engine::ui::ImageNode&,
                engine::Visibility&, const engine::Children*, Without<Trail>>
              drops,
          Query<engine::ui::Node&, engine::ui::ImageNode&, With<Trail>, Without<Lens>> trails,
          Query<engine::ui::ImageNode&, engine::Visibility&, With<Vignette>, Without<Lens>,
                Without<Trail>>
              vignettes,
          ResMut<Blood> blood);

// ---- team-mate bars ---------------------------------------------------------------------------

struct Barred {};
struct MateRoot {};
struct Mate {
    Entity character;
};
struct MateBar {
    Meter kind = Meter::Health;
};
struct MateAmmo {
    std::optional<std::uint32_t> count;
};

// The health fill's colour by fraction.
engine::ui::Color mate_health_color(float f);

void spawn_mates(Commands commands, Query<Entity, With<Root>> roots,
                 Query<Entity, With<game::Team>, With<game::Vitals>, With<game::Loadout>,
                       Without<game::Player>, Without<Barred>>
                     characters);

void mate_bars(
    Commands commands, Res<game::Settings> settings, Res<actor::ActorData> data,
    OptRes<col::MapCollision> collision,
    Query<Entity, const engine::render::Projection&, const engine::GlobalTransform&,
          With<engine::render::Camera3d>>
        cameras,
    Query<const game::Team*, With<game::Player>> player,
    Query<const engine::GlobalTransform&, const game::Vitals&, const game::Loadout&,
          Has<game::Dead>, const game::Team*>
        characters,
    Query<Entity, const Mate&, engine::ui::Node&, engine::Visibility&, With<MateRoot>> roots,
    Query<const Mate&, const MateBar&, engine::ui::Node&, engine::ui::BackgroundColor&,
          Without<MateRoot>>
        fills,
    Query<const Mate&, MateAmmo&, engine::ui::Text&> rounds, Res<engine::ui::UiScale> scale,
    Res<engine::ui::UiTargets> targets);

// Registers the three match resources and the effects' systems.
void plugin(engine::App& app);

}  // namespace vorl::hud::fx
