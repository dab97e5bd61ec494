// The CLAN page's rules and buttons: refusals in their order, the clan mates, the pictures and
// leaving, the notices, and the clan line of a founded clan through the profile file.
#include <gtest/gtest.h>

#include "clan/page/page.hpp"
#include "support/systems.hpp"

namespace vorl::clan {
namespace {

using test_support::add_system;

// The defaults sit exactly on both limits for founding: the lowest experience of level 10, and a
// bounty that covers the price once and leaves 0. Tests of a refusal lower one of them by 1.
profile::Profile founder(std::uint64_t xp = 4500, std::uint32_t bounty = 20000) {
    profile::Profile p = profile::default_profile();
    p.name = "Mia";
    p.xp = xp;  // 4500 is level 10
    p.bounty = bounty;
    return p;
}

TEST(ClanRules, NameRule) {
    // The length runs from 2 to 12 characters, and both ends are tried from each side. Spaces may
    // stand inside, even doubled, but not at the ends. The bar is refused because it separates the
    // fields of the clan line in the profile file, where it would shift all that follow.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Ab", true},       {"Twelve chars", true},   {"Red  Fox", true}, {"a-b_c 9", true},
        {"A", false},       {"Thirteen char", false}, {" Ravens", false}, {"Ravens ", false},
        {"Ra|vens", false}, {"Ra.vens", false},       {"Élan", false},    {"Ra\tvens", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(name_is_valid(c.name), c.ok) << c.name;
}

TEST(ClanRules, CreateRefusesInOrderAndPaysOnce) {
    const std::vector<std::string> used = {"Wolves"};
    // The first case breaks two rules at once, membership and name, and must report the
    // membership. wOLVES against Wolves shows that names in use are compared without regard to
    // case. The level case has bounty to spare and the bounty case is 1 short, so each can fail
    // for its own reason alone.
    struct Case {
        std::uint64_t xp;
        std::uint32_t bounty;
        bool in_clan;
        const char* name;
        const char* refusal;  // nullptr: accepted
    } cases[] = {
        {4500, 20000, true, "x", "You have already joined a clan."},
        {4500, 20000, false, "x", "The clan name is incorrect."},
        {4500, 20000, false, "Ra|vens", "The clan name is incorrect."},
        {4500, 20000, false, "wOLVES", "The clan name is already in use."},
        {4499, 1000000, false, "Ravens", "Only level 10 or higher can create a clan."},
        {4500, 19999, false, "Ravens", "Insufficient bounty (20,000 BT) for clan creation."},
        {4500, 20000, false, "Ravens", nullptr},
    };
    for (const Case& c : cases) {
        profile::Profile p = founder(c.xp, c.bounty);
        // The old clan's numbers differ from those of a new one, so a refusal that still wrote the
        // record would show up in the comparison. The copy below has to be taken after this line.
        if (c.in_clan) p.clan = ClanRecord{"Old", founding_members(p.name), 0, 0, 900, 1, 2};
        const profile::Profile before = p;
        const auto refusal = create_clan(p, c.name, used, 3, 1);
        if (c.refusal) {
            EXPECT_EQ(refusal.value_or(""), c.refusal) << c.name;
            EXPECT_EQ(p.bounty, before.bounty);
            EXPECT_EQ(p.clan, before.clan);
        } else {
            ASSERT_FALSE(refusal) << *refusal;
            EXPECT_EQ(p.bounty, 0u);
            // The 3 and 1 are the emblem and background ids passed in. A new clan starts with 1000
            // points and no wins or losses.
            EXPECT_EQ(
                p.clan,
                (ClanRecord{"Ravens", {"Aegis", "Basalt", "Corvus", "Dune"}, 3, 1, 1000, 0, 0}));
        }
    }
}

TEST(ClanRules, ClanMatesSkipThePlayersName) {
    // The first four handles are taken, and a skipped one is made up for by the next in the list,
    // here Flare. The player's name is compared exactly, so the lower-case aegis skips nothing.
    EXPECT_EQ(founding_members("Aegis"),
              (std::vector<std::string>{"Basalt", "Corvus", "Dune", "Flare"}));
    EXPECT_EQ(founding_members("Corvus"),
              (std::vector<std::string>{"Aegis", "Basalt", "Dune", "Flare"}));
    EXPECT_EQ(founding_members("aegis"),
              (std::vector<std::string>{"Aegis", "Basalt", "Corvus", "Dune"}));

    profile::Profile p = founder();
    p.name = "Glint";
    ASSERT_FALSE(create_clan(p, "Ravens", {}, 0, 0));
    // Four founding mates and seven more make 11, every handle but the player's own. With the
    // player that is a clan of twelve, and the next call must be refused.
    for (int i = 0; i < 7; ++i) ASSERT_FALSE(add_member(p)) << i;
    ASSERT_EQ(p.clan->members.size(), 11u);
    EXPECT_EQ(p.clan->members[4], "Flare");
    EXPECT_EQ(p.clan->members[5], "Harrier");  // Glint is the player
    EXPECT_EQ(p.clan->members.back(), "Mirage");
    EXPECT_EQ(add_member(p).value_or(""), "Cannot add an additional clan member.");

    // Someone removed from the middle by hand: the first free handle comes back.
    p.clan->members = {"Aegis", "Corvus", "Dune"};
    ASSERT_FALSE(add_member(p));
    // The list is searched from its start for a free handle, but the new mate goes to the end of
    // the members, not back to its old place.
    EXPECT_EQ(p.clan->members.back(), "Basalt");

    // Twelve handles, one of them the player's: none is left at ten clan mates of the rest.
    p.name = "Aegis";
    p.clan->members = {"Basalt",  "Corvus", "Dune",   "Flare",   "Glint",
                       "Harrier", "Indigo", "Jasper", "Kestrel", "Mirage"};
    // Lotus is the one handle the ten above lack besides the player's, so now all eleven are in
    // use. Dropping the last member frees Mirage, which is then the only handle to be found.
    p.clan->members.insert(p.clan->members.begin(), "Lotus");
    EXPECT_EQ(add_member(p).value_or(""), "Cannot add an additional clan member.");
    p.clan->members.pop_back();
    ASSERT_FALSE(add_member(p));
    EXPECT_EQ(p.clan->members.back(), "Mirage");
}

TEST(ClanRules, RemoveKeepsAWarTeamAndRenameNeedsAClan) {
    profile::Profile p = founder();
    EXPECT_EQ(remove_member(p).value_or(""), "You are not a member of any clan.");
    EXPECT_EQ(add_member(p).value_or(""), "You are not a member of any clan.");
    EXPECT_EQ(rename_clan(p, "Ravens", {}).value_or(""), "You are not a member of any clan.");
    ASSERT_FALSE(create_clan(p, "Ravens", {}, 0, 0));
    // Removal takes the last mate, Dune. The war team of 4 counts the player, so three mates are
    // the fewest that may stay and the second call leaves the list alone.
    ASSERT_FALSE(remove_member(p));
    EXPECT_EQ(p.clan->members, (std::vector<std::string>{"Aegis", "Basalt", "Corvus"}));
    EXPECT_EQ(remove_member(p).value_or(""), "A clan war needs 4 members.");
    EXPECT_EQ(p.clan->members.size(), 3u);

    EXPECT_EQ(rename_clan(p, "Wolves ", {}).value_or(""), "The clan name is incorrect.");
    EXPECT_EQ(rename_clan(p, "WOLVES", {"wolves"}).value_or(""),
              "The clan name is already in use.");
    // The names in use come from the caller, so keeping the clan's present name passes as long as
    // the caller does not list it.
    ASSERT_FALSE(rename_clan(p, "Ravens", {}));
    ASSERT_FALSE(rename_clan(p, "Wolves", {}));
    EXPECT_EQ(p.clan->name, "Wolves");
    // Founding spent the whole 20000, so both renames went through with nothing left to pay: a new
    // name is free.
    EXPECT_EQ(p.bounty, 0u);
}

// A founded clan's line, written and read back, over the names the rule lets through.
TEST(ClanRules, ClanLineRoundTrip) {
    for (const char* name : {"Ab", "Red  Fox", "Twelve chars", "a-b_c 9"}) {
        profile::Profile p = founder();
        ASSERT_FALSE(create_clan(p, name, {}, 3, 1)) << name;
        const std::string text = profile::serialize(p);
        // Bars separate the fields and commas the mates, in the order name, emblem, background,
        // points, wins, losses, mates. The newline in the search proves that nothing follows the
        // last mate.
        EXPECT_NE(
            text.find("clan=" + std::string(name) + "|3|1|1000|0|0|Aegis,Basalt,Corvus,Dune\n"),
            std::string::npos)
            << text;
        auto back = profile::parse(text);
        ASSERT_TRUE(back) << back.error().text;
        EXPECT_EQ(back->clan, p.clan) << name;
    }
}

// A world with just the resources the button system works on. The toast cursor outlives a press,
// so each press reads only the notices sent since the one before.
struct Page {
    engine::World w;
    test_support::Sys act;
    std::uint64_t toast_cursor = 0;

    explicit Page(ClanArt art = three_of_each(), profile::Profile p = founder()) {
        w.insert_resource(std::move(art));
        w.insert_resource(Ui{});
        w.insert_resource(std::move(p));
        w.insert_resource(engine::Messages<menu::Toast>{});
        act = add_system(w, &clan::act);
    }
    // The ids differ from the list positions, so code that stores a position where an id belongs
    // gives a wrong number. The rival exists to make the name Wolves taken.
    static ClanArt three_of_each() {
        ClanArt a;
        a.emblems = {{"Wolf", 7, 0}, {"Bear", 8, 1}, {"Fox", 9, 2}};
        a.backgrounds = {{"Red", 1, 0}, {"Blue", 2, 1}, {"Grey", 5, 2}};
        a.rivals = {Rival{"Wolves", {}, 7, 1, 700}};
        return a;
    }
    Ui& ui() { return *w.resource_mut<Ui>(); }
    profile::Profile& profile() { return *w.resource_mut<profile::Profile>(); }

    // One frame with this button just pressed; the notice it sent ("" for none) and whether the
    // profile was marked changed.
    std::pair<std::string, bool> press(Act::Kind kind, std::int32_t step = 0) {
        // The tick moves on first, so that a write to the profile during this press gets a mark
        // unlike the last one.
        w.increment_change_tick();
        const auto& mark = w.resource_box(engine::type_id<profile::Profile>())->changed;
        // This has to be a copy: mark is a reference and shows the new value after the run.
        // Writing the same content back would also count as a change, so the tests expect false
        // wherever the profile must stay untouched.
        const auto before = mark;
        const engine::Entity b = w.spawn(engine::ui::Interaction::Pressed, Act{kind, step});
        act.run();
        // The button must go before the next press, or it would still be found as pressed and act
        // a second time.
        w.despawn(b);
        std::string notice;
        for (const auto* t : w.resource<engine::Messages<menu::Toast>>()->collect(toast_cursor))
            notice = t->text;
        return {notice, mark != before};
    }
};

TEST(ClanPage, CreateTakesTheChosenPicturesAndClearsTheStatus) {
    Page s;
    s.ui().name = "wolves";
    // A refusal goes to the status line and not to a notice, and it leaves the profile unmarked.
    EXPECT_EQ(s.press(Act::Create), (std::pair<std::string, bool>{"", false}));
    EXPECT_EQ(s.ui().status, "The clan name is already in use.");
    s.press(Act::Emblem, -1);  // first to last
    // Steps wrap around the list in both directions. From position 0 of three, -1 gives 2, and 4
    // gives 4 mod 3, which is 1. The clan founded below then holds the ids at those positions, 9
    // and 2.
    s.press(Act::Background, 4);
    EXPECT_EQ(s.ui().emblem, 2u);
    EXPECT_EQ(s.ui().background, 1u);
    EXPECT_EQ(s.ui().status, "");
    s.ui().name = "Ravens";
    EXPECT_EQ(s.press(Act::Create), (std::pair<std::string, bool>{"CLAN CREATED", true}));
    ASSERT_TRUE(s.profile().clan);
    EXPECT_EQ(s.profile().clan->emblem, 9u);
    EXPECT_EQ(s.profile().clan->background, 2u);
    EXPECT_EQ(s.profile().bounty, 0u);

    // With a clan the buttons step the clan's own pictures; an unknown id counts as the first.
    s.press(Act::Emblem, 1);
    EXPECT_EQ(s.profile().clan->emblem, 7u);
    // An id missing from the list is taken as position 0, so one step back lands on the last
    // background, id 5.
    s.profile().clan->background = 99;
    EXPECT_EQ(s.press(Act::Background, -1), (std::pair<std::string, bool>{"", true}));
    EXPECT_EQ(s.profile().clan->background, 5u);
    EXPECT_EQ(s.ui().emblem, 2u);  // the create form's choice stays
}

TEST(ClanPage, LeaveNeedsTwoPressesInARow) {
    Page s;
    EXPECT_EQ(s.press(Act::Leave).first, "");
    EXPECT_EQ(s.ui().status, "You are not a member of any clan.");
    EXPECT_FALSE(s.ui().leave_armed);
    s.ui().name = "Ravens";
    s.press(Act::Create);
    EXPECT_EQ(s.press(Act::Leave),
              (std::pair<std::string, bool>{"PRESS LEAVE AGAIN TO CONFIRM", false}));
    // Any press between the two breaks the confirmation; the name box stands for the other
    // buttons. The next Leave therefore arms again, and also ends the typing.
    s.press(Act::NameBox);
    EXPECT_TRUE(s.ui().typing);
    EXPECT_EQ(s.press(Act::Leave).first, "PRESS LEAVE AGAIN TO CONFIRM");
    EXPECT_FALSE(s.ui().typing);
    EXPECT_TRUE(s.profile().clan);
    EXPECT_EQ(s.press(Act::Leave), (std::pair<std::string, bool>{"YOU LEFT THE CLAN", true}));
    EXPECT_FALSE(s.profile().clan);
    EXPECT_EQ(s.ui().name, "");
    EXPECT_FALSE(s.ui().leave_armed);
}

TEST(ClanPage, WithoutClanArtCreateIsRefusedAndChoicesStay) {
    Page s(ClanArt{});
    s.ui().name = "Ravens";
    // With an empty list there is no length to wrap around, so the step has to be dropped before
    // the division.
    EXPECT_EQ(s.press(Act::Emblem, 1), (std::pair<std::string, bool>{"", false}));
    EXPECT_EQ(s.ui().emblem, 0u);
    EXPECT_EQ(s.press(Act::Create), (std::pair<std::string, bool>{"", false}));
    EXPECT_EQ(s.ui().status, "The data set has no clan emblems.");
    EXPECT_FALSE(s.profile().clan);
    EXPECT_EQ(s.profile().bounty, 20000u);
}

// The name box starts with the clan's name of the profile as loaded, empty without a clan.
TEST(ClanPage, TheNameBoxStartsWithTheProfilesClan) {
    for (const bool in_clan : {true, false}) {
        engine::App app;
        profile::Profile p = founder();
        if (in_clan) {
            ASSERT_FALSE(create_clan(p, "Ravens", {}, 0, 0));
        }
        app.insert_resource(std::move(p));
        // The profile has to be in the app before the plugin is added, since the name is copied
        // from it at that moment. No frame is run before the check.
        app.add_plugins(ClanMenuPlugin{});
        EXPECT_EQ(app.world().resource<Ui>()->name, in_clan ? "Ravens" : "");
    }
}

}  // namespace
}  // namespace vorl::clan
