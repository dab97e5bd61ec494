// The shop's keys and scripted purchases, the bots' purchases, the buffs, re-arming, crates,
// reinforcements and the field medics, on bare worlds.
#include "fixture.hpp"

namespace vorl::blitz {
namespace {

using test_support::add_system;
using K = engine::KeyCode;
constexpr game::Team kRed = game::Team::red();
constexpr game::Team kBlue = game::Team::blue();

// The four prices go by step, not by slot: a first step costs 100 whichever slot it is in. The
// upgrade values keep their defaults, so tests on this table judge purchases by levels, honor and
// the notice.
Table shop_table() {
    Table t;
    t.upgrade_cost = {100, 200, 300, 400};
    return t;
}

TEST(BlitzShop, KeysAndScriptedBuys) {
    struct Case {
        const char* what;
        bool open;
        bool frozen;
        std::vector<K> keys;
        // Each pair is a due time in seconds and a slot index, and the list is worked off from its
        // front.
        std::vector<std::pair<float, std::uint64_t>> script;
        // Levels left out of a row are zero, so a purchase that lands in a wrong slot fails the
        // row as well.
        std::array<std::uint8_t, 6> levels;
        bool open_after;
        std::uint64_t slot_after;
    };
    // In the paused row {0, 2} buys a step in slot 2, {0, 9} names no slot and is dropped, and {5,
    // 1} is not due yet and stops the queue, so {0, 3} behind it is not reached: the levels end as
    // {0, 0, 1}. The two rows with F and Enter fix the order inside one run: F toggles the shop
    // first, and Enter buys only if the shop is open after that.
    for (const Case& c : std::initializer_list<Case>{
             {"enter on a closed shop", false, false, {K::Enter}, {}, {}, false, 0},
             {"f and enter open and buy", false, false, {K::KeyF, K::Enter}, {}, {1}, true, 0},
             {"f and enter close", true, false, {K::KeyF, K::Enter}, {}, {}, false, 0},
             {"up wraps to 5",
              true,
              false,
              {K::ArrowUp, K::Enter},
              {},
              {0, 0, 0, 0, 0, 1},
              true,
              5},
             {"paused: keys lost, scripts made",
              false,
              true,
              {K::KeyF, K::Enter},
              {{0, 2}, {0, 9}, {5, 1}, {0, 3}},
              {0, 0, 1},
              false,
              0},
             {"script before enter", true, false, {K::Enter}, {{0, 0}, {0, 0}}, {3}, true, 0}}) {
        Field f(shop_table());
        f.blitz().shop_open = c.open;
        f.blitz().scripted_buys = c.script;
        if (c.frozen) f.w.insert_resource(game::Frozen{});
        for (const K k : c.keys) f.w.resource_mut<Keys>()->press(k);
        // 10000 honor covers the dearest row, three steps in slot 0 for 100 + 200 + 300 = 600, so
        // no row fails for want of honor.
        const Entity me = f.fighter("Me", kRed, true, 10000);
        add_system(f.w, &input).run();
        const Honor& h = *f.w.get<Honor>(me);
        for (std::size_t s = 0; s < 6; ++s) EXPECT_EQ(h.levels[s], c.levels[s]) << c.what << s;
        EXPECT_EQ(f.blitz().shop_open, c.open_after) << c.what;
        EXPECT_EQ(f.blitz().shop_slot, c.slot_after) << c.what;
    }
}

TEST(BlitzShop, ALaterScriptWaitsAndHoldsBackTheRest) {
    Field f(shop_table());
    // The second entry is due from the start but stands behind one that is not, so list order wins
    // over due time.
    f.blitz().scripted_buys = {{5, 1}, {0, 2}};
    const Entity me = f.fighter("Me", kRed, true, 10000);
    auto shop = add_system(f.w, &input);
    shop.run();
    EXPECT_EQ(f.w.get<Honor>(me)->levels[2], 0);
    // The due time is inclusive: at exactly 5 the front entry is bought, and the one it held back
    // follows in the same run.
    f.clock().elapsed = 5;
    shop.run();
    EXPECT_EQ(f.w.get<Honor>(me)->levels[1], 1);
    EXPECT_EQ(f.w.get<Honor>(me)->levels[2], 1);
    // Slot 2 is bought last, so its message is the one that stays. It shows 100 although a step
    // was just bought in slot 1, because each slot counts its own steps.
    EXPECT_EQ(f.blitz().notice, "BODY ARMOUR STEP 1 (-100 HONOR)");
    // The notice stands for four seconds from the purchase: 5 + 4 = 9.
    EXPECT_EQ(f.blitz().notice_until, 9.0f);
}

TEST(BlitzShop, BotsBuyOneStepAFrame) {
    Field f(shop_table());
    // 150 honor pays one first step at 100. The 50 left cover neither slot 2's second step at 200
    // nor a first step elsewhere at 100, so the second run must change nothing.
    const Entity bot = f.fighter("Bot", kBlue, false, 150);
    auto buy = add_system(f.w, &bots_buy);
    buy.run();
    buy.run();
    EXPECT_EQ(f.w.get<Honor>(bot)->levels[2], 1);
    EXPECT_EQ(f.w.get<Honor>(bot)->levels[0], 0);  // 50 left: nothing more
    EXPECT_EQ(f.w.get<Honor>(bot)->honor, 50.0f);
}

TEST(BlitzBuffs, MultipliersAndZones) {
    Table t;
    t.upgrade_values[1] = {0.1f, 0.1f, 0, 0};
    t.barricade_zone.dist = 5;
    t.barricade_zone.reduce_damage_ratio = 0.5f;
    t.radar_zone.dist = 5;
    t.class_table["SLAUGHTER"]["reduceDamageRatio"] = 0.3f;
    t.class_table["COMBATOFFICER"]["reduceDamageRatioForMyTeam"] = 0.2f;
    t.class_table["COMBATOFFICER"]["distance"] = 800;
    t.class_table["ASSASSIN"]["enhanceDamageRatioAtBuilding"] = 0.3f;
    t.class_table["ASSASSIN"]["enhanceDamageRatio"] = 0.5f;
    struct Case {
        const char* what;
        glm::vec3 at;
        std::optional<std::size_t> cls;
        std::uint8_t rapid;
        float taken;
        float delay;
        // The expected values are 1 in a radar zone, 2 in a barricade zone and 4 under an
        // officer's aura.
        std::uint8_t flags;
    };
    // Rapid fire adds up its steps: two of 0.1 make the delay 1 / (1 + 0.2). The height rows stand
    // straight above the barricade, and 5.9 still counts although the zone's distance is 5, so
    // height has a limit of its own, between 5.9 and 6.1. Class 7 gets the zone's half and nothing
    // more: it is back at 1.0 once above the zone. The rows at x = 50 stand right on the blue
    // barricade, which makes them the check that an enemy zone gives no flag and no protection.
    for (const Case& c : std::initializer_list<Case>{
             {"nothing", {50, 0, 0}, std::nullopt, 0, 1.0f, 1.0f, 0},
             {"rapid fire", {50, 0, 0}, std::nullopt, 2, 1.0f, 1.0f / 1.2f, 0},
             {"barricade zone", {0, 0, 4}, 7, 0, 0.5f, 1.0f, 2},
             {"above the zone", {0, 6.1f, 0}, 7, 0, 1.0f, 1.0f, 0},
             {"just within height", {0, 5.9f, 0}, 7, 0, 0.5f, 1.0f, 2},
             {"officer's own aura", {50, 0, 0}, 3, 0, 0.8f, 1.0f, 4},
             {"assassin", {50, 0, 0}, 4, 0, 1.0f, 1.0f, 0},
             {"radar zone", {30, 0, 2}, std::nullopt, 0, 1.0f, 1.0f, 1}}) {
        Field f(t);
        f.npc("barricade", kRed, {0, 0, 0});
        f.npc("barricade", kBlue, {50, 0, 0});  // the other team's never counts
        f.npc("radar", kRed, {30, 0, 0});
        const Entity me = f.fighter("Me", kRed, true);
        f.w.get_mut<Transform>(me)->translation = c.at;
        f.w.get_mut<Honor>(me)->cls = c.cls;
        f.w.get_mut<Honor>(me)->levels[1] = c.rapid;
        add_system(f.w, &buffs).run();
        const game::Mods& m = *f.w.get<game::Mods>(me);
        EXPECT_FLOAT_EQ(m.taken, c.taken) << c.what;
        EXPECT_FLOAT_EQ(m.fire_interval, c.delay) << c.what;
        // Class 4 turns its two shares into separate factors, 1 + 0.5 on damage and 1 + 0.3
        // against buildings. The building bonus must not leak into the general one.
        EXPECT_EQ(m.damage, c.cls == 4 ? 1.5f : 1.0f) << c.what;
        EXPECT_FLOAT_EQ(m.vs_building, c.cls == 4 ? 1.3f : 1.0f) << c.what;
        EXPECT_EQ(f.w.get<Honor>(me)->zone_flags, c.flags) << c.what;
    }
}

// Item 7 has a stated maximum of 120 rounds, item 9 has none, so between them they take both ways
// of finding a full reserve. The rifle's damage of 10 is the divisor when damage per second
// becomes a share.
actor::ActorData guns() {
    actor::ActorData d;
    actor::ItemDef rifle;
    rifle.weapon = actor::WeaponDef{};
    rifle.weapon->kind = actor::WeaponKind::Rifle;
    rifle.weapon->magazine = 30;
    rifle.weapon->damage = 10;
    rifle.weapon->maxbullet = 120;
    d.catalogue.items[7] = rifle;
    actor::ItemDef shotgun;
    shotgun.weapon = actor::WeaponDef{};
    shotgun.weapon->kind = actor::WeaponKind::Shotgun;
    shotgun.weapon->magazine = 8;
    d.catalogue.items[9] = shotgun;
    return d;
}

actor::ActorData guns();

TEST(BlitzBuffs, TheWeaponInHandTurnsDamagePerSecondIntoAShare) {
    Table t;
    t.player_dps = 40;
    t.upgrade_values[0] = {60, 0, 0, 0};
    t.dps_delay["rifle"] = {1.0f, 100.0f};
    // If this were added to the 100 from the player and the upgrade, the share below would be 1 +
    // 1100 x 0.1 / 10 = 12 and not 2.
    t.class_table["GLADIATOR"]["enhanceMeleeDPS"] = 1000;
    Field f(t);
    f.w.insert_resource(guns());
    const Entity me = f.fighter("Me", kRed, true);
    f.w.get_mut<game::Loadout>(me)->weapons = {{7, 30, 0}};
    f.w.get_mut<Honor>(me)->levels[0] = 1;
    f.w.get_mut<Honor>(me)->cls = 0;  // a melee bonus, not for a rifle
    auto run = add_system(f.w, &buffs);
    run.run();
    // 1 + (40 + 60) x 1 x 100 x 0.001 / 10.
    EXPECT_FLOAT_EQ(f.w.get<game::Mods>(me)->damage, 2.0f);
    f.w.get_mut<game::Loadout>(me)->current = 3;  // outside the list: no weapon
    run.run();
    // Back to 1 and not left at 2: the factor is worked out afresh on each run, so a bonus ends
    // with the weapon that gave it.
    EXPECT_FLOAT_EQ(f.w.get<game::Mods>(me)->damage, 1.0f);
    // A combatant without a team takes damage whole, in no zone.
    const Entity lone = f.w.spawn(Honor{}, game::Loadout{}, Transform{}, game::Mods{0, 0.5f});
    run.run();
    EXPECT_EQ(f.w.get<game::Mods>(lone)->taken, 1.0f);
    EXPECT_EQ(f.w.get<Honor>(lone)->zone_flags, 0);
}

TEST(BlitzBuffs, ZonesRefillAndRearmingFillsUp) {
    Table t;
    // Distance 5, no damage reduction, then 0.1 of the health and 0.25 of the maximum ammunition
    // every 2 seconds. One tick is worth 10 health, cut off at 100 when starting from 95, and 0.25
    // x 120 = 30 rounds.
    t.radar_zone = {5, 0, 0.1f, 0.25f, 2};
    t.class_table["DUELIST"]["addShotgunMagazine"] = 0.5f;
    Field f(t);
    f.w.insert_resource(guns());
    f.npc("radar", kRed, {0, 0, 0});
    const Entity me = f.fighter("Me", kRed, true);
    f.w.get_mut<game::Vitals>(me)->hp = 95;
    f.w.get_mut<game::Loadout>(me)->weapons = {{7, 30, 0}};
    auto zone = add_system(f.w, &zones);
    for (int frame = 0; frame < 4; ++frame) {
        f.step(0.5f);
        zone.run();
    }
    EXPECT_EQ(f.w.get<game::Vitals>(me)->hp, 100.0f);                // not 105
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[0].reserve, 30u);  // one tick in four frames
    // Twelve frames of 0.5 s are three more ticks, 30 + 3 x 30 = 120, which is just the rifle's
    // maximum.
    for (int frame = 0; frame < 12; ++frame) {
        f.step(0.5f);
        zone.run();
    }
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[0].reserve, 120u);

    // Re-arming leaves one magazine out; a shotgun without maximum counts four magazines.
    f.w.get_mut<Honor>(me)->cls = 1;
    f.w.get_mut<game::Loadout>(me)->weapons = {{7, 30, 0}, {9, 8, 0}};
    // The death has to be seen by one run before it is taken away again: re-arming answers to the
    // change from dead to alive, not to being alive. While the component is there the reserve
    // stays at 0.
    f.w.insert(me, game::Dead{2.0f});
    auto arm = add_system(f.w, &rearm);
    arm.run();
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[0].reserve, 0u);
    f.w.remove<game::Dead>(me);
    arm.run();  // the respawn
    // 120 less the magazine of 30. The class bonus is for shotguns and leaves the rifle alone.
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[0].reserve, 90u);
    // Four magazines of 8 are 32, less one is 24, and the class adds 0.5 x 8 = 4.
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[1].reserve, 28u);

    // After the class pass everybody is re-armed on the third frame, the dead too.
    f.w.get_mut<game::Loadout>(me)->weapons = {{7, 30, 0}};
    // The player stays dead through all three runs, so the refill at the end can come only from
    // the countdown and not from a respawn.
    f.w.insert(me, game::Dead{2.0f});
    f.blitz().rearm_frames = 3;
    arm.run();
    arm.run();
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[0].reserve, 0u);
    arm.run();
    EXPECT_EQ(f.w.get<game::Loadout>(me)->weapons[0].reserve, 90u);
}

TEST(BlitzWaves, RowsFireOncePerSideAsBarricadesFall) {
    Table t;
    // A row fires once a side has no more than this many barricades standing. The flag picks the
    // radar that calls: true is the radar of the side that lost them, false the other side's.
    t.reinforcements = {{9, "summon_knight", true},
                        {6, "summon_knight", false},
                        {3, "summon_summon_terminator", false}};
    t.sound_benefit = "good";
    t.sound_loss = "bad";
    Field f(t);
    f.fighter("Me", kBlue, true);
    const Entity red_radar = f.npc("radar", kRed);
    const Entity blue_radar = f.npc("radar", kBlue);
    std::vector<Entity> red;
    for (int i = 0; i < 10; ++i) {
        red.push_back(f.npc("barricade", kRed));
        f.npc("barricade", kBlue);
    }
    auto waves = add_system(f.w, &reinforce);
    // Ten standing on each side is above the highest threshold, 9, so nothing may fire yet.
    waves.run();
    EXPECT_TRUE(f.sent<game::NpcState>().empty());
    // The component alone takes a barricade out of the count; the entity stays in the world. Blue
    // keeps its ten, so only red's rows are due and three messages come, not six.
    for (int i = 0; i < 8; ++i) f.w.insert(red[i], game::Dead{});
    waves.run();  // 10 to 2: every row of red, in table order
    const auto states = f.sent<game::NpcState>();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].npc, red_radar);
    EXPECT_EQ(states[1].npc, blue_radar);
    // The state goes out as the table writes it, while the announcement drops the prefix as often
    // as it is repeated and says "terminator".
    EXPECT_EQ(states[2].state, "summon_summon_terminator");
    const auto& a = f.blitz().announcements;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].text,
              "The enemy's reinforcements have arrived. Eliminate them to win Honor Points.");
    EXPECT_EQ(a[1].text, "ALLIED REINFORCEMENTS: knight");
    EXPECT_EQ(a[1].sound, "good");
    EXPECT_EQ(a[2].text, "ALLIED REINFORCEMENTS: terminator");
    waves.run();
    // The list holds everything sent since the start, so an unchanged 3 means that this run added
    // nothing.
    EXPECT_EQ(f.sent<game::NpcState>().size(), 3u);  // spent

    // A row of 0 fires when the side's last barricade falls.
    Table last;
    last.reinforcements = {{0, "summon_knight", true}};
    Field h(last);
    h.npc("radar", kRed);
    const Entity only = h.npc("barricade", kRed);
    auto fall = add_system(h.w, &reinforce);
    // With one barricade still standing a threshold of 0 is not reached.
    fall.run();
    EXPECT_TRUE(h.sent<game::NpcState>().empty());
    h.w.insert(only, game::Dead{});
    fall.run();
    EXPECT_EQ(h.sent<game::NpcState>().size(), 1u);

    // A side whose calling radar is gone spends the row without a word.
    Field g(t);
    g.npc("barricade", kBlue);
    auto later = add_system(g.w, &reinforce);
    later.run();
    // One blue barricade is below all three thresholds, so a single run marks the three rows as
    // used even though no radar exists to carry them out.
    EXPECT_EQ(g.blitz().reinforce_used[1], (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_TRUE(g.sent<game::NpcState>().empty());
    EXPECT_TRUE(g.blitz().announcements.empty());
    EXPECT_EQ(reinforcement_name("terminator"), "terminator");
    EXPECT_EQ(reinforcement_name("summon_"), "");
}

TEST(BlitzWaves, CratesComeBackOnTheirSpot) {
    Table t;
    // Names, spots and states go by the same index. Two equal names make the kill ambiguous, and
    // it must occupy one entry only.
    t.honor_item_actors = {"crate", "crate"};
    t.honor_item_respawn_time = 10;
    Field f(t);
    f.blitz().crate_spots = {{1, 0, 1}, {2, 0, 2}};
    f.blitz().crate_states.assign(2, CrateState{});
    const Entity crate = f.npc("crate", kRed);
    f.send(game::Killed{crate, crate});
    auto run = add_system(f.w, &crates);
    // The clock is stepped just once and its delta stays at 1 s, so each run below counts off one
    // second.
    f.step(1.0f);
    run.run();
    EXPECT_EQ(f.blitz().crate_states[0].waiting, 1u);  // the first of the name
    EXPECT_EQ(f.blitz().crate_states[0].seconds_left, 9.0f);
    EXPECT_EQ(f.blitz().crate_states[1].waiting, 0u);
    // Away for the whole ten seconds, the kill's frame counted: back in the tenth frame.
    for (int i = 2; i < 10; ++i) {
        run.run();
        EXPECT_TRUE(f.sent<game::SpawnNpc>().empty()) << i;
        EXPECT_TRUE(f.sent<combat::Vfx>().empty()) << i;
    }
    EXPECT_EQ(f.blitz().crate_states[0].seconds_left, 1.0f);
    run.run();
    EXPECT_EQ(f.blitz().crate_states[0].waiting, 0u);
    // One run beyond the return: the count of one spawn and one effect below shows that a crate is
    // not sent twice.
    run.run();
    const auto spawns = f.sent<game::SpawnNpc>();
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].npc, "crate");
    EXPECT_EQ(spawns[0].pos, glm::vec3(1, 0, 1));
    EXPECT_EQ(spawns[0].team, 255);
    const auto fx = f.sent<combat::Vfx>();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(std::get<combat::Model>(fx[0]).name, "ef_Blitz_HonorItem");
}

TEST(BlitzWaves, FieldMedicsShortenTheWait) {
    Table t;
    t.upgrade_values[5] = {0.5f, 0.99f, 0, 0};
    struct Case {
        std::uint8_t steps;
        float left, after;
    };
    // The system takes off only the extra time, so without steps 5 stays 5. A share of 0.5 gives
    // 0.5 / (1 - 0.5) = 1 extra second per second, 5 to 4. At two steps the rate is 0.99 / 0.05 =
    // 19.8, where 0.99 / 0.01 would be 99, so the divisor has a lower bound. A huge wait is left
    // untouched, and a wait of 0 does not turn negative.
    for (const Case& c : std::initializer_list<Case>{
             {0, 5, 5}, {1, 5, 4}, {2, 5, 5 - 19.8f * 0.1f}, {1, 100000, 100000}, {1, 0, 0}}) {
        Field f(t);
        const Entity me = f.fighter("Me", kRed, true);
        f.w.get_mut<Honor>(me)->levels[5] = c.steps;
        f.w.insert(me, game::Dead{c.left});
        // At 19.8 extra seconds per second a full second would use up the whole wait of 5 and hide
        // the rate; a tenth takes off 1.98 and leaves 3.02.
        f.step(c.steps == 2 ? 0.1f : 1.0f);
        add_system(f.w, &faster_respawn).run();
        EXPECT_NEAR(f.w.get<game::Dead>(me)->respawn_in, c.after, 1e-4f) << int(c.steps);
    }
}

}  // namespace
}  // namespace vorl::blitz
