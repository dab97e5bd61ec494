// The menu's actions on the menu state, the profile and the launch record.
#include "fixture.hpp"
#include "menu/menu.hpp"
#include "support/systems.hpp"

namespace menu_test {
namespace {

using engine::KeyCode;
using K = menu::Knob;
using test_support::add_system;

// Builds a world holding the resources the menu's act system works on, then drives that system one
// frame at a time. Actions go in as spawned buttons, keys through ButtonInput, and one test calls
// menu::perform directly to fix the clock. Results are read back from the menu state, the profile,
// the launch record and three message queues. The helpers that read the queues or the pending
// screen consume what they report, so each call covers only what happened since the previous one.
struct MenuWorld {
    engine::World w;
    test_support::Sys act;
    // One read position for each message queue, so that reading toasts does not use up sounds or
    // exits.
    std::uint64_t toast_cursor = 0, sound_cursor = 0, exit_cursor = 0;

    MenuWorld() {
        menu::Catalog c;
        // Order matters here: Map actions address this list by index, and the random pick is an
        // index too, so "town" is 2.
        c.maps = {"arena", "mansion", "town"};
        c.scenarios = {"Survival Crypt", "Challenge Keep"};
        // The first index is the sex and the second the part slot. Slots not filled here stay
        // empty, which the random look test relies on.
        c.parts[0][0] = {{"Cap", 4}, {"Helmet", 9}, {"Hood", 11}, {"Mask", 12}};
        c.parts[1][0] = {{"Bob", 20}};
        // The letter decides who can wear the item: 'a' fits both sexes, 'f' only women and 'm'
        // only men. Only these three items get a definition; the weapons equipped below have none
        // in this catalogue.
        auto clothes = [&](std::uint32_t id, char32_t sex) {
            actor::ItemDef d;
            d.id = id;
            d.type = "equip";
            d.res_sex = sex;
            c.arms[id] = d;
        };
        clothes(3000001, U'a');
        clothes(3000005, U'f');
        clothes(3000008, U'm');
        w.insert_resource(std::move(c));
        w.insert_resource(menu::State{});
        profile::Profile p;
        // The first four entries are the weapon slots in loadout order, followed by the clothes,
        // here one item for anyone on the head and a man's item on the chest. Zero is an empty
        // slot.
        p.equipped = {2010000, 2050000, 2100001, 2200001, 3000001, 3000008, 0, 0, 0};
        w.insert_resource(std::move(p));
        w.insert_resource(clan::Ui{});
        w.insert_resource(menu::Orbit{});
        w.insert_resource(menu::Demo{});
        w.insert_resource(menu::Fx{});
        w.insert_resource(phase::Launch{});
        w.insert_resource(engine::NextState<phase::Screen>{});
        w.insert_resource(engine::ButtonInput<KeyCode>{});
        w.insert_resource(engine::Time<engine::Real>{});
        w.insert_resource(engine::Messages<engine::AppExit>{});
        w.insert_resource(engine::Messages<menu::Toast>{});
        w.insert_resource(engine::Messages<ui::UiSound>{});
        act = add_system(w, &menu::act);
    }

    menu::State& state() { return *w.resource_mut<menu::State>(); }
    menu::MatchSetup& setup() { return state().setup; }
    profile::Profile& profile() { return *w.resource_mut<profile::Profile>(); }
    const phase::Launch& launch() { return *w.resource<phase::Launch>(); }
    // Reports whether a start was requested and clears the request. Without the reset, a later
    // EXPECT_FALSE(loading()) in the same test would still see the earlier start.
    bool loading() {
        auto& next = *w.resource_mut<engine::NextState<phase::Screen>>();
        const bool out = next.pending == phase::Screen::Loading;
        next.reset();
        return out;
    }

    // One frame with these buttons just pressed.
    void press(std::vector<menu::Act> actions) {
        std::vector<engine::Entity> buttons;
        w.increment_change_tick();  // pressed after the system's last run
        for (const menu::Act& a : actions)
            buttons.push_back(w.spawn(engine::ui::Interaction::Pressed, menu::Act(a)));
        // All the buttons are handled in this single run, so a list of actions tests several
        // presses within one frame.
        act.run();
        // The buttons go away after the frame, leaving the next press with only its own.
        for (engine::Entity e : buttons) w.despawn(e);
    }
    void press(menu::Act a) { press(std::vector<menu::Act>{a}); }
    // The action performed at a given wall-clock time in nanoseconds.
    void perform_at(const menu::Act& action, std::uint64_t wall_ns) {
        // Goes round the act system and calls menu::perform in a one-off system, because act
        // offers these tests no way to choose the wall clock. The lambda captures by reference,
        // which holds because it runs before this function returns.
        add_system(w, [&](engine::Res<menu::Catalog> catalog, engine::ResMut<menu::State> state,
                          engine::ResMut<profile::Profile> profile, engine::ResMut<clan::Ui> clan,
                          engine::ResMut<menu::Orbit> orbit, engine::ResMut<menu::Demo> demo,
                          engine::ResMut<menu::Fx> fx, engine::ResMut<phase::Launch> launch,
                          engine::ResMut<engine::NextState<phase::Screen>> next,
                          engine::MessageWriter<engine::AppExit> exit,
                          engine::MessageWriter<menu::Toast> toasts,
                          engine::MessageWriter<ui::UiSound> sounds) {
            menu::ActContext c{catalog.get(), state, profile, clan,   orbit,  demo,   fx,
                               launch,        *next, exit,    toasts, sounds, wall_ns};
            menu::perform(action, c);
        }).run();
    }
    // Presses a button that moves one knob by delta places. The slot matters for knobs that exist
    // once per part or dye, and stays 0 for the others.
    void step(K::Tag tag, std::int32_t delta, std::size_t slot = 0) {
        press(menu::Act{menu::Act::Step{K{tag, 0, slot}, delta}});
    }
    // One frame with these keys just pressed.
    void keys(std::initializer_list<KeyCode> pressed) {
        auto& input = *w.resource_mut<engine::ButtonInput<KeyCode>>();
        for (KeyCode k : pressed) input.press(k);
        act.run();
        // Releasing and clearing ends the key press here, so the next call starts from an idle
        // keyboard and its keys count as newly pressed.
        for (KeyCode k : pressed) input.release(k);
        input.clear();
    }
    void at(float seconds) {
        // Sets the real-time clock that the Esc window is measured against. It is separate from
        // the wall clock handed over in perform_at.
        w.resource_mut<engine::Time<engine::Real>>()->elapsed_ns =
            static_cast<std::int64_t>(seconds * 1e9);
    }
    std::vector<std::string> toasts() {
        std::vector<std::string> out;
        // The cursor moves past what was read, so a message shows up in one call only.
        for (const auto* t : w.resource<engine::Messages<menu::Toast>>()->collect(toast_cursor))
            out.push_back(t->text);
        return out;
    }
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto* s : w.resource<engine::Messages<ui::UiSound>>()->collect(sound_cursor))
            out.push_back(s->name);
        return out;
    }
    std::size_t exits() {
        return w.resource<engine::Messages<engine::AppExit>>()->collect(exit_cursor).size();
    }
};

TEST(MenuActions, TabsMapsAndModes) {
    MenuWorld m;
    m.press(menu::Act{menu::Act::Tab{3}});
    EXPECT_EQ(m.state().tab, 3);
    m.press(menu::Act{menu::Act::Map{2}});
    EXPECT_EQ(m.setup().map, "town");
    m.press(menu::Act{menu::Act::Map{7}});  // no such map: nothing changes
    EXPECT_EQ(m.setup().map, "town");
    m.press(menu::Act{menu::Act::RandomMap{}});
    // Press uses the real clock, so the pick differs from run to run and only membership of the
    // list can be checked. This assertion also guards the dereference that follows.
    ASSERT_TRUE(m.setup().map);
    EXPECT_NE(std::find(m.w.resource<menu::Catalog>()->maps.begin(),
                        m.w.resource<menu::Catalog>()->maps.end(), *m.setup().map),
              m.w.resource<menu::Catalog>()->maps.end());

    // Choosing a mode also loads that mode's default limits, here 40 minutes (2400 seconds) and 70
    // kills.
    m.press(menu::Act{menu::Act::Mode{1}});
    EXPECT_EQ(m.setup().mode, 1);
    EXPECT_EQ(m.setup().time_limit, 2400u);
    EXPECT_EQ(m.setup().kill_limit, 70u);
    // This mode brings its own map and has no limits, so the earlier values must be cleared and
    // not carried over.
    m.press(menu::Act{menu::Act::Mode{13}});
    EXPECT_EQ(m.setup().map, "blitzkrieg");
    EXPECT_FALSE(m.setup().time_limit);
    EXPECT_FALSE(m.setup().kill_limit);
    // The menu still accepts another map in this mode; the override happens at Start and only in
    // the launch record.
    m.press(menu::Act{menu::Act::Map{0}});
    EXPECT_EQ(m.setup().map, "arena");
    m.press(menu::Act{menu::Act::Start{}});  // blitzkrieg plays its own map
    EXPECT_EQ(m.launch().setup.map, "blitzkrieg");
    EXPECT_TRUE(m.loading());
}

TEST(MenuActions, RandomMapWithoutMapsDoesNothing) {
    MenuWorld m;
    // The random pick is the time modulo the list's length, so an empty list has to be caught
    // before the division.
    m.w.resource_mut<menu::Catalog>()->maps.clear();
    m.setup().map.reset();
    m.press(menu::Act{menu::Act::RandomMap{}});
    EXPECT_FALSE(m.setup().map);
}

TEST(MenuActions, StepsMoveTheRuleKnobsAlongTheirLists) {
    struct Case {
        std::uint8_t mode;
        K::Tag knob;
        // Time limits are held in seconds and kill limits as counts. An empty optional means no
        // limit, which is the 0 entry of a list.
        std::optional<std::uint32_t> from;
        std::int32_t delta;
        std::optional<std::uint32_t> to;
    };
    // A step finds the current value's position, adds delta and stops at either end. In mode 0, 50
    // kills is position 5 of {5, 7, 10, 20, 30, 50, 70, 100}, so -2 gives position 3, which is 20.
    // In mode 6 "no limit" is not listed and counts as position 0, so +1 gives the second entry, 2
    // minutes. In mode 7, going down from 10 reaches the 0 entry and clears the limit.
    const Case cases[] = {
        {0, K::TimeLimit, 1800, +1, 2400},
        {0, K::TimeLimit, 1234, +1, 600},  // not listed: position 0, plus one
        {0, K::TimeLimit, std::nullopt, -1, std::nullopt},
        {0, K::TimeLimit, 3600, +5, 3600},
        {6, K::TimeLimit, std::nullopt, +1, 120},  // duel's list begins at 1 minute
        {0, K::KillLimit, 50, -2, 20},
        {12, K::KillLimit, 3, +1, 4},
        {7, K::KillLimit, 10, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        MenuWorld m;
        m.setup().mode = c.mode;
        auto& field = c.knob == K::TimeLimit ? m.setup().time_limit : m.setup().kill_limit;
        field = c.from;
        m.step(c.knob, c.delta);
        EXPECT_EQ(c.knob == K::TimeLimit ? m.setup().time_limit : m.setup().kill_limit, c.to)
            << int(c.mode) << " " << int(c.knob) << " " << c.delta;
    }

    MenuWorld m;
    m.setup().bots = 0;
    // The count is unsigned, so stepping below 0 would wrap to a huge number if it were not
    // clamped. The range is 0 to 15.
    m.step(K::Bots, -1);
    EXPECT_EQ(m.setup().bots, 0u);
    m.setup().bots = 15;
    m.step(K::Bots, +1);
    EXPECT_EQ(m.setup().bots, 15u);
    m.setup().bot_skill = 0.5f;
    // One step is a tenth: 0.5 + 2 * 0.1 = 0.7. Nine more would make 1.6, which is cut to 1.0.
    m.step(K::BotSkill, +2);
    EXPECT_FLOAT_EQ(m.setup().bot_skill, 0.7f);
    m.step(K::BotSkill, +9);
    EXPECT_FLOAT_EQ(m.setup().bot_skill, 1.0f);
    m.step(K::MapName, +1);  // a display knob moves nothing
    EXPECT_EQ(m.setup().bots, 15u);
}

TEST(MenuActions, EachModeStepsThroughItsOwnLimitLists) {
    // Minutes of the time limits and counts of the kill limits, mode by mode.
    using List = std::vector<std::uint32_t>;
    // Indexed by mode number, time limits first and kill limits second. Zero stands for no limit,
    // and a list with one entry means the knob cannot move in that mode.
    const std::pair<List, List> lists[18] = {
        {{0, 10, 20, 30, 40, 50, 60}, {5, 7, 10, 20, 30, 50, 70, 100}},
        {{0, 10, 20, 30, 40, 50, 60}, {5, 10, 20, 30, 50, 70, 100}},
        {{0, 10, 20, 30, 40, 50, 60}, {10, 20, 30, 50, 70, 100}},
        {{0, 5, 10, 15, 20, 25, 30}, {10, 20, 30, 50, 70, 100}},
        {{0, 5, 10, 15, 20, 25, 30}, {3, 5, 10, 20, 30, 50, 70, 100}},
        {{0, 5, 10, 15, 20, 25, 30}, {10, 20, 30, 50, 70, 100}},
        {{1, 2, 3, 4, 5}, {10, 15, 20, 25, 30}},
        {{0, 10, 20, 30, 40, 50, 60}, {0, 10, 20, 30, 50, 70, 100}},
        {{0}, {0}},
        {{0, 10, 20, 30, 40, 50, 60}, {10, 20, 30, 50, 70, 100}},
        {{1, 2, 3, 4, 5}, {0}},
        {{20}, {50}},
        {{0}, {3, 4, 5}},
        {{0, 10, 20, 30, 40, 50, 60}, {0}},
        {{0}, {3}},
        {{0}, {0}},
        {{0, 5, 10, 15, 20, 25, 30}, {3, 5, 10, 20}},
        {{0, 10, 20, 30, 40, 50, 60}, {5, 10, 15, 20, 30}},
    };
    for (std::uint8_t mode = 0; mode < 18; ++mode) {
        MenuWorld m;
        // The mode is written directly, not through a Mode action, so that its default limits do
        // not replace the starting values set below.
        m.setup().mode = mode;
        // From the first entry, one step at a time past the last.
        m.setup().time_limit = lists[mode].first[0] == 0
                                   ? std::nullopt
                                   : std::optional<std::uint32_t>(lists[mode].first[0] * 60);
        m.setup().kill_limit = lists[mode].second[0] == 0
                                   ? std::nullopt
                                   : std::optional<std::uint32_t>(lists[mode].second[0]);
        List times = {m.setup().time_limit.value_or(0) / 60};
        List kills = {m.setup().kill_limit.value_or(0)};
        // The longest list has eight entries and needs seven steps, so eight steps always include
        // at least one past the end.
        for (std::size_t i = 0; i < 8; ++i) {
            m.step(K::TimeLimit, +1);
            m.step(K::KillLimit, +1);
            const std::uint32_t t = m.setup().time_limit.value_or(0) / 60;
            const std::uint32_t k = m.setup().kill_limit.value_or(0);
            // Only changes are recorded. A knob that stops at its last entry adds nothing more,
            // while one that wrapped round would add its first entry again and fail the
            // comparison.
            if (t != times.back()) times.push_back(t);
            if (k != kills.back()) kills.push_back(k);
        }
        EXPECT_EQ(times, lists[mode].first) << int(mode);
        EXPECT_EQ(kills, lists[mode].second) << int(mode);
    }
}

TEST(MenuActions, StepsCycleLookPartsDyesAndScenarios) {
    MenuWorld m;
    auto& part = m.setup().look.parts[0];
    // Unlike the limits, parts wrap round. "None" is a position of its own ahead of the
    // catalogue's entries, giving five here: none, 4, 9, 11, 12.
    m.step(K::Part, -1);
    EXPECT_EQ(part, 12);  // from none to the last of the list
    m.step(K::Part, +1);
    EXPECT_FALSE(part);
    m.step(K::Part, +1);
    EXPECT_EQ(part, 4);
    m.step(K::Part, -1);
    EXPECT_FALSE(part);  // from the first back to none
    m.step(K::Part, +10);
    EXPECT_FALSE(part);  // 10 mod 5
    // Dyes wrap over 20 values, so 0 - 1 gives 19, and then 19 + 21 = 40 gives 0. Slot 5 is the
    // last of the six.
    m.step(K::Dye, -1, 5);
    EXPECT_EQ(m.setup().look.tints[5], 19);
    m.step(K::Dye, +21, 5);
    EXPECT_EQ(m.setup().look.tints[5], 0);
    m.step(K::Dye, +1, 6);  // no such slot
    EXPECT_EQ(m.setup().look.tints, (std::array<std::uint8_t, 6>{}));
    const auto look = m.setup().look;
    m.step(K::Part, +1, 6);  // no such slot either
    EXPECT_TRUE(m.setup().look == look);
    // No scenario is chosen yet, which counts as position 0, so the first step lands on the second
    // entry.
    m.step(K::Scenario, +1);
    EXPECT_EQ(m.setup().scenario, "Challenge Keep");
    m.step(K::Scenario, +1);
    EXPECT_EQ(m.setup().scenario, "Survival Crypt");
    // From position 0, -3 over two entries is position 1. The remainder operator in C++ gives -1
    // here, so the step has to bring negative results back into range.
    m.step(K::Scenario, -3);
    EXPECT_EQ(m.setup().scenario, "Challenge Keep");
}

TEST(MenuActions, SacrificeStepsCycleTheSacrificeableItemsHeld) {
    MenuWorld m;
    menu::QuestTables q;
    // The last field says whether the item can be sacrificed; item 6 is the one that cannot.
    q.items[5] = {"Skull", "", "", 5, 0, 0, true};
    q.items[6] = {"Page", "", "", 6, 0, 0, false};
    q.items[7] = {"Bear", "", "", 7, 0, 0, true};
    // Only the pair {0, 7} names a scenario. Any other pair returns nothing, which must leave the
    // chosen scenario untouched.
    q.scenario_of_items = [](std::array<std::uint32_t, 2> ids) -> std::optional<std::string> {
        if (ids == std::array<std::uint32_t, 2>{0, 7}) return "Bear Den";
        return std::nullopt;
    };
    m.w.resource_mut<menu::Catalog>()->quest = q;
    m.profile().quest_items = {{5, 1}, {6, 3}, {7, 2}};
    // The cycle is nothing, 5, 7 and back to nothing. This knob changes the second element of the
    // pair, and the first stays 0 throughout.
    m.step(K::Sacrifice1, +1);
    EXPECT_EQ(m.setup().sacrifices, (std::array<std::uint32_t, 2>{0, 5}));
    EXPECT_FALSE(m.setup().scenario);
    m.step(K::Sacrifice1, +1);  // the page cannot be sacrificed
    EXPECT_EQ(m.setup().sacrifices, (std::array<std::uint32_t, 2>{0, 7}));
    EXPECT_EQ(m.setup().scenario, "Bear Den");
    m.step(K::Sacrifice1, +1);
    EXPECT_EQ(m.setup().sacrifices[1], 0u);
    EXPECT_EQ(m.setup().scenario, "Bear Den");  // left as it was
}

TEST(MenuActions, ChangingSexUnequipsOnlyWhatNoLongerFits) {
    MenuWorld m;
    // Values other than the defaults, so that the reset by the Sex action can be seen.
    m.setup().look.parts[0] = 9;
    m.setup().look.tints[0] = 3;
    m.press(menu::Act{menu::Act::Sex{0}});  // the same sex: the look resets, the clothes stay
    EXPECT_EQ(m.setup().look, character::Look{});
    EXPECT_EQ(m.profile().equipped[profile::Chest], 3000008u);
    m.press(menu::Act{menu::Act::Sex{1}});
    EXPECT_EQ(m.setup().sex, 1);
    const auto& e = m.profile().equipped;
    EXPECT_EQ(e[profile::Head], 3000001u);  // fits anyone
    EXPECT_EQ(e[profile::Chest], 0u);       // a man's coat
    // This weapon has no definition in the catalogue and still stays on: an unknown item is not
    // treated as a misfit.
    EXPECT_EQ(e[profile::Melee], 2010000u);
    // An item for women, put on while the character is a woman, must come off on the way back to
    // sex 0.
    m.profile().equipped[profile::Feet] = 3000005;
    m.press(menu::Act{menu::Act::Sex{0}});
    EXPECT_EQ(m.profile().equipped[profile::Feet], 0u);
    EXPECT_EQ(m.profile().equipped[profile::Head], 3000001u);
}

TEST(MenuActions, RandomLooksDrawFromTheSexsParts) {
    MenuWorld m;
    m.setup().sex = 1;
    // The draws come from the real clock, so the loop checks the allowed outcomes over several of
    // them: no part, or the single part listed for this sex.
    for (int i = 0; i < 20; ++i) {
        m.press(menu::Act{menu::Act::Randomize{0}});
        const auto& look = m.setup().look;
        EXPECT_TRUE(!look.parts[0] || *look.parts[0] == 20);
        for (std::size_t s = 1; s < 6; ++s) EXPECT_FALSE(look.parts[s]);  // empty lists
    }
    // Sets a known part, so that a draw which should touch only the dyes would be caught changing
    // it.
    m.setup().look.parts[0] = 20;
    m.press(menu::Act{menu::Act::Randomize{1}});
    EXPECT_EQ(m.setup().look.parts[0], 20);  // dyes only
    EXPECT_EQ(m.setup().look.tints[1], 0);
    for (std::uint8_t t : m.setup().look.tints) EXPECT_LT(t, 20);
    m.press(menu::Act{menu::Act::ResetLook{}});
    EXPECT_EQ(m.setup().look, character::Look{});
}

// The dyes and the map drawn from the clock: dye 0 from its lowest bits, dyes 2 to 5 from bits 10,
// 15, 20 and 25 on, each modulo 20, dye 1 always 0; the map at the time modulo the list's length.
TEST(MenuActions, RandomDyesAndMapFromTheClock) {
    MenuWorld m;
    // Starting from 7 shows that dye 1 is really written as 0 and not just left alone.
    m.setup().look.tints = {7, 7, 7, 7, 7, 7};
    const std::uint64_t t = 1234567890123456790u;
    m.perform_at(menu::Act{menu::Act::Randomize{1}}, t);
    // Traced: t mod 20 is 10. Shifted right by 10 bits, t is 1205632705198688, which leaves 8. By
    // 15 bits it is 37676022037459, which leaves 19. The shifts by 20 and 25 bits both leave 10.
    EXPECT_EQ(m.setup().look.tints, (std::array<std::uint8_t, 6>{10, 0, 8, 19, 10, 10}));
    m.perform_at(menu::Act{menu::Act::RandomMap{}}, t);
    // The remainder of t by three maps is 1, so the second map is picked, and one nanosecond later
    // the third.
    EXPECT_EQ(m.setup().map, "mansion");
    m.perform_at(menu::Act{menu::Act::RandomMap{}}, t + 1);
    EXPECT_EQ(m.setup().map, "town");
}

TEST(MenuActions, StartCopiesTheSetUpWithAllFourWeaponSlots) {
    MenuWorld m;
    m.setup().map = "town";
    m.setup().mode = 2;
    m.setup().bots = 7;
    m.setup().bot_skill = 0.8f;
    m.setup().sex = 1;
    m.setup().look.parts[0] = 20;
    m.setup().scenario = "Survival Crypt";
    // A network role left over from an earlier choice must not leak into a plain Start, which
    // launches with the role None.
    m.setup().net = {menu::Net::Role::Join, "10.0.0.1"};
    m.profile().equipped[profile::Primary] = 0;  // an empty primary keeps the rest in place
    m.press(menu::Act{menu::Act::Start{}});
    EXPECT_TRUE(m.loading());
    const menu::MatchSetup& l = m.launch().setup;
    EXPECT_EQ(l.map, "town");
    EXPECT_EQ(l.mode, 2);
    EXPECT_EQ(l.bots, 7u);
    EXPECT_FLOAT_EQ(l.bot_skill, 0.8f);
    EXPECT_EQ(l.net.role, menu::Net::Role::None);
    // The scenario chosen in the menu is dropped, because this mode does not play one.
    EXPECT_FALSE(l.scenario);
    // The loadout keeps its four positions, with 0 for the empty primary. Leaving it out would
    // shift the later weapons into the wrong slots.
    EXPECT_EQ(l.loadout, (std::vector<std::uint32_t>{2010000, 0, 2100001, 2200001}));
    EXPECT_EQ(l.sex, 1);
    EXPECT_EQ(l.look.parts[0], 20);
    // The working look becomes the profile's when a match starts.
    EXPECT_TRUE(m.profile().woman);
    EXPECT_EQ(m.profile().look.parts[0], 20);
    // The launch record holds a copy: later menu changes stay in the menu.
    m.setup().bots = 1;
    EXPECT_EQ(m.launch().setup.bots, 7u);
}

TEST(MenuActions, EveryModeWithoutLanStartsFromTheMenu) {
    for (std::uint8_t mode = 0; mode < 18; ++mode) {
        MenuWorld m;
        // Mode 14 does not start without a clan, so every world in the loop gets one.
        m.profile().clan = clan::ClanRecord{"Wolves", {}, 0, 0, 0, 0, 0};
        m.setup().map = "arena";
        m.press(menu::Act{menu::Act::Mode{mode}});
        m.press(menu::Act{menu::Act::Start{}});
        ASSERT_TRUE(m.loading()) << int(mode);
        const menu::MatchSetup& l = m.launch().setup;
        EXPECT_EQ(l.mode, mode);
        // The launch must carry the limits that the Mode action has just set.
        EXPECT_EQ(l.time_limit, m.setup().time_limit);
        if (mode == 8) {
            EXPECT_FALSE(l.map);  // the quest plays its scenario's maps
            // No scenario was picked, so the catalogue's first one is used. The fixture installs
            // no quest check, so the name goes into the record unchanged.
            EXPECT_EQ(l.scenario, "Survival Crypt");
        } else {
            EXPECT_EQ(l.map, mode == 13 ? "blitzkrieg" : "arena") << int(mode);
            EXPECT_FALSE(l.scenario);
        }
    }
}

TEST(MenuActions, ClanWarWithoutAClanOpensTheClanPage) {
    MenuWorld m;
    // The fixture's profile has no clan. Start then requests no screen change, switches to tab 4
    // and leaves its explanation in the clan page's status.
    m.setup().mode = 14;
    m.press(menu::Act{menu::Act::Start{}});
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(m.state().tab, 4);
    EXPECT_EQ(m.w.resource<clan::Ui>()->status, "You are not a member of any clan.");
}

TEST(MenuActions, AFailedQuestCheckStartsNothing) {
    MenuWorld m;
    menu::QuestTables q;
    std::optional<std::string> asked;
    std::uint32_t level = 0;
    // Stands in for the quest rules and notes what it was asked. It writes to locals of this test
    // by reference, and they outlive the presses that call it.
    q.check = [&](const std::optional<std::string>& name, std::array<std::uint32_t, 2>,
                  const std::map<std::uint32_t, std::uint32_t>&, std::uint32_t l) {
        asked = name;
        level = l;
        menu::QuestCheck r;
        r.ok = l >= 2;
        // The key differs from the scenario's name on purpose, to show which of the two reaches
        // the launch record.
        r.key = "crypt-key";
        r.message = "Crypt needs level 2";
        return r;
    };
    m.w.resource_mut<menu::Catalog>()->quest = q;
    m.setup().mode = 8;
    m.press(menu::Act{menu::Act::Start{}});
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(asked, "Survival Crypt");
    EXPECT_EQ(level, 1u);
    // The refusal adds no toast, even though the check returned a message.
    EXPECT_TRUE(m.toasts().empty());
    // The level is worked out from the experience points: the profile starts at level 1, and 100
    // points are enough for the level 2 the check demands.
    m.profile().xp = 100;
    m.press(menu::Act{menu::Act::Start{}});
    EXPECT_TRUE(m.loading());
    EXPECT_EQ(m.launch().setup.scenario, "crypt-key");
}

TEST(MenuActions, LanHostsOnlyTheModesLanPlays) {
    MenuWorld m;
    m.setup().mode = 4;
    // Lan{1} hosts and Lan{0} joins. Both set the network role and then try to start, and hosting
    // is refused in mode 4.
    m.press(menu::Act{menu::Act::Lan{1}});
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(m.setup().net.role, menu::Net::Role::Host);  // the choice stays recorded
    EXPECT_EQ(m.toasts().size(), 1u);
    EXPECT_EQ(m.sounds(), std::vector<std::string>{"if_error"});
    m.setup().mode = 3;
    m.press(menu::Act{menu::Act::Lan{1}});
    EXPECT_TRUE(m.loading());
    EXPECT_EQ(m.launch().setup.net.role, menu::Net::Role::Host);
    m.setup().mode = 9;
    m.press(menu::Act{menu::Act::Lan{0}});
    EXPECT_TRUE(m.loading());
    // Joining from this button fills in the fixed address "lan".
    EXPECT_EQ(m.launch().setup.net, (menu::Net{menu::Net::Role::Join, "lan"}));
}

TEST(MenuActions, KeysStartAndSwitchUnlessTheKeyboardIsTaken) {
    MenuWorld m;
    m.keys({KeyCode::F3});
    // F1 to F7 select tabs 0 to 6, so F3 gives 2.
    EXPECT_EQ(m.state().tab, 2);
    m.keys({KeyCode::F7, KeyCode::F1});  // in key order: F1 first, F7 last
    EXPECT_EQ(m.state().tab, 6);
    m.keys({KeyCode::NumpadEnter});
    // This also clears the pending start, so the checks below would notice a new one.
    EXPECT_TRUE(m.loading());

    // While a clan text field has the keyboard, Enter and the function keys must neither start a
    // match nor change the tab.
    m.w.resource_mut<clan::Ui>()->typing = true;
    m.keys({KeyCode::Enter, KeyCode::F2});
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(m.state().tab, 6);
    m.w.resource_mut<clan::Ui>()->typing = false;

    // The mere presence of this resource blocks the keys, and removing it gives them back.
    m.w.insert_resource(controls::Capture{});
    m.keys({KeyCode::Enter, KeyCode::F2});
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(m.state().tab, 6);
    m.w.remove_resource<controls::Capture>();
    m.keys({KeyCode::F2});
    EXPECT_EQ(m.state().tab, 1);
}

TEST(MenuActions, ASecondEscWithinTwoSecondsQuits) {
    MenuWorld m;
    m.at(10.0f);
    m.keys({KeyCode::Escape});
    EXPECT_EQ(m.exits(), 0u);
    EXPECT_EQ(m.toasts(), std::vector<std::string>{"Press Esc again to quit"});
    EXPECT_EQ(m.sounds(), std::vector<std::string>{"pop_up"});
    // The window is shorter than two seconds, not equal to it, so exactly 2.0 s counts as a first
    // press again. That press restarts the window at 12, and 13.9 is then 1.9 s after it.
    m.at(12.0f);  // 2.0 s later: a new window
    m.keys({KeyCode::Escape});
    EXPECT_EQ(m.exits(), 0u);
    EXPECT_EQ(m.toasts().size(), 1u);
    m.at(13.9f);
    m.w.resource_mut<clan::Ui>()->typing = true;  // Esc counts on every page
    m.keys({KeyCode::Escape});
    EXPECT_EQ(m.exits(), 1u);
    // The Quit button needs no second press. The count is again 1 because exits() reports only new
    // messages.
    m.press(menu::Act{menu::Act::Quit{}});
    EXPECT_EQ(m.exits(), 1u);
}

TEST(MenuActions, PlayerPageActions) {
    MenuWorld m;
    m.setup().sex = 1;
    m.setup().look.tints[2] = 7;
    m.press(menu::Act{menu::Act::SaveLook{}});
    EXPECT_TRUE(m.profile().woman);
    EXPECT_EQ(m.profile().look.tints[2], 7);
    EXPECT_EQ(m.toasts(), std::vector<std::string>{"SAVED · MATCHES USE THIS CHARACTER"});
    m.w.resource_mut<menu::Orbit>()->zoom = 2.0f;
    // Choosing a framing also puts the zoom back to 1.
    m.press(menu::Act{menu::Act::Frame{3}});
    EXPECT_EQ(m.w.resource<menu::Orbit>()->framing, 3u);
    EXPECT_EQ(m.w.resource<menu::Orbit>()->zoom, 1.0f);
    // Five actions in one frame, each of which must take effect. TrailColour takes the colour
    // first and the trail second, so {4, 1} colours the slash and leaves the dash at 0.
    m.press({menu::Act{menu::Act::DashStyle{2}}, menu::Act{menu::Act::SlashStyle{3}},
             menu::Act{menu::Act::TrailColour{4, 1}}, menu::Act{menu::Act::TrailTab{1}},
             menu::Act{menu::Act::Replay{}}});
    EXPECT_EQ(m.profile().dash.style, 2);
    EXPECT_EQ(m.profile().slash.style, 3);
    EXPECT_EQ(m.profile().slash.color, 4);
    EXPECT_EQ(m.profile().dash.color, 0);
    EXPECT_TRUE(m.w.resource<menu::Fx>()->slash);
    EXPECT_EQ(m.w.resource<menu::Demo>()->wait, 0.0f);
    EXPECT_TRUE(m.w.resource<menu::Demo>()->replay);
    m.profile().dash.amount = 0.5f;
    // TrailAmount takes the trail first (0 dash, 1 slash) and then the steps of 0.05: 0.5 - 3 *
    // 0.05 = 0.35. The result is kept between 0 and 1.
    m.press(menu::Act{menu::Act::TrailAmount{0, -3}});
    EXPECT_FLOAT_EQ(m.profile().dash.amount, 0.35f);
    m.press(menu::Act{menu::Act::TrailAmount{0, 30}});
    EXPECT_FLOAT_EQ(m.profile().dash.amount, 1.0f);
    m.press(menu::Act{menu::Act::TrailAmount{1, -30}});
    EXPECT_FLOAT_EQ(m.profile().slash.amount, 0.0f);
}

}  // namespace
}  // namespace menu_test
