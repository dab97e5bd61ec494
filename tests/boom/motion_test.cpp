// The life of explosion pieces: the capped step, size curves, flip-book frames, sliding puffs,
// bouncing sparks, tumbling chunks and their smoke trails.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "fixture.hpp"

namespace vorl::boom {
namespace {

using test::Blasts;

// Places a piece with the first frame of its style as material, so that a test can see the
// flip-book swap it. The piece's own style field is not set from the argument; callers pass the
// same one twice.
template <class C>
Entity spawn(Blasts& b, C piece, glm::vec3 at, std::size_t style) {
    return b.w.spawn(piece, engine::Transform::from_translation(at),
                     engine::render::MeshMaterial3d<StandardMaterial>{b.look().styles[style][0]});
}

// A reference into the world, not a copy: a test that compares before and after a step has to copy
// it first.
const engine::Transform& transform(Blasts& b, Entity e) {
    return *b.w.get<engine::Transform>(e);
}

TEST(PieceMotion, ALongFrameMovesAndAgesEveryPieceByFiftyMillisecondsAtMost) {
    Blasts b;
    // Height 20 keeps the pieces clear of the floor and above the 8 m wall, so only the step
    // itself acts on them.
    const Entity puff = spawn(b, Puff{1, 2, kSmoke, {}, 0, 1, 1}, {0, 20, 0}, kSmoke);
    const Entity ring = spawn(b, Ring{1, 2, kRingStyle, 0, 1}, {0, 20, 0}, kRingStyle);
    const Entity spark = spawn(b, Spark{{0, 0, 0}, 0, 1}, {0, 20, 0}, kEmbers);
    const Entity chunk =
        b.w.spawn(Chunk{{0, 0, 0}, {0, 0, 0}, 1, 0, 5, 1}, engine::Transform::from_xyz(5, 20, 0));
    b.advance(0.2f);
    b.motion();
    EXPECT_FLOAT_EQ(b.w.get<Puff>(puff)->age, 0.05f);
    EXPECT_FLOAT_EQ(b.w.get<Ring>(ring)->age, 0.05f);
    EXPECT_FLOAT_EQ(b.w.get<Spark>(spark)->age, 0.05f);
    EXPECT_FLOAT_EQ(b.w.get<Chunk>(chunk)->age, 0.05f);
    // Gravity 14 comes first and the damping after it: -0.7 x 0.97 = -0.679 m/s. The other way
    // round, a spark starting at rest would end at -0.7. Chunks fall at 22 without damping, which
    // gives -1.1.
    EXPECT_NEAR(b.w.get<Spark>(spark)->velocity.y, -14.0f * 0.05f * (1.0f - 0.03f), 1e-5f);
    EXPECT_NEAR(b.w.get<Chunk>(chunk)->velocity.y, -22.0f * 0.05f, 1e-5f);
}

TEST(PieceMotion, SizeCurvesAndFlipBookFrames) {
    struct Case {
        const char* what;
        int ease;
        float t;
        float fraction;  // of the way from start to end size
        std::size_t frame;
    };
    // The fraction is 1 - (1 - t)^ease: ease 3 at 0.5 gives 1 - 0.125 = 0.875, ease 2 at 0.25
    // gives 1 - 0.5625 = 0.4375. The frame follows plain t, so both halfway cases show frame 10
    // whatever their ease.
    const Case cases[] = {{"ease 1 halfway", 1, 0.5f, 0.5f, 10},
                          {"ease 3 halfway", 3, 0.5f, 0.875f, 10},
                          {"ease 2 at a quarter", 2, 0.25f, 0.4375f, 5},
                          {"ease 2 at 0.9", 2, 0.9f, 0.99f, 17}};
    for (const Case& c : cases) {
        Blasts b;
        const Entity e =
            spawn(b, Puff{1, 3, kSmoke, {}, c.t - 0.01f, 1, c.ease}, {0, 20, 0}, kSmoke);
        // The puff was born this much short of t, and with a life of 1 its age is t after the
        // step.
        b.advance(0.01f);
        b.puffs_sys.run();
        EXPECT_NEAR(transform(b, e).scale.x, 1.0f + 2.0f * c.fraction, 1e-4f) << c.what;
        EXPECT_EQ(b.w.get<engine::render::MeshMaterial3d<StandardMaterial>>(e)->material,
                  b.look().styles[kSmoke][c.frame])
            << c.what;
    }
    // A ring is 87.5 % of the way at half its life and never turns.
    Blasts b;
    const glm::quat tilt = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1, 0, 1)));
    // Age 0.13 plus the 0.01 step is half of 0.28, so the size becomes 2 + 8 x 0.875 = 9.
    const Entity ring = spawn(b, Ring{2, 10, kRingStyle, 0.13f, 0.28f}, {0, 0.03f, 0}, kRingStyle);
    b.w.get_mut<engine::Transform>(ring)->rotation = tilt;
    b.advance(0.01f);
    b.rings_sys.run();
    EXPECT_NEAR(transform(b, ring).scale.x, 2.0f + 8.0f * 0.875f, 1e-3f);
    EXPECT_EQ(transform(b, ring).rotation, tilt);
}

TEST(PieceMotion, PiecesAreHiddenWhileTheirFrameHasNoAlpha) {
    struct Case {
        std::size_t style;
        float t;
        bool hidden;
    };
    // Smoke is clear up to t = 0.1 (frames 0 and 1) and at its last frame; fire shows at once;
    // dust is clear only at frame 0.
    const Case cases[] = {{kSmoke, 0.01f, true}, {kSmoke, 0.05f, true},    {kSmoke, 0.11f, false},
                          {kSmoke, 0.98f, true}, {kFire, 0.01f, false},    {kDust, 0.01f, true},
                          {kDust, 0.06f, false}, {kRingStyle, 0.5f, false}};
    for (const Case& c : cases) {
        Blasts b;
        const Entity e =
            c.style == kRingStyle
                ? spawn(b, Ring{1, 2, kRingStyle, c.t - 0.01f, 1}, {0, 20, 0}, c.style)
                : spawn(b, Puff{1, 2, c.style, {}, c.t - 0.01f, 1}, {0, 20, 0}, c.style);
        // Starts out shown, so a hidden piece can only come from the system that steps it.
        b.w.insert(e, engine::Visibility::Inherited);
        b.advance(0.01f);
        // Runs all the systems because the cases mix rings and puffs, which are stepped by
        // different ones.
        b.motion();
        EXPECT_EQ(*b.w.get<engine::Visibility>(e) == engine::Visibility::Hidden, c.hidden)
            << c.style << " at " << c.t;
    }
    // Born hidden when the first frame has no alpha.
    Blasts b;
    b.boom({0, 0.2f, 0});
    b.burst_sys.run();
    // The burst's pieces have to be in the world before the query below can find them.
    b.w.flush_commands();
    std::size_t hidden = 0, shown = 0;
    const Materials& mats = *b.w.resource<Materials>();
    for (auto [e, v, m] :
         engine::Query<Entity, const engine::Visibility&,
                       const engine::render::MeshMaterial3d<StandardMaterial>&, engine::With<Puff>>(
             b.w)) {
        const bool clear = mats.get(m.material)->base_color.a == 0.0f;
        EXPECT_EQ(v == engine::Visibility::Hidden, clear);
        ++(clear ? hidden : shown);
    }
    // Both kinds must occur, or the comparison in the loop would have proved only one side.
    EXPECT_GT(hidden, 0u);
    EXPECT_GT(shown, 0u);
}

TEST(PieceMotion, PuffsFaceTheWorldWithoutACameraRollAndSlideAlongWalls) {
    Blasts b;
    Puff p{1, 1, kSmoke, {10, 0, 3}, 0, 10, 1};
    p.angle = 0.5f;
    p.spin = 2.0f;
    // The wall is 0.25 m away and the step would cover 0.5 m along x, so the puff would end up
    // behind it if nothing stopped it.
    const Entity e = spawn(b, p, {1.75f, 3, 0}, kSmoke);
    b.advance(0.05f);
    b.puffs_sys.run();
    const glm::quat roll = glm::angleAxis(0.5f + 2.0f * 0.05f, glm::vec3(0, 0, 1));
    // A quaternion and its negative are the same rotation, hence the absolute value. The expected
    // roll is 0.5 + 2 x 0.05 = 0.6 rad.
    EXPECT_NEAR(std::abs(glm::dot(transform(b, e).rotation, roll)), 1.0f, 1e-5f);
    // Stopped 0.2 x size short of the wall along its way, the part of its velocity into the wall
    // gone.
    const glm::vec3 way = glm::normalize(glm::vec3(10, 0, 3));
    // The gap is measured along the path, not along the wall's normal: way.x is about 0.958, so
    // the puff stops at x = 1.808.
    EXPECT_NEAR(transform(b, e).translation.x, 2.0f - 0.2f * way.x, 1e-3f);
    EXPECT_NEAR(b.w.get<Puff>(e)->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(b.w.get<Puff>(e)->velocity.z, 3.0f, 1e-4f);
}

// Drag 2 over 50 ms keeps S = 0.9 of each component, the rise of 1 m/s² adds 0.05 m/s upward,
// and the puff moves by the new velocity.
TEST(PieceMotion, PuffsLoseTheirDragOnEveryAxisAndRise) {
    Blasts b;
    Puff p{1, 1, kSmoke, {2, 1, -3}, 0, 10, 1};
    p.drag = 2.0f;
    p.rise = 1.0f;
    const Entity e = spawn(b, p, {-10, 20, 0}, kSmoke);
    b.advance(0.05f);
    b.puffs_sys.run();
    // The rise is added after the drag: 1 x 0.9 + 0.05 = 0.95. Added before it, the result would
    // be 0.945, which the tolerance tells apart.
    const glm::vec3 v(1.8f, 0.95f, -2.7f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.w.get<Puff>(e)->velocity[k], v[k], 1e-5f) << k;
        EXPECT_NEAR(transform(b, e).translation[k], glm::vec3(-10, 20, 0)[k] + 0.05f * v[k], 1e-5f)
            << k;
    }
}

TEST(PieceMotion, SparksBounceAtMostThreeTimesAndRestWhenSlow) {
    struct Case {
        const char* what;
        glm::vec3 velocity;
        std::uint8_t bounces;
        bool resting;
    };
    // The count is the hits already taken, so 3 makes this one the fourth. In the slow cases
    // gravity and damping act before the hit: -3 arrives as 3.7 x 0.97 = 3.59 m/s and -5 as 5.53
    // m/s.
    const Case cases[] = {{"fourth hit, still fast", {6, -30, 0}, 3, true},
                          {"third hit, still fast", {6, -30, 0}, 2, false},
                          {"slow after the hit", {0, -3, 0}, 0, true},
                          {"1.9 m/s after the hit", {0, -5, 0}, 0, false},
                          {"fast bounce", {0, -30, 0}, 0, false}};
    for (const Case& c : cases) {
        Blasts b;
        const Entity e = spawn(b, Spark{c.velocity, 0, 10, c.bounces}, {0, 0.1f, 0}, kEmbers);
        b.advance(0.05f);
        b.sparks_sys.run();
        const Spark& s = *b.w.get<Spark>(e);
        // The hit that brings a spark to rest is counted as well.
        EXPECT_EQ(s.bounces, c.bounces + 1) << c.what;
        EXPECT_EQ(s.resting, c.resting) << c.what;
        // A slanted path leaves less height than the full 2 cm: for {6, -30} it is about 0.0196,
        // so the bound is 0.019.
        EXPECT_GE(transform(b, e).translation.y, 0.019f) << c.what;  // 2 cm short along the way
        if (!c.resting) {
            EXPECT_GT(s.velocity.y, 0.0f) << c.what;
            continue;
        }
        EXPECT_EQ(s.velocity, glm::vec3(0.0f)) << c.what;
        // At rest it keeps its rotation and its place and thins out.
        const engine::Transform before = transform(b, e);
        b.advance(0.05f);
        b.sparks_sys.run();
        EXPECT_EQ(transform(b, e).rotation, before.rotation) << c.what;
        EXPECT_EQ(transform(b, e).translation, before.translation) << c.what;
        // Two steps make an age of 0.1 in a life of 10, so the scale is 0.99.
        EXPECT_NEAR(transform(b, e).scale.x, 1.0f - 0.1f / 10.0f, 1e-5f) << c.what;
    }
}

TEST(PieceMotion, ChunksTrailSmokeOnlyEarlyAndBelowThePuffCap) {
    struct Case {
        const char* what;
        std::size_t live_puffs;
        float age;
        bool resting;
        std::size_t trails;
    };
    // Puffs made in the same run count towards the cap of 220: with 219 alive the first chunk
    // takes the last place and the other two get none.
    const Case cases[] = {{"plenty of room", 0, 0.1f, false, 3},
                          {"219 puffs", 219, 0.1f, false, 1},
                          {"220 puffs", 220, 0.1f, false, 0},
                          {"too old", 0, 0.9f, false, 0},
                          {"resting", 0, 0.1f, true, 0}};
    for (const Case& c : cases) {
        Blasts b;
        // Bare puffs are enough, since only their number matters; the puff system does not run
        // here and so cannot remove them.
        for (std::size_t i = 0; i < c.live_puffs; ++i) b.w.spawn(Puff{});
        for (int i = 0; i < 3; ++i)
            b.w.spawn(Chunk{{0, 5, 0}, {0, 3, 0}, 1, c.age, 5, 0, c.resting},
                      engine::Transform::from_xyz(float(i), 20, 0));
        b.advance(0.01f);
        b.chunks_sys.run();
        EXPECT_EQ(b.count<Puff>() - c.live_puffs, c.trails) << c.what;
    }
    // The trail puff's style follows the hundredths of the age.
    Blasts b;
    // The two ages lie one hundredth apart, so one falls on an even hundredth and the other on an
    // odd one. Starting at mid-hundredth keeps rounding from putting both on the same.
    b.w.spawn(Chunk{{0, 5, 0}, {}, 1, 0.125f, 5, 0}, engine::Transform::from_xyz(0, 20, 0));
    b.w.spawn(Chunk{{0, 5, 0}, {}, 1, 0.135f, 5, 0}, engine::Transform::from_xyz(2, 20, 0));
    b.advance(0.01f);
    b.chunks_sys.run();
    std::vector<std::uint64_t> styles;
    for (const Puff& p : engine::Query<const Puff&>(b.w)) styles.push_back(p.style);
    // Sorted so that the check does not depend on the order in which the query visits the puffs.
    std::sort(styles.begin(), styles.end());
    EXPECT_EQ(styles, (std::vector<std::uint64_t>{kSoot, kSoot + 1}));
}

TEST(PieceMotion, ChunksComeToRestOnTheFloorAndKeepTheirTurnWithoutSpin) {
    Blasts b;
    const glm::quat turn = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    // Gravity adds 1.1 m/s before the hit: this chunk arrives at 2.1 m/s and stays down, the other
    // at 9.1 m/s and bounces.
    const Entity slow =
        b.w.spawn(Chunk{{0, -1, 0}, {}, 1, 0.0f, 5, 1}, engine::Transform::from_xyz(0, 0.1f, 0));
    const Entity fast =
        b.w.spawn(Chunk{{0, -8, 0}, {}, 1, 0.0f, 5, 1}, engine::Transform::from_xyz(3, 0.1f, 0));
    b.w.get_mut<engine::Transform>(slow)->rotation = turn;
    b.advance(0.05f);
    b.chunks_sys.run();
    EXPECT_TRUE(b.w.get<Chunk>(slow)->resting);
    EXPECT_EQ(b.w.get<Chunk>(slow)->velocity, glm::vec3(0.0f));
    // Compared exactly: a spin of zero has no axis to turn about, so the rotation must come
    // through untouched.
    EXPECT_EQ(transform(b, slow).rotation, turn);
    EXPECT_GE(transform(b, slow).translation.y, 0.059f);  // 6 cm short of the floor
    EXPECT_FALSE(b.w.get<Chunk>(fast)->resting);
    EXPECT_GT(b.w.get<Chunk>(fast)->velocity.y, 0.0f);  // bounced
}

TEST(PieceMotion, ChunksShrinkInTheirLastHalfSecondAndPiecesWithoutLifeGoAtOnce) {
    Blasts b;
    const Entity c = b.w.spawn(Chunk{{}, {}, 0.8f, 2.7f, 3.0f, 1, true},
                               engine::Transform::from_xyz(0, 0.1f, 0));
    // With a life of 0 there is no usable share age / life, so such pieces must go on their first
    // step.
    const Entity p = spawn(b, Puff{1, 2, kSmoke, {}, 0, 0, 1}, {0, 20, 0}, kSmoke);
    const Entity s = spawn(b, Spark{{}, 0, 0}, {0, 20, 0}, kEmbers);
    const Entity ends = spawn(b, Spark{{}, 0, 0.05f}, {0, 20, 0}, kEmbers);  // t exactly 1
    b.advance(0.2f);                                                         // capped at 0.05
    b.motion();
    // The age becomes 2.75 of 3, leaving 0.25 s of the last half second: 2 x 0.25 x 0.8 = 0.4. The
    // chunk shrinks although it is resting.
    EXPECT_NEAR(transform(b, c).scale.x, 2.0f * 0.25f * 0.8f, 1e-5f);
    EXPECT_FALSE(b.w.alive(p));
    EXPECT_FALSE(b.w.alive(s));
    EXPECT_FALSE(b.w.alive(ends));
}

}  // namespace
}  // namespace vorl::boom
