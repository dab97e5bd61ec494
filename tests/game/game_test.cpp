/*
 * Checks the small value functions of the game module on plain data, without an app or a world.
 * Teams are compared, printed and run through the friendly-fire rule, and damage and afflictions
 * are merged into values the test owns. The random looks come from a seed alone, so exact parts
 * and tints can be written down as expected results.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "game/game.hpp"

using namespace vorl;
using game::Team;

namespace {

TEST(Game, TeamsCompareAndPrint) {
    EXPECT_EQ(game::debug_text(Team::red()), "Red");
    EXPECT_EQ(game::debug_text(Team::blue()), "Blue");
    EXPECT_EQ(game::debug_text(Team::duel(3)), "Duel(3)");
    EXPECT_EQ(Team::duel(3), Team::duel(3));
    EXPECT_NE(Team::duel(3), Team::duel(4));
    EXPECT_EQ((Team{Team::Kind::Red, 9}), Team::red());  // the number counts only for duel sides

    using T = std::optional<Team>;
    struct Case {
        T a, b;
        // True where a hit from one side on the other is to be ignored. Duel sides work the other
        // way round from red and blue: equal numbers are opponents, while players of different
        // duels cannot hurt each other. A missing team on either side never drops the hit.
        bool dropped;
    } cases[] = {
        {Team::blue(), Team::blue(), true},    {Team::red(), Team::red(), true},
        {Team::blue(), Team::red(), false},    {Team::duel(1), Team::duel(2), true},
        {Team::duel(3), Team::duel(3), false}, {Team::duel(1), Team::red(), false},
        {Team::blue(), std::nullopt, false},   {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(game::friendly(c.a, c.b), c.dropped);
}

TEST(Game, DamageSplitAndAfflictions) {
    // Armour would take 50 * 0.8 = 40 but only 5 is left, so the other 45 goes to health.
    auto s = game::split_damage(50, 0.8f, 5);
    EXPECT_FLOAT_EQ(s.armour, 5);
    EXPECT_FLOAT_EQ(s.health, 45);
    s = game::split_damage(50, 0.5f, 100);
    EXPECT_FLOAT_EQ(s.armour, 25);

    game::Status st;
    // A slow factor of 1, no burn and no stun or root must leave the timers alone, even with a
    // duration of 3 seconds.
    const game::Status before = st;
    game::merge_affliction(st, {{}, {}, 3.0f, 1.0f, 0.0f, false, false});
    EXPECT_EQ(st.slow_left, before.slow_left);
    EXPECT_EQ(st.burn_left, before.burn_left);
    EXPECT_EQ(st.stun_left, before.stun_left);

    // The burn amount is spread over the duration: 10 over 2 seconds is a rate of 5, and the next
    // one, 1 over 5 seconds, is only 0.2. Slow is a factor, so the smaller 0.4 is the stronger.
    game::merge_affliction(st, {{}, {}, 2.0f, 0.4f, 10.0f, true, false});
    game::merge_affliction(st, {{}, {}, 5.0f, 0.7f, 1.0f, false, true});
    EXPECT_FLOAT_EQ(st.slow, 0.4f);  // the stronger slow still runs
    EXPECT_FLOAT_EQ(st.slow_left, 5.0f);
    EXPECT_FLOAT_EQ(st.burn_rate, 5.0f);  // the higher rate stays while burning
    EXPECT_FLOAT_EQ(st.burn_tick, 0.5f);
    EXPECT_FLOAT_EQ(st.stun_left, 2.0f);
    EXPECT_FLOAT_EQ(st.root_left, 5.0f);

    EXPECT_FLOAT_EQ(game::shake_at({{}, 1.0f, 0.0f}, 0.05f), 0.5f);  // radius 0 counts as 0.1
}

TEST(Game, WeaponCycling) {
    EXPECT_EQ(game::prev_slot(0, 3), 2u);
    EXPECT_EQ(game::next_slot(2, 3), 0u);
    // With no slots at all the result is still 0.
    EXPECT_EQ(game::next_slot(0, 0), 0u);
}

TEST(Game, RandomLookIsRepeatable) {
    std::vector<game::LookPart> lists[6];
    // Ids carry their list in the hundreds, so 504 is entry 4 of list 5 and a part taken from the
    // wrong list shows.
    for (int i = 0; i < 6; ++i)
        for (std::uint16_t id = 0; id < 7; ++id)
            lists[i].push_back({static_cast<std::uint16_t>(100 * i + id)});
    const character::Look a = game::random_look(lists, 42);
    EXPECT_EQ(game::random_look(lists, 42), a);
    int parts = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed)
        for (int i = 0; i < 6; ++i) {
            const character::Look l = game::random_look(lists, seed);
            if (l.parts[i]) {
                ++parts;
                EXPECT_EQ(*l.parts[i] / 100, i);
            }
            EXPECT_LE(l.dyes[i], 19);
        }
    // 200 seeds times 6 lists make 1200 draws, of which about 960 should give a part.
    EXPECT_GT(parts, 800);  // about four in five
    EXPECT_LT(parts, 1100);

    std::vector<game::LookPart> empty[6];
    EXPECT_EQ(game::random_look(empty, 7), character::Look{});

    // Known looks, worked out with SplitMix64 from the seed: a part when r1 % 5 != 0, entry
    // r2 % length, a tint r4 % 19 + 1 when r3 % 4 == 0. An empty list draws nothing.
    using Parts = std::array<std::optional<std::uint16_t>, 6>;
    using Dyes = std::array<std::uint8_t, 6>;
    const character::Look seven = game::random_look(lists, 7);
    EXPECT_EQ(seven.parts, (Parts{3, 105, 200, std::nullopt, 401, 504}));
    EXPECT_EQ(seven.dyes, (Dyes{0, 0, 0, 0, 0, 5}));
    EXPECT_EQ(a.parts, (Parts{5, 106, std::nullopt, 306, 406, std::nullopt}));
    std::vector<game::LookPart> mixed[6];
    // The empty list 1 sits before filled ones on purpose: if it used up random numbers, the picks
    // after it could change.
    const std::size_t sizes[6] = {3, 0, 5, 1, 7, 2};
    for (int i = 0; i < 6; ++i)
        for (std::size_t id = 0; id < sizes[i]; ++id)
            mixed[i].push_back({static_cast<std::uint16_t>(100 * i + id)});
    EXPECT_EQ(game::random_look(mixed, 99).parts,
              (Parts{0, std::nullopt, 201, std::nullopt, std::nullopt, 500}));
}

}  // namespace
