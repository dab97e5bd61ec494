// The blitzkrieg HUD laid out by the engine's UI over the match HUD it shares the screen with, at
// 1280x720 and the HUD sizes 1 and 1.5: the honour line and the minimap meet no other box.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorl::blitz
