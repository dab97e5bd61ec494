#pragma once
// The kill feed in the top right corner, one row per kill (killer, weapon chip, headshot tag,
// victim) sliding in and fading out, and the kill confirm below the middle of the screen when the
// local player kills someone.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "actor/actor.hpp"
#include "clan/clan.hpp"
#include "clan/picture.hpp"
#include "engine/ecs.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/text_plugin.hpp"
#include "game/game.hpp"
#include "hud/core/hud.hpp"

namespace vorl::hud::feed {

using engine::Entity;
using engine::Query;
using engine::With;
using engine::Without;

// The feed box's node.
struct FeedBox {};
// One row's root: when it was added and, once it goes, when it began to leave (frame clock).
struct Row {
    std::optional<float> leaving;
    float born = 0.0f;
};
// The full colour of a text or plate inside a row or the confirm; the fade scales its alpha.
struct Fade {
    engine::ui::Color color;
};
// The confirm line's root: the time of the last confirmed kill; the lowest float for none.
struct Confirm {
    float at = std::numeric_limits<float>::lowest();
};
struct ConfirmName {};
struct ConfirmTag {};

// How many rows stay, how long a row lives and the row's height.
inline constexpr std::size_t kRowsKept = 4;
inline constexpr float kRowLife = 6.0f;
inline constexpr float kRowHeight = 28.0f;

// The chip label of a kill: the weapon's by its kind, "FALL" or "KILLED" without one.
std::string weapon_label(std::optional<actor::WeaponKind> kind, bool self_kill);
// The kind of an item of the catalogue; none for a missing item or one without weapon data.
std::optional<actor::WeaponKind> kind_of(const actor::ActorData& data, std::uint32_t item);

// The colours of one row.
struct RowColors {
    engine::ui::Color plate;
    engine::ui::Color killer;
    engine::ui::Color victim;
};
RowColors row_colors(bool player_kill, bool player_death, std::optional<game::Team> killer,
                     std::optional<game::Team> victim);

// ---- builders -----------------------------------------------------------------------------

using NameQuery = Query<const engine::Name&>;
using MemberQuery = Query<const clan::Member&>;

// What a clan war adds to the names: each clan member's emblem and member name, while the war
// and its pictures exist.
struct ClanNames {
    const clan::ClanWar* war = nullptr;
    const clan::ClanArt* art = nullptr;
    MemberQuery* members = nullptr;
};

// The children of one row: plate, killer name (not for a self-kill), chip, "HEADSHOT" for a
// headshot, victim name; in a clan war a member's name follows its clan's emblem.
void build_row(engine::EntityCommands& row, const RowColors& colors, NameQuery& names,
               const ClanNames& clans, bool self_kill, const game::Killed& kill,
               const std::string& label);
// The confirm line under `parent`: "ELIMINATED", the victim's name and the tag, hidden.
void build_confirm(engine::ChildBuilder& parent);

using ChildrenQuery = Query<const engine::Children&>;
using FadeQuery = Query<const Fade&, engine::ui::TextColor*, engine::ui::ImageNode*, Without<Row>>;
// Every descendant with a Fade shows its colour with the alpha times `factor`.
void fade_children(const engine::Children& children, float factor, ChildrenQuery& lists,
                   FadeQuery& fades);

void plugin(engine::App& app);

// ---- systems ------------------------------------------------------------------------------

void spawn(engine::Commands commands, Query<Entity, With<Root>> roots);

void add(engine::Commands commands, engine::Res<engine::Time<>> time,
         engine::Res<actor::ActorData> data, engine::MessageReader<game::Killed> kills,
         Query<Entity, With<FeedBox>> boxes, NameQuery names, Query<const game::Team&> teams,
         Query<Entity, With<game::Player>> players, Query<Confirm&, Without<Row>> confirms,
         Query<engine::ui::Text&, With<ConfirmName>, Without<ConfirmTag>> confirm_names,
         Query<engine::ui::Text&, engine::Visibility&, With<ConfirmTag>, Without<ConfirmName>>
             confirm_tags,
         engine::OptRes<clan::ClanWar> war, engine::OptRes<clan::ClanArt> art, MemberQuery members);

// The animation's list of the rows not yet leaving, kept from frame to frame.
struct Staying {
    struct Born {
        float born;
        Entity row;
    };
    std::vector<Born> rows;
};

void animate(engine::Commands commands, engine::Res<engine::Time<>> time,
             Query<Entity, Row&, engine::ui::UiTransform&, engine::ui::Node&,
                   const engine::Children*, Without<Confirm>, Without<Fade>>
                 rows,
             ChildrenQuery lists, FadeQuery fades,
             Query<Confirm&, engine::Visibility&, engine::ui::UiTransform&, const engine::Children*,
                   Without<Row>>
                 confirms,
             engine::Local<Staying> scratch);

}  // namespace vorl::hud::feed
