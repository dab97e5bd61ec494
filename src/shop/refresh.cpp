// Keeps the two pages' texts, pictures, bars, ticks, chosen buttons and visibility in step with
// the shop state, the profile and the menu's set-up; and tints the list rows.
#include <cmath>

#include "shop/shop.hpp"

namespace vorl::shop {

using namespace engine;
using engine::ui::Display;

namespace {

// What a text node is to show: the text and, where its role gives one, a colour.
struct Write {
    // Empty text blanks the node. No colour means the node keeps the colour it has, because
    // refresh then skips the colour write.
    std::string text;
    std::optional<Color> colour;
};

// One pass's worth of inputs and derived data, built by refresh and handed to every helper below.
// It holds references to the resources, so it must not outlive that call. Index 0 of views and
// details belongs to the armory, index 1 to the inventory.
struct Models {
    const ShopState& state;
    const ShopData& data;
    const profile::Profile& profile;
    bool woman = false;
    std::uint64_t now = 0;
    PageView views[2];
    Detail details[2];

    const PageView& view(std::uint8_t tab) const { return views[tab == kArmoryTab ? 0 : 1]; }
    const Detail& detail(std::uint8_t tab) const { return details[tab == kArmoryTab ? 0 : 1]; }
    // The id of a row of the page shown, when the list reaches it.
    std::optional<std::uint32_t> row_id(std::uint8_t tab, std::size_t row) const {
        // The row counts within the page in force, not within the whole list: row 3 of page 2 is
        // entry 2 * 8 + 3 = 19, so the list needs at least 20 ids. Past the end there is none, and
        // the callers blank or hide the row.
        const PageView& v = view(tab);
        const std::size_t at = v.page * kRowsPerPage + row;
        if (row >= kRowsPerPage || at >= v.ids.size()) return std::nullopt;
        return v.ids[at];
    }
    // Points into the details of this pass, or is null past the last statistic. Callers must test
    // it, since a page can have more statistic nodes than the item has statistics.
    const StatRow* stat(std::uint8_t tab, std::size_t index) const {
        const Detail& d = detail(tab);
        return index < d.stats.size() ? &d.stats[index] : nullptr;
    }
};

// Resolves the row to an id first and then words the column. Id 0 is the empty-slot entry and has
// no item to price, so each column handles a null item before reading from it.
Write row_text(const Models& m, const Txt& t) {
    const std::optional<std::uint32_t> id = m.row_id(t.tab, t.index);
    if (!id) return {"", t.role == Txt::RowState ? std::optional<Color>(kGreen) : std::nullopt};
    const bool armory = t.tab == kArmoryTab;
    const Item* item = m.data.item(*id);
    const std::size_t section = m.state.pane(t.tab).section;
    switch (t.role) {
        case Txt::RowName:
            if (*id == 0 || !item) return {"NONE", palette::kDim};
            return {item->name, m.view(t.tab).selected == id ? palette::kBright : palette::kLabel};
        case Txt::RowState: {
            std::string s = state_text(t.tab, section, *id, m.profile, m.now);
            // The state text is either empty, "EQUIPPED" or the time left on a rental, so whatever
            // is neither of the first two is a rental. This has to be worked out before s is moved
            // into the result.
            const bool rental = !s.empty() && s != "EQUIPPED";
            return {std::move(s), rental ? palette::kDim : kGreen};
        }
        case Txt::RowLevel:
            if (!item) return {"", std::nullopt};
            // The same level test that try_buy refuses on, so a red level in the armory means the
            // purchase would fail. The inventory does not compare levels.
            return {std::to_string(item->level),
                    armory && profile::level_for_xp(m.profile.xp) < item->level ? kRed
                                                                                : palette::kLabel};
        default:  // RowValue
            if (!item) return {"", std::nullopt};
            if (armory) {
                // The order matters: an owned item reads "OWNED" whatever its price, and the
                // missing price is dealt with before it is dereferenced. A price of 500 turns red
                // at a bounty of 499 and is gold at 500.
                if (m.profile.owned.contains(*id)) return {"OWNED", kGreen};
                if (!item->price) return {"-", palette::kDim};
                return {group_digits(*item->price),
                        m.profile.bounty < *item->price ? kRed : palette::kGold};
            }
            if (item->kind == "quest") {
                auto q = m.profile.quest_items.find(*id);
                // Quest items are counted rather than owned, and an id without an entry shows as
                // "x0".
                return {"x" + std::to_string(q == m.profile.quest_items.end() ? 0 : q->second),
                        palette::kBright};
            }
            return {group_digits(item->sell), palette::kGold};
    }
}

Write section_text(const Models& m, const Txt& t) {
    if (t.role == Txt::SectionCount) {
        std::size_t n = 0;
        // Counts what is on sale for this section and the chosen sex, owned or not. Ids without an
        // item are passed over.
        for (const std::uint32_t id : m.data.for_sale) {
            const Item* item = m.data.item(id);
            if (item && item_fits(*item, t.index, m.woman)) ++n;
        }
        return {std::to_string(n), std::nullopt};
    }
    // The quest section has no equipment slot, so it must return before equipped is indexed below.
    // It shows the sum of the counts: two kinds held 3 and 4 times give "7 ITEMS".
    if (t.index >= kQuestSection) {
        std::uint64_t total = 0;
        for (const auto& [id, count] : m.profile.quest_items) total += count;
        return {std::to_string(total) + " ITEMS", std::nullopt};
    }
    const Item* worn = m.data.item(m.profile.equipped[t.index]);
    // An equipped id of 0 means an empty slot and shows as "-", as does an id with no item.
    return {worn && m.profile.equipped[t.index] != 0 ? worn->name : "-", std::nullopt};
}

// Maps a node's role to its text by reading the views and details already computed; nothing in the
// profile or state is changed here. A statistic node past the end of the list gets empty text.
Write text_of(const Models& m, const Txt& t) {
    const PageView& v = m.view(t.tab);
    const Detail& d = m.detail(t.tab);
    const StatRow* stat = m.stat(t.tab, t.index);
    switch (t.role) {
        case Txt::RowName:
        case Txt::RowState:
        case Txt::RowLevel:
        case Txt::RowValue:
            return row_text(m, t);
        case Txt::SectionCount:
        case Txt::SectionItem:
            return section_text(m, t);
        case Txt::StatName:
            return {v.stat_name, palette::kDim};
        case Txt::PageNumber:
            // Pages count from 0 inside and from 1 on screen: with a first page of 3, slot 1 reads
            // 3 + 1 + 1 = "5".
            return {std::to_string(pager_start(v.page, v.pages) + t.index + 1), std::nullopt};
        case Txt::PageOf:
            return {"PAGE " + std::to_string(v.page + 1) + " / " + std::to_string(v.pages),
                    palette::kDim};
        case Txt::Title:
            return {d.title, palette::kBright};
        case Txt::KindLine:
            return {d.kind_line, palette::kDim};
        case Txt::Desc:
            return {d.desc, palette::kDim};
        case Txt::Badge:
            return {d.state, palette::kDarkOnAccent};
        case Txt::EquippedLine:
            return {d.equipped_line, palette::kDim};
        case Txt::StatLabel:
            return {stat ? stat->label : "", palette::kDim};
        case Txt::StatValue:
            return {stat ? stat->value : "", palette::kBright};
        case Txt::StatDiff:
            if (!stat) return {"", std::nullopt};
            return {stat->diff, stat->better ? kGreen : kRed};
        case Txt::Value:
            // The detail holds three value lines, so 2 is the last index that may be read.
            if (t.index > 2) return {"", std::nullopt};
            return {d.values[t.index].text, d.values[t.index].colour};
        case Txt::ActionLabel:
            return {d.action, d.action_colour};
        case Txt::SellLabel:
            return {"SELL", d.sell_colour};
    }
    return {};
}

// Without a state the badge has no text, and the transparent background keeps an empty coloured
// patch from showing.
Color badge_background(const std::string& state) {
    if (state.empty()) return engine::ui::kTransparent;
    return state == "EQUIPPED" ? kGreen : palette::kAccent;
}

// Rounds up so that a small value still lights a cell: 0.01 of 20 cells is 0.2 and gives 1, and
// 0.5 of 12 gives 6. The negated comparison also sends NaN to 0, and a fill above 1 is held at the
// cell count before the cast.
std::uint64_t lit_of(float fill, std::uint64_t cells) {
    if (!(fill > 0.0f)) return 0;
    const float want = std::ceil(fill * static_cast<float>(cells));
    const std::uint64_t n =
        want >= static_cast<float>(cells) ? cells : static_cast<std::uint64_t>(want);
    return std::max<std::uint64_t>(n, 1);
}

// Fill of a list row's bar: the item's amount for the statistic the page compares, as a share of
// the page's maximum. An amount of 30 against 120 gives 0.25, which lights 3 of 12 cells. The
// maximum is at least 1, so the division is sound.
float row_fill(const Models& m, const Bar& b) {
    const std::optional<std::uint32_t> id = m.row_id(b.tab, b.index);
    const Item* item = id ? m.data.item(*id) : nullptr;
    if (!item) return 0.0f;
    const PageView& v = m.view(b.tab);
    for (const auto& [label, value] : item->attrs) {
        if (label != v.stat_name) continue;
        const std::optional<float> amount = parse_amount(value);
        // The first attribute with the right label decides, even when its value is not a number;
        // the bar is then empty.
        return amount ? std::min(*amount / v.stat_max, 1.0f) : 0.0f;
    }
    return 0.0f;
}

// Tells whether a button should carry the Chosen mark. For Buy and Equip the mark is the accent of
// the main action, taken from the armory's and the inventory's detail respectively.
bool is_chosen(const Models& m, const ShopAct& action, bool was) {
    return std::visit(
        [&](const auto& a) -> bool {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ShopAct::Section>) {
                return m.state.pane(a.tab).section == a.section;
            } else if constexpr (std::is_same_v<A, ShopAct::Row>) {
                // The stored row can lie past the end of a short list, so the row must also hold
                // an entry to be marked.
                return m.state.pane(a.tab).row == a.row && m.row_id(a.tab, a.row).has_value();
            } else if constexpr (std::is_same_v<A, ShopAct::PageAt>) {
                const PageView& v = m.view(a.tab);
                // The slot whose page is the one in force: with a first page of 2, slot 1 is
                // marked on page 3.
                return pager_start(v.page, v.pages) + a.slot == v.page;
            } else if constexpr (std::is_same_v<A, ShopAct::Buy>) {
                return m.detail(kArmoryTab).action_accent;
            } else if constexpr (std::is_same_v<A, ShopAct::Equip>) {
                return m.detail(kInventoryTab).action_accent;
            } else {
                // Paging and Sell buttons answer with the mark they have, so refresh neither adds
                // nor removes one.
                return was;
            }
        },
        action.what);
}

bool is_shown(const Models& m, const Vis& vis) {
    const PageView& v = m.view(vis.tab);
    const StatRow* stat = m.stat(vis.tab, vis.index);
    switch (vis.role) {
        case Vis::Section:
            return m.state.pane(vis.tab).section == vis.index;
        case Vis::Row:
            return m.row_id(vis.tab, vis.index).has_value();
        case Vis::PageSlot:
            // Hides pager buttons past the last page: with 3 pages starting at 0, slots 0 to 2
            // show and 3 and 4 do not.
            return pager_start(v.page, v.pages) + vis.index < v.pages;
        case Vis::Stat:
            return stat != nullptr;
        case Vis::StatBar:
            // Mode 2 is a value that is not a number; its text row stays visible but there is
            // nothing for a bar to measure.
            return stat && stat->mode != 2;
    }
    return false;
}

}  // namespace

// Computes both pages' models once, then walks each kind of role node and writes only what
// differs. The markers query excludes Vis because it and the shown query both write Node and must
// not meet on one entity.
void refresh(
    Commands commands, Res<menu::State> menu, Res<ShopState> state, Res<profile::Profile> profile,
    Res<ShopData> data, Res<Icons> icons,
    Query<const Txt&, engine::ui::Text&, engine::ui::TextColor&, engine::ui::BackgroundColor*>
        texts,
    Query<const Pic&, engine::ui::ImageNode&> pictures,
    Query<Entity, const ShopAct&, Has<ui::Chosen>> buttons,
    Query<const Vis&, engine::ui::Node&> shown,
    Query<const Marker&, engine::ui::Node&, Without<Vis>> markers,
    Query<const Bar&, ui::Segs&> bars) {
    if (!menu.is_changed() && !state.is_changed() && !profile.is_changed()) return;
    const bool woman = menu->setup.sex == 1;
    Models m{*state, *data, *profile, woman, profile::unix_now(), {}, {}};
    // The views come before the details, since each detail describes the item its view found
    // selected. The time is read once, so all rental texts of a pass agree.
    m.views[0] = page_view(kArmoryTab, *state, *data, *profile, woman);
    m.views[1] = page_view(kInventoryTab, *state, *data, *profile, woman);
    m.details[0] =
        detail(kArmoryTab, state->shop.section, m.views[0].selected, *data, *profile, woman, m.now);
    m.details[1] = detail(kInventoryTab, state->inventory.section, m.views[1].selected, *data,
                          *profile, woman, m.now);

    for (auto [role, text, colour, background] : texts) {
        Write w = text_of(m, role);
        // The badge's background is chosen from w.text, so this must run before the text is moved
        // into the node below.
        if (role.role == Txt::Badge && background) {
            const Color want = badge_background(w.text);
            if (background.get().color != want) background->color = want;
        }
        if (text.get().text != w.text) text->text = std::move(w.text);
        if (w.colour && colour.get().color != w.colour->rgba()) colour->color = w.colour->rgba();
    }
    for (auto [pic, image] : pictures) {
        // A row past the list's end and a page without a selection both fall back to id 0.
        std::uint32_t id = 0;
        if (pic.role == Pic::Row)
            id = m.row_id(pic.tab, pic.index).value_or(0);
        else
            id = m.view(pic.tab).selected.value_or(0);
        const IconPick want = icon_of(*icons, *data, id);
        if (image.get().image != want.image) image->image = want.image;
        if (image.get().rect != want.rect) image->rect = want.rect;
    }
    for (auto [bar, segs] : bars) {
        std::uint64_t lit = 0;
        if (bar.role == Bar::Stat) {
            const StatRow* stat = m.stat(bar.tab, bar.index);
            // A statistic that is missing or not a number lights no cells.
            if (stat && stat->mode != 2) lit = lit_of(stat->fill, 20);
        } else {
            lit = lit_of(row_fill(m, bar), 12);
        }
        if (segs.get().lit != lit) segs->lit = lit;
    }
    for (auto [marker, node] : markers) {
        const StatRow* stat = m.stat(marker.tab, marker.index);
        // The tick needs a reference value, which only mode 1 has. Its position is a share of the
        // bar's width: a ref_fill of 0.25 puts it at 25 percent.
        const bool show = stat && stat->mode == 1;
        const Display display = show ? Display::Flex : Display::None;
        if (node.get().display != display) node->display = display;
        if (show) {
            const engine::ui::Val left = engine::ui::percent(stat->ref_fill * 100.0f);
            if (node.get().left != left) node->left = left;
        }
    }
    for (auto [e, action, chosen] : buttons) {
        // The mark is added or removed only when it changes, so a button already in the right
        // state gets no command.
        const bool want = is_chosen(m, action, chosen);
        if (want && !chosen) commands.entity(e).insert(ui::Chosen{});
        if (!want && chosen) commands.entity(e).remove<ui::Chosen>();
    }
    for (auto [vis, node] : shown) {
        const Display display = is_shown(m, vis) ? Display::Flex : Display::None;
        if (node.get().display != display) node->display = display;
    }
}

namespace {

constexpr Color kIdleTile = Color::srgb(0.165f, 0.176f, 0.200f);
constexpr Color kIdleInner = Color::srgb(0.114f, 0.125f, 0.145f);
constexpr Color kHoverTile = Color::srgb(0.298f, 0.314f, 0.345f);
constexpr Color kChosenTile = Color::srgb(1.0f, 0.416f, 0.122f);

}  // namespace

// Blends linearly with f as b's share: 0 gives a and 1 gives b, and f is not clamped. Alpha is
// carried over unconverted, since the sRGB curve applies to the colour channels alone.
Color mix(Color a, Color b, float f) {
    // b in a's colour space, then each channel straight.
    if (b.space != a.space) {
        if (a.space == Color::Space::Srgb) {
            b = Color::srgb(engine::ui::linear_to_srgb(b.r), engine::ui::linear_to_srgb(b.g),
                            engine::ui::linear_to_srgb(b.b), b.a);
        } else {
            b = Color::linear(engine::ui::srgb_to_linear(b.r), engine::ui::srgb_to_linear(b.g),
                              engine::ui::srgb_to_linear(b.b), b.a);
        }
    }
    a.r = a.r * (1 - f) + b.r * f;
    a.g = a.g * (1 - f) + b.g * f;
    a.b = a.b * (1 - f) + b.b * f;
    a.a = a.a * (1 - f) + b.a * f;
    return a;
}

std::pair<Color, Color> row_tints(bool chosen, engine::ui::Interaction interaction) {
    // Chosen wins over the pointer, so a chosen row looks the same when hovered. The inner node
    // takes a fifth of the tile's colour: its red is 0.114 * 0.8 + 1.0 * 0.2 = 0.2912.
    if (chosen) return {kChosenTile, mix(kIdleInner, kChosenTile, 0.2f)};
    if (interaction == engine::ui::Interaction::None) return {kIdleTile, kIdleInner};
    // Reached for every interaction other than None, a press included. White is given as linear,
    // and mix converts it to sRGB before blending in 5 percent.
    return {kHoverTile, mix(kIdleInner, Color::linear(1, 1, 1, 1), 0.05f)};
}

void paint_rows(Query<const engine::ui::Interaction&, Has<ui::Chosen>, engine::ui::ImageNode&,
                      const Children*, With<Tile>>
                    tiles,
                Query<engine::ui::ImageNode&, Without<Tile>> inner) {
    // The inner node is found by position, so it must stay the tile's first child. It must not be
    // a Tile itself, because the second query leaves those out.
    for (auto [interaction, chosen, image, children] : tiles) {
        const auto [tile, child] = row_tints(chosen, interaction);
        if (image.get().color != tile) image->color = tile;
        if (!children || children->list.empty()) continue;
        auto first = inner.get(children->list.front());
        if (first && first.get().color != child) first->color = child;
    }
}

}  // namespace vorl::shop
