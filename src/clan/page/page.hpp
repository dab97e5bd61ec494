#pragma once
// The clan on the menu: the rules of the CLAN page's actions with their refusals, the system
// that performs the page's buttons, and the name box's typing.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clan/clan.hpp"
#include "clan/picture.hpp"
#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/input.hpp"
#include "engine/system.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "menu/menu.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "ui/components.hpp"

namespace vorl::clan {

// ---- the page's nodes, found again by the refresh ----------------------------------------------

// Which clan text a node shows.
struct Txt {
    enum Kind : std::uint8_t {
        Name = 0,
        Status = 1,
        EmblemName = 2,
        BackgroundName = 3,
        Wins = 4,
        Losses = 5,
        Points = 6,
        Ranking = 7,
    };
    Kind kind = Name;
};
// Which picker bar a node is.
struct Pos {
    enum Kind : std::uint8_t { Emblem = 0, Background = 1 };
    Kind kind = Emblem;
};
// A block shown only without a clan, or only with one.
struct Show {
    enum Kind : std::uint8_t { WithoutClan = 0, WithClan = 1 };
    Kind kind = WithoutClan;
};
struct NameBox {};
struct Preview {};  // the large picture of the create form
struct Table {};    // the ranking rows' container
struct Members {};  // the member rows' container

// One line of the ranking.
struct RankRow {
    std::string name;
    std::uint32_t points = 0;
    std::uint32_t emblem = 0;
    std::uint32_t background = 0;
    bool own = false;  // the player's clan
};

// ---- the page builders
// ---------------------------------------------------------------------------

// The left panel's content: the header, the picture with the name box and the two pickers, the
// create block, the manage buttons, the status line and the record block.
void create_page(engine::ChildBuilder& panel, const ClanArt& art);
// The right panel's content: the header, the column labels and the empty ranking table.
void ranking_page(engine::ChildBuilder& panel);
// One picker: "<", the label and value over a bar of `count` segments, ">".
void picker_row(engine::ChildBuilder& parent, std::string label, Txt::Kind txt, Pos::Kind pos,
                Act::Kind step, std::uint32_t count);
// One record card whose value text carries `txt`.
void stat_card(engine::ChildBuilder& parent, std::string label, Txt::Kind txt);
// The LEADER row of the player, then one row per clan mate (OFFICER, then MEMBER).
void member_rows(engine::ChildBuilder& grid, const profile::Profile& profile,
                 const std::optional<ClanRecord>& clan);
// One ranking row per entry, numbered from 1 in the order given.
void ranking_rows(engine::ChildBuilder& table, const std::vector<RankRow>& rows,
                  const ClanArt& art);
// The rivals as ranking rows, in list order.
std::vector<RankRow> rival_rows(const ClanArt& art);
// The ranking: the rivals and, with a clan, the player's clan; most points first, the player's
// clan first among equals, rivals of equal points in list order.
std::vector<RankRow> ranking(const ClanArt& art, const std::optional<ClanRecord>& clan);

// Menu entry: loads the clan pictures (the program ends on a failure) and fills the CLAN tab's
// page with its two panels.
void build_page(engine::Commands commands, engine::Res<phase::Mount> mount,
                engine::ResMut<engine::Assets<engine::image::Image>> images,
                engine::Query<engine::Entity, const menu::PageRoot&> roots,
                engine::MessageWriter<engine::AppExit> exit);

// Everything the page shows, compared to tell whether it must be drawn again.
struct PageKey {
    std::optional<ClanRecord> clan;
    std::string name;
    bool typing = false;
    bool leave_armed = false;
    std::uint64_t emblem = 0;
    std::uint64_t background = 0;
    std::string status;
    bool operator==(const PageKey&) const = default;
};

// The page's texts, blocks, name box, bars, preview, member rows and ranking, whenever the
// profile or the page state changed, or a new page was built.
void refresh(
    engine::Commands commands, engine::Res<ClanArt> art, engine::Res<Ui> ui,
    engine::Res<profile::Profile> profile,
    engine::Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&> texts,
    engine::Query<const Show&, engine::ui::Node&> blocks,
    engine::Query<engine::ui::ImageNode&, engine::With<NameBox>> boxes,
    engine::Query<const Pos&, ui::Segs&> bars,
    engine::Query<engine::ui::ImageNode&, const engine::Children*, engine::With<Preview>,
                  engine::Without<NameBox>>
        previews,
    engine::Query<engine::ui::ImageNode&, engine::Without<Preview>, engine::Without<NameBox>>
        pictures,
    engine::Query<engine::Entity, engine::With<Table>> tables,
    engine::Query<engine::Entity, engine::With<Members>> grids,
    engine::Query<engine::Entity, engine::Added<Table>> new_tables,
    engine::Local<std::optional<PageKey>> stored);

inline constexpr std::uint32_t kCreateLevel = 10;
inline constexpr std::uint32_t kCreatePrice = 20000;
inline constexpr std::size_t kFoundingMembers = 4;
inline constexpr std::size_t kWarTeam = 4;  // the player and three clan mates
inline constexpr std::size_t kMaxMembers = 11;
inline constexpr std::uint32_t kStartPoints = 1000;

// The names clan mates receive, in the order they are handed out.
inline constexpr std::array<std::string_view, 12> HANDLES = {
    "Aegis",   "Basalt", "Corvus", "Dune",    "Flare", "Glint",
    "Harrier", "Indigo", "Jasper", "Kestrel", "Lotus", "Mirage"};

// The first four handles that differ from the player's name.
std::vector<std::string> founding_members(std::string_view player);

// Each rule returns the refusal text, or nothing when it accepted and changed the profile.
// `in_use` holds the names of the clans already taken.
std::optional<std::string> create_clan(profile::Profile& p, std::string_view name,
                                       const std::vector<std::string>& in_use, std::uint32_t emblem,
                                       std::uint32_t background);
std::optional<std::string> rename_clan(profile::Profile& p, std::string_view name,
                                       const std::vector<std::string>& in_use);
std::optional<std::string> add_member(profile::Profile& p);
std::optional<std::string> remove_member(profile::Profile& p);

// The CLAN page's buttons pressed this frame, performed in turn.
void act(engine::Query<const engine::ui::Interaction&, const Act&,
                       engine::Changed<engine::ui::Interaction>>
             buttons,
         engine::Res<ClanArt> art, engine::ResMut<Ui> ui, engine::ResMut<profile::Profile> profile,
         engine::MessageWriter<menu::Toast> toasts);

// The menu side: the page state (its name box holding the clan name of the profile as loaded)
// and the page's systems in the menu's frame.
struct ClanMenuPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

// The focused name box's editing: Backspace, Enter/Tab (end of typing) and the typed text,
// keeping only what the name rule allows and at most 12 characters.
void typing(engine::MessageReader<engine::KeyboardInput> keys,
            engine::MessageReader<engine::TextInput> texts, engine::ResMut<Ui> ui);

}  // namespace vorl::clan
