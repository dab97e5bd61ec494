#pragma once
// The controls panel's node tree and the systems that need the UI toolkit: building the MOUSE
// page and the keys panel, refreshing what they show, and the in-match overlay.
#include "controls/controls.hpp"
#include "ui/components.hpp"

namespace vorl::controls {

// Builds the MOUSE panel and the keys panel as children of `parent`, with DONE when asked.
void build_panel(engine::EntityCommands& parent, bool done);

// Keeps the panel's captions, colours, readouts, segment fills and curve bars in step.
void refresh(
    engine::OptRes<profile::Profile> profile, engine::Res<Panel> panel,
    engine::Query<engine::Entity, const Ctl&, const engine::Children&> elements,
    engine::Query<engine::ui::Text*, engine::ui::TextColor*, engine::Without<Show>> captions,
    engine::Query<const Show&, engine::ui::Text&> shows,
    engine::Query<const Slider&, const engine::Children&> tracks, engine::Query<ui::Segs&> segs,
    engine::Query<const Bar&, engine::ui::Node&, engine::ui::BackgroundColor&> bars,
    engine::Query<engine::Entity, engine::With<ui::Chosen>> chosen, engine::Commands commands);
// Opens the in-match overlay while asked for and the match is paused; closes it otherwise.
void overlay(engine::OptRes<Overlay> asked, engine::HasRes<game::Frozen> frozen,
             engine::Query<engine::Entity, engine::With<engine::render::Camera3d>> cameras,
             engine::Query<engine::Entity, engine::With<OverlayRoot>> roots,
             engine::ResMut<Panel> panel, engine::Commands commands);
// Adds refresh and overlay to the update schedule beside the controls systems, and marks the
// controls page as built.
struct PanelPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::controls
