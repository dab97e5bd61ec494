// The gun-game ladder: built from the catalogue, climbed by kills, fallen down by blade deaths,
// won by a kill on the last step.
#include "modes/gungame/gungame.hpp"
#include "fixture.hpp"

namespace modes_test {
namespace {

using actor::WeaponKind;
namespace gungame = modes::gungame;

TEST(GungameLadder, TakesTheFirstUsableItemOfEachKindHeaviestFirst) {
    actor::ItemDef no_model = weapon(1, WeaponKind::Rocket, "Lost rocket");
    no_model.mesh_name = "nowhere";
    actor::ItemDef unnamed = weapon(2, WeaponKind::Rocket, "x");
    unnamed.display_name.reset();
    actor::ItemCatalogue c = catalogue(
        {weapon(3, WeaponKind::Katana, "Blunt", 1), weapon(4, WeaponKind::Katana, "Katana"),
         weapon(5, WeaponKind::Pistol, "Pistol"), weapon(6, WeaponKind::Rocket, "Rocket"),
         weapon(7, WeaponKind::Rocket, "Second rocket"), unnamed});
    c.items[1] = no_model;
    // Rocket (the first usable), no machine gun or others, pistol, no dagger, katana (not the
    // one of damage 1).
    EXPECT_EQ(gungame::build_ladder(c), (std::vector<std::uint32_t>{6, 5, 4}));
    EXPECT_TRUE(gungame::build_ladder(actor::ItemCatalogue{}).empty());
}

TEST(GungameLadder, IsShortenedByTheStepsSettingKeepingItsLastStep) {
    const std::vector<std::uint32_t> full = {1, 2, 3, 4, 5, 6};
    struct Case {
        std::optional<std::string_view> steps;
        std::vector<std::uint32_t> ladder;
    } cases[] = {
        {"2", {1, 6}}, {"+3", {1, 2, 6}}, {"5", {1, 2, 3, 4, 6}}, {std::nullopt, full},
        {"0", full},   {"1", full},       {"-2", full},           {"", full},
        {"3a", full},  {"6", full},       {"99999999999", full},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gungame::shorten_ladder(full, c.steps), c.ladder) << c.steps.value_or("unset");
}

struct Gungame : ModeWorld {
    Sys sys = add_system(w, &gungame::gungame);
    explicit Gungame(std::vector<std::uint32_t> ladder) : ModeWorld(session::Gungame) {
        actor::ActorData data;
        data.catalogue = catalogue(
            {weapon(100, WeaponKind::Rocket, "Rocket"), weapon(101, WeaponKind::Rifle, "Rifle"),
             weapon(102, WeaponKind::Pistol, "Pistol"), weapon(103, WeaponKind::Katana, "Katana")});
        w.insert_resource(std::move(data));
        w.insert_resource(game::Arsenal{std::move(ladder)});
    }
    void kill(Entity killer, Entity victim, std::uint32_t item) {
        game::Killed k;
        k.attacker = killer;
        k.victim = victim;
        k.weapon = item;
        send(k);
    }
    std::size_t step(Entity e) { return w.get<gungame::Step>(e)->step; }
    std::vector<std::pair<Entity, std::vector<std::uint32_t>>> equips() {
        std::vector<std::pair<Entity, std::vector<std::uint32_t>>> out;
        for (const game::Equip& e : sent<game::Equip>()) {
            std::vector<std::uint32_t> items;
            for (const game::EquipItem& i : e.items) items.push_back(i.item);
            out.push_back({e.target, items});
        }
        return out;
    }
};

TEST(Gungame, ClimbsByKillsFallsByBladesAndWinsOnTheLastStep) {
    Gungame g({100, 101, 102, 103});
    const Entity me = g.character("Me", {}, true);
    const Entity bot = g.character("Bot");
    g.sys.run();
    using Equips = std::vector<std::pair<Entity, std::vector<std::uint32_t>>>;
    // Newcomers start on the first step and carry the last step's weapon too.
    EXPECT_EQ(g.equips(), (Equips{{me, {100, 103}}, {bot, {100, 103}}}));
    EXPECT_EQ(g.clock().mode_text, "STEP 1/4   ");  // their steps are theirs from the next frame
    g.sys.run();
    EXPECT_EQ(g.clock().mode_text, "STEP 1/4   LEADER Bot 1/4");  // the later one among equals

    g.kill(me, bot, 100);  // a gun kill: one promotion
    g.kill(me, bot, 103);  // a blade kill of a victim on step 0: nothing for the victim
    g.sys.run();
    EXPECT_EQ(g.step(me), 2u);
    EXPECT_EQ(g.step(bot), 0u);
    EXPECT_EQ(g.equips(), (Equips{{me, {101, 103}}, {me, {102, 103}}}));
    EXPECT_EQ(g.clock().mode_text, "STEP 3/4   LEADER Me 3/4");

    g.kill(bot, me, 103);  // the blade takes a step: killer first, then victim
    g.kill(me, me, 100);   // suicides change nothing
    g.sys.run();
    EXPECT_EQ(g.step(bot), 1u);
    EXPECT_EQ(g.step(me), 1u);
    EXPECT_EQ(g.equips(), (Equips{{bot, {101, 103}}, {me, {101, 103}}}));

    // The unchanged line leaves the clock unmarked.
    const auto changed = [&] {
        return g.w.resource_box(engine::type_id<session::Clock>())->changed;
    };
    g.w.increment_change_tick();
    const engine::Tick before = changed();
    g.sys.run();
    EXPECT_EQ(changed(), before);

    for (int i = 0; i < 2; ++i) g.kill(me, bot, 100);
    g.sys.run();
    EXPECT_EQ(g.step(me), 3u);
    EXPECT_EQ(g.equips(), (Equips{{me, {102, 103}}, {me, {103}}}));  // alone on the last step

    g.kill(me, bot, 103);  // the win, even with a blade: the victim keeps its step
    g.kill(bot, me, 100);  // after the win: ignored
    g.sys.run();
    EXPECT_EQ(g.clock().result, "VICTORY");
    EXPECT_TRUE(g.w.resource<engine::Time<engine::Virtual>>()->is_paused());
    EXPECT_TRUE(g.w.contains_resource<game::Frozen>());
    EXPECT_EQ(g.step(bot), 1u);
    EXPECT_EQ(g.step(me), 3u);
}

TEST(Gungame, ALadderOfOneStepWinsOnTheFirstKillAndAnEmptyOneDoesNothing) {
    Gungame one({103});
    const Entity a = one.character("A"), b = one.character("B");
    one.sys.run();
    EXPECT_EQ(one.equips().front().second, std::vector<std::uint32_t>{103});
    one.kill(a, b, 103);
    one.sys.run();
    EXPECT_EQ(one.clock().result, "DEFEAT");  // a bot won

    Gungame none({});
    none.character("A");
    none.sys.run();
    EXPECT_TRUE(none.equips().empty());
    EXPECT_EQ(none.clock().mode_text, "");

    // Without the player on the ladder the line shows step 1.
    Gungame bots({100, 101});
    bots.character("A");
    bots.sys.run();
    bots.sys.run();
    EXPECT_EQ(bots.clock().mode_text, "STEP 1/2   LEADER A 1/2");
}

}  // namespace
}  // namespace modes_test
