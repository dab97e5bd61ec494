// The kill feed: rows built from kills (order, colours, labels, the confirm), their slide, cap
// and fade over frames, the fade walk, and the confirm's pop, hold and fade.
#include <gtest/gtest.h>

#include "hud/feed/feed.hpp"
#include "support/systems.hpp"

using namespace vorl;
using namespace vorl::hud::feed;
using engine::Entity;

namespace {

constexpr std::uint32_t kRifle = 1, kKatana = 2, kFrag = 3;

struct Feed : ::testing::Test {
    engine::World w;
    Entity me, blue, red, box, confirm, name, tag;
    test_support::Sys add_sys, animate_sys;

    void SetUp() override {
        w.insert_resource(engine::Time<>{});
        actor::ActorData data;
        auto weapon = [&](std::uint32_t id, actor::WeaponKind kind) {
            actor::ItemDef d;
            d.weapon = actor::WeaponDef{};
            d.weapon->kind = kind;
            data.catalogue.items[id] = d;
        };
        weapon(kRifle, actor::WeaponKind::Rifle);
        weapon(kKatana, actor::WeaponKind::Katana);
        weapon(kFrag, actor::WeaponKind::Frag);
        w.insert_resource(std::move(data));
        w.insert_resource(engine::Messages<game::Killed>{});
        me = w.spawn(game::Player{}, engine::Name{"Me"});
        blue = w.spawn(engine::Name{"Bluebot"}, game::Team::blue());
        red = w.spawn(engine::Name{"Redbot"}, game::Team::red());
        box = w.spawn(FeedBox{});
        {
            engine::Commands commands(w);
            commands.spawn(engine::ui::Node{}).with_children([](engine::ChildBuilder& b) {
                build_confirm(b);
            });
        }
        w.flush_commands();
        confirm = *engine::Query<Entity, engine::With<Confirm>>(w).single();
        name = *engine::Query<Entity, engine::With<ConfirmName>>(w).single();
        tag = *engine::Query<Entity, engine::With<ConfirmTag>>(w).single();
        add_sys = test_support::add_system(w, &add);
        animate_sys = test_support::add_system(w, &animate);
    }
    void kill(Entity victim, Entity killer, std::uint32_t weapon, bool headshot = false) {
        w.resource_mut<engine::Messages<game::Killed>>()->write({victim, killer, weapon, headshot});
    }
    void frame(float dt) {
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        add_sys.run();
        animate_sys.run();
    }
    std::vector<Entity> rows() {
        std::vector<Entity> out;
        if (const auto* c = w.get<engine::Children>(box)) out = c->list;
        return out;
    }
    // The texts of a row's children in order ("[plate]" for the plate, "[chip]" and its label).
    std::vector<std::string> texts(Entity row) {
        std::vector<std::string> out;
        for (Entity c : w.get<engine::Children>(row)->list) {
            if (const auto* t = w.get<engine::ui::Text>(c))
                out.push_back(t->text);
            else if (w.get<engine::Children>(c))
                out.push_back(
                    "[" + w.get<engine::ui::Text>(w.get<engine::Children>(c)->list[1])->text + "]");
            else
                out.push_back("[plate]");
        }
        return out;
    }
    glm::vec4 color_of(Entity row, std::size_t child) {
        return w.get<engine::ui::TextColor>(w.get<engine::Children>(row)->list[child])->color;
    }
};

}  // namespace

TEST_F(Feed, RowsReadKillerChipTagVictimWithTheirStyles) {
    kill(red, red, 999);           // a bot's fall: no killer, "FALL"
    kill(me, me, kFrag);           // the player's own grenade: the death style
    kill(blue, me, kRifle, true);  // a headshot by the player
    kill(me, blue, kKatana);       // a bot killing the player
    kill(blue, w.spawn(), 999);    // no name, no kind
    frame(0.016f);
    const auto r = rows();
    ASSERT_EQ(r.size(), 5u);
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(r[0]), (V{"[plate]", "[FALL]", "Redbot"}));
    EXPECT_EQ(texts(r[1]), (V{"[plate]", "[FRAG]", "Me"}));
    EXPECT_EQ(texts(r[2]), (V{"[plate]", "Me", "[RIFLE]", "HEADSHOT", "Bluebot"}));
    EXPECT_EQ(texts(r[3]), (V{"[plate]", "Bluebot", "[SWORD]", "Me"}));
    EXPECT_EQ(texts(r[4]), (V{"[plate]", "?", "[KILLED]", "Bluebot"}));

    auto plate = [&](Entity row) {
        return w.get<Fade>(w.get<engine::Children>(row)->list[0])->color;
    };
    EXPECT_EQ(plate(r[0]), engine::ui::Color::srgb(0.02f, 0.025f, 0.03f, 0.6f));
    EXPECT_EQ(plate(r[1]), engine::ui::Color::srgb(0.588f, 0.07f, 0.047f, 0.75f));
    EXPECT_EQ(plate(r[2]), engine::ui::Color::srgb(1.0f, 0.416f, 0.122f, 0.8f));
    const glm::vec4 kDark{0.078f, 0.031f, 0.012f, 0.0f};  // alpha 0: the row just slid in
    EXPECT_EQ(color_of(r[2], 1), kDark);
    EXPECT_EQ(w.get<Fade>(w.get<engine::Children>(r[1])->list[2])->color,
              engine::ui::Color::srgb(1.0f, 0.816f, 0.784f));
    EXPECT_EQ(w.get<Fade>(w.get<engine::Children>(r[3])->list[1])->color,
              engine::ui::Color::srgb(0.4f, 0.68f, 1.0f));  // the killer's team colour
    EXPECT_EQ(w.get<Fade>(w.get<engine::Children>(r[0])->list[2])->color,
              engine::ui::Color::srgb(1.0f, 0.4f, 0.34f));

    // The confirm shows the one player kill, with its headshot tag.
    EXPECT_EQ(w.get<engine::ui::Text>(name)->text, "Bluebot");
    EXPECT_EQ(w.get<engine::ui::Text>(tag)->text, "HEADSHOT");
    EXPECT_EQ(*w.get<engine::Visibility>(tag), engine::Visibility::Inherited);
    // A body shot hides the tag and leaves its text; a katana kill reads MELEE.
    kill(red, me, kRifle);
    frame(0.016f);
    EXPECT_EQ(w.get<engine::ui::Text>(name)->text, "Redbot");
    EXPECT_EQ(*w.get<engine::Visibility>(tag), engine::Visibility::Hidden);
    EXPECT_EQ(w.get<engine::ui::Text>(tag)->text, "HEADSHOT");
    kill(red, me, kKatana);
    frame(0.016f);
    EXPECT_EQ(w.get<engine::ui::Text>(tag)->text, "MELEE");

    EXPECT_EQ(weapon_label(actor::WeaponKind::Revolver, false), "PISTOL");
    EXPECT_EQ(weapon_label(actor::WeaponKind::SmgX2, false), "SMG");
    EXPECT_EQ(weapon_label(std::nullopt, false), "KILLED");
    EXPECT_EQ(weapon_label(std::nullopt, true), "FALL");
}

TEST_F(Feed, RowsSlideInKeepFourAndFadeOutOverLeaving) {
    kill(red, blue, kRifle);
    frame(0.0f);
    const Entity first = rows()[0];
    EXPECT_FLOAT_EQ(w.get<engine::ui::UiTransform>(first)->translation_x.value, 30.0f);
    EXPECT_FLOAT_EQ(color_of(first, 1).a, 0.0f);
    frame(0.25f);  // a frame past the end of the slide puts the row at rest
    EXPECT_FLOAT_EQ(color_of(first, 1).a, 1.0f);
    EXPECT_NEAR(w.get<engine::ui::UiTransform>(first)->translation_x.value, 0.0f, 1e-4f);

    for (int i = 0; i < 4; ++i) kill(red, blue, kRifle);
    frame(0.1f);  // five rows: the oldest leaves in the same run
    ASSERT_EQ(rows().size(), 5u);
    EXPECT_TRUE(w.get<Row>(first)->leaving.has_value());
    frame(0.15f);  // t = 0.5: height 28 x 0.125, alpha 0.125
    EXPECT_NEAR(w.get<engine::ui::Node>(first)->height.value, 3.5f, 1e-3f);
    EXPECT_NEAR(color_of(first, 1).a, 0.125f, 1e-4f);
    frame(0.15f);
    EXPECT_EQ(w.get<Row>(first), nullptr);  // despawned at t = 1
    int staying = 0;
    for (Entity e : rows()) staying += !w.get<Row>(e)->leaving;
    EXPECT_EQ(staying, 4);

    // A row is retired once older than 6 s, not at 6 s exactly.
    const Entity newest = rows().back();
    const float born = w.get<Row>(newest)->born;
    const float now = w.resource<engine::Time<>>()->elapsed_secs();
    frame(born + 6.0f - now);
    EXPECT_FALSE(w.get<Row>(newest)->leaving.has_value());
    frame(0.01f);
    EXPECT_TRUE(w.get<Row>(newest)->leaving.has_value());
}

TEST_F(Feed, TheFadeWalkScalesAlphaAndLeavesTheFullColours) {
    kill(blue, me, kRifle, true);
    frame(1.0f);
    const Entity row = rows()[0];
    engine::Query<const engine::Children&> lists(w);
    FadeQuery fades(w);
    fade_children(*w.get<engine::Children>(row), 0.0f, lists, fades);
    for (std::size_t i = 1; i < 5; i += 2) EXPECT_FLOAT_EQ(color_of(row, i).a, 0.0f);
    const Entity chip = w.get<engine::Children>(row)->list[2];
    const Entity chip_plate = w.get<engine::Children>(chip)->list[0];
    EXPECT_FLOAT_EQ(w.get<engine::ui::ImageNode>(chip_plate)->color.a, 0.0f);
    EXPECT_FLOAT_EQ(w.get<Fade>(chip_plate)->color.a, 1.0f);
    fade_children(*w.get<engine::Children>(row), 1.0f, lists, fades);
    EXPECT_EQ(color_of(row, 3), glm::vec4(1.0f, 0.353f, 0.29f, 1.0f));
}

TEST_F(Feed, TheConfirmPopsHoldsFadesAndRestarts) {
    frame(0.016f);
    EXPECT_EQ(*w.get<engine::Visibility>(confirm), engine::Visibility::Hidden);
    kill(blue, me, kRifle);
    frame(0.016f);  // d = 0 in the frame of the kill
    EXPECT_EQ(*w.get<engine::Visibility>(confirm), engine::Visibility::Inherited);
    frame(0.06f);
    EXPECT_NEAR(w.get<engine::ui::UiTransform>(confirm)->scale.x, 0.9775f, 1e-4f);
    frame(1.0f);
    EXPECT_FLOAT_EQ(w.get<engine::ui::UiTransform>(confirm)->scale.x, 1.0f);
    frame(0.585f);  // d = 1.645
    EXPECT_NEAR(w.get<engine::ui::TextColor>(name)->color.a, 0.125f, 1e-3f);
    kill(red, me, kRifle);  // a new kill in the fade restarts the pop at once
    frame(0.0f);
    EXPECT_NEAR(w.get<engine::ui::UiTransform>(confirm)->scale.x, 0.82f, 1e-5f);
    frame(1.8f);
    EXPECT_EQ(*w.get<engine::Visibility>(confirm), engine::Visibility::Hidden);
}

// In a clan war a member's name is its member name after its clan's emblem (20 px, no fade);
// without the clan pictures the entity's name stands alone.
TEST_F(Feed, ClanWarMembersShowTheirClansEmblem) {
    clan::ClanWar war;
    war.sides[0] = clan::Side{"Wolves", {}, 1, 2, 1000};
    war.sides[1] = clan::Side{"Hawks", {}, 3, 4, 900};
    w.insert_resource(war);
    w.insert_resource(clan::ClanArt{
        {{"Wolf", 1, 5}, {"Hawk", 3, 6}}, {{"Sky", 2, 7}, {"Sea", 4, 8}}, {}, {}, {}});
    w.get_mut<engine::Name>(red)->value = "Wolves.Aegis";
    w.get_mut<engine::Name>(blue)->value = "Hawks.Ash";
    engine::Commands(w).entity(red).insert(clan::Member{"Aegis", false});
    engine::Commands(w).entity(blue).insert(clan::Member{"Ash", true});
    w.flush_commands();
    kill(blue, red, kRifle);
    frame(0.016f);
    ASSERT_EQ(rows().size(), 1u);
    const auto& children = w.get<engine::Children>(rows()[0])->list;
    // plate, emblem, "Aegis", chip, emblem, "Ash"
    ASSERT_EQ(children.size(), 6u);
    const auto emblem_cells = [&](Entity e) {
        EXPECT_EQ(w.get<Fade>(e), nullptr);
        EXPECT_EQ(w.get<engine::ui::Node>(e)->width, engine::ui::px(20));
        const Entity inner = w.get<engine::Children>(e)->list[0];
        return std::pair(w.get<engine::ui::ImageNode>(e)->rect->x,
                         w.get<engine::ui::ImageNode>(inner)->rect->x);
    };
    EXPECT_EQ(emblem_cells(children[1]), (std::pair(700.0f, 500.0f)));  // Sky over Wolf
    EXPECT_EQ(w.get<engine::ui::Text>(children[2])->text, "Aegis");
    EXPECT_EQ(emblem_cells(children[4]), (std::pair(800.0f, 600.0f)));  // Sea over Hawk
    EXPECT_EQ(w.get<engine::ui::Text>(children[5])->text, "Ash");

    w.remove_resource<clan::ClanArt>();
    kill(red, blue, kRifle);
    frame(0.016f);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(texts(rows()[1]),
              (std::vector<std::string>{"[plate]", "Hawks.Ash", "[RIFLE]", "Wolves.Aegis"}));
}
