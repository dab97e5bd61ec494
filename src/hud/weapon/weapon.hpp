#pragma once
// The weapon box in the lower right corner (bottom centre with touch controls): the slot cells
// with their keys and classes, the item in hand with its mode and class tags, the loaded and
// spare rounds with a pip per round of the magazine, and the reload and ammunition line.
#include <cstdint>
#include <string>

#include "actor/actor.hpp"
#include "engine/ecs.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"
#include "profile/profile.hpp"

namespace vorl::hud::weapon {

using engine::Entity;
using engine::Query;
using engine::With;
using engine::Without;

// The box's root.
struct WeaponBox {};
// A node the update shows, tints or sizes: role 0 slot cell, 1 pip, 2 pip row, 3 ammunition
// row, 4 infinity, 5 state plate; the index picks the slot or the pip.
struct Part {
    std::uint8_t role = 0;
    std::uint32_t index = 0;
};
// A text the update fills: role 0 slot key, 1 slot class, 2 item name, 3 mode tag, 4 class
// tag, 5 magazine count, 6 spare count, 7 reload key, 8 state text.
struct Txt {
    std::uint8_t role = 0;
    std::uint32_t index = 0;
};

inline constexpr std::uint32_t kPips = 120;

// The class and firing-mode labels of an item kind; none: an item without a kind.
std::string class_label(std::optional<actor::WeaponKind> kind);
std::string mode_label(std::optional<actor::WeaponKind> kind);

// What the box shows of the item in hand.
struct Shown {
    bool gun = false;
    std::uint32_t magazine = 0;  // c: 0 for anything but a gun
    bool low = false;
    bool line = false;  // the state line is on
    std::string state;
    glm::vec4 state_color{1.0f, 0.302f, 0.239f, 1.0f};
    float pip_scale = 1.0f;  // s
};
Shown shown_for(const actor::ItemDef* item, std::uint32_t loaded, std::uint32_t spare,
                bool reloading);

// The label of an action's first binding, else its second, else empty.
std::string key_of(const std::array<profile::BindingPair, 25>& bindings, std::size_t action);

void plugin(engine::App& app);

// ---- systems ------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots);

// What the shown, tinted and sized nodes were last set from: while it stays and nothing else
// touched those nodes, they need no visit.
struct PartsFrom {
    bool set = false;
    std::size_t slots = 0;
    std::size_t current = 0;
    bool gun = false;
    std::uint32_t magazine = 0;
    std::uint32_t loaded = 0;
    float pip_scale = 0.0f;
    bool line = false;
    bool operator==(const PartsFrom&) const = default;
};
// The nodes of the box whose looks were written (or that were made) since the update last ran.
template <class C>
using Touched = Query<Entity, engine::Changed<C>, With<Part>>;

void update(
    engine::Res<actor::ActorData> data, engine::OptRes<profile::Profile> profile,
    Query<const game::Loadout&, const actor::Actor&, With<game::Player>> players,
    Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&> texts,
    Query<const Part&, engine::ui::Node&, engine::ui::ImageNode*, engine::ui::BackgroundColor*>
        parts,
    Touched<engine::ui::Node> nodes_touched, Touched<engine::ui::ImageNode> images_touched,
    Touched<engine::ui::BackgroundColor> colors_touched, engine::Local<PartsFrom> last);

void touch_layout(engine::HasRes<game::TouchScreen> touch,
                  Query<engine::ui::Node&, engine::ui::UiTransform&, With<WeaponBox>> boxes);

}  // namespace vorl::hud::weapon
