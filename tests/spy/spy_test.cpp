// The mines (who sees them, their clearing, arming, reach and owner rules) and the affliction
// test hook.
#include <cstdlib>

#include "fixture.hpp"
#include "projectile/projectile.hpp"

namespace spy_test {
namespace {

using game::Team;

// Mines spawn as Inherited, which counts as shown here, so a count below the total means that show
// has hidden some.
std::size_t shown_mines(engine::World& w) {
    std::size_t n = 0;
    for (auto [mine, v] : engine::Query<const spy::Mine&, const engine::Visibility&>(w))
        n += v != engine::Visibility::Hidden;
    return n;
}

TEST(Mines, ASpySeesEveryMineATrackerHisOwn) {
    SpyWorld s;
    Sys show = add_system(s.w, &spy::show);
    const Entity me = s.character("Me"), other = s.character("Other");
    s.w.insert(me, game::Player{});
    s.mine(me);
    s.mine(me);
    s.mine(other);
    show.run();
    EXPECT_EQ(shown_mines(s.w), 2u);
    // One mine is hidden by now, so reaching 3 proves that show also brings back what an earlier
    // run hid.
    s.w.insert(me, modes::Spy{});
    show.run();
    EXPECT_EQ(shown_mines(s.w), 3u);
    s.w.insert(other, game::Player{});  // no single local player
    show.run();
    EXPECT_EQ(shown_mines(s.w), 0u);
}

TEST(Mines, ANewRoundClearsEveryMine) {
    SpyWorld s;
    Sys clear = add_system(s.w, &spy::clear);
    const Entity owner = s.character("T");
    // One mine is still counting down and one is long past zero: the clearing must not depend on
    // arming.
    s.mine(owner, {}, 1.0f);
    s.mine(owner, {}, -2.0f);
    // A run without a NewRound message has to leave both mines in place.
    clear.run();
    EXPECT_EQ(engine::Query<const spy::Mine&>(s.w).count(), 2u);
    s.w.resource_mut<engine::Messages<game::NewRound>>()->write({});
    clear.run();
    EXPECT_EQ(engine::Query<const spy::Mine&>(s.w).count(), 0u);
}

// The clock moves before the system runs, so each frame counts its full dt towards arming. The
// place that blasts writes through its pointer is that of the last projectile visited, so it only
// means something when there is a single blast.
struct Trigger : SpyWorld {
    Sys sys = add_system(w, &spy::trigger);
    void frame(float dt = 0.5f) {
        tick(dt);
        sys.run();
    }
    std::vector<vorl::projectile::Projectile> blasts(glm::vec3* at = nullptr) {
        std::vector<vorl::projectile::Projectile> out;
        for (auto [p, t] :
             engine::Query<const vorl::projectile::Projectile&, const engine::Transform&>(w)) {
            out.push_back(p);
            if (at) *at = t.translation;
        }
        return out;
    }
};

TEST(Mines, AMineArmsAfterItsSecondAndGoesOffWithinReach) {
    // Offsets from the mine. The reach is a sphere of 1.5 m with the boundary itself outside: (1,
    // 0, 1) is 1.41 m away and sets it off, (1.1, 0, 1.1) is 1.56 m away and does not.
    struct Case {
        glm::vec3 at;
        bool off;
    } cases[] = {
        {{1.49f, 0, 0}, true},    {{1.5f, 0, 0}, false},     {{0, 1.5f, 0}, false},
        {{0, 1.49f, 0}, true},    {{1.0f, -2.0f, 0}, false}, {{1.0f, 0, 1.0f}, true},
        {{1.1f, 0, 1.1f}, false},
    };
    for (const Case& c : cases) {
        Trigger t;
        // The owner stands far outside the reach, so S alone decides the outcome.
        const Entity owner = t.character("T", {50, 0, 0}, Team::red());
        t.character("S", glm::vec3(10, 2, 10) + c.at, Team::blue());
        const Entity mine = t.mine(owner, {10, 2, 10});
        t.frame();  // 0.5 s planted: not yet armed
        EXPECT_TRUE(t.w.alive(mine));
        // The two half seconds add up to exactly 1 s, so this also checks that a mine is armed at
        // the full second and not only after it.
        t.frame();
        EXPECT_EQ(!t.w.alive(mine), c.off) << c.at.x << " " << c.at.y << " " << c.at.z;
        glm::vec3 blast_at{0.0f};
        const auto blasts = t.blasts(&blast_at);
        ASSERT_EQ(blasts.size(), c.off ? 1u : 0u);
        if (!c.off) continue;
        EXPECT_EQ(blasts[0].owner, owner);
        EXPECT_EQ(blasts[0].item, 601005u);
        EXPECT_EQ(blasts[0].kind, vorl::actor::WeaponKind::Mine);
        EXPECT_TRUE(blasts[0].resting);
        EXPECT_EQ(blasts[0].fuse, 0.0f);
        // The blast starts 0.3 m above the mine, at 2 + 0.3 = 2.3.
        EXPECT_EQ(blast_at, glm::vec3(10, 2.3f, 10));
    }
}

TEST(Mines, OnlyThoseHostileToTheOwnerSetItOff) {
    // A missing team on either side makes the pair hostile, and so does a duel team against red or
    // blue. Between two duel teams the numbers decide: duel(1) sets off the mine of duel(1), but
    // duel(2) does not.
    struct Case {
        std::optional<Team> owner, candidate;
        bool off;
    } cases[] = {
        {std::nullopt, Team::red(), true},    {Team::red(), std::nullopt, true},
        {Team::red(), Team::red(), false},    {Team::red(), Team::blue(), true},
        {Team::blue(), Team::duel(0), true},  {Team::duel(1), Team::red(), true},
        {Team::duel(1), Team::duel(1), true}, {Team::duel(1), Team::duel(2), false},
    };
    for (const Case& c : cases) {
        Trigger t;
        const Entity owner = t.character("T", {50, 0, 0}, c.owner);
        t.character("S", {0.5f, 0, 0}, c.candidate);
        // With nothing left on the arming time, a single frame is enough to decide each case.
        t.mine(owner, {}, 0.0f);
        t.frame();
        EXPECT_EQ(t.blasts().size(), c.off ? 1u : 0u)
            << (c.owner ? vorl::game::debug_text(*c.owner) : "none") << " / "
            << (c.candidate ? vorl::game::debug_text(*c.candidate) : "none");
    }

    // The owner on his own mine never sets it off; once he has left, his team-mates do.
    Trigger t;
    const Entity owner = t.character("T", {}, Team::red());
    t.character("Mate", {0.2f, 0, 0}, Team::red());
    t.mine(owner, {}, 0.0f);
    t.frame();
    EXPECT_TRUE(t.blasts().empty());
    // With the owner gone there is no team left to match Mate's against, so the outcome is that of
    // an owner without a team in the table above.
    t.w.despawn(owner);
    t.frame();
    EXPECT_EQ(t.blasts().size(), 1u);

    // Two in reach at once: one blast; a dead enemy sets nothing off.
    Trigger two;
    const Entity tracker = two.character("T", {50, 0, 0}, Team::red());
    two.character("A", {0.5f, 0, 0}, Team::blue());
    two.character("B", {-0.5f, 0, 0}, Team::blue());
    two.mine(tracker, {}, 0.0f);
    two.frame();
    // The first candidate must use the mine up; a blast for each one in reach would give 2.
    EXPECT_EQ(two.blasts().size(), 1u);
    Trigger dead;
    const Entity t2 = dead.character("T", {50, 0, 0}, Team::red());
    const Entity corpse = dead.character("A", {0.5f, 0, 0}, Team::blue());
    // Team and distance are those of a pair that does set a mine off, so Dead alone makes the
    // difference.
    dead.w.insert(corpse, game::Dead{});
    dead.mine(t2, {}, 0.0f);
    dead.frame();
    EXPECT_TRUE(dead.blasts().empty());
}

// Commas separate the entries and the first colon ends the time, so "2:stun:x" names "stun:x". A
// space before the time or a missing colon drops the entry, while a space after the colon stays in
// the name and an empty name is kept.
TEST(AfflictHook, ReadsSecondsAndNamesAndDropsTheMalformed) {
    struct Case {
        const char* text;
        std::vector<std::pair<float, std::string>> entries;
    } cases[] = {
        {"2:stun,4:burn,6:slow", {{2, "stun"}, {4, "burn"}, {6, "slow"}}},
        {"2: stun", {{2, " stun"}}},
        {" 2:stun,2,,,2:root,", {{2, "root"}}},
        {"2:stun:x,1.5:", {{2, "stun:x"}, {1.5f, ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<float, std::string>> got;
        for (const auto& e : spy::parse_afflictions(c.text)) got.emplace_back(e.at, e.name);
        EXPECT_EQ(got, c.entries) << c.text;
    }
}

TEST(AfflictHook, AppliesOneDueEntryPerFrameToTheLocalPlayer) {
    SpyWorld s;
    ::setenv("VORL_AFFLICT", "5:burn,1:stun,1:root,nan:stun,1:slow", 1);
    // The variable has to be set before the hook's first run, which is when the list is read.
    Sys hook = add_system(s.w, &spy::test_afflict);
    s.tick(1.0f);
    hook.run();  // nobody to afflict: the entries wait
    EXPECT_TRUE(s.sent<game::Afflict>().empty());
    const Entity me = s.character("Me");
    s.w.insert(me, game::Player{});
    ::unsetenv("VORL_AFFLICT");  // read once per match
    std::vector<game::Afflict> got;
    // The clock stands at 1 s throughout. Three entries are due, so the first three frames send
    // stun, root and slow in list order and the fourth sends nothing. Neither burn, due at 5 s,
    // nor the NaN entry holds up those listed after it.
    for (int frame = 0; frame < 4; ++frame) {
        hook.run();
        for (const game::Afflict& a : s.sent<game::Afflict>()) got.push_back(a);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].target, me);
    EXPECT_EQ(got[0].source, me);
    // stun: 3 s stunned; root: 3 s stunned and rooted; anything else: 7 s at half speed.
    EXPECT_EQ((std::tuple{got[0].duration, got[0].stun, got[0].root, got[0].slow}),
              (std::tuple{3.0f, true, false, 1.0f}));
    EXPECT_EQ((std::tuple{got[1].duration, got[1].stun, got[1].root}),
              (std::tuple{3.0f, true, true}));
    EXPECT_EQ((std::tuple{got[2].duration, got[2].slow, got[2].stun}),
              (std::tuple{7.0f, 0.5f, false}));
    // This brings the clock from 1 s to exactly 5 s, the time of the burn entry.
    s.tick(4.0f);
    hook.run();
    const auto burn = s.sent<game::Afflict>();
    ASSERT_EQ(burn.size(), 1u);
    // A slow of 1 leaves the speed as it is, so burn does not slow its target.
    EXPECT_EQ((std::tuple{burn[0].duration, burn[0].burn, burn[0].slow}),
              (std::tuple{5.0f, 10.0f, 1.0f}));
    // The NaN time is never due.
    s.tick(1000.0f);
    hook.run();
    EXPECT_TRUE(s.sent<game::Afflict>().empty());
    // Ordered comparisons with NaN are false, so of the five entries this one stays pending
    // however far the clock runs.
    EXPECT_EQ(s.w.resource<spy::AfflictTodo>()->pending->size(), 1u);
}

}  // namespace
}  // namespace spy_test
