#pragma once
// The vitals panel in the lower-left corner: portrait with the initial, name and level badge,
// armour and health bars (procedural images) with their numbers, the status line, and the
// pulsing critical badge and red vignette while health is low.
#include <array>
#include <cstdint>
#include <string>

#include "engine/ecs.hpp"
#include "engine/image/image.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "profile/profile.hpp"

namespace vorl::hud::vitals {

using engine::Entity;
using engine::Query;
using engine::With;
using engine::Without;
using Image = engine::image::Image;

struct Panel {};
struct Vignette {};
struct Tag {};
// Which bar an image node shows.
struct Bar {
    Meter kind = Meter::Health;
};
// Which text a node holds.
enum class Line : std::uint8_t { Health, Armour, Name, Level, Initial, Status };
struct Txt {
    Line kind = Line::Health;
};

// The key a bar image was last built for: widths in image pixels and the low flag.
struct BarKey {
    std::int32_t main = -1;
    std::int32_t trail = 0;
    bool low = false;
    bool operator==(const BarKey&) const = default;
};

// What the panel shows, eased.
struct Shown {
    float shown = 0.0f;
    float trail_start = 0.0f;
    float trail_target = 0.0f;
    float trail_timer = 0.0f;
    float last_health = 0.0f;
    BarKey health_key;
    BarKey armour_key;
    // What the health image holds, when it was drawn by the panel: its fills and whether red.
    bool health_drawn = false;
    std::uint64_t health_image = 0;
    float drawn_trail = 0.0f;
    float drawn_main = 0.0f;
    bool drawn_low = false;
    bool initialised = false;
};

// ---- bar images -------------------------------------------------------------------------------

inline constexpr glm::vec4 kArmourColor{0.561f, 0.753f, 1.0f, 1.0f};
inline constexpr glm::vec4 kBarWhite{0.957f, 0.961f, 0.969f, 1.0f};
inline constexpr glm::vec4 kBarRed{1.0f, 0.231f, 0.188f, 1.0f};

// 592 x 48: the slanted health bar with the trail up to t, the main colour up to m and the
// segment lines every `period` units.
Image health_image(float trail, float main, glm::vec4 color, float period);
// Turns an image drawn by health_image(from_trail, from_main, color, period) into the one
// health_image(trail, main, color, period) draws, storing only the pixels that differ.
void redraw_health(Image& image, float from_trail, float from_main, float trail, float main,
                   glm::vec4 color, float period);
// 594 x 40: five slanted cells, each filled from its left by its fill, with a glow.
Image armour_image(const std::array<float, 5>& fills, glm::vec4 color);

// ---- the panel's rules --------------------------------------------------------------------------

// W: truncation to a signed 32-bit integer, saturating, NaN giving 0.
std::int32_t pixel_width(float value);
// The trail after `timer` seconds: holds 0.35 s, then eases over 0.6 s.
float trail_value(float start, float target, float timer);
// The largest n not above 99 with 50 n (n - 1) <= xp.
std::uint32_t level_of(std::uint64_t xp);
// The first Unicode scalar value of the name, as its UTF-8 bytes.
std::string initial_of(const std::string& name);
// The shortest decimal text that reads back as the same 32-bit float.
std::string short_float(float value);
// The lines of the active effects: stun, root, slow, burn.
std::string status_line(const game::Status& status);
// The red vignette at intensity k.
engine::ui::BackgroundGradient vignette_gradient(float k);

// Registers Shown and the panel's two systems.
void plugin(engine::App& app);

// ---- systems ----------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots,
           engine::ResMut<engine::Assets<Image>> images);

void update(
    engine::Res<engine::Time<engine::Real>> time,
    Query<const game::Vitals&, engine::Has<game::Dead>, const game::Status*, const engine::Name*,
          With<game::Player>>
        players,
    engine::OptRes<profile::Profile> profile, engine::ResMut<engine::Assets<Image>> images,
    engine::ResMut<Shown> shown, Query<const Bar&, const engine::ui::ImageNode&> bars,
    Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&> texts,
    Query<engine::ui::BackgroundColor&, engine::Visibility&, With<Tag>, Without<Vignette>> badges,
    Query<engine::ui::BackgroundGradient&, engine::Visibility&, With<Vignette>> vignettes);

}  // namespace vorl::hud::vitals
