#pragma once
// The top strip: the mode title and the player's kills, deaths and K/D in the upper left; the
// compass with the heading, the score row with the match clock and the caption line across the
// top centre.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "phase/launch.hpp"
#include "session/rules/rules.hpp"

namespace vorl::hud::top {

using engine::Entity;
using engine::Query;
using engine::With;
using engine::Without;

// The left block's root.
struct Top {};
// Which text readout fills (0 title .. 9 caption).
struct Part {
    std::uint8_t value = 0;
};
// Which rule shows or hides the node (0 solo cells, 1 team cells, 2 score row, 3 caption).
struct Slot {
    std::uint8_t value = 0;
};
// A compass mark's angle, whole degrees in 0..359.
struct Tick {
    std::int32_t angle = 0;
};
// The heading text under the compass.
struct Heading {};

// ---- rules --------------------------------------------------------------------------------

// The heading in degrees, 0 <= h < 360, of a camera whose local Z axis is `z` (0 looking
// along world -Z, 90 along +X).
float heading_of(glm::vec3 z);
// The heading text: whole degrees, at least three digits ("007").
std::string heading_text(float heading);
// Where a mark of angle `a` sits at heading `h`: hidden, or its centre x in the 380-pixel strip
// and its alpha.
struct MarkPlace {
    bool shown = false;
    float x = 0.0f;
    float alpha = 0.0f;
};
MarkPlace mark_place(std::int32_t angle, float heading);
// K / max(D, 1) with two decimals.
std::string kd_text(std::uint32_t kills, std::uint32_t deaths);
// The mode's display name; empty for an unknown mode.
std::string mode_name(std::uint8_t mode);
// Whether the clock shows in the warning red.
bool clock_red(const session::Rules* rules, const std::string& time);

// ---- builders -----------------------------------------------------------------------------

struct TextSection {
    engine::ui::Node node;
    engine::ui::Text text;
    engine::ui::TextFont font;
    engine::ui::TextColor color;
    engine::ui::LetterSpacing spacing;
    auto parts() const { return std::tuple(node, text, font, color, spacing); }
};
TextSection text_section(const std::string& caption, float size, glm::vec4 color,
                         float bottom_margin);
void tick_node(engine::ChildBuilder& parent, std::int32_t angle);

void plugin(engine::App& app);

// ---- systems ------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots);

// The heading the compass last placed its marks for; none before its first run.
struct Placed {
    std::optional<float> heading;
};

void compass(Query<const engine::GlobalTransform&, With<engine::render::Camera3d>> cameras,
             Query<const Tick&, engine::ui::Node&, const engine::Children*> marks,
             Query<engine::ui::Text&, With<Heading>> headings,
             Query<engine::ui::TextColor&, Without<Heading>, Without<Part>> labels,
             Query<engine::ui::BackgroundColor&> backgrounds,
             Query<Entity, engine::Changed<engine::ui::Node>, With<Tick>> moved,
             Query<Entity, engine::Changed<engine::ui::Text>, With<Heading>> retyped,
             engine::Local<Placed> placed);

void readout(engine::OptRes<session::Rules> rules, engine::OptRes<session::Clock> clock,
             engine::OptRes<phase::Launch> launch,
             Query<const game::Score&, With<game::Player>> players,
             Query<const game::Score&, Without<game::Player>> others,
             Query<const Part&, engine::ui::Text&, engine::ui::TextColor&> texts,
             Query<const Slot&, engine::ui::Node&, Without<Tick>> slots);

}  // namespace vorl::hud::top
