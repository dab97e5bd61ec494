#pragma once
// The MATCH page: the map card with its tiles, the selected-map card, the RULES panel with the
// mode buttons and the rule bars, the stepper rows and the quest panel; and the systems that
// fill the rule bars, show the chosen map's picture and tint the tile pictures.
#include <optional>
#include <string>
#include <vector>

#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/image/image.hpp"
#include "engine/transform.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "menu/menu.hpp"
#include "profile/profile.hpp"
#include "ui/builders.hpp"
#include "ui/components.hpp"

namespace vorl::menu {

// What the page builders read: the menu state, the data, the profile and one optional preview
// picture per catalogue map.
struct PageContext {
    const State& state;
    const Catalog& catalog;
    const profile::Profile& profile;
    const std::vector<std::optional<engine::Handle<engine::image::Image>>>& previews;
};

// The chosen map's preview picture: none without maps, without a chosen map or one not in the
// list, without its picture, and in the quest mode.
std::optional<engine::Handle<engine::image::Image>> matchpage_find_named(
    const State& state, const std::vector<std::string>& maps,
    const std::vector<std::optional<engine::Handle<engine::image::Image>>>& previews);

// A stepper row: a label 130 px wide, "<", the value, ">".
void stepper_row(engine::ChildBuilder& parent, std::string label, Knob knob,
                 const PageContext& context);

namespace matchpage {

// A segmented bar showing the level of a knob.
struct SegOf {
    Knob knob;
};
// The chosen map's large picture.
struct HeroArt {};
// The picture of a map tile.
struct MapArt {};

// The cells a rule bar lights for the state.
std::uint64_t lit_cells(const MatchSetup& setup, const Knob& knob);

// A column of that size, padding 28, row gap 16, on the toolkit's panel image at alpha 0.62.
ui::PanelBundle panel_node(float width, float height);

// A full-size shading layer: a linear gradient of the box colour with stops at 0, 50 and 100 %.
struct ShadeBundle {
    engine::ui::Node node;
    engine::ui::BackgroundGradient gradient;
    auto parts() const { return std::tuple(node, gradient); }
};
ShadeBundle shade_layer(float a0, float a1, float a2, float angle);

// The MATCH page's left panel (not in the quest mode) with the map card, and the right column
// with the selected-map card and the RULES panel.
void page(engine::ChildBuilder& root, const PageContext& context);
// The quest panel that takes the left panel's place in the quest mode.
void quest_panel(engine::ChildBuilder& root, const PageContext& context);

void map_card(engine::ChildBuilder& panel, const PageContext& context);
void rules_column(engine::ChildBuilder& column, const PageContext& context);
// A rule row of 470 x 61 px holding the bar of the knob.
void rule_row(engine::ChildBuilder& parent, std::string label, Knob knob,
              std::optional<Knob> label_knob, std::uint32_t cells, const PageContext& context);
// "<", the label, the value and the bar, ">": the row's content.
void rule_bar(engine::ChildBuilder& row, std::string label, Knob knob,
              std::optional<Knob> label_knob, std::uint32_t cells, const PageContext& context);

// ---- systems ---------------------------------------------------------------------------------

void bars(engine::Res<State> state, engine::Query<const SegOf&, ui::Segs&> bars);

void hero(engine::Res<State> state, engine::Res<Catalog> catalog, engine::OptRes<Previews> previews,
          engine::Query<engine::ui::ImageNode&, engine::Visibility&, engine::With<HeroArt>> art);

void art_look(engine::Query<const Act&, const engine::ui::Interaction&, engine::Has<ui::Chosen>,
                            const engine::Children&>
                  buttons,
              engine::Query<engine::ui::ImageNode&, engine::With<MapArt>> pictures);

}  // namespace matchpage

}  // namespace vorl::menu
