// Stain placement on the floor and the wall, its limits, the drips it starts, pools under the
// dead and the ageing of every decal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "fixture.hpp"

namespace vorl::gore {
namespace {

using test::after_draws;
using test::Blood;

// Checks what a hit leaves behind by driving a fresh `Blood` world directly: `stain()` places
// decals, while the drip, pool and age systems run only when a test calls them after `advance()`.
// `Gore` holds the state they share: the random state, the frame's stain budget, the running
// serial, the drip count and the list of stains. Expected values come from the geometry or the
// elapsed time, and random ones are checked by range or by the number of draws. Stains must exist
// before `stains.front()` is read, so the sizes are asserted first.
bool in_list(const std::vector<StainLook>& list, const MaterialHandle& m) {
    return std::any_of(list.begin(), list.end(),
                       [&](const StainLook& l) { return l.materials[0] == m; });
}

void expect_vec(glm::vec3 got, glm::vec3 want, const char* what, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

TEST(StainPlacement, FloorAndWallHitsFromATable) {
    struct Case {
        const char* what;
        glm::vec3 at, normal, velocity;
        float size;
        bool smear;
        float stretch;  // e
        int draws;      // spin and look
    };
    const glm::vec3 up(0, 1, 0), wall(-1, 0, 0);
    // Stretch is 1 / cos of the angle between velocity and normal, capped at 2.5. The slanted hit
    // has speed 1 and 0.75 of it into the floor, so 1 / 0.75 = 1.33 and a round look; the steep
    // one gives 1 / 0.6 = 1.67 and already takes a smear.
    const Case cases[] = {
        {"head-on floor", {0, 0, 0}, up, {0, -5, 0}, 0.1f, false, 1.0f, 2},
        {"grazing floor", {1, 0, 1}, up, {5, -0.001f, 0}, 0.1f, true, 2.5f, 1},
        {"slanted floor", {0, 0, 3}, up, {0.661438f, -0.75f, 0}, 0.05f, false, 1.0f / 0.75f, 1},
        {"steep floor", {0, 0, 3}, up, {0.8f, -0.6f, 0}, 0.05f, true, 1.0f / 0.6f, 1},
        {"head-on wall, small", {2, 1, 0}, wall, {5, 0, 0}, 0.05f, false, 1.0f, 2},
        {"grazing wall, downwards", {2, 1, 0}, wall, {0, -6, 0.5f}, 0.05f, true, 2.5f, 1},
    };
    for (const Case& c : cases) {
        // A new world per case puts the random state back at its seed and the serial at 0, which
        // the draw count and the 4 mm lift below rely on.
        Blood b;
        b.gore().stain_budget = kStainsPerFrame;
        b.stain(c.at, c.normal, c.velocity, c.size);
        const Gore& g = b.gore();
        ASSERT_EQ(g.stains.size(), 1u) << c.what;
        // Comparing the state with the seed advanced by a known number of draws catches an extra
        // or a missing draw, which would shift each later random choice. A streaked stain draws
        // one less because its direction replaces the random spin.
        EXPECT_EQ(g.rng, after_draws(0xb10d5eedu, c.draws)) << c.what;
        EXPECT_EQ(g.serial, 1u);
        EXPECT_EQ(g.stain_budget, kStainsPerFrame - 1);
        const Entity e = g.stains.front();
        const Stain* stain = b.w.get<Stain>(e);
        const engine::Transform* t = b.w.get<engine::Transform>(e);
        const auto* mat = b.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(e);
        ASSERT_TRUE(stain && t && mat) << c.what;
        EXPECT_TRUE(b.w.get<game::MapEntity>(e)) << c.what;
        EXPECT_EQ(stain->stage, 0u);
        EXPECT_EQ(mat->material, stain->materials[0]) << c.what;
        EXPECT_TRUE(in_list(c.smear ? g.smear_looks : g.stain_looks, mat->material)) << c.what;
        expect_vec(t->translation, c.at + c.normal * 0.004f, c.what);
        expect_vec(t->scale, {c.size * c.stretch, c.size, 1.0f}, c.what);
        // The quad lies on the surface; a streaked stain's long axis follows the blood.
        expect_vec(t->rotation * glm::vec3(0, 0, 1), c.normal, c.what);
        // Taking out the part along the normal leaves the slide over the surface: (0.661, -0.75,
        // 0) on the floor becomes (0.661, 0, 0).
        const glm::vec3 along = c.velocity - c.normal * glm::dot(c.velocity, c.normal);
        // Head-on hits have no slide, so `along` is zero and normalising it would divide by zero;
        // their spin is random anyway.
        if (c.draws == 1)
            expect_vec(t->rotation * glm::vec3(1, 0, 0), glm::normalize(along), c.what);
        EXPECT_EQ(b.count<Drip>(), 0u) << c.what;
    }
}

TEST(StainPlacement, BudgetLiftAndTheDecalCap) {
    Blood b;
    b.gore().stain_budget = kStainsPerFrame;
    for (int i = 0; i < 24; ++i) b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.05f);
    // Taken after the budget is used up: a refused stain must return before it draws, or the state
    // would differ.
    const std::uint32_t state = b.gore().rng;
    b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.05f);  // the 25th of the frame
    EXPECT_EQ(b.gore().stains.size(), 24u);
    EXPECT_EQ(b.gore().rng, state);

    // Lifts cycle through 16 values: the 16th at 10 mm, the 17th back at 4 mm.
    const auto lift = [&](std::size_t i) {
        // The floor is at y = 0, so the height of the quad is its lift. Sixteen values from 4 to
        // 10 mm make steps of 0.4 mm.
        return b.w.get<engine::Transform>(b.gore().stains[i])->translation.y;
    };
    EXPECT_NEAR(lift(0), 0.004f, 1e-6f);
    EXPECT_NEAR(lift(15), 0.010f, 1e-6f);
    EXPECT_NEAR(lift(16), 0.004f, 1e-6f);

    // Kept by handle, since the oldest stain is the one to be despawned when the list overflows.
    const Entity first = b.gore().stains.front();
    // The loop below needs 481 - 24 = 457 more stains. A refused stain does not raise the serial,
    // so a smaller budget would leave it spinning forever.
    b.gore().stain_budget = 1000;
    while (b.gore().serial < 481) b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.05f);
    EXPECT_EQ(b.gore().stains.size(), kMaxDecals);
    EXPECT_EQ(b.count<Stain>(), kMaxDecals);
    EXPECT_FALSE(b.w.alive(first));
}

TEST(StainPlacement, LargeWallStainsStartDripsUntilTwentyFourRun) {
    Blood b;
    const glm::vec3 wall(-1, 0, 0);
    b.gore().stain_budget = 1000;
    // Floors, ceilings and small stains never drip.
    for (int i = 0; i < 20; ++i) {
        b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.3f);
        b.stain({2, 1, 0}, wall, {5, 0, 0}, 0.07f);
    }
    EXPECT_EQ(b.count<Drip>(), 0u);
    for (int i = 0; i < 20; ++i) b.stain({2, 1, 0}, wall, {5, 0, 0}, 0.1f);
    const std::size_t started = b.count<Drip>();
    // The seed is fixed, so the count is the same on each run; the wide bounds leave room for a
    // change in the order of draws.
    EXPECT_GT(started, 3u);  // about half
    EXPECT_LT(started, 17u);
    EXPECT_EQ(b.gore().drips, started);
    // A drip is a decal too and carries a `Stain`, so it counts in `count<Stain>()` as well.
    for (auto [e, drip, stain] : engine::Query<Entity, const Drip&, const Stain&>(b.w)) {
        expect_vec(drip.down, {0, -1, 0}, "down the wall");
        expect_vec(drip.normal, wall, "normal");
        EXPECT_FLOAT_EQ(drip.length, 0.01f);
        EXPECT_NEAR(drip.width, 0.017f, 1e-6f);
        // The run scales with the stain's size over 0.12: for 0.1, k = 0.833 and the run lies
        // between 0.1 and 0.517.
        const float k = 0.1f / 0.12f;
        EXPECT_GE(drip.run, k * 0.12f - 1e-6f);
        EXPECT_LT(drip.run, k * 0.62f);
        EXPECT_LT(drip.start.x, 2.0f - 0.004f);                  // above the stain
        EXPECT_LE(std::abs(drip.start.z), 0.3f * 0.1f + 1e-6f);  // up to 0.3 s to either side
        EXPECT_EQ(stain.materials, b.gore().drip_look.materials);
    }
    // A large stain's drips run at most 1.6 x (0.12 + 0.5), a small one's at least 0.6 x 0.12.
    for (auto [size, k] : {std::pair{0.5f, 1.6f}, {0.1f, 0.1f / 0.12f}}) {
        // A separate world for each size, so that one k holds for each drip the query finds. Size
        // 0.5 would give 4.17 and is held at 1.6.
        Blood big;
        big.gore().stain_budget = 1000;
        for (int i = 0; i < 20; ++i) big.stain({2, 1, 0}, wall, {5, 0, 0}, size);
        ASSERT_GT(big.count<Drip>(), 3u);
        for (const Drip& drip : engine::Query<const Drip&>(big.w)) {
            EXPECT_GE(drip.run, k * 0.12f - 1e-6f) << size;
            EXPECT_LT(drip.run, k * 0.62f) << size;
        }
    }
    // Twenty-four running: walls still take stains, no new drips.
    b.gore().drips = 24;
    // The limit is read from the counter, not from the entities: fewer than 17 drips exist here,
    // yet the 24 set by hand stops new ones.
    const std::size_t stains = b.count<Stain>();
    for (int i = 0; i < 10; ++i) b.stain({2, 1, 0}, wall, {5, 0, 0}, 0.1f);
    EXPECT_EQ(b.count<Drip>(), started);
    EXPECT_EQ(b.count<Stain>(), stains + 10);
}

TEST(Drips, TransformRunsDownTheWallAndAShortRunEndsInItsFirstFrame) {
    const engine::Transform t =
        drip_transform(Drip{{1, 2, 3}, {0, -1, 0}, {0, 0, 1}, 0.01f, 0.3f, 0.02f});
    // The quad is centred halfway along the drip, 2 - 0.01 / 2 = 1.995, so its top edge stays at
    // the start while it grows.
    expect_vec(t.translation, {1, 1.995f, 3}, "centre");
    expect_vec(t.scale, {0.02f, 0.01f, 1}, "scale");
    expect_vec(t.rotation * glm::vec3(0, 1, 0), {0, 1, 0}, "local up points up the wall");
    expect_vec(t.rotation * glm::vec3(0, 0, 1), {0, 0, 1}, "faces out of the wall");

    Blood b;
    const Drip long_run{{2, 1, 0}, {0, -1, 0}, {-1, 0, 0}, 0.01f, 0.5f, 0.02f};
    const Drip short_run{{2, 1, 1}, {0, -1, 0}, {-1, 0, 0}, 0.01f, 0.0135f, 0.02f};
    const Entity growing = b.w.spawn(long_run, engine::Transform{});
    const Entity done = b.w.spawn(short_run, engine::Transform{});
    b.advance(0.1f);
    b.drips_sys.run();
    // Both drips were spawned by hand, past `stain()`, so the 2 comes from the system's own
    // recount. A drip that ends is still included until the next run.
    EXPECT_EQ(b.gore().drips, 2u);  // counted before the frame's ends
    ASSERT_TRUE(b.w.get<Drip>(growing));
    // In 0.1 s a drip covers 5% of what is left of its run: 0.49 x 0.05 = 0.0245.
    EXPECT_NEAR(b.w.get<Drip>(growing)->length, 0.01f + 0.49f * 0.05f, 1e-6f);
    EXPECT_FALSE(b.w.get<Drip>(done));
    // The last length is written to the transform before `Drip` goes, 0.0135 - 0.003325 =
    // 0.010175, and the mark stays on the wall.
    EXPECT_NEAR(b.w.get<engine::Transform>(done)->scale.y, 0.0135f - 0.0035f * 0.95f, 1e-6f);
    b.drips_sys.run();
    EXPECT_EQ(b.gore().drips, 1u);
}

// A character that dies at `at`, with or without the NPC component.
Entity die(Blood& b, glm::vec3 at, bool npc = false) {
    // The body has a `GlobalTransform` but no local `Transform`, so its position has to be read
    // from the former.
    const Entity e =
        b.w.spawn(engine::GlobalTransform{engine::Transform::from_translation(at).matrix()},
                  game::Vitals{0, 0, 100, 50}, game::Dead{});
    if (npc) b.w.insert(e, game::Npc{});
    return e;
}

TEST(Pools, OnlyCharactersDyingOverTheGroundWithBloodOnGetOne) {
    struct Case {
        const char* what;
        glm::vec3 at;
        bool npc, realistic;
        std::size_t pools;
    };
    const Case cases[] = {
        {"bot on the floor", {0, 0, 0}, false, true, 1},
        {"bot 2.4 m up", {0, 2.4f, 0}, false, true, 1},
        {"bot 4 m up", {0, 4, 0}, false, true, 0},
        {"npc", {0, 0, 0}, true, true, 0},
        {"blood off", {0, 0, 0}, false, false, 0},
    };
    for (const Case& c : cases) {
        Blood b;
        b.realistic(c.realistic);
        die(b, c.at, c.npc);
        b.advance(0.016f);
        b.pools_sys.run();
        ASSERT_EQ(b.count<Pool>(), c.pools) << c.what;
        ASSERT_EQ(b.gore().stains.size(), c.pools) << c.what;
        // Without a pool the list is empty and `front()` would be invalid.
        if (c.pools == 0) continue;
        const Entity e = b.gore().stains.front();
        ASSERT_TRUE(b.w.get<engine::Transform>(e) && b.w.get<Pool>(e)) << c.what;
        const engine::Transform& t = *b.w.get<engine::Transform>(e);
        // The same spot is expected for the body 2.4 m up: the pool lies on the ground below, not
        // at the body's height.
        expect_vec(t.translation, {0, 0.0042f, 0}, c.what);
        expect_vec(t.scale, {0, 0, 0}, c.what);
        expect_vec(t.rotation * glm::vec3(0, 0, 1), {0, 1, 0}, c.what);
        const Pool& p = *b.w.get<Pool>(e);
        // The negative age is a 0.4 s wait before the blood spreads. The frame that spawns the
        // pool does not age it, so the value is still exact.
        EXPECT_FLOAT_EQ(p.age, -0.4f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LT(p.size, 0.75f);
        EXPECT_TRUE(in_list(b.gore().splat_looks, b.w.get<Stain>(e)->materials[0]));
        // A death is seen once.
        b.pools_sys.run();
        EXPECT_EQ(b.gore().stains.size(), 1u) << c.what;
    }
}

TEST(Pools, GrowthOverATableOfTimesWhateverTheSetting) {
    Blood b;
    die(b, {0, 0, 0});
    b.advance(0.125f);
    b.pools_sys.run();
    const Entity e = b.gore().stains.front();
    // A copy, because the component is removed when growth stops while its size and aspect are
    // still needed for the last row.
    const Pool spawned = *b.w.get<Pool>(e);
    b.realistic(false);  // pools already spreading keep growing
    struct Row {
        int frames;  // of 0.125 s since the spawn
        bool pool;   // still spreading
    };
    const Row rows[] = {{1, true},  {3, true},  {4, true},  {8, true},
                        {18, true}, {27, true}, {28, false}};
    // Carried across the rows, so each row runs just the frames since the one before.
    int done = 0;
    for (const Row& r : rows) {
        for (; done < r.frames; ++done) {
            b.advance(0.125f);
            b.pools_sys.run();
        }
        const float age = -0.4f + 0.125f * float(r.frames);
        // The clamp keeps the scale at 0 through the wait: frame 3 is at age -0.025, frame 4 at
        // 0.1 with k = 0.154. Frame 27 is at 2.975 and still spreads; frame 28, at 3.1, is past
        // the 3 s end.
        const float k = 1.0f - std::exp(-std::max(age, 0.0f) / 0.6f);
        const glm::vec3 scale = b.w.get<engine::Transform>(e)->scale;
        EXPECT_NEAR(scale.x, 2.0f * spawned.size * k / 0.6f, 1e-4f) << r.frames;
        EXPECT_NEAR(scale.y, spawned.aspect * scale.x, 1e-4f) << r.frames;
        EXPECT_EQ(b.w.get<Pool>(e) != nullptr, r.pool) << r.frames;
    }
    // Stopped: 3.5 s after its spawn it is about 3.31 times its size across, and stays so.
    const float final_x = b.w.get<engine::Transform>(e)->scale.x;
    EXPECT_NEAR(final_x / spawned.size, 3.31f, 0.02f);
    b.advance(1.0f);
    b.pools_sys.run();
    EXPECT_EQ(b.w.get<engine::Transform>(e)->scale.x, final_x);
    // Only `Pool` is dropped; the decal keeps its `Stain` and so goes on ageing.
    EXPECT_TRUE(b.w.get<Stain>(e));
}

TEST(StainAgeing, WetDryingDryOverATableOfTimes) {
    Blood b;
    b.gore().stain_budget = 10;
    b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.1f);  // born at 0
    const Entity e = b.gore().stains.front();
    const std::array<MaterialHandle, 3> looks = b.w.get<Stain>(e)->materials;
    struct Row {
        float at;
        std::uint64_t stage;
    };
    // The rows sit on both sides of each change: at exactly 15 s and 60 s the earlier look still
    // holds, and half a second later the next one is in place.
    const Row rows[] = {{0.0f, 0},  {10.0f, 0}, {15.0f, 0}, {15.5f, 1},
                        {40.0f, 1}, {60.0f, 1}, {60.5f, 2}, {300.0f, 2}};
    float now = 0.0f;
    for (const Row& r : rows) {
        b.advance(r.at - now);
        now = r.at;
        b.age_sys.run();
        EXPECT_EQ(b.w.get<Stain>(e)->stage, r.stage) << r.at;
        EXPECT_EQ(b.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(e)->material,
                  looks[r.stage])
            << r.at;
    }
}

TEST(StainAgeing, PassesComeEveryHalfSecondAndUnchangedStainsAreNotWritten) {
    Blood b;
    b.gore().stain_budget = 10;
    b.stain({0, 0, 0}, {0, 1, 0}, {0, -5, 0}, 0.1f);
    const Entity e = b.gore().stains.front();
    b.advance(15.25f);
    b.age_sys.run();  // a pass: stage 1, next pass at 15.75
    ASSERT_EQ(b.w.get<Stain>(e)->stage, 1u);
    test_support::edit<Stain>(b.w, e).stage = 0;  // planted: a pass would put it back
    b.advance(0.25f);
    b.age_sys.run();
    EXPECT_EQ(b.w.get<Stain>(e)->stage, 0u);  // 15.5: no pass yet
    b.advance(0.25f);
    b.age_sys.run();
    // At 15.75 the pass works the stage out again from the stain's age, which undoes the planted
    // 0.
    EXPECT_EQ(b.w.get<Stain>(e)->stage, 1u);
    const engine::Tick written = test_support::changed_at<Stain>(b.w, e);
    // Without a new tick, a write in the next pass would carry the same tick as the last one and
    // go unnoticed.
    b.w.increment_change_tick();
    // Now 16.25, when a pass is due again, so the unchanged tick comes from the equal stage and
    // not from a skipped pass.
    b.advance(0.5f);
    b.age_sys.run();
    EXPECT_EQ(test_support::changed_at<Stain>(b.w, e), written);
}

}  // namespace
}  // namespace vorl::gore
