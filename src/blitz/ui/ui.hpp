#pragma once
// The blitzkrieg screens: the class selection, the reward panel and the minimap.
#include <cstdint>
#include <string>

#include "blitz/detail/systems.hpp"

namespace vorl::blitz::ui {

struct SelectRoot {};
struct Card {
    std::size_t index = 0;
};
struct Countdown {};
struct RewardRoot {};
struct MiniRoot {};
struct Dot {};

// The perk lines of a class card, from the class's settings.
std::string perk_text(const Table& table, std::size_t cls);
// "{}S LEFT" of the seconds left, rounded up, never below 0.
std::string countdown_text(float seconds);

// A dot of the minimap: its place on the map (UI units from the top left), size, roundness.
struct Mark {
    engine::ui::Color color;
    glm::vec2 at{0.0f};
    float size = 0.0f;
    bool round = true;
};
// World x, z onto a map 260 units wide; `bounds` least x, least z, greatest x, greatest z.
glm::vec2 project(const std::array<float, 4>& bounds, float x, float z);

void select_ui(
    Commands commands, ResMut<Blitz> blitz, Res<actor::ActorData> actors,
    Query<Entity, With<engine::render::Camera3d>> cameras, Query<Entity, With<SelectRoot>> roots,
    Query<Entity, const Card&, const engine::ui::Interaction&, Has<vorl::ui::Chosen>> cards,
    Query<engine::ui::Text&, With<Countdown>> countdowns, MessageWriter<vorl::ui::UiSound> sounds);
void reward_ui(Commands commands, Res<Blitz> blitz,
               Query<Entity, With<engine::render::Camera3d>> cameras,
               Query<Entity, With<RewardRoot>> roots, MessageWriter<vorl::ui::UiSound> sounds);
void minimap(
    Commands commands, Res<Blitz> blitz, Res<Keys> keys,
    Query<Entity, With<engine::render::Camera3d>> cameras, Query<Entity, With<MiniRoot>> roots,
    Query<engine::Visibility&, With<MiniRoot>> visibility,
    Query<engine::ui::Node&, engine::ui::BackgroundColor&, engine::ui::BorderRadius&, With<Dot>>
        dots,
    Query<const game::Team&, const Transform&, Has<game::Player>, With<Honor>> combatants,
    Query<const game::Npc&, const game::Team&, const GlobalTransform&, Without<game::Dead>> npcs);

// Adds the four screen systems (with a further instance of the toolkit's hover) to Update.
void register_screens(engine::App& app);

}  // namespace vorl::blitz::ui
