// The two pages as built, and what the refresh and the row painting write into them.
#include <map>

#include "fixture.hpp"
#include "support/systems.hpp"
#include "ui/ui.hpp"

namespace shop_test {
namespace {

using engine::ui::Display;
using test_support::add_system;

// Tells how many of a query's terms are pure filters. With and Without choose entities but yield
// no value, so they must not count when the helper below decides how to pass an item on.
template <class T>
constexpr int filter_term = 0;
template <class C>
constexpr int filter_term<engine::With<C>> = 1;
template <class C>
constexpr int filter_term<engine::Without<C>> = 1;

// A world holding both pages, with the systems that write into them. A test changes the state or
// the profile, runs the refresh by hand and reads the nodes back through the helpers, which pick a
// node by its role, tab and index. Nothing runs on its own, so what a helper reads is what the
// last run left.
struct Pages {
    engine::World w;
    test_support::Sys refresh, paint;

    explicit Pages(shop::ShopData d = catalogue()) {
        w.insert_resource(std::move(d));
        menu::State m;
        m.tab = shop::kArmoryTab;
        w.insert_resource(std::move(m));
        w.insert_resource(shop::ShopState{});
        profile::Profile p;
        p.bounty = 1000;
        p.owned = {101, 201};
        // The ranged weapon 201 fills both slots 1 and 2, and 0 marks an empty slot.
        p.equipped = {101, 201, 201, 0, 0, 0, 0, 0, 0};
        w.insert_resource(std::move(p));
        w.insert_resource(shop::Icons{});
        engine::Commands commands(w);
        // Both pages live in the same world, so a role and an index alone would match a node on
        // each; the lookups need the tab as well.
        for (const std::uint8_t tab : {shop::kArmoryTab, shop::kInventoryTab})
            commands.spawn(engine::ui::Node{}).with_children([&](engine::ChildBuilder& page) {
                shop::page_body(page, tab);
            });
        // Spawning through commands is only queued. Without this flush the queries would find no
        // nodes.
        w.flush_commands();
        // The systems are added once and kept, so that a later run can tell what has changed since
        // the run before it.
        refresh = add_system(w, &shop::refresh);
        paint = add_system(w, &shop::paint_rows);
    }
    // What a test writes through these two references is picked up by the next refresh.
    shop::ShopState& state() { return *w.resource_mut<shop::ShopState>(); }
    profile::Profile& profile() { return *w.resource_mut<profile::Profile>(); }

    // One pass of a query over the world, as a system would see it.
    template <class... T, class F>
    void each(F f) {
        add_system(w, [&](engine::Query<T...> q) {
            for (auto item : q) {
                // A query with one value term hands over the bare value, with several a tuple that
                // has to be spread over the arguments. Text with Without<Txt> has two terms, one
                // of them a filter: 2 - 1 = 1, so the value is passed as it is.
                if constexpr (sizeof...(T) - (0 + ... + filter_term<T>) > 1)
                    std::apply(f, item);
                else
                    f(item);
            }
        }).run();
    }
    std::string text(shop::Txt::Role role, std::uint8_t tab, std::size_t index = 0) {
        // Differs from the empty string, so a node that does not exist cannot pass for one whose
        // text was cleared.
        std::string out = "(none)";
        each<const shop::Txt&, const engine::ui::Text&>(
            [&](const shop::Txt& t, const engine::ui::Text& text) {
                if (t.role == role && t.tab == tab && t.index == index) out = text.text;
            });
        return out;
    }
    // Copies the components out, so a test can go on counting after the query has ended.
    template <class Role>
    std::vector<Role> roles() {
        std::vector<Role> out;
        each<const Role&>([&](const Role& r) { out.push_back(r); });
        return out;
    }
    bool shown(shop::Vis::Role role, std::uint8_t tab, std::size_t index) {
        // Stays empty when no node matches. The expectation below then fails, where a plain false
        // would look like a hidden node.
        std::optional<bool> out;
        each<const shop::Vis&, const engine::ui::Node&>(
            [&](const shop::Vis& v, const engine::ui::Node& n) {
                if (v.role == role && v.tab == tab && v.index == index)
                    out = n.display == Display::Flex;
            });
        EXPECT_TRUE(out.has_value());
        return out.value_or(false);
    }
    glm::vec4 colour(shop::Txt::Role role, std::uint8_t tab, std::size_t index = 0) {
        // No real colour has negative parts, so a text that was not found fails every comparison
        // with the palette.
        glm::vec4 out{-1.0f};
        each<const shop::Txt&, const engine::ui::TextColor&>(
            [&](const shop::Txt& t, const engine::ui::TextColor& c) {
                if (t.role == role && t.tab == tab && t.index == index) out = c.color;
            });
        return out;
    }
    std::uint64_t lit(shop::Bar::Role role, std::uint8_t tab, std::size_t index) {
        // More than the 12 or 20 cells of a bar, so a bar that was not found cannot match an
        // expected count.
        std::uint64_t out = 99;
        each<const shop::Bar&, const ui::Segs&>([&](const shop::Bar& b, const ui::Segs& s) {
            if (b.role == role && b.tab == tab && b.index == index) out = s.lit;
        });
        return out;
    }
    bool chosen(std::function<bool(const shop::ShopAct&)> which) {
        int found = 0;
        bool out = false;
        // Has yields a bool and does not filter, so buttons that are not chosen are visited too
        // and can be told from ones that do not exist.
        each<const shop::ShopAct&, engine::Has<ui::Chosen>>([&](const shop::ShopAct& a, bool c) {
            if (which(a)) ++found, out = c;
        });
        // A predicate that matched several buttons would report just the last of them, so exactly
        // one match is required.
        EXPECT_EQ(found, 1) << "one such button";
        return out;
    }
};

// Text colours are read back as vectors, so the palette's colours are turned into the same type
// for comparison.
glm::vec4 vec(shop::Color c) {
    return {c.r, c.g, c.b, c.a};
}

bool is_section(const shop::ShopAct& a, std::uint8_t tab, std::size_t section) {
    // The action is a variant: get_if gives null for any other kind of button, so the pointer is
    // tested before its fields.
    auto s = std::get_if<shop::ShopAct::Section>(&a.what);
    return s && s->tab == tab && s->section == section;
}
bool is_page(const shop::ShopAct& a, std::uint8_t tab, std::size_t slot) {
    auto s = std::get_if<shop::ShopAct::PageAt>(&a.what);
    return s && s->tab == tab && s->slot == slot;
}
// Needs no tab, as the two pages together hold a single buy button.
bool is_buy(const shop::ShopAct& a) {
    return std::holds_alternative<shop::ShopAct::Buy>(a.what);
}

TEST(ShopPages, EachPageHasItsFixedSetOfNodes) {
    Pages p;
    std::map<std::uint8_t, std::vector<std::size_t>> titles;
    std::map<std::uint8_t, int> rows, stats, markers, slots;
    for (const shop::Vis& v : p.roles<shop::Vis>()) {
        if (v.role == shop::Vis::Section) titles[v.tab].push_back(v.index);
        if (v.role == shop::Vis::Row) ++rows[v.tab];
        if (v.role == shop::Vis::Stat) ++stats[v.tab];
        if (v.role == shop::Vis::PageSlot) ++slots[v.tab];
    }
    for (const shop::Marker& m : p.roles<shop::Marker>()) ++markers[m.tab];
    // The ARMORY leaves out 2, the second ranged slot, which would repeat section 1, and 9, as
    // quest items are not sold. The comparison covers the order as well.
    EXPECT_EQ(titles[2], (std::vector<std::size_t>{0, 1, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(titles[3], (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // These nodes are there before any refresh and whatever the lists hold; unused ones are hidden
    // later and not removed.
    for (const std::uint8_t tab : {2, 3}) {
        EXPECT_EQ(rows[tab], 8);
        EXPECT_EQ(stats[tab], 8);
        EXPECT_EQ(markers[tab], 8);
        EXPECT_EQ(slots[tab], 5);
    }
    int buy = 0, equip = 0, sell = 0, tiles = 0;
    for (const shop::ShopAct& a : p.roles<shop::ShopAct>()) {
        // The bool adds 1 for a match and 0 otherwise.
        buy += is_buy(a);
        equip += std::holds_alternative<shop::ShopAct::Equip>(a.what);
        sell += std::holds_alternative<shop::ShopAct::Sell>(a.what);
    }
    p.each<const shop::Tile&>([&](const shop::Tile&) { ++tiles; });
    EXPECT_EQ(buy, 1);
    EXPECT_EQ(equip, 1);
    EXPECT_EQ(sell, 2);
    EXPECT_EQ(tiles, 16);

    std::vector<std::string> captions;
    // Texts without a Txt role are the fixed captions; those with one are filled by the refresh
    // and would blur the counts.
    p.each<const engine::ui::Text&, engine::Without<shop::Txt>>(
        [&](const engine::ui::Text& t) { captions.push_back(t.text); });
    auto count = [&](const char* c) { return std::count(captions.begin(), captions.end(), c); };
    EXPECT_EQ(count("PRICE"), 2) << "the ARMORY's column and value caption";
    EXPECT_EQ(count("SELLS FOR"), 3) << "one on the ARMORY, two on the INVENTORY";
    EXPECT_EQ(count("AFTER BUY"), 1);
    EXPECT_EQ(count("BOUNTY"), 1);
    EXPECT_EQ(count("AFTER SELL"), 1);
    EXPECT_EQ(count("Quest items"), 2) << "the section button and its title";
}

TEST(ShopPages, SlotSections) {
    // Both bounds are included, so 0 to 9 makes ten entries.
    const auto all = shop::slot_sections(0, 9);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front(), (std::pair<std::size_t, std::string>{0, "Melee"}));
    EXPECT_EQ(all.back(), (std::pair<std::size_t, std::string>{9, "Quest items"}));
    // Numbers past 9 do not fail but repeat the last name: 8 to 12 gives Feet and then four times
    // Quest items.
    const auto tail = shop::slot_sections(8, 12);
    ASSERT_EQ(tail.size(), 5u);
    EXPECT_EQ(tail[0].second, "Feet");
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(tail[i].second, "Quest items");
    // A first section above the last gives an empty list; taking the count as last - first + 1 in
    // unsigned numbers would not be a general guard against that.
    EXPECT_TRUE(shop::slot_sections(5, 4).empty());
}

TEST(ShopPages, TheRefreshFillsRowsPagerAndDetail) {
    Pages p;
    p.refresh.run();
    // ARMORY melee: item 100 only.
    EXPECT_EQ(p.text(shop::Txt::RowName, 2, 0), "Item 100");
    // The default state already selects row 0, so the first row is bright without a click.
    EXPECT_EQ(p.colour(shop::Txt::RowName, 2, 0), vec(shop::palette::kBright)) << "selected";
    EXPECT_EQ(p.text(shop::Txt::RowValue, 2, 0), "500");
    EXPECT_EQ(p.colour(shop::Txt::RowValue, 2, 0), vec(shop::palette::kGold));
    EXPECT_TRUE(p.shown(shop::Vis::Row, 2, 0));
    EXPECT_FALSE(p.shown(shop::Vis::Row, 2, 1));
    // The text of an unused row is emptied as well as hidden, so no earlier item's name is left in
    // it.
    EXPECT_EQ(p.text(shop::Txt::RowName, 2, 1), "");
    EXPECT_EQ(p.text(shop::Txt::PageOf, 2), "PAGE 1 / 1");
    EXPECT_EQ(p.text(shop::Txt::SectionCount, 2, 1), "2");
    // On the inventory the section buttons name what the slot holds, with a dash for an empty
    // slot; the quest section has no slot and shows a count.
    EXPECT_EQ(p.text(shop::Txt::SectionItem, 3, 0), "Item 101");
    EXPECT_EQ(p.text(shop::Txt::SectionItem, 3, 4), "-");
    EXPECT_EQ(p.text(shop::Txt::SectionItem, 3, 9), "0 ITEMS");
    EXPECT_TRUE(p.shown(shop::Vis::Section, 2, 0));
    EXPECT_FALSE(p.shown(shop::Vis::Section, 2, 1));
    EXPECT_TRUE(p.chosen([](const shop::ShopAct& a) { return is_section(a, 2, 0); }));
    EXPECT_FALSE(p.chosen([](const shop::ShopAct& a) { return is_section(a, 2, 1); }));
    EXPECT_EQ(p.text(shop::Txt::ActionLabel, 2), "BUY");
    EXPECT_EQ(p.colour(shop::Txt::ActionLabel, 2), vec(shop::palette::kDarkOnAccent));
    // Chosen is used here for the accent look: the buy button carries it while the selected item
    // can be bought.
    EXPECT_TRUE(p.chosen(is_buy));
    EXPECT_EQ(p.text(shop::Txt::SellLabel, 2), "SELL");
    // The third value is the bounty after the purchase: 1000 - 500 = 500.
    EXPECT_EQ(p.text(shop::Txt::Value, 2, 2), "500");

    // After the purchase the button is no longer the page's action.
    p.profile().owned.insert(100);
    p.profile().bounty = 500;
    p.refresh.run();
    EXPECT_EQ(p.text(shop::Txt::ActionLabel, 2), "OWNED");
    EXPECT_EQ(p.colour(shop::Txt::ActionLabel, 2), vec(shop::palette::kFaint));
    EXPECT_FALSE(p.chosen(is_buy));
    EXPECT_EQ(p.text(shop::Txt::RowValue, 2, 0), "OWNED");
    EXPECT_EQ(p.text(shop::Txt::Badge, 2), "OWNED");

    // The chosen row is the selected one, and only while it holds an item: ARMORY "Ranged" holds
    // two.
    auto row_chosen = [&](std::size_t r) {
        return p.chosen([&](const shop::ShopAct& a) {
            auto x = std::get_if<shop::ShopAct::Row>(&a.what);
            return x && x->tab == 2 && x->row == r;
        });
    };
    // A pane is given as row, section and page: here row 1 of section 1 on page 0.
    p.state().shop = shop::Pane{1, 1, 0};
    p.refresh.run();
    EXPECT_FALSE(row_chosen(0));
    EXPECT_TRUE(row_chosen(1));
    EXPECT_FALSE(row_chosen(2));
    // Row 5 lies past the two ranged items. The stored row stays as it is, but no button may look
    // chosen.
    p.state().shop = shop::Pane{5, 1, 0};
    p.refresh.run();
    for (std::size_t r = 0; r < 8; ++r) EXPECT_FALSE(row_chosen(r)) << r;

    // An empty section.
    p.state().shop = shop::Pane{0, 6, 0};
    p.refresh.run();
    for (std::size_t r = 0; r < 8; ++r) EXPECT_FALSE(p.shown(shop::Vis::Row, 2, r)) << r;
    EXPECT_EQ(p.text(shop::Txt::PageOf, 2), "PAGE 1 / 1");
    EXPECT_TRUE(p.shown(shop::Vis::PageSlot, 2, 0));
    EXPECT_FALSE(p.shown(shop::Vis::PageSlot, 2, 1));
    EXPECT_TRUE(p.chosen([](const shop::ShopAct& a) { return is_page(a, 2, 0); }));
    EXPECT_EQ(p.text(shop::Txt::StatName, 2), "");
    EXPECT_EQ(p.text(shop::Txt::Title, 2), "NO ITEMS");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.text(shop::Txt::Value, 2, i), "-");
    EXPECT_EQ(p.colour(shop::Txt::ActionLabel, 2), vec(shop::palette::kFaint));
    // The panes are separate, so emptying the ARMORY's list leaves the inventory on its melee
    // section, where 100 is listed since the purchase above.
    EXPECT_EQ(p.text(shop::Txt::RowName, 3, 0), "Item 100") << "the other page as it was";
}

TEST(ShopPages, PagerBarsTicksAndBadges) {
    shop::ShopData d = catalogue();
    for (std::uint32_t i = 0; i < 20; ++i) {  // 20 more blades: 3 pages of melee in the ARMORY
        shop::Item it = item(5000 + i, "melee", "melee", 1000 + i);
        // DAMAGE runs from 0 to 95 in steps of 5, so the item with id 5000 + i has i * 5.
        it.attrs = {{"DAMAGE", std::to_string(i * 5)}};
        d.items[it.id] = it;
    }
    // Item 101 is the equipped blade the others are measured against, and 100 gets a value that is
    // no number.
    d.items.at(101).attrs = {{"DAMAGE", "50"}};
    d.items.at(100).attrs = {{"DAMAGE", "FIRE"}};
    // The new blades came in after the catalogue was ordered, so without this they would be in the
    // items but not for sale.
    order(d);
    Pages p(d);
    p.state().shop = shop::Pane{0, 0, 1};
    p.refresh.run();
    EXPECT_EQ(p.text(shop::Txt::PageOf, 2), "PAGE 2 / 3");
    for (std::size_t slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(p.shown(shop::Vis::PageSlot, 2, slot), slot < 3) << slot;
        // The buttons hidden beyond the third page carry their numbers too, so all five texts are
        // compared.
        EXPECT_EQ(p.text(shop::Txt::PageNumber, 2, slot), std::to_string(slot + 1));
        EXPECT_EQ(p.chosen([&](const shop::ShopAct& a) { return is_page(a, 2, slot); }), slot == 1);
    }
    // Page 2 starts with the eighth blade of the shop order: 100, then 5000 up.
    EXPECT_EQ(p.text(shop::Txt::RowName, 2, 0), "Item 5007");
    // The scale is 95, the largest DAMAGE of the melee items.
    EXPECT_EQ(p.lit(shop::Bar::Row, 2, 0), 5u) << "35 of 95 over 12 cells, rounded up";
    // Item 5007 has DAMAGE 7 * 5 = 35. Here 35 / 95 * 20 = 7.4 lights 8 cells; in the row, 35 / 95
    // * 12 = 4.4 lights 5.
    EXPECT_EQ(p.lit(shop::Bar::Stat, 2, 0), 8u) << "35 of 95 over 20 cells";

    // Selected against the equipped 101 (50): the tick at 50 of 95.
    bool tick = false;
    p.each<const shop::Marker&, const engine::ui::Node&>(
        [&](const shop::Marker& m, const engine::ui::Node& n) {
            if (m.tab != 2) return;
            // The selected item has one attribute, so just the first of the eight markers is
            // shown.
            EXPECT_EQ(n.display == Display::Flex, m.index == 0) << m.index;
            if (m.index == 0) {
                tick = true;
                // The tick's left edge is a percentage of the bar's width: 50 / 95 is about 52.6.
                EXPECT_FLOAT_EQ(n.left.value, 50.0f / 95.0f * 100.0f);
            }
        });
    EXPECT_TRUE(tick);

    p.state().shop = shop::Pane{0, 0, 0};
    // The end of this rental lies far ahead, so there is time left to show.
    p.profile().rented[100] = 4000000000;
    p.refresh.run();
    // Item 100's DAMAGE is no number: its label and value show, no bar and no tick.
    EXPECT_EQ(p.text(shop::Txt::StatValue, 2, 0), "FIRE");
    EXPECT_TRUE(p.shown(shop::Vis::Stat, 2, 0));
    EXPECT_FALSE(p.shown(shop::Vis::StatBar, 2, 0));
    EXPECT_EQ(p.lit(shop::Bar::Row, 2, 0), 0u);
    EXPECT_EQ(p.lit(shop::Bar::Row, 2, 1), 0u) << "a DAMAGE of 0 lights nothing";
    // Row 1 is item 5000 and row 2 is item 5001. The latter's 5 / 95 * 12 = 0.6 is rounded up, so
    // a small value stays visible.
    EXPECT_EQ(p.lit(shop::Bar::Row, 2, 2), 1u) << "5 of 95 lights one cell";

    auto badge = [&](std::uint8_t tab) {
        std::optional<shop::Color> out;
        p.each<const shop::Txt&, const engine::ui::BackgroundColor&>(
            [&](const shop::Txt& t, const engine::ui::BackgroundColor& b) {
                if (t.role == shop::Txt::Badge && t.tab == tab) out = b.color;
            });
        return out.value();
    };
    EXPECT_EQ(badge(2), shop::palette::kAccent) << "a rental's time";
    // The days and hours depend on when the test runs, so only the end of the text is compared.
    EXPECT_TRUE(p.text(shop::Txt::RowState, 2, 0).ends_with("h left"));
    EXPECT_EQ(p.colour(shop::Txt::RowState, 2, 0), vec(shop::palette::kDim));
    // The inventory's first melee item is the equipped 101; its badge takes the equipped colour
    // and not the rental's.
    EXPECT_EQ(badge(3), shop::kGreen) << "the equipped katana";
    EXPECT_EQ(p.text(shop::Txt::Badge, 3), "EQUIPPED");
    // With no row selected the badge node stays but loses its background.
    p.state().inventory = shop::Pane{std::nullopt, 0, 0};
    p.refresh.run();
    EXPECT_EQ(badge(3), engine::ui::kTransparent);
}

TEST(ShopPages, TheRefreshIsQuietWithoutAChange) {
    Pages p;
    p.refresh.run();
    // The tick of every text's last change is noted before and after a second run; a text
    // rewritten with the same words would show up as well.
    std::vector<engine::Tick> before;
    p.each<engine::Entity, const shop::Txt&>([&](engine::Entity e, const shop::Txt&) {
        before.push_back(test_support::changed_at<engine::ui::Text>(p.w, e));
    });
    // Moves the clock on, so that a write in the next run gets a later tick. Without it the two
    // lists could be equal although the texts had been written again.
    p.w.increment_change_tick();
    *p.w.resource_mut<shop::Icons>() = shop::Icons{};  // icons alone do not count
    p.refresh.run();
    std::vector<engine::Tick> after;
    p.each<engine::Entity, const shop::Txt&>([&](engine::Entity e, const shop::Txt&) {
        after.push_back(test_support::changed_at<engine::ui::Text>(p.w, e));
    });
    EXPECT_EQ(before, after);
    p.w.increment_change_tick();
    p.profile().bounty = 5;
    p.refresh.run();
    // A change in the profile does get through, which shows that the quiet run was not simply a
    // dead system. The price is above the bounty, and 5 - 500 is shown as a negative number.
    EXPECT_EQ(p.text(shop::Txt::Value, 2, 2), "-495");
}

// Each row shows its own item's picture, the detail the selected item's; an empty row the
// unknown picture.
TEST(ShopPages, RowsAndTheDetailShowTheirOwnPictures) {
    shop::ShopData d = catalogue();
    d.icons[100] = {"sheet.png", {0, 0, 32, 32}};
    Pages p(std::move(d));
    engine::Assets<engine::image::Image> images;
    shop::Icons icons;
    icons.by_name["sheet.png"] = images.add(engine::image::solid(64, 64, 1, 2, 3));
    // The id is taken here because the icons are moved into the world on the next line.
    const engine::ui::ImageId sheet = icons.by_name["sheet.png"].id().value;
    // Replaces the empty icons the constructor put in, and has to come before the first refresh,
    // as a change of the icons alone does not set it off.
    p.w.insert_resource(std::move(icons));
    p.refresh.run();
    auto picture = [&](shop::Pic::Role role, std::size_t index) {
        // The start value has an odd rect, so a picture that is not found equals neither the
        // expected cell nor an unset rect.
        shop::IconPick out{engine::ui::kWhiteImage, engine::ui::ImageRect{9, 9, 9, 9}};
        p.each<const shop::Pic&, const engine::ui::ImageNode&>(
            [&](const shop::Pic& pic, const engine::ui::ImageNode& image) {
                if (pic.role == role && pic.tab == shop::kArmoryTab && pic.index == index)
                    out = {image.image, image.rect};
            });
        return out;
    };
    const shop::IconPick item{sheet, engine::ui::ImageRect{0, 0, 32, 32}};
    EXPECT_EQ(picture(shop::Pic::Row, 0), item);  // item 100, the only melee item for sale
    // An unset rect means the whole image is drawn, as the unknown picture is no sheet of cells.
    EXPECT_EQ(picture(shop::Pic::Row, 1).rect, std::nullopt);
    EXPECT_EQ(picture(shop::Pic::Selected, 0), item);
}

TEST(ShopPages, RowTints) {
    using I = engine::ui::Interaction;
    struct Case {
        bool chosen;
        I interaction;
        shop::Color tile;
    };
    const shop::Color idle_inner = shop::Color::srgb(0.114f, 0.125f, 0.145f);
    // Being chosen outranks the pointer: the tile has the same accent whether hovered or not.
    // Pressed takes the lighter tint that the hovered tile gets further down.
    for (const Case c : {Case{true, I::Hovered, shop::Color::srgb(1.0f, 0.416f, 0.122f)},
                         Case{true, I::None, shop::Color::srgb(1.0f, 0.416f, 0.122f)},
                         Case{false, I::None, shop::Color::srgb(0.165f, 0.176f, 0.200f)},
                         Case{false, I::Pressed, shop::Color::srgb(0.298f, 0.314f, 0.345f)}}) {
        const auto [tile, inner] = shop::row_tints(c.chosen, c.interaction);
        EXPECT_EQ(tile, c.tile);
        // The inner tint is compared here for the idle row alone; the blended ones are worked out
        // below.
        if (!c.chosen && c.interaction == I::None) {
            EXPECT_EQ(inner, idle_inner);
        }
    }
    const auto [t, chosen_inner] = shop::row_tints(true, I::None);
    // The chosen inner tint is the idle one with a fifth of the accent mixed in: red is 0.114 *
    // 0.8 + 1.0 * 0.2 = 0.2912.
    EXPECT_NEAR(chosen_inner.r, 0.2912f, 1e-4);
    EXPECT_NEAR(chosen_inner.g, 0.125f * 0.8f + 0.416f * 0.2f, 1e-4);
    // The mix must stay opaque, or what lies behind the row would shine through.
    EXPECT_NEAR(chosen_inner.a, 1.0f, 1e-6);
    EXPECT_NEAR(chosen_inner.b, 0.1404f, 1e-4);
    const auto [h, hover_inner] = shop::row_tints(false, I::Hovered);
    // Hovering mixes 5 percent of white into the idle tint: red is 0.114 * 0.95 + 0.05 = 0.1583.
    EXPECT_NEAR(hover_inner.r, 0.1583f, 1e-4);
    EXPECT_NEAR(hover_inner.g, 0.125f * 0.95f + 0.05f, 1e-4);
    EXPECT_NEAR(hover_inner.b, 0.1877f, 1e-4);

    // Tiles without children, and a first child without an image, keep only their own tint.
    engine::World w;
    // Hovered and not idle, so its expected colour differs from the other tile's and shows that
    // both were painted by their own state.
    const engine::Entity bare = w.spawn(shop::Tile{}, I::Hovered, engine::ui::ImageNode{});
    const engine::Entity text = w.spawn(engine::ui::Node{});
    const engine::Entity tile = w.spawn(shop::Tile{}, I::None, engine::ui::ImageNode{});
    engine::Commands(w).entity(tile).add_child(text);
    // The child is attached when the queued command is carried out; before that the second tile
    // would be childless like the first.
    w.flush_commands();
    add_system(w, &shop::paint_rows).run();
    EXPECT_EQ(w.get<engine::ui::ImageNode>(bare)->color, shop::Color::srgb(0.298f, 0.314f, 0.345f));
    EXPECT_EQ(w.get<engine::ui::ImageNode>(tile)->color, shop::Color::srgb(0.165f, 0.176f, 0.200f));
    // Painting must not give the child an image node it did not have.
    EXPECT_EQ(w.get<engine::ui::ImageNode>(text), nullptr);
}

}  // namespace
}  // namespace shop_test
