// The markers over team mates: which show, their fills and rounds, and a mate that comes back.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "hud/fx/fx.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::fx;
using engine::Entity;
using engine::Visibility;

namespace {

engine::GlobalTransform at(glm::vec3 p) {
    return {glm::translate(glm::mat4(1.0f), p)};
}

// The camera at the origin looking down -Z over a 1280 x 720 target; the player on red.
struct Field {
    engine::World w;
    test_support::Sys spawn_sys, bars_sys;
    Field() {
        w.insert_resource(game::Settings{});
        actor::ActorData data;
        actor::ItemDef sword, rifle;
        sword.type = "melee";
        rifle.type = "range";
        data.catalogue.items[1] = sword;
        data.catalogue.items[2] = rifle;
        w.insert_resource(std::move(data));
        w.insert_resource(engine::ui::UiScale{});
        w.insert_resource(engine::ui::UiTargets{});
        w.spawn(hud::Root{}, engine::ui::Node{});
        w.spawn(engine::render::Camera3d{},
                engine::render::Projection{engine::render::Perspective{}}, at({0, 0, 0}));
        w.spawn(game::Player{}, game::Team::red());
        spawn_sys = test_support::add_system(w, &spawn_mates);
        bars_sys = test_support::add_system(w, &mate_bars);
    }
    Entity character(glm::vec3 where, game::Team team, std::uint32_t item = 2,
                     std::uint32_t loaded = 30) {
        game::Loadout l;
        l.weapons = {{item, loaded, 90}};
        return w.spawn(at(where), game::Vitals{60, 50, 100, 50}, l, team);
    }
    void frame() {
        spawn_sys.run();
        bars_sys.run();
    }
    std::optional<Visibility> marker(Entity c) {
        for (auto [mate, v] :
             engine::Query<const Mate&, const Visibility&, engine::With<MateRoot>>(w))
            if (mate.character == c) return v;
        return std::nullopt;
    }
    std::string rounds(Entity c) {
        for (auto [mate, text] : engine::Query<const Mate&, const engine::ui::Text&>(w))
            if (mate.character == c) return text.text;
        return "?";
    }
};

}  // namespace

TEST(MateBars, OnlyVisibleLivingMatesOfTheSideShow) {
    Field f;
    const Entity mate = f.character({0, -2, -10}, game::Team::red());
    const Entity foe = f.character({0, -2, -10}, game::Team::blue());
    const Entity behind = f.character({0, -2, 10}, game::Team::red());
    const Entity far = f.character({0, -2.05f, -120}, game::Team::red());
    f.frame();
    f.frame();
    EXPECT_EQ(f.marker(mate), Visibility::Inherited);
    EXPECT_EQ(f.marker(foe), Visibility::Hidden);     // a marker, never shown
    EXPECT_EQ(f.marker(behind), Visibility::Hidden);  // behind the camera
    EXPECT_EQ(f.marker(far), Visibility::Hidden);     // exactly 120 m
    EXPECT_EQ(f.rounds(mate), "30");
    f.w.resource_mut<game::Settings>()->team_bars = false;
    f.frame();
    EXPECT_EQ(f.marker(mate), Visibility::Hidden);
    f.w.resource_mut<game::Settings>()->team_bars = true;
    f.w.insert(mate, game::Dead{});
    f.frame();
    EXPECT_EQ(f.marker(mate), Visibility::Hidden);
}

TEST(MateBars, FillColoursAndRounds) {
    const struct {
        float f;
        std::array<int, 3> rgb;
    } colours[] = {{1.0f, {212, 212, 212}}, {0.75f, {212, 212, 212}}, {0.5f, {232, 190, 58}},
                   {0.25f, {232, 128, 58}}, {0.2f, {242, 69, 56}},    {NAN, {242, 69, 56}}};
    for (auto [f, rgb] : colours)
        EXPECT_EQ(mate_health_color(f), engine::ui::Color::srgb_u8(rgb[0], rgb[1], rgb[2])) << f;

    Field f;
    const Entity swordsman = f.character({0, 0, -5}, game::Team::red(), 1);
    const Entity empty = f.character({0, 0, -5}, game::Team::red(), 2, 0);
    f.frame();
    f.frame();
    EXPECT_EQ(f.rounds(swordsman), "");
    EXPECT_EQ(f.rounds(empty), "0");
}

// The marker as built: a hidden 64 px column of a 7 px health track, a 4 px armour track, each
// with its green fill, and the rounds text.
TEST(MateBars, TheMarkerAsBuilt) {
    Field f;
    const Entity mate = f.character({0, -2, -10}, game::Team::red());
    f.spawn_sys.run();
    EXPECT_TRUE(f.w.get<Barred>(mate));
    Entity root;
    for (auto [e, m] : engine::Query<Entity, const Mate&, engine::With<MateRoot>>(f.w)) root = e;
    ASSERT_FALSE(root.is_null());
    const engine::ui::Node& box = *f.w.get<engine::ui::Node>(root);
    EXPECT_EQ(box.position_type, engine::ui::PositionType::Absolute);
    EXPECT_EQ(box.width, engine::ui::px(64));
    EXPECT_EQ(box.flex_direction, engine::ui::FlexDirection::Column);
    EXPECT_EQ(box.align_items, engine::ui::AlignItems::Center);
    EXPECT_EQ(box.row_gap, engine::ui::px(1));
    EXPECT_EQ(f.w.get<engine::ui::ZIndex>(root)->value, -1);
    EXPECT_EQ(*f.w.get<Visibility>(root), Visibility::Hidden);
    const auto& rows = f.w.get<engine::Children>(root)->list;
    ASSERT_EQ(rows.size(), 3u);
    const engine::ui::Color track = engine::ui::Color::srgb(0.02f, 0.025f, 0.03f, 0.6f);
    const engine::ui::Color green = engine::ui::Color::srgb(0.608f, 0.89f, 0.235f, 1.0f);
    for (std::size_t k = 0; k < 2; ++k) {
        const engine::ui::Node& n = *f.w.get<engine::ui::Node>(rows[k]);
        EXPECT_EQ(n.width, engine::ui::percent(100)) << k;
        EXPECT_EQ(n.height, engine::ui::px(k == 0 ? 7 : 4)) << k;
        EXPECT_EQ(n.overflow, engine::ui::Overflow::clip()) << k;
        EXPECT_EQ(f.w.get<engine::ui::BackgroundColor>(rows[k])->color, track) << k;
        EXPECT_EQ(*f.w.get<engine::ui::BorderRadius>(rows[k]),
                  engine::ui::BorderRadius::all(engine::ui::px(1)));
        const Entity fill = f.w.get<engine::Children>(rows[k])->list.at(0);
        EXPECT_EQ(f.w.get<MateBar>(fill)->kind, k == 0 ? hud::Meter::Health : hud::Meter::Armour);
        EXPECT_EQ(f.w.get<engine::ui::Node>(fill)->height, engine::ui::percent(100));
        EXPECT_EQ(f.w.get<engine::ui::BackgroundColor>(fill)->color, green) << k;
    }
    EXPECT_EQ(f.w.get<engine::ui::TextFont>(rows[2])->font_size, 13.0f);
    EXPECT_EQ(f.w.get<engine::ui::TextColor>(rows[2])->color,
              glm::vec4(0.914f, 0.906f, 0.886f, 1.0f));
    EXPECT_EQ(f.w.get<engine::ui::TextShadow>(rows[2])->offset, glm::vec2(0.0f, 1.5f));
    EXPECT_EQ(f.w.get<engine::ui::TextShadow>(rows[2])->color, glm::vec4(0, 0, 0, 0.65f));
}

// A mate that briefly lacks its loadout loses its marker and gets a new one when it has it again.
TEST(MateBars, AMateWithoutItsLoadoutForAWhileIsMarkedAgain) {
    Field f;
    const Entity mate = f.character({0, -2, -10}, game::Team::red());
    f.frame();
    f.frame();
    ASSERT_TRUE(f.marker(mate));
    const game::Loadout kept = *f.w.get<game::Loadout>(mate);
    f.w.remove<game::Loadout>(mate);
    f.frame();
    f.frame();
    EXPECT_FALSE(f.marker(mate));
    f.w.insert(mate, kept);
    f.frame();
    f.frame();
    EXPECT_EQ(f.marker(mate), Visibility::Inherited);
}

// The marker stands at the head point's projection less half its width and its height, in the
// UI's own pixels; a wall between the camera and the head hides it, a surface within the last
// 0.3 m before the head does not.
TEST(MateBars, PlacedOverTheHeadAndHiddenBehindAWall) {
    Field f;
    f.w.resource_mut<engine::ui::UiScale>()->value = 2.0f;
    // Head at (2, 1, -10): NDC (2 / (10 tan(pi/8) 16/9), 1 / (10 tan(pi/8))) = (0.271598, 0.241421)
    // on 1280 x 720, so (813.8228, 273.0883) px; at UI scale 2, left 406.9114 - 32, top
    // 136.5442 - 27.
    const Entity mate = f.character({2, -1.05f, -10}, game::Team::red());
    f.frame();
    f.frame();
    ASSERT_EQ(f.marker(mate), Visibility::Inherited);
    for (auto [m, node] :
         engine::Query<const Mate&, const engine::ui::Node&, engine::With<MateRoot>>(f.w)) {
        ASSERT_EQ(m.character, mate);
        EXPECT_EQ(node.left.unit, engine::ui::Val::Unit::Px);
        EXPECT_NEAR(node.left.value, 374.9114f, 2e-3f);
        EXPECT_NEAR(node.top.value, 109.5442f, 2e-3f);
    }

    // Walls across the view at a depth z, facing the camera.
    auto wall = [&](float z) {
        const col::Face faces[] = {{{-50, -50, z}, {50, -50, z}, {50, 50, z}},
                                   {{-50, -50, z}, {50, 50, z}, {-50, 50, z}}};
        f.w.insert_resource(col::build(faces));
        f.frame();
        return f.marker(mate);
    };
    const float head = std::sqrt(2.0f * 2.0f + 1.0f + 10.0f * 10.0f);  // 10.2470 m away
    EXPECT_EQ(wall(-5.0f), Visibility::Hidden);
    // The head's ray crosses z at the distance |z| * head / 10: 9.904 m at -9.666, short of
    // head - 0.3 = 9.947; 9.972 m at -9.732, within the last 0.3 m.
    EXPECT_LT(9.666f * head / 10.0f, head - 0.3f);
    EXPECT_EQ(wall(-9.666f), Visibility::Hidden);
    EXPECT_GT(9.732f * head / 10.0f, head - 0.3f);
    EXPECT_EQ(wall(-9.732f), Visibility::Inherited);
    wall(-5.0f);
    f.w.remove_resource<col::MapCollision>();  // without the map's collision nothing hides it
    f.frame();
    EXPECT_EQ(f.marker(mate), Visibility::Inherited);
}
