#pragma once
// The shop and inventory: the two pages' view state, the buttons' actions with their rules and
// refusals, the lists the pages show, the selected item's detail, the item icons, the page
// builders and the systems that keep the pages up to date.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "engine/app.hpp"
#include "engine/asset.hpp"
#include "engine/commands.hpp"
#include "engine/ecs.hpp"
#include "engine/hierarchy.hpp"
#include "engine/image/image.hpp"
#include "engine/ui/style.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "menu/menu.hpp"
#include "menu/palette.hpp"
#include "pex/pex.hpp"
#include "profile/profile.hpp"
#include "shop/data/items.hpp"
#include "ui/components.hpp"
#include "view/shot.hpp"

namespace vorl::shop {

// ---- view state ------------------------------------------------------------------------------

// Eight rows a list page; five page buttons in the pager.
inline constexpr std::size_t kRowsPerPage = 8;
inline constexpr std::size_t kPagerSlots = 5;
// The menu tab values of the two pages; every tab but the ARMORY's selects the inventory pane.
inline constexpr std::uint8_t kArmoryTab = 2;
inline constexpr std::uint8_t kInventoryTab = 3;
// Sections: the equipment slots 0 to 8, and the quest items.
inline constexpr std::size_t kQuestSection = 9;
inline constexpr std::array<std::string_view, 10> kSectionLabels = {
    "Melee", "Primary", "Secondary", "Item", "Head",
    "Chest", "Hands",   "Legs",      "Feet", "Quest items"};

struct Pane {
    std::optional<std::size_t> row = 0;  // within the page shown, 0 to 7
    std::size_t section = 0;             // 0 to 8, or 9 for quest items
    std::size_t page = 0;                // as stored; the page shown is clamped to the list
};

// Lives for the whole run: sections, pages and selections survive visits of the menu.
struct ShopState {
    Pane shop;
    Pane inventory;

    Pane& pane(std::uint8_t tab) { return tab == kArmoryTab ? shop : inventory; }
    const Pane& pane(std::uint8_t tab) const { return tab == kArmoryTab ? shop : inventory; }
};

// ---- components of the two pages -------------------------------------------------------------

// A button's action; the variants in tag order.
struct ShopAct {
    struct Section {
        std::uint8_t tab = 0;
        std::size_t section = 0;
    };
    struct Row {
        std::uint8_t tab = 0;
        std::size_t row = 0;
    };
    struct PrevPage {
        std::uint8_t tab = 0;
    };
    struct NextPage {
        std::uint8_t tab = 0;
    };
    struct PageAt {
        std::uint8_t tab = 0;
        std::size_t slot = 0;
    };
    struct Buy {};
    struct Sell {};
    struct Equip {};

    std::variant<Section, Row, PrevPage, NextPage, PageAt, Buy, Sell, Equip> what;
};

// A list row tile, which the row painting tints.
struct Tile {};

// A text node of a page and what it shows: the page's tab value and, by role, a row, section,
// pager slot or detail index.
struct Txt {
    enum Role : std::uint8_t {
        RowName,
        RowState,
        RowLevel,
        RowValue,
        SectionCount,
        SectionItem,
        StatName,
        PageNumber,
        PageOf,
        Title,
        KindLine,
        Desc,
        Badge,
        EquippedLine,
        StatLabel,
        StatValue,
        StatDiff,
        Value,
        ActionLabel,
        SellLabel,
    };
    Role role = RowName;
    std::uint8_t tab = 0;
    std::size_t index = 0;
};

// An item picture: of a list row, or of the detail panel's selected item.
struct Pic {
    enum Role : std::uint8_t { Row, Selected };
    Role role = Row;
    std::uint8_t tab = 0;
    std::size_t index = 0;
};

// A segmented bar: of a list row (12 cells) or of a detail statistic (20 cells).
struct Bar {
    enum Role : std::uint8_t { Row, Stat };
    Role role = Row;
    std::uint8_t tab = 0;
    std::size_t index = 0;
};

// The tick of the equipped item's value on a detail statistic's bar.
struct Marker {
    std::size_t index = 0;
    std::uint8_t tab = 0;
};

// A node shown or hidden by the state.
struct Vis {
    enum Role : std::uint8_t { Section, Row, PageSlot, Stat, StatBar };
    Role role = Section;
    std::uint8_t tab = 0;
    std::size_t index = 0;
};

// ---- the plugin ------------------------------------------------------------------------------

struct ShopPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

// An environment number: an optional leading "+" and decimal digits, nothing else, no overflow.
std::optional<std::size_t> parse_env_index(std::optional<std::string_view> text);
// The starting sections the automation variables give.
std::size_t inventory_section_of(std::optional<std::size_t> value);
std::size_t shop_section_of(std::optional<std::size_t> value);

// ---- rules -----------------------------------------------------------------------------------

// Whether an item belongs to a section (slot 0 to 9) for a man or a woman.
bool item_fits(const Item& item, std::size_t slot, bool woman);

// A refusal text, or none when the rule allowed the change.
using Refusal = std::optional<std::string>;

// On a refusal nothing is changed.
Refusal try_buy(profile::Profile& profile, const Item& item);
Refusal can_sell(const profile::Profile& profile, const Item& item);
Refusal try_sell(profile::Profile& profile, const Item& item);
// `item` none: empty the slot.
Refusal try_equip(profile::Profile& profile, std::size_t slot, const Item* item, bool woman);

// The refusal of a sale that would carry the bounty past its largest value.
inline constexpr std::string_view kBountyFull = "Bounty is full";

// ---- lists -----------------------------------------------------------------------------------

// The list of a page, as the refresh computes it.
struct PageView {
    std::vector<std::uint32_t> ids;  // 0: the empty-slot entry
    std::string stat_name;
    std::optional<std::uint32_t> selected;
    std::size_t page = 0;   // the page in force
    std::size_t pages = 1;  // at least 1
    float stat_max = 1.0f;  // at least 1
};

std::vector<std::uint32_t> list_ids(std::uint8_t tab, std::size_t section, const ShopData& data,
                                    const profile::Profile& profile, bool woman);
PageView page_view(std::uint8_t tab, const ShopState& state, const ShopData& data,
                   const profile::Profile& profile, bool woman);
// The selected item id of a tab's pane (what Buy, Sell and Equip act on).
std::optional<std::uint32_t> selected_id(const ShopState& state, std::uint8_t tab,
                                         const ShopData& data, const profile::Profile& profile,
                                         bool woman);
// The page in force of a list of n ids for a stored page.
std::size_t page_in_force(std::size_t stored, std::size_t n);
// The first page the pager's five buttons show.
std::size_t pager_start(std::size_t page, std::size_t pages);

float stat_max(const ShopData& data, std::size_t section, bool woman, std::string_view label);
// "EQUIPPED", the time left on a rental, or empty; `now` in Unix seconds.
std::string state_text(std::uint8_t tab, std::size_t section, std::uint32_t id,
                       const profile::Profile& profile, std::uint64_t now);
// "{}d {}h left" for the seconds left, hours rounded up.
std::string rental_text(std::uint64_t expiry, std::uint64_t now);
std::optional<float> parse_amount(std::string_view text);
std::string group_digits(std::int64_t value);
std::string kind_label(const Item& item);

// ---- the selected item's detail --------------------------------------------------------------

struct StatRow {
    std::string label;
    std::string value;
    std::string diff;  // the signed difference to the equipped item, or empty
    float fill = 0.0f;
    std::uint32_t mode = 0;  // 0 a number, 1 a number with a reference, 2 not a number
    float ref_fill = 0.0f;
    bool better = true;
};

struct ValueLine {
    std::string text;
    engine::ui::Color colour;
};

struct Detail {
    std::string title;
    std::string kind_line;
    std::string desc;
    std::string state;
    std::vector<StatRow> stats;
    std::string equipped_line;
    std::array<ValueLine, 3> values;
    std::string action;
    engine::ui::Color action_colour;
    bool action_accent = false;
    engine::ui::Color sell_colour;
};

Detail detail(std::uint8_t tab, std::size_t section, std::optional<std::uint32_t> selected,
              const ShopData& data, const profile::Profile& profile, bool woman, std::uint64_t now);
// The difference of two statistics, rounded half away from zero, with its sign: "+5", "-3".
std::string signed_difference(float cur, float ref);

// ---- item icons ------------------------------------------------------------------------------

// The icon sheets the catalogue names that could be read, and the picture of items without one.
struct Icons {
    std::unordered_map<std::string, engine::Handle<engine::image::Image>> by_name;
    engine::Handle<engine::image::Image> unknown;
};

// Reads each sheet once from interface/loadable/ through the data set's index (PNG, sRGB);
// a sheet that is missing, does not decode or is no plain file name is left out.
Icons load_icons(const pex::Index& data, const ShopData& shop,
                 engine::Assets<engine::image::Image>& images);

// The picture of an item: its sheet and cell, or the unknown picture whole.
struct IconPick {
    engine::ui::ImageId image = engine::ui::kWhiteImage;
    std::optional<engine::ui::ImageRect> rect;
    bool operator==(const IconPick&) const = default;
};
IconPick icon_of(const Icons& icons, const ShopData& shop, std::uint32_t id);

// ---- colours ---------------------------------------------------------------------------------

// The menu's palette, and the shop's own two.
namespace palette = menu::palette;
using engine::ui::Color;
inline constexpr Color kGreen = Color::srgb(0.608f, 0.890f, 0.235f);
inline constexpr Color kRed = Color::srgb(1.000f, 0.302f, 0.239f);

// ---- systems ---------------------------------------------------------------------------------

// The automation's sale, waiting for the first run of the shop's actions.
struct StartSale {
    bool pending = true;
};

// Carries out the pressed buttons of the two pages, and a waiting start-up sale as a press of
// Sell before them.
void act(engine::Query<const engine::ui::Interaction&, const ShopAct&,
                       engine::Changed<engine::ui::Interaction>>
             buttons,
         engine::Res<menu::State> menu, engine::Res<ShopData> data, engine::ResMut<ShopState> state,
         engine::ResMut<profile::Profile> profile, engine::MessageWriter<menu::Toast> toasts,
         engine::MessageWriter<ui::UiSound> sounds, engine::OptResMut<StartSale> start);

// Rewrites the pages' role nodes after a change of the menu state, the shop state or the profile.
void refresh(engine::Commands commands, engine::Res<menu::State> menu, engine::Res<ShopState> state,
             engine::Res<profile::Profile> profile, engine::Res<ShopData> data,
             engine::Res<Icons> icons,
             engine::Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&,
                           engine::ui::BackgroundColor*>
                 texts,
             engine::Query<const Pic&, engine::ui::ImageNode&> pictures,
             engine::Query<engine::Entity, const ShopAct&, engine::Has<ui::Chosen>> buttons,
             engine::Query<const Vis&, engine::ui::Node&> shown,
             engine::Query<const Marker&, engine::ui::Node&, engine::Without<Vis>> markers,
             engine::Query<const Bar&, ui::Segs&> bars);

// The tints of a row tile and of its inner node: chosen, idle, or under the pointer.
std::pair<engine::ui::Color, engine::ui::Color> row_tints(bool chosen,
                                                          engine::ui::Interaction interaction);
// a mixed towards b (taken into a's colour space) by f, channel by channel.
engine::ui::Color mix(engine::ui::Color a, engine::ui::Color b, float f);
void paint_rows(engine::Query<const engine::ui::Interaction&, engine::Has<ui::Chosen>,
                              engine::ui::ImageNode&, const engine::Children*, engine::With<Tile>>
                    tiles,
                engine::Query<engine::ui::ImageNode&, engine::Without<Tile>> inner);

// ---- the pages -------------------------------------------------------------------------------

// (section, caption) for each number of first..last; captions past 8 read "Quest items".
std::vector<std::pair<std::size_t, std::string>> slot_sections(std::size_t first, std::size_t last);
// One text child in the button label style, with the role when given.
void button_label(engine::ChildBuilder& button, std::string caption, std::optional<Txt> role);
// The three panels of a page: the section column, the item table and the detail panel.
void section_column(engine::ChildBuilder& panel, std::uint8_t tab, bool armory);
void item_table(engine::ChildBuilder& panel, std::uint8_t tab, bool armory);
void item_detail(engine::ChildBuilder& panel, std::uint8_t tab, bool armory);
void page_body(engine::ChildBuilder& page, std::uint8_t tab);
// On entering the menu, after the menu's screen: the icons and the two pages under their roots.
void build_pages(engine::Commands commands, engine::Res<menu::Catalog> catalog,
                 engine::Res<ShopData> data,
                 engine::ResMut<engine::Assets<engine::image::Image>> images,
                 engine::Query<engine::Entity, const menu::PageRoot&> roots);

// Queues the automation's sale (VORL_INV_SELL): only in a screenshot run on a profile named by
// VORL_PROFILE, never on the player's own profile in a window.
void sell_on_start(engine::Commands commands, engine::OptRes<view::Shot> shot);

}  // namespace vorl::shop
