// The ARMORY page laid out by the engine's UI at 1920x1080: the three panels, the table's columns
// under their captions, the rows, the pager and the detail panel's boxes at their sizes.
#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/audio.hpp"
#include "engine/hierarchy.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "fixture.hpp"
#include "ui/builders.hpp"
#include "ui/ui.hpp"

namespace shop_test {
namespace {

namespace eui = engine::ui;
using engine::Entity;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
};

struct LaidOutPage {
    engine::App app;
    engine::World& w = app.world();
    Entity root;

    LaidOutPage() {
        app.add_plugins(engine::InputPlugin{});
        app.init_asset<engine::render::Image>();
        app.init_asset<engine::audio::AudioClip>();
        app.add_plugins(eui::TextPlugin{}, vorl::ui::UiPlugin{});
        w.resource_mut<eui::UiTargets>()->primary.size = {1920, 1080};
        w.resource_mut<eui::UiScale>()->value = 1;
        eui::Node full;
        full.width = eui::percent(100);
        full.height = eui::percent(100);
        engine::Commands commands(w);
        root = commands.spawn(full)
                   .with_children(
                       [&](engine::ChildBuilder& page) { shop::page_body(page, shop::kArmoryTab); })
                   .id();
        w.flush_commands();
        app.update();
        app.update();
    }
    Rect rect(Entity e) {
        const auto* n = w.get<eui::ComputedNode>(e);
        EXPECT_TRUE(n);
        if (!n) return {};
        const float k = n->inverse_scale_factor;
        return {n->position.x * k, n->position.y * k, n->size.x * k, n->size.y * k};
    }
    Entity parent(Entity e) { return w.get<engine::Parent>(e)->entity; }
    template <class Role, class F>
    Entity find(F which) {
        std::optional<Entity> out;
        for (auto [e, r] : engine::Query<Entity, const Role&>(w))
            if (which(r)) out = e;
        EXPECT_TRUE(out);
        return out.value_or(root);
    }
    Entity txt(shop::Txt::Role role, std::size_t index = 0) {
        return find<shop::Txt>(
            [&](const shop::Txt& t) { return t.role == role && t.index == index; });
    }
    Entity text(std::string_view s, Entity under) {
        std::optional<Entity> out;
        for (auto [e, t] : engine::Query<Entity, const eui::Text&>(w))
            if (t.text == s && parent(e) == under) out = e;
        EXPECT_TRUE(out) << s;
        return out.value_or(root);
    }
    template <class Act>
    Entity act(std::optional<std::size_t> slot = {}) {
        return find<shop::ShopAct>([&](const shop::ShopAct& a) {
            const Act* x = std::get_if<Act>(&a.what);
            if constexpr (requires { x->slot; })
                return x && x->slot == slot;
            else
                return x != nullptr;
        });
    }
};

void expect_rect(const Rect& r, float x, float y, float w, float h, const char* what) {
    EXPECT_NEAR(r.x, x, 0.01f) << what;
    EXPECT_NEAR(r.y, y, 0.01f) << what;
    EXPECT_NEAR(r.w, w, 0.01f) << what;
    EXPECT_NEAR(r.h, h, 0.01f) << what;
}

TEST(ShopLayout, TheArmoryPageAtItsSizes) {
    LaidOutPage p;
    using enum shop::Txt::Role;

    // Three panels side by side, 260, 860 and 680 wide, with 22 of padding.
    const auto* panels = p.w.get<engine::Children>(p.root);
    ASSERT_TRUE(panels);
    ASSERT_EQ(panels->list.size(), 3u);
    EXPECT_NEAR(p.rect(panels->list[0]).w, 260, 0.01f);
    EXPECT_NEAR(p.rect(panels->list[1]).w, 860, 0.01f);
    EXPECT_NEAR(p.rect(panels->list[2]).w, 680, 0.01f);
    const Rect table = p.rect(panels->list[1]);
    const Rect detail = p.rect(panels->list[2]);

    // Each column caption stands over its cell of the first row: same left edge, same width.
    const Entity item = p.find<eui::Text>([](const eui::Text& t) { return t.text == "ITEM"; });
    const Entity captions = p.parent(item);
    const Entity row_level = p.txt(RowLevel);
    const Entity row_bar = p.parent(p.find<shop::Bar>(
        [](const shop::Bar& b) { return b.role == shop::Bar::Row && b.index == 0; }));
    const struct {
        const char* what;
        Entity caption, cell;
    } columns[] = {
        {"item", item, p.parent(p.txt(RowName))},
        {"level", p.text("LV", captions), row_level},
        {"statistic", p.txt(StatName), row_bar},
        {"price", p.text("PRICE", captions), p.txt(RowValue)},
    };
    for (const auto& c : columns) {
        EXPECT_NEAR(p.rect(c.caption).x, p.rect(c.cell).x, 0.01f) << c.what;
        EXPECT_NEAR(p.rect(c.caption).w, p.rect(c.cell).w, 0.01f) << c.what;
    }
    EXPECT_NEAR(p.rect(row_level).w, 60, 0.01f);
    EXPECT_NEAR(p.rect(row_bar).w, 150, 0.01f);
    EXPECT_NEAR(p.rect(p.txt(RowValue)).w, 110, 0.01f);
    // The value column ends 1 + 16 px inside the row tile, the tile at the panel's padding.
    EXPECT_NEAR(p.rect(p.txt(RowValue)).right(), table.right() - 22 - 17, 0.01f);

    // Eight tiles 68 high, 6 apart; the picture 46 x 46 in the middle of its 64 x 54 cell,
    // 1 + 6 px in from the tile's left edge.
    std::vector<Rect> tiles;
    for (Entity e : engine::Query<Entity, engine::With<shop::Tile>>(p.w))
        tiles.push_back(p.rect(e));
    ASSERT_EQ(tiles.size(), 8u);
    std::sort(tiles.begin(), tiles.end(), [](const Rect& a, const Rect& b) { return a.y < b.y; });
    for (std::size_t r = 0; r < 8; ++r) {
        EXPECT_NEAR(tiles[r].h, 68, 0.01f) << r;
        EXPECT_NEAR(tiles[r].w, 860 - 44, 0.01f) << r;
        EXPECT_NEAR(tiles[r].y - tiles[0].y, 74.0f * r, 0.01f) << r;
    }
    const Entity row_pic = p.find<shop::Pic>(
        [](const shop::Pic& x) { return x.role == shop::Pic::Row && x.index == 0; });
    const Rect cell = p.rect(p.parent(row_pic));
    expect_rect(cell, tiles[0].x + 7, tiles[0].y + 7, 64, 54, "icon cell");
    expect_rect(p.rect(row_pic), cell.x + 9, cell.y + 4, 46, 46, "row picture");

    // The pager: back 48, five pages 44, forward 48, all 44 high and 6 apart, at the panel's left.
    const Rect back = p.rect(p.act<shop::ShopAct::PrevPage>());
    expect_rect(back, table.x + 22, back.y, 48, 44, "back");
    float x = back.right() + 6;
    for (std::size_t slot = 0; slot < 5; ++slot, x += 44 + 6)
        expect_rect(p.rect(p.act<shop::ShopAct::PageAt>(slot)), x, back.y, 44, 44, "page");
    expect_rect(p.rect(p.act<shop::ShopAct::NextPage>()), x, back.y, 48, 44, "forward");
    // All of the page's buttons are cards of style 0 at their size classes.
    const struct {
        Entity button;
        eui::ImageId image;
    } cards[] = {
        {p.act<shop::ShopAct::PrevPage>(), ui::card_node(48, 44, 0, 8).image.image},
        {p.act<shop::ShopAct::PageAt>(2), ui::card_node(44, 44, 0, 8).image.image},
        {p.act<shop::ShopAct::NextPage>(), ui::card_node(48, 44, 0, 8).image.image},
        {p.act<shop::ShopAct::Buy>(), ui::card_node(420, 64, 0, 14).image.image},
        {p.act<shop::ShopAct::Sell>(), ui::card_node(208, 64, 0, 14).image.image},
    };
    for (const auto& c : cards) EXPECT_EQ(p.w.get<eui::ImageNode>(c.button)->image, c.image);

    // The detail: the 170 x 170 picture in the middle of its 200 high box, the badge in its
    // top right corner, 16 + 16 wide around its text.
    const Entity selected =
        p.find<shop::Pic>([](const shop::Pic& x) { return x.role == shop::Pic::Selected; });
    const Rect box = p.rect(p.parent(selected));
    expect_rect(box, detail.x + 22, detail.y + 22, 680 - 44, 200, "picture box");
    expect_rect(p.rect(selected), box.x + (box.w - 170) / 2, box.y + 15, 170, 170, "picture");
    const Rect badge = p.rect(p.txt(Badge));
    EXPECT_NEAR(badge.right(), box.right(), 0.01f);
    EXPECT_NEAR(badge.y, box.y, 0.01f);
    EXPECT_NEAR(badge.w, 32, 0.01f) << "an empty badge is its padding";
    const Rect label = p.rect(p.text("03 · DETAILS", p.parent(selected)));
    EXPECT_NEAR(label.x, box.x + 14, 0.01f);
    EXPECT_NEAR(label.y, box.y + 12, 0.01f);

    // The reference tick: 2 x 18, from 4 px above its 10 px bar.
    const Entity tick = p.find<shop::Marker>([](const shop::Marker& m) { return m.index == 0; });
    const Rect holder = p.rect(p.parent(tick));
    EXPECT_NEAR(holder.h, 10, 0.01f);
    expect_rect(p.rect(tick), holder.x, holder.y - 4, 2, 18, "tick");

    // Three value cells of one width, 2 apart, their values 14 in from the left, under the 11 px
    // caption and a gap of 4 from 12 below the top.
    const float cell_w = (680 - 44 - 2 * 2) / 3.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        const Rect c = p.rect(p.parent(p.txt(Value, i)));
        EXPECT_NEAR(c.x, detail.x + 22 + (cell_w + 2) * i, 0.01f) << i;
        EXPECT_NEAR(c.w, cell_w, 0.01f) << i;
        EXPECT_NEAR(p.rect(p.txt(Value, i)).x, c.x + 14, 0.01f) << i;
        EXPECT_NEAR(p.rect(p.txt(Value, i)).y, c.y + 12 + 11 + 4, 0.01f) << i;
    }
    // The action and sell buttons, 420 and 208 wide, 8 apart.
    const Rect buy = p.rect(p.act<shop::ShopAct::Buy>());
    const Rect sell = p.rect(p.act<shop::ShopAct::Sell>());
    expect_rect(buy, detail.x + 22, buy.y, 420, 64, "buy");
    expect_rect(sell, buy.right() + 8, buy.y, 208, 64, "sell");

    // The section buttons: 216 x 56, 6 apart, the name 16 in from the left, the count 16 in from
    // the right.
    auto section = [&](std::size_t n) {
        return p.find<shop::ShopAct>([&](const shop::ShopAct& a) {
            const auto* s = std::get_if<shop::ShopAct::Section>(&a.what);
            return s && s->section == n;
        });
    };
    const Rect melee = p.rect(section(0));
    const Rect ranged = p.rect(section(1));
    EXPECT_NEAR(melee.w, 216, 0.01f);
    EXPECT_NEAR(melee.h, 56, 0.01f);
    EXPECT_NEAR(ranged.y, melee.bottom() + 6, 0.01f);
    const Rect name = p.rect(p.text("Melee", section(0)));
    EXPECT_NEAR(name.x, melee.x + 16, 0.01f);
    EXPECT_NEAR(name.y + name.h / 2, melee.y + 28, 0.01f) << "centred";
    EXPECT_NEAR(p.rect(p.txt(SectionCount)).right(), melee.right() - 16, 0.01f);
}

// The texts of the table and the detail in their styles' sizes and letter spacings.
TEST(ShopLayout, TextStyles) {
    LaidOutPage p;
    using enum shop::Txt::Role;
    const struct {
        shop::Txt::Role role;
        float size, spacing;
    } styles[] = {
        {RowName, 17, 0},        {RowState, 11, 1.54f},     {RowLevel, 15, 0},
        {RowValue, 18, 0},       {PageOf, 13, 0},           {PageNumber, 16, 0},
        {Badge, 12, 2.4f},       {Title, 44, 0.44f},        {KindLine, 13, 1.82f},
        {Desc, 14, 0},           {StatLabel, 12, 1.68f},    {StatDiff, 13, 0},
        {StatValue, 20, 0},      {EquippedLine, 12, 1.68f}, {Value, 20, 0},
        {ActionLabel, 30, 3.0f}, {SellLabel, 26, 2.6f},
    };
    for (const auto& s : styles) {
        const Entity e = p.txt(s.role);
        EXPECT_EQ(p.w.get<eui::TextFont>(e)->font_size, s.size) << int(s.role);
        EXPECT_FLOAT_EQ(p.w.get<eui::LetterSpacing>(e)->px, s.spacing) << int(s.role);
    }
}

}  // namespace
}  // namespace shop_test
