#pragma once
// The menu screen's dressing: the root node, the frame around and behind the pages (vignette,
// veil, band, watermark words, hazard strip, logo and the containers of the tab strip, the
// header and the deploy bar), and the small systems that keep it alive: the toast, the tab and
// quiet button looks and the watermark of the current tab.
#include <cstdint>
#include <string>

#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/time.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "menu/menu.hpp"
#include "profile/profile.hpp"
#include "ui/components.hpp"

namespace vorl::menu::chrome {

// The one root node of the menu screen.
struct Root {};
// A page tab button; children: key label, name, underline.
struct NavTab {};
// A quiet (secondary) button; its last child is the label.
struct Quiet {};
// The giant ghost word of one tab.
struct Watermark {
    std::uint8_t tab = 0;
};
// A figure of the header that follows the profile while the screen lasts: 0 bounty, 1 medals.
struct Figure {
    std::uint8_t kind = 0;
};
// The toast on screen, seconds since it appeared, and how long it stays.
struct ToastView {
    float age = 0.0f;
    float life = kToastLife;
};

// The player's level from the experience: level L needs 100 x L points.
struct Level {
    std::uint32_t level = 1;
    std::uint64_t within = 0;
    std::uint64_t needed = 100;
    float progress = 0.0f;
};
Level level_of(std::uint64_t xp);

// The toast's offset below its rest position (px) and its scale, at an age in seconds.
struct ToastPose {
    float drop = 0.0f;
    float scale = 1.0f;
};
ToastPose toast_pose(float age);

// The watermark words in spawn order with their tabs.
struct WatermarkWord {
    const char* word;
    std::uint8_t tab;
};
inline constexpr WatermarkWord kWatermarks[7] = {{"DUEL", 0},      {"ARMORY", 2}, {"PLAYER", 1},
                                                 {"INVENTORY", 3}, {"CLAN", 4},   {"CONTROLS", 5},
                                                 {"GRAPHICS", 6}};

// The frame beneath the pages, under the menu root: items 1 to 8 (the tab strip and the header
// filled). The logo image may be the white image while no logo is loaded.
void frame(engine::ChildBuilder& root, engine::ui::ImageId logo, const profile::Profile& profile,
           std::uint8_t tab);
// The deploy bar above the pages, spawned last under the menu root, and its buttons.
void deploy_container(engine::ChildBuilder& root, const State& state,
                      const profile::Profile& profile);

// The seven tab buttons in tab order.
void tab_strip(engine::ChildBuilder& strip);
// Bounty, medals and level of the player.
void header_bar(engine::ChildBuilder& header, const profile::Profile& profile, const Level& level);
// QUIT, JOIN LAN, HOST LAN and START.
void deploy_bar(engine::ChildBuilder& bar, const State& state, const profile::Profile& profile);

// ---- systems ---------------------------------------------------------------------------------

void toast(engine::Commands commands, engine::Res<engine::Time<>> time,
           engine::MessageReader<Toast> toasts,
           engine::Query<engine::Entity, engine::With<Root>> roots,
           engine::Query<engine::Entity, ToastView&, engine::ui::UiTransform&> views);

void tab_look(engine::Query<const engine::ui::Interaction&, engine::Has<ui::Chosen>,
                            const engine::Children&, engine::ui::ImageNode&, engine::With<NavTab>>
                  tabs,
              engine::Query<engine::ui::TextColor&> texts,
              engine::Query<engine::ui::BackgroundColor&> backgrounds);

void quiet_look(
    engine::Query<const engine::ui::Interaction&, const engine::Children&, engine::With<Quiet>>
        buttons,
    engine::Query<engine::ui::TextColor&> texts);

void mark(engine::Res<State> state, engine::Query<const Watermark&, engine::ui::Node&> marks);

// The header's bounty and medals after the profile changed (a purchase, a sale).
void figures(engine::Res<profile::Profile> profile,
             engine::Query<const Figure&, engine::ui::Text&> texts);

}  // namespace vorl::menu::chrome
