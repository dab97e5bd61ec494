// The set-up: its readings of the automation variables, the spawn dummies of a row, the class
// items, and one whole run over the sample's table on a small map; its fatal table errors.
#include <cstdlib>

#include "fixture.hpp"
#include "mkdata.hpp"
#include "pex/temp_game.hpp"
#include "support/sample_data.hpp"

namespace vorl::blitz {
namespace {

using test_support::add_system;

TEST(BlitzSetup, TheAutomationVariables) {
    using Buys = std::vector<std::pair<float, std::uint64_t>>;
    // An entry that cannot be read is dropped by itself; the ones around it are kept in their
    // order.
    EXPECT_EQ(read_scripted_buys("5:1,x,12.5:3"), (Buys{{5.0f, 1}, {12.5f, 3}}));
    EXPECT_EQ(read_scripted_buys(""), Buys{});
    EXPECT_EQ(read_scripted_buys(nullptr), Buys{});
    // Only the first entry survives: a plus sign before digits is accepted. The others fail on a
    // sign without digits, a negative slot, a missing time, a time that is a word, a second colon
    // and a blank.
    EXPECT_EQ(read_scripted_buys("1:+2,2:+,3:-1,:4,a:1,4:2:1,5: 1"), (Buys{{1.0f, 2}}));

    struct Class {
        const char* text;
        std::optional<std::size_t> preset;
    };
    // The text counts classes from 1 and the result from 0, so "3" gives 2. Fractions are cut off,
    // not rounded: "9.7" is class 9 and gives 8. Anything outside 1 to 9, or not a number, leaves
    // the choice open.
    for (const Class& c : std::initializer_list<Class>{{"3", 2},
                                                       {"0", std::nullopt},
                                                       {"10", std::nullopt},
                                                       {"word", std::nullopt},
                                                       {"9.7", 8},
                                                       {"1", 0},
                                                       {"-1", std::nullopt},
                                                       {"nan", std::nullopt},
                                                       {nullptr, std::nullopt}})
        EXPECT_EQ(read_preset_class(c.text), c.preset) << (c.text ? c.text : "absent");

    EXPECT_EQ(read_hp_factor("2.5"), 2.5f);
    EXPECT_EQ(read_hp_factor(" 2.5"), 1.0f);  // no blanks allowed
    EXPECT_EQ(read_hp_factor(nullptr), 1.0f);
}

TEST(BlitzSetup, ARowTakesItsPrefixAndSideInNameOrder) {
    const std::vector<map::Dummy> dummies = {{"spawn_blitz_radar_red_03", {}, {}},
                                             {"spawn_blitz_radar_red_01", {}, {}},
                                             {"spawn_blitz_radar_blue_01", {}, {}},
                                             {"spawn_blitz_radar_red_02", {}, {}}};
    const auto red = spawn_dummies(dummies, SpawnRow{"radar_red", 2, 2});
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0]->name, "spawn_blitz_radar_red_01");
    EXPECT_EQ(red[2]->name, "spawn_blitz_radar_red_03");
    // The prefix "radar" begins all four names, so the name alone cannot separate the sides. The
    // row's numbers do: 1 keeps the blue dummy here, as 2 kept the red ones above.
    const auto blue = spawn_dummies(dummies, SpawnRow{"radar", 1, 1});
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ(blue[0]->name, "spawn_blitz_radar_blue_01");
}

TEST(BlitzSetup, ClassItemsByKindDamageAndModel) {
    actor::ItemCatalogue items;
    const auto weapon = [](actor::WeaponKind k, std::uint32_t damage, const char* model) {
        actor::ItemDef d;
        d.weapon = actor::WeaponDef{};
        d.weapon->kind = k;
        d.weapon->damage = damage;
        if (model) d.mesh_name = model;
        return d;
    };
    // The key is in lower case while two of the items below say "GUN": model names match without
    // regard to case.
    items.weapon_models["gun"] = {};
    items.items[2010000] =
        weapon(actor::WeaponKind::Katana, 10, nullptr);                  // listed: no model needed
    items.items[5] = weapon(actor::WeaponKind::Revolver, 1, "GUN");      // damage 1: never
    items.items[6] = weapon(actor::WeaponKind::Revolver, 9, "nothing");  // no such model
    // The first revolver that passes both tests. Items 5 and 6 come before it and fail on damage
    // and on the model, so a search that skipped either test would return one of them.
    items.items[7] = weapon(actor::WeaponKind::Revolver, 9, "GUN");
    items.items[2110008] = weapon(actor::WeaponKind::Pistol, 9, "gun");
    const auto c = class_items(items);
    EXPECT_EQ(c[0][0], 2010000u);
    EXPECT_EQ(c[0][1], 7u);
    // 0 stands for no item, so code that reads this table has to check for it before a lookup.
    EXPECT_EQ(c[1][1], 0u);        // no shotgun
    EXPECT_EQ(c[2][1], 2110008u);  // the incinerator's own, whatever its kind
}

// A world with the resources the set-up works on, and nothing spawned. Several starting values are
// chosen so that a change or its absence shows: a respawn time that is not the default, a
// protection time for the table to replace, and a route under an id that Blitzkrieg does not fill.
struct SetupWorld {
    engine::World w;
    SetupWorld(pex::Index data, std::vector<map::Dummy> dummies) {
        level::Level level;
        level.data = std::move(data);
        level.map.dummies = std::move(dummies);
        w.insert_resource(std::move(level));
        w.insert_resource(col::build(std::span<const col::Face>{}));
        w.insert_resource(actor::ActorData{});
        session::Rules rules;
        rules.mode = session::Blitzkrieg;
        rules.time_limit = 600;
        rules.score_limit = 20;
        rules.respawn_time = 5.5f;
        rules.protect_time = 3.0f;
        w.insert_resource(rules);
        w.insert_resource(game::Routes{{{7, {}}}, 0.0f});
        w.insert_resource(session::Clock{});
        w.insert_resource(engine::Assets<engine::image::Image>{});
        w.insert_resource(engine::Time<engine::Virtual>{});
        w.insert_resource(engine::Messages<game::SpawnNpc>{});
        w.insert_resource(engine::Messages<engine::AppExit>{});
    }
    std::vector<game::SpawnNpc> spawns() {
        // A fresh cursor at 0 on each call reads the messages from the beginning, so calling this
        // twice gives the same list.
        std::uint64_t cursor = 0;
        std::vector<game::SpawnNpc> out;
        for (auto* s : w.resource<engine::Messages<game::SpawnNpc>>()->collect(cursor))
            out.push_back(*s);
        return out;
    }
};

TEST(BlitzSetup, OneRunOverTheSampleTable) {
    // Map coordinates are in hundredths with the height last: {100, 200, 0} becomes (1, 0, 2). The
    // gaps and the order are deliberate: route point 02 is absent, radar 02 is listed before 01,
    // and only one honour-item dummy exists.
    std::vector<map::Dummy> dummies = {
        {"route_blitz_blue_01", {100, 200, 0}, {}},
        {"route_blitz_blue_03", {300, 200, 0}, {}},
        {"route_blitz_blue_04", {400, 200, 0}, {}},
        {"spawn_blitz_radar_red_02", {0, 0, 0}, {1, 0, 0}},
        {"spawn_blitz_radar_red_01", {500, 0, 0}, {0, 1, 0}},
        {"spawn_blitz_honoritem_1", {0, 1000, 0}, {}},
    };
    ::unsetenv("VORL_BLITZ_CLASS");
    ::unsetenv("VORL_BLITZ_SELECT");
    ::setenv("VORL_BLITZ_SKIP", "30", 1);
    ::setenv("VORL_BLITZ_BUY", "5:1,x,12.5:3", 1);
    {
        SetupWorld s(test_support::sample().index, dummies);
        // This resource marks a screenshot run. It must be in place before the set-up runs, since
        // that is when the choice between pausing and going on is made.
        s.w.insert_resource(view::Shot{});
        add_system(s.w, &setup).run();
        ::unsetenv("VORL_BLITZ_SKIP");
        ::unsetenv("VORL_BLITZ_BUY");
        const Blitz* b = s.w.resource<Blitz>();
        ASSERT_TRUE(b);
        const game::Routes& routes = *s.w.resource<game::Routes>();
        // A gap in the numbering does not end the route: points 03 and 04 follow 01 directly.
        EXPECT_EQ(routes.routes.at(1).size(), 3u);  // the second dummy is missing
        EXPECT_EQ(routes.routes.at(1)[0], glm::vec3(1, 0, 2));
        EXPECT_TRUE(routes.routes.contains(7));  // other ids stay
        const auto spawns = s.spawns();
        ASSERT_GE(spawns.size(), 2u);
        EXPECT_EQ(spawns[0].npc, "radar_red");
        EXPECT_EQ(spawns[0].team, 0);
        EXPECT_EQ(spawns[0].pos, glm::vec3(5, 0.05f, 0));  // name order; lifted
        // The second spawn is radar 02, whose direction is {1, 0, 0}; the yaw comes out as -pi/2.
        // The tolerance allows for float rounding.
        EXPECT_NEAR(spawns[1].yaw, std::atan2(-1.0f, 0.0f), 1e-6f);
        // Only the second honour-item dummy: one spot, where the first name spawns.
        ASSERT_EQ(b->crate_spots.size(), 1u);
        EXPECT_EQ(spawns.back().npc, b->table.honor_item_actors[0]);
        EXPECT_EQ(spawns.back().team, 255);
        const session::Rules& r = *s.w.resource<session::Rules>();
        // The 600 s move into the mode's own state, and the two limits in the general rules are
        // emptied.
        EXPECT_EQ(b->time_limit, 600.0f);
        EXPECT_FALSE(r.time_limit);
        EXPECT_FALSE(r.score_limit);
        EXPECT_EQ(r.respawn_time, 5.5f);  // only the default 5 is the table's
        EXPECT_EQ(r.protect_time, b->table.invincible_time);
        // A screenshot run without the class screen: no pause.
        EXPECT_EQ(b->class_phase, 2);
        EXPECT_FALSE(s.w.resource<engine::Time<engine::Virtual>>()->is_paused());
        EXPECT_FALSE(s.w.contains_resource<game::Frozen>());
        // The skipped time goes into both the start time and the clock, so the two agree when the
        // match begins.
        EXPECT_EQ(b->start_time, 30.0f);
        EXPECT_EQ(s.w.resource<session::Clock>()->elapsed, 30.0f);
        EXPECT_EQ(b->scripted_buys.size(), 2u);
        EXPECT_TRUE(b->shop_open);
        EXPECT_EQ(b->reinforce_used[0].size(), b->table.reinforcements.size());
        EXPECT_FALSE(b->minimap_usable);  // no geometry
        EXPECT_EQ(b->class_timer, b->table.class_select_time);
    }
    {
        // Outside screenshot runs the class screen pauses the match.
        SetupWorld s(test_support::sample().index, dummies);
        // The variables were removed after the first run and no screenshot resource is inserted,
        // so this world shows the plain start: class screen first, with time paused and the game
        // frozen and held.
        add_system(s.w, &setup).run();
        EXPECT_EQ(s.w.resource<Blitz>()->class_phase, 0);
        EXPECT_TRUE(s.w.resource<engine::Time<engine::Virtual>>()->is_paused());
        EXPECT_TRUE(s.w.contains_resource<game::Frozen>());
        EXPECT_TRUE(s.w.contains_resource<game::Hold>());
    }
}

TEST(BlitzSetup, ABadTableEndsTheProgram) {
    struct Case {
        const char* text;  // none: no file
        const char* error;
    };
    // The first text ends at the colon because what follows is the reason given for the failed
    // read; the second is a file that parses but lacks a required element.
    for (const Case& c :
         std::initializer_list<Case>{{nullptr, "system/blitzkrieg.xml: "},
                                     {"<XML><HONOR/></XML>", "blitzkrieg.xml: no <BARRICADE>"}}) {
        mkdata::Tree tree;
        // An unrelated file keeps the archive from being empty in the first case, so what is
        // tested is one missing entry and not a missing archive.
        tree.add_text("system/other.xml", "<XML/>");
        if (c.text) tree.add_text("system/blitzkrieg.xml", c.text);
        pex::test::TempGame game;
        ASSERT_TRUE(mkdata::pack(tree, game.root()).ok());
        SetupWorld s(*pex::open(game.root()), {});
        engine::LogCapture log;
        engine::capture_log_lines(&log);
        add_system(s.w, &setup).run();
        // The capture points at a local object, so it has to be switched off before the end of the
        // loop body destroys that object.
        engine::capture_log_lines(nullptr);
        EXPECT_FALSE(s.w.contains_resource<Blitz>());
        EXPECT_EQ(s.w.resource<engine::Messages<engine::AppExit>>()->size(), 1u);
        // A search with rfind from position 0 can match only at the very start, so this tests that
        // the log begins with the expected text.
        EXPECT_EQ(log.err.rfind(c.error, 0), 0u) << log.err;
    }
}

}  // namespace
}  // namespace vorl::blitz
