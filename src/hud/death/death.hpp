#pragma once
// The death screen: a veil, a band with "ELIMINATED" or "YOU DIED", the killer and the weapon,
// the statistics of the life that ended and the respawn countdown. Built hidden under the HUD
// root, shown and animated while the local player is dead.
#include <array>
#include <string>

#include "controls/controls.hpp"
#include "engine/ecs.hpp"
#include "engine/image/image.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "hud/fx/fx.hpp"
#include "session/rules/rules.hpp"

namespace vorl::hud::death {

using engine::Entity;
using engine::Query;
using engine::With;
using Image = engine::image::Image;

struct DeathRoot {};

// The screen's nodes, by the index the update addresses them with.
enum Part : std::size_t {
    kRoot,
    kVeil,
    kBand,
    kTitle,
    kKillerRow,
    kKillerName,
    kWeaponChip,
    kWeaponText,
    kStats,
    kDamageBlock,
    kHealthLost,
    kArmourLost,
    kLeftBlock,
    kLeftCaption,
    kKillerHealth,
    kKillerArmour,
    kHitsBlock,
    kHits,
    kRespawnCaption,
    kCountdown,
    kTrack,
    kFill,
    kParts,
};
struct Parts {
    std::array<Entity, kParts> nodes{};
};

// The time the screen has shown during this death and the longest respawn delay seen.
struct Clock {
    float elapsed = 0.0f;
    float longest = 0.0f;
};

// Delays from this on mean no respawn.
inline constexpr float kNoRespawn = 1'000'000.0f;

// W x H: red diagonal stripes, fading out over the outer 8 % at each end.
Image stripe_image(std::uint32_t width, std::uint32_t height);
// The shortest decimal text of a 32-bit float ("35", "12.5").
std::string number(float value);

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots,
           engine::ResMut<engine::Assets<Image>> images);

// Writes the text of part `index` only when it differs.
void set_text(Query<engine::ui::Text&>& texts, const Parts& parts, std::size_t index,
              const std::string& text);

void update(engine::Res<Parts> parts, engine::Res<engine::Time<engine::Real>> time,
            engine::OptRes<engine::ButtonInput<engine::KeyCode>> keys,
            engine::OptRes<engine::ButtonInput<engine::MouseButton>> mouse,
            engine::OptRes<controls::Pad> pad, engine::OptRes<profile::Profile> profile,
            engine::OptRes<session::Clock> clock, engine::Res<fx::Report> report,
            Query<const game::Dead*, With<game::Player>> players, engine::Local<Clock> local,
            Query<engine::Visibility&> visibility, Query<engine::ui::BackgroundColor&> backgrounds,
            Query<engine::ui::UiTransform&> transforms, Query<engine::ui::TextColor&> colors,
            Query<engine::ui::LetterSpacing&> spacing, Query<engine::ui::Node&> layout,
            Query<engine::ui::Text&> texts);

void plugin(engine::App& app);

}  // namespace vorl::hud::death
