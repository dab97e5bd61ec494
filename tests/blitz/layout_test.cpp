// The blitzkrieg HUD laid out by the engine's UI over the match HUD it shares the screen with, at
// 1280x720 and the HUD sizes 1 and 1.5: the honour line and the minimap meet no other box; and
// the lines' faces, colours and shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "actor/actor.hpp"
#include "blitz/detail/systems.hpp"
#include "blitz/ui/ui.hpp"
#include "engine/audio/audio.hpp"
#include "engine/hierarchy.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "fixture.hpp"
#include "hud/feed/feed.hpp"
#include "hud/top/top.hpp"
#include "hud/vitals/vitals.hpp"
#include "hud/weapon/weapon.hpp"
#include "phase/phase.hpp"
#include "support/systems.hpp"
#include "ui/ui.hpp"
#include "view/shot.hpp"

namespace vorl::blitz {
namespace {

namespace eui = engine::ui;
using test_support::add_system;

struct Box {
    std::string what;
    glm::vec2 min, max;  // logical px
};

bool overlap(const Box& a, const Box& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::ostream& operator<<(std::ostream& o, const Box& b) {
    return o << b.what << " (" << b.min.x << ", " << b.min.y << ")-(" << b.max.x << ", " << b.max.y
             << ")";
}

// A blitzkrieg match's screen with the match HUD's corner widgets filled as in play: the top
// strip, the vitals panel, a gun low on rounds (its state line shows), four kills in the feed;
// the blitzkrieg lines with the longest class name, the shop open, a notice and the longest help
// message as the banner; the sample map's 82 x 42 m minimap.
struct Screen {
    engine::App app;
    engine::World& w = app.world();
    Entity hud_root;

    explicit Screen(float hud_size) {
        app.add_plugins(engine::InputPlugin{});
        app.init_asset<engine::render::Image>();
        app.init_asset<engine::audio::AudioClip>();
        app.add_plugins(eui::TextPlugin{}, vorl::ui::UiPlugin{});
        w.resource_mut<eui::UiTargets>()->primary.size = {1280, 720};
        w.resource_mut<eui::UiScale>()->value = hud_size;
        w.insert_resource(view::Shot{});
        w.insert_resource(phase::Mount{});
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<game::Killed>{});

        session::Rules rules;
        rules.mode = session::Blitzkrieg;
        w.insert_resource(rules);
        session::Clock clock;
        clock.timer = "9:58";
        clock.headline = "BARRICADES RED 3 · 3 BLUE";
        clock.elapsed = 2;
        w.insert_resource(clock);

        actor::ActorData data;
        actor::ItemDef rifle;
        rifle.type = "range";
        rifle.display_name = "Assault Rifle";
        rifle.weapon = actor::WeaponDef{};
        rifle.weapon->kind = actor::WeaponKind::Rifle;
        rifle.weapon->magazine = 30;
        data.catalogue.items[2] = rifle;
        w.insert_resource(std::move(data));

        Blitz b;
        b.minimap_usable = true;
        b.map_bounds = {-41, -21, 41, 21};
        b.shop_open = true;
        b.notice = "CLASS: COMBAT OFFICER";
        b.notice_until = 6;
        b.banner =
            "When there are 9/6/3 barricades left, ally reinforcements will be spawned. When "
            "everything is destroyed, the Terminator will appear.";
        b.banner_until = 6;
        w.insert_resource(std::move(b));

        const Entity camera = w.spawn(engine::render::Camera3d{}, engine::render::Camera{});
        eui::Node full;
        full.width = eui::percent(100);
        full.height = eui::percent(100);
        hud_root = w.spawn(full, hud::Root{}, eui::UiTargetCamera{camera});

        Honor honor;
        honor.honor = 99999;
        honor.cls = 3;  // "Combat Officer", the longest class name
        game::Loadout loadout;
        loadout.weapons = {{2, 7, 90}};
        game::Score score;
        score.kills = 12;
        score.deaths = 3;
        const Entity me =
            w.spawn(game::Player{}, engine::Name{"Player"}, game::Team::red(), Transform{}, honor,
                    loadout, actor::Actor{}, score, game::Vitals{100, 100, 100, 100});

        for (auto spawn_widget : {&hud::top::spawn, &hud::weapon::spawn, &hud::feed::spawn})
            add_system(w, spawn_widget).run();
        add_system(w, &hud::vitals::spawn).run();
        auto lines = add_system(w, &blitz::hud);
        auto map = add_system(w, &ui::minimap);
        lines.run();  // spawns the lines
        map.run();    // spawns the map

        const Entity rival = w.spawn(engine::Name{"Skullcrusher"}, game::Team::blue());
        for (int i = 0; i < 4; ++i)
            w.resource_mut<engine::Messages<game::Killed>>()->write(
                {i % 2 ? me : rival, i % 2 ? rival : me, 2, i == 0});
        add_system(w, &hud::feed::add).run();
        add_system(w, &hud::top::readout).run();
        add_system(w, &hud::weapon::update).run();
        lines.run();
        map.run();
        app.update();
        app.update();
    }

    Box box_of(Entity e, std::string what) {
        const auto* n = w.get<eui::ComputedNode>(e);
        EXPECT_TRUE(n) << what;
        if (!n) return {what, {}, {}};
        const float k = n->inverse_scale_factor;
        return {std::move(what), n->position * k, (n->position + n->size) * k};
    }
    bool under(Entity e, Entity root) {
        for (const engine::Parent* p = w.get<engine::Parent>(e); p;
             p = w.get<engine::Parent>(p->entity))
            if (p->entity == root) return true;
        return false;
    }
    // Everything the match HUD paints: texts, images and coloured boxes shown under its root.
    std::vector<Box> match_hud() {
        std::vector<Box> out;
        for (auto [e, n] : engine::Query<Entity, const eui::ComputedNode&>(w)) {
            if (!n.visible || n.size.x <= 0 || n.size.y <= 0 || !under(e, hud_root)) continue;
            const auto* bg = w.get<eui::BackgroundColor>(e);
            const bool painted = w.get<eui::Text>(e) || w.get<eui::ImageNode>(e) ||
                                 w.get<eui::BackgroundGradient>(e) || (bg && bg->color.a > 0);
            if (!painted) continue;
            const auto* text = w.get<eui::Text>(e);
            out.push_back(box_of(e, text ? "text \"" + text->text + "\"" : "a painted box"));
        }
        return out;
    }
    std::string text_of(std::uint8_t kind) {
        for (auto [l, t] : engine::Query<const Line&, const eui::Text&>(w))
            if (l.kind == kind) return t.text;
        return "?";
    }
    Box line(std::uint8_t kind) {
        for (auto [e, l] : engine::Query<Entity, const Line&>(w))
            if (l.kind == kind) return box_of(e, "blitz line " + std::to_string(kind));
        ADD_FAILURE() << "no line " << int(kind);
        return {};
    }
    Box minimap() {
        auto root = engine::Query<Entity, engine::With<ui::MiniRoot>>(w).single();
        EXPECT_TRUE(root);
        return root ? box_of(*root, "minimap") : Box{};
    }
};

TEST(BlitzLayout, TheHonourLineAndTheMinimapMeetNoOtherBox) {
    for (const float hud_size : {1.0f, 1.5f}) {
        Screen s(hud_size);
        const Box honour = s.line(0), map = s.minimap();
        std::vector<Box> others = s.match_hud();
        ASSERT_GT(others.size(), 20u);
        for (std::uint8_t k = 1; k < 4; ++k) others.push_back(s.line(k));
        // Inside the screen, of the size the texts and the map ask for.
        const glm::vec2 screen = glm::vec2(1280, 720) / hud_size;
        for (const Box& b : {honour, map}) {
            EXPECT_GE(b.min.x, 0) << b;
            EXPECT_GE(b.min.y, 0) << b;
            EXPECT_LE(b.max.x, screen.x) << b;
            EXPECT_LE(b.max.y, screen.y) << b;
        }
        EXPECT_GT(honour.max.x - honour.min.x, 300) << honour;
        EXPECT_NEAR(map.max.x - map.min.x, 260, 0.5f) << map;
        EXPECT_NEAR(map.max.y - map.min.y, 260.0f * 42 / 82, 0.5f) << map;
        for (const Box& o : others) {
            EXPECT_FALSE(overlap(honour, o))
                << "HUD size " << hud_size << ": " << honour << " meets " << o;
            EXPECT_FALSE(overlap(map, o))
                << "HUD size " << hud_size << ": " << map << " meets " << o;
        }
    }
}

// The open upgrade list holds the banner back (its time waits, so nothing is lost) and, with no
// empty line after its last slot, meets neither the vitals panel nor another box; once it closes,
// the banner shows clear of everything.
TEST(BlitzLayout, TheUpgradeListAndTheBannerMeetNoOtherBox) {
    for (const float hud_size : {1.0f, 1.5f}) {
        Screen s(hud_size);
        const std::vector<Box> hud = s.match_hud();
        auto shown = [&](std::uint8_t kind) {
            const Box b = s.line(kind);
            EXPECT_NE(s.text_of(kind), "") << "HUD size " << hud_size << ": " << b;
            for (std::uint8_t k = 0; k < 4; ++k)
                if (k != kind) {
                    const Box o = s.line(k);
                    if (!s.text_of(k).empty())
                        EXPECT_FALSE(overlap(b, o))
                            << "HUD size " << hud_size << ": " << b << " meets " << o;
                }
            for (const Box& o : hud)
                EXPECT_FALSE(overlap(b, o))
                    << "HUD size " << hud_size << ": " << b << " meets " << o;
            return b;
        };
        const Box list = shown(1);
        EXPECT_GT(list.max.y - list.min.y, 100) << list;
        EXPECT_EQ(s.text_of(3), "") << "the banner waits while the list is open";

        s.w.resource_mut<Blitz>()->shop_open = false;
        add_system(s.w, &blitz::hud).run();
        s.app.update();
        const Box banner = shown(3);
        EXPECT_GT(banner.max.y - banner.min.y, 40) << "the longest help wraps: " << banner;
        EXPECT_EQ(s.text_of(1), "");  // the closed list
    }
}

// While the upgrade list is open the banner's time stands still and no announcement is taken;
// once it closes, the banner shows what was left of its time and the queue goes on.
TEST(BlitzLayout, TheOpenUpgradeListHoldsTheBannerBack) {
    Table t;
    t.event_delay_time = 1.5f;
    Field f(t);
    const Entity me = f.fighter("Me", game::Team::red(), true);
    (void)me;
    push_announcement(f.blitz(), "s1", "FIRST", 4.0f);
    push_announcement(f.blitz(), "s2", "SECOND", 4.0f);
    auto run = add_system(f.w, &feedback);
    f.step(0.5f);
    run.run();  // at 0: FIRST until 1.5
    ASSERT_EQ(f.blitz().banner, "FIRST");
    f.blitz().shop_open = true;
    for (float at : {0.5f, 1.0f, 1.5f, 2.0f}) {  // four frames of 0.5 s with the list open
        f.clock().elapsed = at;
        run.run();
    }
    EXPECT_FLOAT_EQ(f.blitz().banner_until, 3.5f);
    EXPECT_EQ(f.blitz().announcements.size(), 1u);
    EXPECT_EQ(f.sent<game::PlaySound>().size(), 1u);
    f.blitz().shop_open = false;
    f.clock().elapsed = 3.4f;
    run.run();
    EXPECT_EQ(f.blitz().banner, "FIRST");
    f.clock().elapsed = 3.5f;
    run.run();
    EXPECT_EQ(f.blitz().banner, "SECOND");
    EXPECT_EQ(f.sent<game::PlaySound>().size(), 2u);
    // A list opened with no banner showing takes nothing until it closes.
    push_announcement(f.blitz(), "s3", "THIRD", 4.0f);
    f.blitz().shop_open = true;
    f.clock().elapsed = 9.0f;
    run.run();
    EXPECT_EQ(f.blitz().banner, "SECOND");
    EXPECT_EQ(f.blitz().announcements.size(), 1u);
}

// What players see of the four lines: the left edge, the face and its size, the colour, and under
// each the same shadow, black at 0.65 and 1.5 down; one root over the whole view of the camera.
TEST(BlitzLayout, TheLinesFacesColoursAndShadow) {
    Field f;
    const Entity camera = f.w.spawn(engine::render::Camera3d{});
    add_system(f.w, &blitz::hud).run();
    const glm::vec4 orange{1.0f, 0.416f, 0.122f, 1.0f}, light{0.914f, 0.906f, 0.886f, 1.0f};
    struct Look {
        eui::Val left;
        vorl::ui::FontHandle font;
        float size;
        glm::vec4 colour;
    };
    const std::array<Look, 4> looks = {{{eui::px(16), vorl::ui::FONT_MONO, 20, orange},
                                        {eui::px(24), vorl::ui::FONT_SEMIBOLD, 16, light},
                                        {eui::percent(30), vorl::ui::FONT_DISPLAY, 28, orange},
                                        {eui::percent(20), vorl::ui::FONT_BOLD, 20, orange}}};
    std::set<std::uint8_t> kinds;
    std::set<Entity> roots;
    for (auto [e, line, node, font, colour, shadow] :
         engine::Query<Entity, const Line&, const eui::Node&, const eui::TextFont&,
                       const eui::TextColor&, const eui::TextShadow&>(f.w)) {
        ASSERT_LT(line.kind, looks.size());
        kinds.insert(line.kind);
        const Look& look = looks[line.kind];
        EXPECT_TRUE(node.left == look.left) << int(line.kind);
        EXPECT_TRUE(font.font == look.font) << int(line.kind);
        EXPECT_EQ(font.font_size, look.size) << int(line.kind);
        EXPECT_EQ(font.weight, 400.0f) << int(line.kind);
        EXPECT_EQ(colour.color, look.colour) << int(line.kind);
        EXPECT_EQ(shadow.offset, glm::vec2(0.0f, 1.5f)) << int(line.kind);
        EXPECT_EQ(shadow.color, glm::vec4(0.0f, 0.0f, 0.0f, 0.65f)) << int(line.kind);
        // The honour line's digits keep their width as the count changes.
        const bool tabular = std::find(font.features.begin(), font.features.end(),
                                       eui::FontFeature("tnum", 1)) != font.features.end();
        EXPECT_EQ(tabular, line.kind == 0) << int(line.kind);
        const auto* parent = f.w.get<engine::Parent>(e);
        ASSERT_TRUE(parent);
        roots.insert(parent->entity);
    }
    EXPECT_EQ(kinds, (std::set<std::uint8_t>{0, 1, 2, 3}));
    ASSERT_EQ(roots.size(), 1u);
    const Entity root = *roots.begin();
    const auto* node = f.w.get<eui::Node>(root);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->width == eui::percent(100));
    EXPECT_TRUE(node->height == eui::percent(100));
    EXPECT_EQ(f.w.get<eui::GlobalZIndex>(root)->value, 4);
    EXPECT_EQ(f.w.get<eui::UiTargetCamera>(root)->camera, camera);
}

}  // namespace
}  // namespace vorl::blitz
