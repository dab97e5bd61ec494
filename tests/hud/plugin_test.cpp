// The HUD plugin in the program's plugin group: the root waits for the HUD's assets, the
// widgets build themselves once under it, and the match's HUD state goes with the match.
#include <gtest/gtest.h>

#include "engine/ui/ui_plugin.hpp"
#include "game/plugin/plugin.hpp"
#include "hud/combo/combo.hpp"
#include "hud/core/core.hpp"
#include "hud/death/death.hpp"
#include "hud/feed/feed.hpp"
#include "hud/panels/panels.hpp"
#include "hud/reticle/reticle.hpp"
#include "hud/top/top.hpp"
#include "hud/vitals/vitals.hpp"
#include "hud/weapon/weapon.hpp"
#include "phase/phase.hpp"

using namespace vorl;
using engine::Entity;

namespace {

struct Program {
    engine::App app;
    Program() {
        app.add_plugins(engine::CorePlugin{});
        app.add_plugins(phase::PhasePlugin{}, game::GamePlugin{});
        app.init_asset<engine::image::Image>();  // the renderer's, which this test leaves out
        app.init_resource<engine::ui::UiScale>();
        app.init_resource<engine::ui::UiTargets>();
        app.finish_plugins();
        app.update();
        to(phase::Screen::Match);
    }
    engine::World& w() { return app.world(); }
    void to(phase::Screen s) {
        w().resource_mut<engine::NextState<phase::Screen>>()->set(s);
        app.update();
    }
    template <class Marker>
    std::size_t count() {
        return engine::Query<Entity, engine::With<Marker>>(w()).count();
    }
};

}  // namespace

TEST(HudPlugin, TheRootWaitsForTheAssetsAndEachWidgetIsBuiltOnce) {
    Program p;
    p.w().spawn(engine::render::Camera3d{}, engine::Transform{}, engine::GlobalTransform{});
    p.app.update();
    EXPECT_EQ(p.count<hud::Root>(), 0u);  // no HUD assets yet
    p.w().insert_resource(hud::Hud{});
    p.app.update();
    EXPECT_EQ(p.count<hud::Root>(), 1u);
    p.app.update();
    EXPECT_EQ(p.count<hud::vitals::Panel>(), 1u);
    EXPECT_EQ(p.count<hud::death::DeathRoot>(), 1u);
    for (int i = 0; i < 3; ++i) p.app.update();
    EXPECT_EQ(p.count<hud::vitals::Panel>(), 1u);
    EXPECT_EQ(p.count<hud::Root>(), 1u);
    EXPECT_EQ(p.count<hud::top::Top>(), 1u);
    EXPECT_EQ(p.count<hud::reticle::Cross>(), 1u);
    EXPECT_EQ(p.count<hud::reticle::Indicator>(), 3u);
    EXPECT_EQ(p.count<hud::weapon::WeaponBox>(), 1u);
    EXPECT_EQ(p.count<hud::feed::FeedBox>(), 1u);
    EXPECT_EQ(p.count<hud::combo::Meter>(), 1u);
    EXPECT_EQ(p.count<hud::panels::BoardRoot>(), 1u);

    // A widget whose top node goes is built again; so is a root that goes with its tree.
    for (Entity e : engine::Query<Entity, engine::With<hud::vitals::Panel>>(p.w()))
        p.w().despawn_recursive(e);
    p.app.update();
    p.app.update();
    EXPECT_EQ(p.count<hud::vitals::Panel>(), 1u);
    for (Entity e : engine::Query<Entity, engine::With<hud::Root>>(p.w()))
        p.w().despawn_recursive(e);
    for (int i = 0; i < 3; ++i) p.app.update();
    EXPECT_EQ(p.count<hud::Root>(), 1u);
    EXPECT_EQ(p.count<hud::death::DeathRoot>(), 1u);
    EXPECT_EQ(p.count<hud::feed::FeedBox>(), 1u);
    EXPECT_EQ(p.count<hud::reticle::Indicator>(), 3u);
}

TEST(HudPlugin, LeavingTheMatchResetsTheHudState) {
    Program p;
    p.w().resource_mut<hud::Shake>()->amount = 0.8f;
    p.w().resource_mut<hud::Hurt>()->records.resize(3);
    // A match's combo, popup, floater slots and reticle numbers do not reach the next match.
    p.w().resource_mut<hud::combo::Combo>()->spree = 4;
    p.w().resource_mut<hud::combo::Combo>()->popup = hud::combo::Popup{"+250", "DOUBLE KILL", 0, 3};
    p.w().resource_mut<hud::combo::Popups>()->slots[2].kind = hud::combo::Popups::Kind::Kill;
    p.w().resource_mut<hud::reticle::Reticle>()->kick = 14.0f;
    p.to(phase::Screen::Menu);
    EXPECT_EQ(p.w().resource<hud::Shake>()->amount, 0.0f);
    EXPECT_TRUE(p.w().resource<hud::Hurt>()->records.empty());
    EXPECT_EQ(p.w().resource<hud::combo::Combo>()->spree, 0u);
    EXPECT_FALSE(p.w().resource<hud::combo::Combo>()->popup);
    EXPECT_EQ(p.w().resource<hud::combo::Popups>()->slots[2].kind, hud::combo::Popups::Kind::Free);
    EXPECT_EQ(p.w().resource<hud::reticle::Reticle>()->kick, 0.0f);
}
