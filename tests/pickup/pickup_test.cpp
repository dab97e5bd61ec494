// World items: reading the table, placing the items at the map's dummies, and taking them.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "actor/fixture.hpp"
#include "pickup/detail/rules.hpp"
#include "pickup/detail/systems.hpp"
#include "support/arms.hpp"
#include "support/systems.hpp"

namespace vorl::pickup {
namespace {

using engine::Entity;
using engine::Visibility;
using engine::World;

// A parse error fails the test but does not stop it; the caller still gets the document, with
// whatever pugixml could read.
pugi::xml_document parse(const char* text) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text));
    return doc;
}

// ---- the table ----

TEST(WorldItemTable, KeepsWellFormedItemsByLowerCaseName) {
    // Three names survive. Spaces around a value, a leading plus and a GROUP around the item are
    // accepted. The others each break one rule: TYPE is compared with case, so "HP" is refused
    // although names are lowered; an amount may not be negative or reach 4294967296, one more than
    // 32 bits hold; TIME must be there and not be empty; TYPE must not begin with an element; and
    // an item needs a name.
    const auto doc = parse(R"(<XML>
      <WORLDITEM name="HP"><TYPE> hp </TYPE><AMOUNT>+30</AMOUNT><TIME>30000</TIME><MODELNAME>hp_box</MODELNAME></WORLDITEM>
      <GROUP><WORLDITEM name="ap"><TYPE>ap</TYPE><AMOUNT>5</AMOUNT><TIME>1500</TIME><MODELNAME>a</MODELNAME></WORLDITEM></GROUP>
      <WORLDITEM name="ap"><TYPE>ap</TYPE><AMOUNT>9</AMOUNT><TIME>2000</TIME><MODELNAME>b</MODELNAME></WORLDITEM>
      <WORLDITEM name="caps"><TYPE>HP</TYPE><AMOUNT>1</AMOUNT><TIME>1</TIME><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM name="neg"><TYPE>hp</TYPE><AMOUNT>-1</AMOUNT><TIME>1</TIME><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM name="big"><TYPE>hp</TYPE><AMOUNT>4294967296</AMOUNT><TIME>1</TIME><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM name="notime"><TYPE>bullet</TYPE><AMOUNT>1</AMOUNT><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM name="empty"><TYPE>bullet</TYPE><AMOUNT>1</AMOUNT><TIME></TIME><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM name="nested"><TYPE><X/>hp</TYPE><AMOUNT>1</AMOUNT><TIME>1</TIME><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM><TYPE>hp</TYPE><AMOUNT>1</AMOUNT><TIME>1</TIME><MODELNAME>m</MODELNAME></WORLDITEM>
      <WORLDITEM name="ZAP"><TYPE><![CDATA[bullet]]></TYPE><AMOUNT>2</AMOUNT><TIME>1</TIME><MODELNAME>m</MODELNAME></WORLDITEM>
    </XML>)");
    const detail::Definitions defs = detail::read_definitions(doc);
    ASSERT_EQ(defs.size(), 3u);
    const detail::WorldItemDef& hp = defs.at("hp");
    EXPECT_EQ(hp.kind, WorldItemKind::Hp);
    EXPECT_EQ(hp.amount, 30u);
    // TIME is in milliseconds and respawn in seconds: 30000 becomes 30.
    EXPECT_FLOAT_EQ(hp.respawn, 30.0f);
    EXPECT_EQ(hp.model, "hp_box");
    EXPECT_EQ(defs.at("ap").amount, 9u);  // the later one of a name
    // The later entry replaces the earlier one whole, so the time is 2000 ms and not the first
    // entry's 1500.
    EXPECT_FLOAT_EQ(defs.at("ap").respawn, 2.0f);
    // Every capital from A to Z is lowered; a CDATA section is text too.
    ASSERT_TRUE(defs.count("zap"));
    EXPECT_EQ(defs.at("zap").kind, WorldItemKind::Bullet);
}

TEST(WorldItemTable, ModelsTakeTheFirstChildOfEachName) {
    // Only the first child of a name counts, even when it is useless: "first" is dropped because
    // its first AddBaseModel has no filename, and later.elu is not tried. An entry without a name
    // is dropped too, while an AddAnimation without a filename merely leaves the animation empty.
    const auto doc = parse(R"(<XML>
      <AddWorldItemElu name="baseEffect"><AddBaseModel filename="Model\WorldItem\Base.ELU"/><AddAnimation filename="a.ani"/></AddWorldItemElu>
      <AddWorldItemElu name="first"><AddBaseModel/><AddBaseModel filename="later.elu"/></AddWorldItemElu>
      <AddWorldItemElu><AddBaseModel filename="x.elu"/></AddWorldItemElu>
      <AddWorldItemElu name="plain"><AddBaseModel filename="p.elu"/><AddAnimation/></AddWorldItemElu>
    </XML>)");
    const auto files = detail::read_model_files(doc);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "baseEffect");
    // File paths are lowered and their backslashes turned into slashes; the entry's name above
    // keeps its capitals.
    EXPECT_EQ(files[0].model, "model/worlditem/base.elu");
    EXPECT_EQ(files[0].animation, "a.ani");
    EXPECT_EQ(files[1].name, "plain");
    EXPECT_FALSE(files[1].animation);
}

TEST(WorldItemTable, ModesChooseTheTeamOrSoloSetOrNone) {
    const struct {
        std::uint8_t mode;
        const char* prefix;
    } cases[] = {
        {session::Dm, "spawn_item_solo_"},
        {session::Tdm, "spawn_item_team_"},
        {session::Gladiator, "spawn_item_solo_"},
        {session::TeamGladiator, "spawn_item_team_"},
        {session::Elimination, "spawn_item_team_"},
        {session::Assassinate, "spawn_item_team_"},
        {session::Duel, nullptr},
        {session::Training, nullptr},
        {session::Quest, "spawn_item_solo_"},
        {session::Berserker, "spawn_item_solo_"},
        {session::Tournament, nullptr},
        {session::Gunman, "spawn_item_solo_"},
        {session::Spy, "spawn_item_solo_"},
        {session::Blitzkrieg, "spawn_item_team_"},
        {session::Clanwar, "spawn_item_team_"},
        {session::Gungame, "spawn_item_solo_"},
        {session::Infected, "spawn_item_solo_"},
        {session::Dynduel, nullptr},
    };
    // A null prefix marks a mode that places no items at all. The mode is cast to int for messages
    // because a uint8_t would print as a character.
    for (const auto& c : cases) {
        const auto set = detail::item_set(c.mode);
        if (!c.prefix) {
            EXPECT_FALSE(set) << int(c.mode);
            continue;
        }
        ASSERT_TRUE(set) << int(c.mode);
        EXPECT_EQ(set->prefix, c.prefix) << int(c.mode);
        // "spawn_item_" is 11 characters long, so the four after it are "solo" or "team".
        EXPECT_EQ(set->label, std::string_view(c.prefix).substr(11, 4));
    }
}

// The prefix matches without regard to case, and the key is what follows it, lowered and without
// the trailing number: "Spawn_Item_Solo_MediKit_7" gives "medikit". A dummy that is only the
// prefix gives an empty key, which differs from the no key of another set's dummy or of a name
// shorter than the prefix.
TEST(WorldItemTable, DummyKeys) {
    const struct {
        const char* dummy;
        std::optional<std::string> key;
    } cases[] = {
        {"spawn_item_solo_hp_01", "hp"},      {"Spawn_Item_Solo_MediKit_7", "medikit"},
        {"spawn_item_solo_bullet", "bullet"}, {"spawn_item_solo_", ""},
        {"spawn_item_team_hp_01", {}},        {"spawn_item_sol", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::item_key(c.dummy, "spawn_item_solo_"), c.key) << c.dummy;
}

// ---- taking ----

TEST(Taking, ReachIsAFlatCircleAndAHeightBand) {
    // With the item at the origin, the offset is the character's position. The flat distance must
    // be under 0.85: (0.6, 0.6) is 0.849 away and counts, (0.61, 0.61) is 0.863 away and does not.
    // The band is lopsided: a character may be less than 0.3 above the item but as much as 1.75
    // below it.
    const glm::vec3 item(0, 0, 0);
    const struct {
        glm::vec3 offset;
        bool reach;
    } cases[] = {
        {{0.84f, 0, 0}, true},   {{0.85f, 0, 0}, false},     {{0, 0, -0.84f}, true},
        {{0.6f, 0, 0.6f}, true}, {{0.61f, 0, 0.61f}, false}, {{0, 0.29f, 0}, true},
        {{0, 0.3f, 0}, false},   {{0, -1.75f, 0}, true},     {{0, -1.76f, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::in_reach(item, item + c.offset), c.reach)
            << c.offset.x << "," << c.offset.y << "," << c.offset.z;
}

// One weapon for each way of working out how many rounds fit beyond the magazine. With a maximum
// it is the maximum less the magazine, 48 - 12 = 36; without one it is three magazines, 3 * 30 =
// 90, which gives 0 for the sword. Where the maximum is the smaller number, 4 against 6, the
// result must be 0 and not a wrapped unsigned value.
actor::ItemCatalogue catalogue() {
    actor::ItemCatalogue c;
    auto add = [&](std::uint32_t id, std::uint32_t magazine, std::optional<std::uint32_t> max) {
        actor::ItemDef item;
        item.id = id;
        actor::WeaponDef w;
        w.magazine = magazine;
        w.maxbullet = max;
        item.weapon = w;
        c.items[id] = item;
    };
    add(1, 0, std::nullopt);   // a sword
    add(2, 12, 48);            // a pistol: 36 beyond the magazine
    add(3, 30, std::nullopt);  // a rifle: three magazines beyond it
    add(4, 6, 4);              // a maximum below the magazine: no room at all
    // An item that is in the catalogue but has no weapon part, so finding the id is not enough to
    // give it ammunition.
    actor::ItemDef gear;
    gear.id = 5;
    c.items[5] = gear;
    return c;
}

TEST(Taking, HealthAndArmourUpToTheirMaximum) {
    const actor::ItemCatalogue cat = catalogue();
    game::Loadout loadout;
    // In order: health, armour, and the maximum of each.
    game::Vitals v{95, 10, 100, 50};
    // 95 + 50 stops at 100. Any gain counts as taken, even when most of the amount is lost.
    EXPECT_TRUE(detail::take(WorldItemKind::Hp, 50, v, loadout, cat));
    EXPECT_EQ(v.hp, 100.0f);
    EXPECT_EQ(v.ap, 10.0f);
    EXPECT_FALSE(detail::take(WorldItemKind::Hp, 50, v, loadout, cat));  // full
    EXPECT_TRUE(detail::take(WorldItemKind::Ap, 30, v, loadout, cat));
    EXPECT_EQ(v.ap, 40.0f);
    // 40 + 30 stops at the armour maximum of 50.
    EXPECT_TRUE(detail::take(WorldItemKind::Ap, 30, v, loadout, cat));
    EXPECT_EQ(v.ap, 50.0f);
    EXPECT_FALSE(detail::take(WorldItemKind::Ap, 30, v, loadout, cat));
}

TEST(Taking, AmmunitionFillsEverySlotUpToItsCapacity) {
    const actor::ItemCatalogue cat = catalogue();
    game::Vitals v;
    game::Loadout l;
    // Each slot is item id, rounds loaded, rounds in reserve. Id 9 is not in the catalogue and id
    // 5 is no weapon; both must be passed over without ending the loop, as the slots after them
    // still count.
    l.weapons = {{1, 0, 0}, {2, 12, 30}, {3, 30, 10}, {9, 5, 0}, {5, 0, 0}, {4, 6, 0}};
    // The amount is a number of magazines, not rounds: 2 * 12 = 24 for the pistol, cut to the 6
    // that fit, and 2 * 30 = 60 for the rifle, which all fit.
    EXPECT_TRUE(detail::take(WorldItemKind::Bullet, 2, v, l, cat));
    EXPECT_EQ(l.weapons[1].reserve, 36u);  // room 6 of 24
    EXPECT_EQ(l.weapons[2].reserve, 70u);  // 60 of room 80
    EXPECT_EQ(l.weapons[1].loaded, 12u);   // magazines untouched
    EXPECT_EQ(l.weapons[3].reserve, 0u);   // unknown item
    EXPECT_EQ(l.weapons[5].reserve, 0u);

    // 90 is the rifle's limit and the pistol is already at 36, so no slot gains anything and the
    // item is refused.
    l.weapons[2].reserve = 90;
    EXPECT_FALSE(detail::take(WorldItemKind::Bullet, 2, v, l, cat));  // all full
    // Neither of these weapons has any room for a reserve, so the item is refused although both
    // slots are empty.
    game::Loadout swords;
    swords.weapons = {{1, 0, 0}, {4, 6, 0}};
    EXPECT_FALSE(detail::take(WorldItemKind::Bullet, 2, v, swords, cat));
}

// One item and the collecting system over frames of a fixed step.
struct Collecting {
    World w;
    // Must stay below w, since members are initialised in the order they are declared and this one
    // needs the world.
    test_support::Sys sys = test_support::add_system(w, &collect);

    Collecting() {
        actor::ActorData data;
        data.catalogue = catalogue();
        w.insert_resource(std::move(data));
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Messages<game::NewRound>{});
        w.insert_resource(engine::Messages<Picked>{});
    }
    Entity item(WorldItemKind kind, std::uint32_t amount, float respawn, glm::vec3 at) {
        // A timer of 0 means the item can be taken now; a taken one is hidden and counts down from
        // its respawn time.
        return w.spawn(arms::global_at(at), WorldItem{amount, respawn, 0.0f, kind},
                       Visibility::Inherited);
    }
    Entity character(glm::vec3 at, game::Vitals v) {
        game::Loadout l;
        l.weapons = {{2, 12, 0}};
        return w.spawn(engine::Transform::from_translation(at), v, l);
    }
    std::vector<Picked> frame(float dt = 0.5f, bool new_round = false) {
        // The clock takes nanoseconds, so the default 0.5 s is 500,000,000.
        w.resource_mut<engine::Time<>>()->advance_by(static_cast<std::int64_t>(dt * 1e9));
        if (new_round) w.resource_mut<engine::Messages<game::NewRound>>()->write({});
        sys.run();
        std::vector<Picked> out;
        std::uint64_t cursor = 0;
        w.resource<engine::Messages<Picked>>()->read_from(
            cursor, [&](const Picked& p) { out.push_back(p); });
        // Each call reads from cursor 0 again, so a message left in the queue would be reported a
        // second time by the next frame. Two updates are needed to clear both halves of the
        // buffer.
        w.resource_mut<engine::Messages<Picked>>()->update();
        w.resource_mut<engine::Messages<Picked>>()->update();
        w.resource_mut<engine::Messages<game::NewRound>>()->update();
        return out;
    }
    Visibility shown(Entity e) { return *w.get<Visibility>(e); }
};

TEST(Collecting, TheFirstCharacterThatCanUseTheItemTakesIt) {
    Collecting c;
    const Entity hp = c.item(WorldItemKind::Hp, 50, 30.0f, {0, 0, 0});
    // Spawned first and within reach, but at full health, so it must be passed over without using
    // up the item. The next one is 1.0 away, past the 0.85 limit; the third is 0.3 away and 1.0
    // below, which is in reach.
    const Entity full = c.character({0.5f, 0, 0}, {100, 0, 100, 50});
    const Entity far = c.character({1.0f, 0, 0}, {10, 0, 100, 50});
    const Entity hurt = c.character({0, -1.0f, 0.3f}, {95, 0, 100, 50});
    // The log line prints this name, together with the health after taking.
    c.w.insert(hurt, engine::Name{"Kim"});

    testing::internal::CaptureStdout();
    const auto picked = c.frame();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].actor, hurt);
    EXPECT_EQ(picked[0].amount, 50u);  // not the 5 gained
    EXPECT_EQ(picked[0].kind, WorldItemKind::Hp);
    EXPECT_EQ(c.w.get<game::Vitals>(hurt)->hp, 100.0f);
    EXPECT_EQ(c.w.get<game::Vitals>(far)->hp, 10.0f);
    EXPECT_EQ(c.w.get<game::Vitals>(full)->hp, 100.0f);
    EXPECT_EQ(c.shown(hp), Visibility::Hidden);
    EXPECT_EQ(out, "pickup Hp +50 actor Kim (hp 100 ap 0)\n");
    EXPECT_TRUE(c.frame().empty());  // one item, one taker
}

TEST(Collecting, ATakenItemComesBackAfterItsRespawnTime) {
    Collecting c;
    const Entity ap = c.item(WorldItemKind::Ap, 10, 30.0f, {0, 0, 0});
    const Entity a = c.character({0, 0, 0}, {100, 0, 100, 50});
    ASSERT_EQ(c.frame().size(), 1u);
    // The taking frame sets 30 s. After 59 frames of 0.5 s half a second is left, and the 60th
    // brings the timer to 0. Half a second is exact in binary, so no rounding can shift that
    // frame.
    for (int i = 0; i < 59; ++i) {  // 29.5 s
        ASSERT_TRUE(c.frame().empty()) << i;
        ASSERT_EQ(c.shown(ap), Visibility::Hidden) << i;
    }
    testing::internal::CaptureStdout();
    EXPECT_TRUE(c.frame().empty());  // shown again at 30 s, not yet available
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "respawn Ap +10\n");
    EXPECT_EQ(c.shown(ap), Visibility::Inherited);
    // Taking is possible one frame after the item reappears. The character still has room, with 10
    // of 50 armour.
    EXPECT_EQ(c.frame().size(), 1u);
    EXPECT_EQ(c.w.get<game::Vitals>(a)->ap, 20.0f);
}

TEST(Collecting, ANewRoundBringsEveryItemBackAtOnce) {
    Collecting c;
    const Entity hp = c.item(WorldItemKind::Hp, 10, 30.0f, {0, 0, 0});
    const Entity far = c.item(WorldItemKind::Hp, 10, 30.0f, {20, 0, 0});
    c.character({0, 0, 0}, {50, 0, 100, 50});
    ASSERT_EQ(c.frame().size(), 1u);
    // Nobody stands near this item, so its taken state is set by hand: a running timer and hidden.
    c.w.get_mut<WorldItem>(far)->timer = 12.0f;
    c.w.insert(far, Visibility::Hidden);
    // A step of 0.1 s cannot run out a timer of 30 s or 12 s, so the round alone brings the items
    // back. Unlike a return by timer, this one happens before the taking in the same frame.
    const auto again = c.frame(0.1f, true);
    EXPECT_EQ(again.size(), 1u);  // taken again in the frame of the round
    // Hidden again because the character, now at 60 of 100, took it at once.
    EXPECT_EQ(c.shown(hp), Visibility::Hidden);
    EXPECT_EQ(c.shown(far), Visibility::Inherited);
    // At or below zero is what counts as ready, so the exact value is left open.
    EXPECT_LE(c.w.get<WorldItem>(far)->timer, 0.0f);
}

TEST(Collecting, DeadCharactersAndCharactersWithoutLoadoutTakeNothing) {
    Collecting c;
    c.item(WorldItemKind::Hp, 10, 30.0f, {0, 0, 0});
    // Both characters stand on the item and are short of health, so what stops them is the Dead
    // marker here and the missing Loadout below.
    const Entity dead = c.character({0, 0, 0}, {0, 0, 100, 50});
    c.w.insert(dead, game::Dead{});
    c.w.spawn(engine::Transform{}, game::Vitals{1, 0, 100, 50});  // an NPC
    EXPECT_TRUE(c.frame().empty());
}

// ---- placing ----

// A level over the sample data set with these dummies (centimetres, Z up), and the stores the
// item models go into.
struct Placing {
    engine::App app;
    // Refers into app, so app has to be declared first.
    World& w = app.world();
    test_support::Sys sys;

    explicit Placing(std::vector<map::Dummy> dummies, pex::Index index = actor_test::sample()) {
        app.init_asset<engine::render::Mesh>();
        app.init_asset<engine::render::Image>();
        app.init_asset<engine::render::StandardMaterial>();
        app.init_asset<engine::render::SkinnedMeshInverseBindposes>();
        w.insert_resource(effect::Clock{});
        w.insert_resource(effect::TxaRegistry{});
        level::Level level;
        level.map.dummies = std::move(dummies);
        level.data = std::move(index);
        w.insert_resource(std::move(level));
        sys = test_support::add_system(w, &spawn_items);
    }
    std::string run(std::uint8_t mode) {
        session::Rules rules;
        rules.mode = mode;
        // Replaces the rules of an earlier run, so one Placing can go through several modes in
        // turn.
        w.insert_resource(rules);
        testing::internal::CaptureStdout();
        sys.run();
        // Entities the system creates or removes through commands reach the world only here;
        // without this, items() would still see the state before the run.
        w.command_queue().apply(w);
        return testing::internal::GetCapturedStdout();
    }
    std::vector<Entity> items() {
        std::vector<Entity> out;
        for (Entity e : w.entities())
            if (w.get<WorldItem>(e)) out.push_back(e);
        return out;
    }
};

// For the solo set the first two count and the third is skipped, as its key "nothing" is not in
// the table. The team set has one, and the last is no item dummy at all.
const std::vector<map::Dummy> kDummies = {
    {"spawn_item_solo_hp_01", {100, 200, 300}, {}},
    {"Spawn_Item_Solo_Bullet_02", {0, 0, 0}, {}},
    {"spawn_item_solo_nothing_01", {0, 0, 0}, {}},
    {"spawn_item_team_ap_01", {0, 0, 0}, {}},
    {"spawn_red_01", {0, 0, 0}, {}},
};

TEST(Placing, OneItemWithItsModelsAtEachDummyOfTheSet) {
    Placing p(kDummies);
    EXPECT_EQ(p.run(session::Dm), "2 world items (solo)\n");
    const auto items = p.items();
    ASSERT_EQ(items.size(), 2u);
    Entity hp = items[0], bullet = items[1];
    // The order of entities in the world is not the order of the dummies, so the two are told
    // apart by name.
    if (p.w.get<engine::Name>(hp)->value != "spawn_item_solo_hp_01") std::swap(hp, bullet);
    EXPECT_EQ(p.w.get<engine::Name>(bullet)->value, "Spawn_Item_Solo_Bullet_02");
    const auto* place = p.w.get<engine::Transform>(hp);
    // Centimetres with Z up become metres with Y up: (100, 200, 300) is divided by 100 and its
    // last two axes change places.
    EXPECT_EQ(place->translation, glm::vec3(1, 3, 2));
    // The centimetre models are scaled once, here on the parent; a child scaled as well would come
    // out a hundred times too small, hence the 1.0 below.
    EXPECT_EQ(place->scale, glm::vec3(0.01f));
    const WorldItem& item = *p.w.get<WorldItem>(hp);
    EXPECT_EQ(item.kind, WorldItemKind::Hp);
    EXPECT_EQ(item.amount, 30u);
    EXPECT_FLOAT_EQ(item.respawn, 30.0f);
    EXPECT_EQ(item.timer, 0.0f);
    // The base effect, which spins, then the item's own model.
    const auto& kids = p.w.get<engine::Children>(hp)->list;
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_TRUE(p.w.get<anim::Animator>(kids[0]));
    EXPECT_FALSE(p.w.get<anim::Animator>(kids[1]));
    EXPECT_EQ(p.w.get<engine::Transform>(kids[1])->scale, glm::vec3(1.0f));

    // Running again removes these entities, so pointers and references fetched from the world
    // above must not be used from here on.
    EXPECT_EQ(p.run(session::Tdm), "1 world items (team)\n");
    EXPECT_EQ(p.items().size(), 1u);  // the earlier set is gone, not stacked
    // A mode without items still clears the earlier set, and prints no line at all.
    EXPECT_EQ(p.run(session::Duel), "");
    EXPECT_TRUE(p.items().empty());
}

TEST(Placing, AnItemWithoutModelsStillLiesThere) {
    // The table names a model and the model has an entry, but the file it points to is not in this
    // mount. The item is still placed and counted, only without children to draw.
    const pex::Index index = actor_test::mount({{"system/worlditem.xml", R"(<XML>
      <WORLDITEM name="hp"><TYPE>hp</TYPE><AMOUNT>5</AMOUNT><TIME>1000</TIME><MODELNAME>gone</MODELNAME></WORLDITEM>
      <AddWorldItemElu name="gone"><AddBaseModel filename="model/worlditem/none.elu"/></AddWorldItemElu>
    </XML>)"}});
    Placing p({kDummies[0]}, index);
    EXPECT_EQ(p.run(session::Dm), "1 world items (solo)\n");
    ASSERT_EQ(p.items().size(), 1u);
    EXPECT_FALSE(p.w.get<engine::Children>(p.items()[0]));
}

TEST(Placing, WithoutTheTableNothingIsPlaced) {
    Placing p(kDummies, actor_test::without(actor_test::sample(), "system/worlditem.xml"));
    // Empty output, not a line with a count of 0: without the table the system stops before it
    // reports.
    EXPECT_EQ(p.run(session::Dm), "");
    EXPECT_TRUE(p.items().empty());
}

}  // namespace
}  // namespace vorl::pickup
