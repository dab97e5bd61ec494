// The dash effect: its gate and colours, after-images and their fade, the spark counts with the
// one budget shared by every dasher and every spray, and the sparks' flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "dashfx/dashfx.hpp"
#include "gfx/settings/settings.hpp"
#include "support/systems.hpp"

namespace vorl::dashfx {
namespace {

using engine::Entity;
using engine::render::AlphaMode;

// Checks the dash effect by running its systems by hand in a world whose clock moves only when a
// test advances it. Tests write Dash or Spray messages, emit_frame turns them into after-image and
// spark entities, and the fade system ages these and removes them. Fading is not part of
// emit_frame, so the counting tests see sparks add up until the shared budget stops them. A
// profile has to be inserted before a dash whose style, amount or graphics preset matters.
constexpr std::int64_t kFrameNs = 10'000'000;  // 0.01 s

// A world with the dash systems, their resources and a clock moved by hand.
struct Dashes {
    // Declared before the systems because members are initialised in declaration order and each
    // add_system below takes this world.
    engine::World w;
    test_support::Sys setup_sys = test_support::add_system(w, &setup);
    test_support::Sys emit_sys = test_support::add_system(w, &emit);
    test_support::Sys spray_sys = test_support::add_system(w, &spray);
    test_support::Sys fade_sys = test_support::add_system(w, &fade);

    Dashes() {
        w.init_resource<engine::Time<>>();
        w.init_resource<engine::Assets<engine::render::Mesh>>();
        w.init_resource<StandardMaterials>();
        w.init_resource<engine::Messages<Dash>>();
        w.init_resource<engine::Messages<Spray>>();
        // Runs last, once the mesh and material stores exist. The tests read the Sparks resource
        // afterwards, which is not among those initialised above.
        setup_sys.run();
    }
    // Replaces any earlier profile. The tests use style 1 for after-images, 2 for sparks and 3 for
    // both; style 0 draws nothing.
    void profile(std::uint8_t style, std::uint8_t colour, float amount, std::uint8_t preset = 2) {
        profile::Profile p;
        // The fields run amount, colour, style, the reverse of this method's parameters.
        p.dash = {amount, colour, style};
        gfx::settings_from_preset(p.graphics, preset);
        w.insert_resource(std::move(p));
    }
    void advance(float seconds) {
        // The product is cut to whole nanoseconds: 0.01f is slightly below 0.01, so a step of it
        // adds 9,999,999 ns.
        w.resource_mut<engine::Time<>>()->advance_by(std::int64_t(seconds * 1e9));
    }
    Entity character(glm::vec3 at) {
        return w.spawn(engine::GlobalTransform{glm::translate(glm::mat4(1.0f), at)});
    }
    void dash(Entity who, std::uint8_t team = 0, bool player = false) {
        w.resource_mut<engine::Messages<Dash>>()->write(Dash{who, {1, 0, 0}, team, 0, player});
    }
    // The spray sits at (0, 1, 0) and points along +x, which the flight test relies on.
    void spray_of(std::uint64_t count, glm::vec3 colour = {1, 0.5f, 0}) {
        w.resource_mut<engine::Messages<Spray>>()->write(
            Spray{glm::vec4(colour, 1), count, {0, 1, 0}, {1, 0, 0}});
    }
    // Dashes go before sprays, so they draw on the shared budget first.
    void emit_frame() {
        emit_sys.run();
        spray_sys.run();
    }
    std::size_t sparks() { return engine::Query<Entity, engine::With<Spark>>(w).count(); }
    std::size_t ghosts() { return engine::Query<Entity, engine::With<Ghost>>(w).count(); }
    // Sparks alive made up to `n`, far from the scene.
    void fill(std::size_t n) {
        // Each has no speed, age 0 and a life of 10 s. The loop fills up to n and does not add n,
        // so sparks already there count.
        const Sparks& s = *w.resource<Sparks>();
        while (sparks() < n) w.spawn(Spark{{}, 0, 10, 1}, engine::render::Mesh3d{s.mesh});
    }
};

TEST(DashGate, StyleAmountAndTheOriginalLookDrawNothingAndUseUpTheMessages) {
    struct Case {
        std::uint8_t style;
        float amount;
        std::uint8_t preset;
        bool drawn;
    };
    const Case cases[] = {{0, 0.5f, 2, false},
                          {3, 0.0f, 2, false},
                          {3, 0.5f, 0, false},
                          {3, 0.5f, 1, true},
                          {3, 0.5f, 2, true}};
    for (const Case& c : cases) {
        Dashes d;
        d.profile(c.style, 0, c.amount, c.preset);
        const Entity who = d.character({0, 0, 0});
        d.dash(who);
        d.emit_frame();
        EXPECT_EQ(d.sparks() > 0 && d.ghosts() > 0, c.drawn) << int(c.style) << " " << c.amount;
        // What was refused stays refused when the look allows effects again.
        d.profile(3, 0, 0.5f, 2);
        // No new dash was written, so sparks in a refused case could only come from the old
        // message. In the drawn cases those of the first frame are still there, as nothing has
        // faded them.
        d.emit_frame();
        EXPECT_EQ(d.sparks() > 0, c.drawn) << int(c.style);
    }
}

TEST(DashColour, OnlyTheLocalPlayerWearsTheProfileColour) {
    const glm::vec3 red(1.6f, 0.35f, 0.2f), blue(0.3f, 0.75f, 1.6f), cyan(0.1f, 1.3f, 1.6f);
    EXPECT_EQ(dash_colour(1, 0, true, 0.0f, false), cyan);
    EXPECT_EQ(dash_colour(1, 0, false, 0.0f, false), red);
    EXPECT_EQ(dash_colour(1, 1, false, 0.0f, false), blue);
    // Team 255 gets the same blue as team 1, and the rainbow choice has no effect for anyone but
    // the local player.
    EXPECT_EQ(dash_colour(6, 255, false, 0.0f, false), blue);
    // Rainbow: three turns a second; pure red at the turn, then green a third of a turn on.
    EXPECT_NEAR(glm::distance(dash_colour(6, 0, true, 0.0f, false), glm::vec3(1.6f, 0, 0)), 0.0f,
                1e-5f);
    EXPECT_NEAR(glm::distance(dash_colour(6, 0, true, 1.0f / 9.0f, false), glm::vec3(0, 1.6f, 0)),
                0.0f, 1e-4f);
}

TEST(DashColour, RainbowParticlesKeepTheCacheToTwelveMaterials) {
    Dashes d;
    StandardMaterials& store = *d.w.resource_mut<StandardMaterials>();
    Sparks& s = *d.w.resource_mut<Sparks>();
    // The samples span 0.74 s, a little over two turns of the rainbow at about 90 samples a turn,
    // so a colour for each sample would far exceed twelve. The last argument, true here and false
    // in the test above, asks for the stepped colours.
    for (int i = 0; i < 200; ++i) s.material(dash_colour(6, 0, true, i * 0.00371f, true), store);
    EXPECT_LE(s.mats.size(), 12u);
    // 0.50 and 0.55 truncate alike at 16 times: one entry.
    const auto a = s.material(glm::vec3(0.50f), store);
    const auto b = s.material(glm::vec3(0.55f), store);
    EXPECT_EQ(a.id(), b.id());
    // This is 3.5 times 0.50. The second request would have given 1.925 from its own 0.55, so it
    // reused the entry without changing it.
    EXPECT_EQ(store.get(a)->base_color, glm::vec4(1.75f, 1.75f, 1.75f, 1.0f));
    EXPECT_EQ(store.get(a)->alpha_mode, AlphaMode::Add);
}

TEST(DashSparks, ABurstThenAStreamAndABurstAgainAfterAPause) {
    Dashes d;  // no profile: after-images only by default, so ask for both
    d.profile(3, 0, 0.5f);
    const Entity who = d.character({0, 0, 0});
    // Each wait is the gap since the previous pulse. Gaps of 0.04 s and 0.2 s continue the stream
    // with 18 sparks, while 0.45 s counts as a pause and brings the full 54 again. The running
    // totals are 54, 72, 90 and 144.
    const std::pair<float, std::size_t> pulses[] = {
        {0.0f, 54}, {0.04f, 18}, {0.2f, 18}, {0.45f, 54}};
    std::size_t total = 0;
    for (const auto& [wait, count] : pulses) {
        d.advance(wait);
        d.dash(who);
        d.emit_frame();
        total += count;
        EXPECT_EQ(d.sparks(), total) << wait;
    }
}

TEST(DashSparks, SeveralDashersShareOneRunningBudget) {
    Dashes d;
    d.profile(2, 0, 0.5f);
    // Leaves room for 50 sparks, fewer than the burst of 54 seen above for one dash at this
    // amount, so two dashers cannot both be served in full.
    d.fill(1150);
    const Entity a = d.character({0, 0, 0}), b = d.character({5, 0, 0});
    d.dash(a);
    d.dash(b);
    d.emit_frame();
    EXPECT_EQ(d.sparks(), kSparkBudget);
    // With the budget used up, another dash must add nothing.
    d.dash(a);
    d.emit_frame();
    EXPECT_EQ(d.sparks(), kSparkBudget);
}

TEST(DashSparks, SpraysShareTheBudgetWithinAFrameAndAcrossDashes) {
    struct Case {
        std::size_t alive;
        std::vector<std::uint64_t> sprays;
        std::size_t after;
    };
    // Two sprays of 800 get 800 and then the 400 left; a full budget gives nothing; 1180 plus 5
    // leaves 15 for the spray of 20; a count of 0 makes no spark. No profile is inserted, so
    // sprays do not depend on one.
    const Case cases[] = {
        {0, {800, 800}, 1200}, {1200, {20}, 1200}, {1180, {5, 20}, 1200}, {0, {0}, 0}};
    for (const Case& c : cases) {
        Dashes d;
        d.fill(c.alive);
        for (auto n : c.sprays) d.spray_of(n);
        d.emit_frame();
        EXPECT_EQ(d.sparks(), c.after) << c.alive;
    }
}

TEST(DashSparks, SpraySparksStartAtTheHitAndFlyAlongItsDirection) {
    Dashes d;
    d.spray_of(20);
    d.emit_frame();
    for (auto [s, t] : engine::Query<const Spark&, const engine::Transform&>(d.w)) {
        // Fading has not run, so the sparks have not moved from the hit yet.
        EXPECT_EQ(t.translation, glm::vec3(0, 1, 0));
        EXPECT_GE(s.vel.x, 1.0f);
        EXPECT_LE(s.vel.x, 9.0f);
        EXPECT_GE(s.life, 0.2f);
        EXPECT_LT(s.life, 0.5f);
        // The box's long axis lies along the flight.
        const glm::vec3 along = t.rotation * glm::vec3(0, 0, -1);
        // Both vectors have length 1, so a dot product of 1 means the same direction, not merely
        // the same line.
        EXPECT_NEAR(glm::dot(along, glm::normalize(s.vel)), 1.0f, 1e-4f);
        EXPECT_NEAR(t.scale.z, s.stretch, 1e-6f);
    }
}

TEST(DashFade, GhostsFadeQuadraticallyAndSparksShrinkToNothing) {
    Dashes d;
    d.profile(1, 0, 1.0f);
    d.dash(d.character({0, 0, 0}));
    d.emit_frame();
    auto ghost = engine::Query<const Ghost&>(d.w).single();
    ASSERT_TRUE(ghost);
    const auto mat = ghost->mat;
    // At the full amount of 1.0 an after-image starts at this alpha.
    EXPECT_FLOAT_EQ(d.w.resource<StandardMaterials>()->get(mat)->base_color.a, 0.54f);
    // Made by hand, at rest, so that its life of 0.5 s and stretch of 2 give exact numbers to
    // check.
    const Entity spark = d.w.spawn(Spark{{0, 0, 0}, 0.0f, 0.5f, 2.0f}, engine::Transform{});
    for (int i = 0; i < 15; ++i) {
        d.advance(0.01f);
        d.fade_sys.run();
    }
    // At 0.15 s: half its age, a quarter of its alpha; the spark at 0.15 of 0.5 s.
    EXPECT_NEAR(d.w.resource<StandardMaterials>()->get(mat)->base_color.a, 0.54f * 0.25f, 1e-4f);
    // An age of 0.15 s out of 0.5 s leaves 1 - 0.3 = 0.7 of the size; the long axis starts at the
    // stretch of 2 and so stands at 1.4.
    EXPECT_NEAR(d.w.get<engine::Transform>(spark)->scale.x, 0.7f, 1e-4f);
    EXPECT_NEAR(d.w.get<engine::Transform>(spark)->scale.z, 1.4f, 1e-4f);
    // Sixteen steps and not fifteen: each is a nanosecond short, so thirty in all would stop just
    // before the after-image's 0.3 s, while thirty-one pass it.
    for (int i = 0; i < 16; ++i) {
        d.advance(0.01f);
        d.fade_sys.run();
    }
    EXPECT_EQ(d.ghosts(), 0u);
    EXPECT_FALSE(d.w.alive(spark) && d.w.get<Spark>(spark)->age >= 0.5f);
}

TEST(DashGhost, CopiesVisiblePartsInTheirPoseAndFreezesSharedJointsOnce) {
    Dashes d;
    // No system computes global transforms here, so the poses given at spawning are what the
    // after-image copies.
    d.profile(1, 0, 0.5f);
    engine::World& w = d.w;
    const auto mesh = w.resource<Sparks>()->mesh;
    const Entity body = d.character({0, 0, 0});
    const auto at = [](glm::vec3 p) {
        return engine::GlobalTransform{glm::translate(glm::mat4(1.0f), p)};
    };
    const Entity joint = w.spawn(at({0, 1, 0}));
    const Entity rigid =
        w.spawn(engine::render::Mesh3d{mesh}, engine::InheritedVisibility{true}, at({2, 0, 0}));
    const Entity hidden =
        w.spawn(engine::render::Mesh3d{mesh}, engine::InheritedVisibility{false}, at({3, 0, 0}));
    const Entity skinned_a =
        w.spawn(engine::render::Mesh3d{mesh}, engine::InheritedVisibility{true}, at({0, 0, 0}),
                engine::render::SkinnedMesh{{}, {joint}});
    // Lists the joint twice, and skinned_a lists it once: three references that must all lead to
    // one frozen copy.
    const Entity skinned_b =
        w.spawn(engine::render::Mesh3d{mesh}, engine::InheritedVisibility{true}, at({0, 0, 0}),
                engine::render::SkinnedMesh{{}, {joint, joint}});
    for (Entity e : {joint, rigid, hidden, skinned_a, skinned_b}) engine::set_parent(w, e, body);
    d.dash(body);
    d.emit_frame();
    auto root = engine::Query<Entity, engine::With<Ghost>>(w).single();
    ASSERT_TRUE(root);
    const auto* kids = w.get<engine::Children>(*root);
    ASSERT_NE(kids, nullptr);
    // Three copies of meshes and one frozen joint; the hidden part left none.
    std::size_t copies = 0;
    std::vector<Entity> frozen;
    for (Entity k : kids->list) {
        if (const auto* skin = w.get<engine::render::SkinnedMesh>(k))
            frozen.insert(frozen.end(), skin->joints.begin(), skin->joints.end());
        if (w.has<engine::render::Mesh3d>(k)) ++copies;
        if (w.has<engine::render::Mesh3d>(k) && !w.has<engine::render::SkinnedMesh>(k))
            EXPECT_EQ(w.get<engine::Transform>(k)->translation, glm::vec3(2, 0, 0));
    }
    EXPECT_EQ(copies, 3u);
    // The copies and the frozen joint all hang directly under the after-image's root.
    EXPECT_EQ(kids->list.size(), 4u);
    // Stops the test on a wrong size, since the next lines index all three entries.
    ASSERT_EQ(frozen.size(), 3u);
    EXPECT_EQ(frozen[0], frozen[1]);
    EXPECT_EQ(frozen[1], frozen[2]);
    EXPECT_NE(frozen[0], joint);
    EXPECT_EQ(w.get<engine::Transform>(frozen[0])->translation, glm::vec3(0, 1, 0));
    // The character moving on leaves the frozen joint where it was.
    *w.get_mut<engine::GlobalTransform>(joint) = at({9, 9, 9});
    EXPECT_EQ(w.get<engine::Transform>(frozen[0])->translation, glm::vec3(0, 1, 0));
}

// Two after-images of one character, a frame apart: each copies the tree breadth first (the
// children in their order, then the grandchildren) and freezes joints of its own.
TEST(DashGhost, EachAfterImageCopiesTheTreeInOrderWithJointsOfItsOwn) {
    Dashes d;
    d.profile(1, 0, 0.5f);
    engine::World& w = d.w;
    const auto mesh = w.resource<Sparks>()->mesh;
    const Entity body = d.character({0, 0, 0});
    // The x position serves as a label, so the copies can be told apart by their translation.
    const auto part = [&](float x, Entity parent) {
        const Entity e =
            w.spawn(engine::render::Mesh3d{mesh}, engine::InheritedVisibility{true},
                    engine::GlobalTransform{glm::translate(glm::mat4(1.0f), {x, 0, 0})});
        engine::set_parent(w, e, parent);
        return e;
    };
    // Has no parent, so it lies outside the character's tree and is reached only through the skin
    // that names it.
    const Entity joint = w.spawn(engine::GlobalTransform{});
    // The order of these calls fixes the order of the children: arm 1, skinned 0, leg 3, with hand
    // 2 below the arm.
    const Entity arm = part(1, body);
    const Entity skinned = part(0, body);
    w.insert(skinned, engine::render::SkinnedMesh{{}, {joint}});
    part(3, body);  // a leg
    part(2, arm);   // a hand
    std::vector<Entity> roots;
    // Fading never runs, so the first after-image is still alive when the second is made.
    for (int n = 0; n < 2; ++n) {
        d.dash(body);
        d.emit_frame();
        // The query does not tell new from old, so a root counts as new when the list does not
        // hold it yet.
        for (const Entity r : engine::Query<Entity, engine::With<Ghost>>(w))
            if (std::find(roots.begin(), roots.end(), r) == roots.end()) roots.push_back(r);
    }
    ASSERT_EQ(roots.size(), 2u);
    for (const Entity root : roots) {
        const auto* kids = w.get<engine::Children>(root);
        ASSERT_NE(kids, nullptr);
        ASSERT_EQ(kids->list.size(), 5u);  // four meshes and the frozen joint
        std::vector<float> rigid;
        for (Entity k : kids->list) {
            if (const auto* skin = w.get<engine::render::SkinnedMesh>(k)) {
                ASSERT_EQ(skin->joints.size(), 1u);
                // The joint belongs to this very root, so the two after-images cannot be sharing
                // one.
                EXPECT_EQ(w.get<engine::Parent>(skin->joints[0])->entity, root);
            } else if (w.has<engine::render::Mesh3d>(k)) {
                rigid.push_back(w.get<engine::Transform>(k)->translation.x);
            }
        }
        // Breadth first gives 1, 3, 2; going down each branch first would give 1, 2, 3. The
        // skinned copy is not in this list, as the branch above takes it.
        EXPECT_EQ(rigid, (std::vector<float>{1, 3, 2}));
    }
}

}  // namespace
}  // namespace vorl::dashfx
