// The quest's banner laid out by the engine's UI under the match HUD's top strip, whose caption
// line shows the quest's status, at 1280x720 and the HUD sizes 1 and 1.5.
#include <gtest/gtest.h>

#include "engine/hierarchy.hpp"
#include "engine/input.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "hud/top/top.hpp"
#include "quest/detail/systems.hpp"
#include "support/systems.hpp"
#include "ui/ui.hpp"

namespace vorl::quest {
namespace {

namespace eui = engine::ui;
using test_support::add_system;

struct Box {
    glm::vec2 min, max;  // logical px
};

// Each HUD size gets its own app, so no entity or resource carries over from one pass to the next.
// Both sizes must meet the same limits, because the boxes are compared in logical px.
TEST(QuestLayout, TheBannerShowsUnderTheStatusLine) {
    for (const float hud_size : {1.0f, 1.5f}) {
        engine::App app;
        engine::World& w = app.world();
        app.add_plugins(engine::InputPlugin{});
        app.init_asset<engine::render::Image>();
        app.add_plugins(eui::TextPlugin{}, vorl::ui::UiPlugin{});
        w.resource_mut<eui::UiTargets>()->primary.size = {1280, 720};
        w.resource_mut<eui::UiScale>()->value = hud_size;
        w.insert_resource(engine::Time<>{});
        session::Rules rules;
        rules.mode = session::Quest;
        w.insert_resource(rules);
        session::Clock clock;
        clock.timer = "0:10";
        clock.headline = "SECTOR 1/2  NPC 12  DICE 3  TIME 0:10/5:00";
        w.insert_resource(clock);
        Quest quest;
        quest.banner = "SECTOR CLEARED\nPORTAL CLOSES IN 29S";
        w.insert_resource(std::move(quest));

        const Entity camera = w.spawn(engine::render::Camera3d{}, engine::render::Camera{});
        eui::Node full;
        full.width = eui::percent(100);
        full.height = eui::percent(100);
        const Entity root = w.spawn(full, hud::Root{}, eui::UiTargetCamera{camera});
        w.spawn(game::Player{}, game::Team::red(), game::Score{}, Transform{});
        add_system(w, &hud::top::spawn).run();
        // One system object is run twice, so the second run starts with the banner already in the
        // world.
        auto shown = add_system(w, &banner);
        shown.run();  // spawns the banner
        shown.run();
        add_system(w, &hud::top::readout).run();
        app.update();
        app.update();

        // The node's position is its top left corner. Both corners are scaled by the node's own
        // factor: with a factor of 0.5, a position of 100 and a size of 80 give 50 to 90.
        auto box_of = [&](Entity e) {
            const auto* n = w.get<eui::ComputedNode>(e);
            const float k = n->inverse_scale_factor;
            return Box{n->position * k, (n->position + n->size) * k};
        };
        // Climbs the parent links until the root or an entity without a parent; the root itself
        // does not count.
        auto under = [&](Entity e) {
            for (const engine::Parent* p = w.get<engine::Parent>(e); p;
                 p = w.get<engine::Parent>(p->entity))
                if (p->entity == root) return true;
            return false;
        };
        auto text = engine::Query<Entity, engine::With<Banner>>(w).single();
        ASSERT_TRUE(text);
        const Box b = box_of(*text);
        // Two lines make about 80, so 60 rules out a single line and leaves some slack.
        EXPECT_GT(b.max.y - b.min.y, 60) << "two lines of 40";
        // The lowest edge of text drawn under the root. A banner under that root would count too
        // and fail the last check, its bottom being below its own top.
        float strip_bottom = 0;
        for (auto [e, n, t] : engine::Query<Entity, const eui::ComputedNode&, const eui::Text&>(w))
            if (n.visible && n.size.y > 0 && !t.text.empty() && under(e))
                strip_bottom = std::max(strip_bottom, box_of(e).max.y);
        // Without this check, a strip that drew nothing would leave 0 here and the next comparison
        // would prove little.
        EXPECT_GT(strip_bottom, 100) << "the status line is drawn";
        EXPECT_GE(b.min.y, strip_bottom) << "HUD size " << hud_size;
    }
}

}  // namespace
}  // namespace vorl::quest
