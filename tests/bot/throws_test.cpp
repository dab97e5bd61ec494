// The bot's grenades, smoke and mines, frame by frame on a bot filled by hand over open floor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fighter.hpp"

namespace {

using namespace fighter;
using vorl::bot::ThrowRun;

constexpr glm::vec3 kUp{0.0f, 0.9f, 0.0f};  // the height a throw aims at above its point

// Frames until the throw is released (its pitch), or none within `frames`.
std::optional<float> until_release(Bench& t, int frames) {
    for (int i = 0; i < frames; ++i) {
        t.frame();
        if (t.b.releasing) return t.intent.pitch;
    }
    return std::nullopt;
}

TEST(BotThrows, GrenadeLandsWhereItWasAimed) {
    struct Case {
        std::uint32_t item;
        float fuse, radius;
    };
    for (const Case c : {Case{kFrag, 1.5f, 4.0f}, Case{kFlash, 2.2f, 5.0f}}) {
        Bench t;
        t.loadout.weapons = {slot(kPistol), slot(c.item, 2, 0)};
        const glm::vec3 enemy{4.0f, 0.0f, -9.0f};
        t.add(enemy);
        t.visible = false;
        const float towards = heading(t.pos, enemy);
        t.ai.yaw = towards + 0.3f;  // still turning
        Lines lines;
        t.frame();
        ASSERT_EQ(t.ai.throw_run.kind, ThrowRun::Grenade) << c.item;
        EXPECT_TRUE(lines.has("bot Ada: grenade slot 1 at 9.8 m (behind cover)"));
        EXPECT_FALSE(until_release(t, 50)) << "released before facing the aim";
        EXPECT_EQ(t.loadout.current, 1u);  // switched to the grenade meanwhile
        t.ai.yaw = towards + 0.09f;
        const auto pitch = until_release(t, 10);
        ASSERT_TRUE(pitch) << c.item;
        EXPECT_TRUE(t.intent.fire);
        EXPECT_FLOAT_EQ(t.ai.still_time, c.fuse + 0.5f);

        // flown as the throw was planned, and frame by frame as the game flies it
        for (const float rate : {30.0f, 60.0f}) {
            const glm::vec3 landed = fly_grenade(t.collision, t.pos, towards, *pitch, c.fuse, rate);
            EXPECT_LT(glm::distance(landed, enemy + kUp), 0.6f * c.radius) << c.item << " " << rate;
        }

        // it ends 0.9 s after the release, with the long cooldown
        int frames = 0;
        while (t.ai.throw_run.kind != ThrowRun::None && frames < 100) {
            t.frame();
            ++frames;
        }
        EXPECT_NEAR(float(frames) * t.dt, 0.9f, 1.5f * t.dt);
        EXPECT_GE(t.ai.throw_cooldown, 10.0f - 2.0f * t.dt);
        EXPECT_LT(t.ai.throw_cooldown, 16.0f);
    }
}

TEST(BotThrows, GrenadesGoToGroupsAndToEnemiesBehindCover) {
    struct Case {
        const char* what;
        bool visible;
        std::optional<glm::vec3> second;  // another character near the target
        std::optional<vorl::game::Team> second_team;
        const char* line;  // none: nothing thrown
    };
    const auto red = vorl::game::Team::red(), blue = vorl::game::Team::blue();
    const Case cases[] = {
        {"lone enemy in sight", true, std::nullopt, std::nullopt, nullptr},
        {"a second enemy 3 m off", true, glm::vec3(3.0f, 0.0f, -8.0f), blue,
         "bot Ada: grenade slot 1 at 8.0 m (grouped)"},
        {"the second 3.5 m off is too far", true, glm::vec3(3.5f, 0.0f, -8.0f), blue, nullptr},
        {"a second that is an ally does not count", true, glm::vec3(3.0f, 0.0f, -8.0f), red,
         nullptr},
        {"lone enemy out of sight", false, std::nullopt, std::nullopt,
         "bot Ada: grenade slot 1 at 8.0 m (behind cover)"},
    };
    for (const Case& c : cases) {
        Bench t;
        t.team = red;
        t.loadout.weapons = {slot(kPistol), slot(kFrag, 1, 0)};
        t.add({0.0f, 0.0f, -8.0f}, blue);
        if (c.second) t.add(*c.second, c.second_team);
        t.visible = c.visible;
        Lines lines;
        t.frame();
        EXPECT_TRUE(t.f.throw_evaluated) << c.what;
        EXPECT_FLOAT_EQ(t.ai.throw_cooldown, 1.0f) << c.what;
        EXPECT_EQ(t.ai.throw_run.kind, c.line ? ThrowRun::Grenade : ThrowRun::None) << c.what;
        if (c.line) {
            EXPECT_TRUE(lines.has(c.line)) << c.what << "\n" << lines.capture.err;
        }
    }
}

TEST(BotThrows, SmokeCoversTheRetreatAtLowHealth) {
    for (const float hp : {25.0f, 35.0f}) {
        Bench t;
        t.s = 0.0f;  // smoke below 30 % of the maximum
        t.vitals.hp = hp;
        t.loadout.weapons = {slot(kPistol), slot(kFrag, 1, 0), slot(kSmoke, 1, 0)};
        const glm::vec3 enemy{-6.0f, 0.0f, -8.0f};
        t.add(enemy);
        t.ai.yaw = heading(t.pos, enemy);
        Lines lines;
        t.frame();
        if (hp > 30.0f) {
            // no smoke, and a lone enemy in sight draws no grenade either
            EXPECT_EQ(t.ai.throw_run.kind, ThrowRun::None);
            continue;
        }
        ASSERT_EQ(t.ai.throw_run.kind, ThrowRun::Smoke);
        EXPECT_EQ(t.ai.throw_run.slot, 2u);
        EXPECT_TRUE(lines.has("bot Ada: smoke slot 2 at 10.0 m (hp 25)"));
        const auto pitch = until_release(t, 60);
        ASSERT_TRUE(pitch);
        EXPECT_FLOAT_EQ(t.ai.still_time, 0.6f);
        const glm::vec3 ahead = 0.4f * enemy;  // 4 m of the 10 towards the enemy
        const glm::vec3 landed = fly_grenade(t.collision, t.pos, t.ai.yaw, *pitch, 1.5f);
        EXPECT_LT(glm::distance(landed, ahead + kUp), 0.6f * 3.0f);
    }
}

TEST(BotThrows, ThrowEndsWhenItCannotGoOn) {
    struct Case {
        const char* what;
        std::function<void(Bench&)> spoil;  // done once the grenade is in hand
        float ends_after;                   // seconds into the throw
    };
    const Case cases[] = {
        {"target lost", [](Bench& t) { t.target.reset(); }, 0.0f},
        {"blinded", [](Bench& t) { t.flashed = true; }, 0.0f},
        // too far for any pitch by the time it is thrown: over in the frame after
        {"unsolvable at the release",
         [](Bench& t) {
             t.others[0].pos = {0.0f, 0.0f, -60.0f};
         },
         0.5f},
        // the slot holds no grenade any more: nothing is released, the throw runs out
        {"no grenade left in the slot", [](Bench& t) { t.loadout.weapons[1] = slot(kPistol); },
         3.0f},
    };
    for (const Case& c : cases) {
        Bench t;
        t.loadout.weapons = {slot(kPistol), slot(kFrag, 1, 0)};
        t.add({0.0f, 0.0f, -9.0f});
        t.visible = false;
        t.frame();
        ASSERT_EQ(t.ai.throw_run.kind, ThrowRun::Grenade) << c.what;
        t.frame();  // the switch
        const float started = 2.0f * t.dt;
        c.spoil(t);
        float at = started;
        while (t.ai.throw_run.kind != ThrowRun::None && at < 5.0f) {
            t.frame();
            at += t.dt;
            EXPECT_FALSE(t.b.releasing) << c.what;
        }
        EXPECT_NEAR(at - started, c.ends_after, 2.5f * t.dt) << c.what;
        EXPECT_GE(t.ai.throw_cooldown, 10.0f - 3.0f * t.dt) << c.what;
        EXPECT_FLOAT_EQ(t.ai.weapon_time, 0.0f) << c.what;
    }
}

TEST(BotThrows, OnlyTheFirstBotOfAFrameEvaluatesAThrow) {
    Bench first, second;
    for (Bench* t : {&first, &second}) {
        t->loadout.weapons = {slot(kPistol), slot(kFrag, 1, 0)};
        t->add({0.0f, 0.0f, -10.0f});
        t->visible = false;
    }
    second.self = engine::Entity{2, 0};
    first.begin();
    first.steps(first.f);
    second.begin();
    second.steps(first.f);  // the same frame
    EXPECT_EQ(first.ai.throw_run.kind, ThrowRun::Grenade);
    EXPECT_EQ(second.ai.throw_run.kind, ThrowRun::None);

    first.begin();  // the next frame: the first is busy throwing and leaves the chance
    first.steps(first.f);
    second.begin();
    second.steps(first.f);
    EXPECT_EQ(second.ai.throw_run.kind, ThrowRun::Grenade);
}

TEST(BotThrows, MineIsLaidAfterItIsInHandThenWaitsSixToTwelveSeconds) {
    for (const std::uint32_t loaded : {1u, 0u}) {
        Bench t;
        t.loadout.weapons = {slot(kPistol), slot(kMine, loaded, 1)};
        Lines lines;
        std::vector<float> presses, starts, cooldowns;
        float now = 0.0f;
        for (int i = 0; i < 60 * 40; ++i) {
            const bool was = t.ai.mine.has_value();
            t.frame();
            now += t.dt;
            if (!was && t.ai.mine) starts.push_back(now);
            if (t.intent.fire) {
                presses.push_back(now);
                cooldowns.push_back(t.ai.mine_cooldown);
            }
        }
        ASSERT_GE(starts.size(), 2u);
        ASSERT_GE(presses.size(), 2u);
        EXPECT_NEAR(presses[0] - starts[0], 0.6f, 1.5f * t.dt);
        const float wait = starts[1] - presses[0];
        EXPECT_GE(wait, 6.0f);
        EXPECT_LT(wait, 12.0f + t.dt);
        for (const float c : cooldowns) {
            EXPECT_GE(c, 6.0f);
            EXPECT_LT(c, 12.0f);
        }
        EXPECT_GT(*std::max_element(cooldowns.begin(), cooldowns.end()), 7.0f);  // drawn
        EXPECT_NEAR(presses[1] - starts[1], 0.6f, 1.5f * t.dt);  // the switch back needs no time
        EXPECT_EQ(lines.has("bot Ada: lays a mine"), loaded > 0) << loaded;
        EXPECT_EQ(presses.size(), starts.size() - (t.ai.mine ? 1 : 0));
    }

    Bench near;  // not with an enemy within 6 m
    near.loadout.weapons = {slot(kPistol), slot(kMine, 1, 0)};
    near.add({0.0f, 0.0f, -5.0f});
    near.frame();
    EXPECT_FALSE(near.ai.mine);
}

TEST(BotThrows, MineLayingGivesUpWithoutAMine) {
    Bench t;
    t.loadout.weapons = {slot(kPistol), slot(kMine, 1, 0)};
    t.follow_switch = false;  // never in hand
    t.frame();
    ASSERT_TRUE(t.ai.mine);
    t.loadout.weapons[1] = slot(kMine, 0, 0);
    t.frame();
    EXPECT_FALSE(t.ai.mine);
    EXPECT_FLOAT_EQ(t.ai.mine_cooldown, 6.0f);

    t.loadout.weapons[1] = slot(kMine, 1, 0);
    t.ai.mine_cooldown = 0.0f;
    for (int i = 0; i < 8 * 60 + 2; ++i) t.frame();
    EXPECT_FALSE(t.ai.mine);  // 8 s without the mine in hand
    EXPECT_GT(t.ai.mine_cooldown, 5.9f);
}

}  // namespace
