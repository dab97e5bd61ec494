// The sword trail: the ribbon of a worked-out blade path, the blade measurement, sampling with
// its power, the life of a trail and its gate, and the sparks of blade hits.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "gfx/settings/settings.hpp"
#include "slashfx/slashfx.hpp"
#include "support/systems.hpp"

namespace vorl::slashfx {
namespace {

using engine::Entity;

// Compares by distance, so one tolerance covers all three axes together. `what` names the point or
// case in the failure text, since a failure inside a loop would otherwise not tell which one it
// was.
void expect_vec(glm::vec3 got, glm::vec3 want, const std::string& what, float eps = 1e-4f) {
    EXPECT_NEAR(glm::distance(got, want), 0.0f, eps)
        << what << ": " << got.x << ", " << got.y << ", " << got.z;
}

// Two samples a tenth of a second apart: the blade (0..1 m up) moved 1 m along x.
Ribbon two_samples() {
    Ribbon r;
    r.team = 0;
    r.life = 100.0f;
    // A sample holds base, tip and time first, and its power last. The power rises from 0 to 1
    // between the two samples, so the tests can see how it is spread over the points in between.
    r.samples.push_back({{0, 0, 0}, {0, 1, 0}, 0.0f, 0.0f, 0.0f});
    r.samples.push_back({{1, 0, 0}, {1, 1, 0}, 0.1f, 0.3f, 1.0f});
    return r;
}

TEST(RibbonMesh, TwoSamplesOfAnArcTrail) {
    const Ribbon r = two_samples();
    TrailGate gate;
    gate.amount = 1.0f;  // lifetime 0.3 s, transparency scale 1
    // Built at time 0.1, the moment of the newest sample, which therefore has age 0 while the
    // oldest has age 0.1.
    const auto mesh = ribbon_mesh(r, gate, 0.1f);
    // Four points: the curve at 0, 1/3 and 2/3 with doubled ends (s = 0.5t + 1.5t^2 - t^3),
    // then the newest sample; two rows each, at 0.55 and 1.0 of the blade.
    const float along[] = {0.0f, 8.0f / 27.0f, 19.0f / 27.0f, 1.0f};
    ASSERT_EQ(mesh.positions.size(), 8u);
    ASSERT_EQ(mesh.colors.size(), 8u);
    const glm::vec3 red(1.6f, 0.35f, 0.2f);
    // Vertices are stored point by point, inner row before outer, so point j owns entries 2j and
    // 2j + 1.
    for (int j = 0; j < 4; ++j) {
        const std::string what = "point " + std::to_string(j);
        expect_vec(mesh.positions[2 * j], {along[j], 0.55f, 0}, what);
        expect_vec(mesh.positions[2 * j + 1], {along[j], 1.0f, 0}, what);
        // Power and time run evenly from sample to sample even though the position follows the
        // curve: point 1 has power 1/3 but lies at x = 8/27.
        const float power = j / 3.0f;
        const float age = 0.1f - j * (0.1f / 3.0f);
        // For point 1 the age is 0.0667, so the fade is (1 - 0.222)^1.5, about 0.686, and the
        // outer alpha is a third of that, about 0.229.
        const float fade = std::pow(1.0f - age / 0.3f, 1.5f);
        EXPECT_NEAR(mesh.colors[2 * j].a, 0.0f, 1e-6f) << what;  // inner row: weight 0
        EXPECT_NEAR(mesh.colors[2 * j + 1].a, power * fade, 1e-5f) << what;
        expect_vec(glm::vec3(mesh.colors[2 * j]), red, what);
        // The outer row is mixed towards white: red (1.6, 0.35, 0.2) becomes (1.68, 0.68, 0.56).
        expect_vec(glm::vec3(mesh.colors[2 * j + 1]), 0.8f * red + glm::vec3(0.4f), what);
    }
    // Each span between neighbouring points is two triangles that share a diagonal. Three spans of
    // six indices make 18, and the next span starts two vertices further on.
    const std::vector<std::uint32_t> quads = {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4, 4, 5, 6, 5, 7, 6};
    EXPECT_EQ(mesh.indices, quads);
}

TEST(RibbonMesh, StylesLifetimesAndColours) {
    struct Case {
        std::uint8_t style, colour;
        bool player;
        float amount;
        std::size_t rows;
        float outer_c;  // the outermost row's fraction of the blade
    };
    // Style 1 has two rows and ends at the tip, while styles 2 and 3 have four and reach slightly
    // past it, to 1.04. The third row asks for colour 1 without being the player, to show that the
    // choice is ignored for others.
    const Case cases[] = {
        {1, 0, false, 0.05f, 2, 1.0f}, {2, 1, true, 0.5f, 4, 1.04f}, {3, 1, false, 1.0f, 4, 1.04f}};
    for (const Case& c : cases) {
        Ribbon r = two_samples();
        r.player = c.player;
        TrailGate gate{true, c.style, c.colour, c.amount};
        const auto mesh = ribbon_mesh(r, gate, 0.1f);
        const std::string what = "style " + std::to_string(c.style);
        ASSERT_EQ(mesh.positions.size(), 4 * c.rows) << what;
        // Two triangles for each pair of neighbouring rows of the three spans, the last one
        // closing on the newest point's outermost row.
        ASSERT_EQ(mesh.indices.size(), 18 * (c.rows - 1)) << what;
        // With two rows the last vertex is 7 and the closing triangle 5, 7, 6; with four rows it
        // is 15 and the triangle 11, 15, 14.
        const auto last = static_cast<std::uint32_t>(4 * c.rows - 1);
        EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.end() - 3, mesh.indices.end()),
                  (std::vector<std::uint32_t>{last - c.rows, last, last - 1}))
            << what;
        // The newest point has age 0: only fire lifts it, by its hash alone.
        const glm::vec3 outer = mesh.positions[4 * c.rows - 1];
        if (c.style != 3) expect_vec(outer, {1.0f, c.outer_c, 0}, what);
        EXPECT_EQ(mesh.colors[0].a, 0.0f) << what;
        // The newest point's outer row: power 1, fade 1, scale 0.6 m + 0.4; flicker 0.7..1.
        const float k = 0.6f * c.amount + 0.4f;
        const float a = mesh.colors[4 * c.rows - 1].a;
        // Each style has its own weight for the outermost row. Style 2 at amount 0.5 has scale
        // 0.7, so its alpha may lie between 0.1225 and 0.175 depending on the flicker. Style 1
        // does not flicker and is checked exactly.
        const float weight = c.style == 1 ? 1.0f : c.style == 2 ? 0.25f : 0.6f;
        if (c.style == 1)
            EXPECT_NEAR(a, weight * k, 1e-5f) << what;
        else
            EXPECT_TRUE(a >= 0.7f * weight * k - 1e-5f && a <= weight * k + 1e-5f) << what << a;
        // Cyan only for the player; everyone else in the team colour.
        const glm::vec3 inner = glm::vec3(mesh.colors[0]);
        expect_vec(inner, c.player ? glm::vec3(0.1f, 1.3f, 1.6f) : glm::vec3(1.6f, 0.35f, 0.2f),
                   what);
    }
    // Amount 0.05: a lifetime of 0.11 s; a point 0.11 s old has faded out.
    Ribbon r = two_samples();
    const auto faded = ribbon_mesh(r, TrailGate{true, 1, 0, 0.05f}, 0.11f);
    EXPECT_NEAR(faded.colors[1].a, 0.0f, 1e-6f);
}

// The blade runs along the middle of the box's longest axis, and the end nearer the origin, where
// the grip is, becomes the base. In the fourth case the box lies below the origin, so the base is
// at -2 and the tip at -90, the reverse of minimum and maximum.
TEST(Blade, TheLongestAxisWithItsNearerEndAsBase) {
    struct Case {
        glm::vec3 min, max, base, tip;
    };
    // Ties go to the earlier axis: the second box is 10 long in both y and z, and y is taken.
    const Case cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, {-1, 0, 0}, {1, 0, 0}},  // a cube: x; equal ends: the minimum
        {{0, -5, -5}, {1, 5, 5}, {0.5f, -5, 0}, {0.5f, 5, 0}},
        {{-1, 2, -1}, {1, 90, 1}, {0, 2, 0}, {0, 90, 0}},
        {{-1, -90, -1}, {1, -2, 1}, {0, -2, 0}, {0, -90, 0}},
        {{0, 0, 10}, {1, 1, 100}, {0.5f, 0.5f, 10}, {0.5f, 0.5f, 100}},
    };
    for (const Case& c : cases) {
        const Blade b = blade_of(c.min, c.max);
        expect_vec(b.base, c.base, "base");
        expect_vec(b.tip, c.tip, "tip");
    }
}

// ---- the systems ----

constexpr float kDt = 0.02f;

// A small world with one swinging weapon. The systems are registered but run by hand, so a test
// decides which one runs and when. `w` must stay the first member: members are initialised in the
// order they are declared, and the systems need it.
struct Arena {
    engine::World w;
    test_support::Sys setup_sys = test_support::add_system(w, &setup);
    test_support::Sys sweep_sys = test_support::add_system(w, &sweep);
    test_support::Sys sparks_sys = test_support::add_system(w, &sparks);
    Entity weapon, blade_mesh;

    Arena() {
        w.init_resource<engine::Time<>>();
        w.init_resource<engine::Assets<engine::render::Mesh>>();
        w.init_resource<engine::Assets<engine::render::StandardMaterial>>();
        w.init_resource<engine::Messages<Hit>>();
        w.init_resource<engine::Messages<dashfx::Spray>>();
        // Runs once, after the resources above are in the world and before any test calls the
        // other systems.
        setup_sys.run();
        // A weapon whose blade mesh is a box 1 m long along y, starting at the grip.
        auto& meshes = *w.resource_mut<engine::Assets<engine::render::Mesh>>();
        const auto box = meshes.add(engine::render::cuboid({0.1f, 1.0f, 0.1f}));
        weapon = w.spawn(engine::GlobalTransform{}, engine::InheritedVisibility{true}, Swing{});
        blade_mesh =
            w.spawn(engine::render::Mesh3d{box},
                    engine::GlobalTransform{glm::translate(glm::mat4(1.0f), {0, 0.5f, 0})});
        // The mesh sits on a child entity, so measuring the weapon has to go through its children.
        engine::set_parent(w, blade_mesh, weapon);
    }
    // Replaces the whole profile resource, so each call sets style, amount, preset and colour
    // anew. The constructor inserts no profile; tests that skip this call run without that step.
    void profile(std::uint8_t style, float amount, std::uint8_t preset = 2,
                 std::uint8_t colour = 0) {
        // A name before `::` is looked up among namespaces and types only, so this method, also
        // called profile, does not hide the namespace.
        profile::Profile p;
        // The order here is amount, colour, style, which differs from the order of the parameters.
        p.slash = {amount, colour, style};
        gfx::settings_from_preset(p.graphics, preset);
        w.insert_resource(std::move(p));
    }
    // One frame with the weapon at x = `x`.
    void frame(float x) {
        w.resource_mut<engine::Time<>>()->advance_by(std::int64_t(kDt * 1e9));
        // The matrix is written directly and only on the weapon. The child mesh keeps its starting
        // one, so the two line up at x = 0, where the tests have the blade measured.
        w.get_mut<engine::GlobalTransform>(weapon)->matrix =
            glm::translate(glm::mat4(1.0f), {x, 0, 0});
        sweep_sys.run();
    }
    std::vector<Entity> trails() {
        std::vector<Entity> out;
        // A trail is an entity of its own that carries a Ribbon; it is found by that component,
        // not through the weapon.
        for (auto [e, r] : engine::Query<Entity, const Ribbon&>(w)) out.push_back(e);
        return out;
    }
};

TEST(Sweep, MeasuresOnceThenSamplesWithThePowerOfTheTipsSpeed) {
    Arena a;
    // The first frame only adds the Blade component. Sampling begins with the next frame, so a
    // test needs at least two frames to see a trail.
    a.frame(0.0f);
    const Blade* b = a.w.get<Blade>(a.weapon);
    ASSERT_NE(b, nullptr);
    expect_vec(b->base, {0, 0, 0}, "base");
    expect_vec(b->tip, {0, 1, 0}, "tip");
    EXPECT_TRUE(a.trails().empty());  // no sample in the measuring frame

    // 2, 4.5 and 7 m/s, then faster still.
    const float steps[] = {0.0f, 2.0f * kDt, 4.5f * kDt, 7.0f * kDt, 20.0f * kDt};
    // The values fit (speed - 2) / 5 held between 0 and 1: 4.5 m/s gives 0.5, 7 m/s gives 1, and
    // 20 m/s stays at 1.
    const float powers[] = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f};
    float x = 0.0f;
    for (int i = 0; i < 5; ++i) {
        x += steps[i];
        a.frame(x);
    }
    // The whole swing feeds a single ribbon, with one sample for each of the five frames after the
    // measuring one.
    ASSERT_EQ(a.trails().size(), 1u);
    const Ribbon& r = *a.w.get<Ribbon>(a.trails()[0]);
    ASSERT_EQ(r.samples.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(r.samples[i].power, powers[i], 1e-3f) << i;
    EXPECT_EQ(*a.w.get<engine::Visibility>(a.trails()[0]), engine::Visibility::Inherited);
    EXPECT_TRUE(a.w.has<engine::render::Mesh3d>(a.trails()[0]));
}

TEST(Sweep, ATrailOutlivesItsSwingThenGoesAndANewSwingStartsANewOne) {
    Arena a;
    a.profile(1, 1.0f);  // lifetime 0.3 s
    // One frame to measure and three to sample.
    for (int i = 0; i < 4; ++i) a.frame(0.1f * i);
    const Entity first = a.trails().at(0);
    a.w.remove<Swing>(a.weapon);
    a.frame(0.0f);
    // Losing the Swing ends the trail but does not delete it. It takes no more samples and stays
    // until it has faded.
    EXPECT_FALSE(a.w.get<Ribbon>(first)->live);
    a.w.insert(a.weapon, Swing{});
    a.frame(0.0f);
    // The old ribbon is no longer live, so the new swing cannot continue it and both exist for a
    // while.
    EXPECT_EQ(a.trails().size(), 2u);
    // Twenty frames of 0.02 s are 0.4 s, longer than the lifetime of 0.3 s, so the first trail is
    // gone. The second stays because its swing is still going on.
    for (int i = 0; i < 20; ++i) a.frame(0.0f);
    EXPECT_FALSE(a.w.alive(first));
    EXPECT_EQ(a.trails().size(), 1u);
}

TEST(Sweep, TheGateClosedRemovesEveryTrailAndMeasuresNothing) {
    // Each row closes the gate for one reason alone: style 0, amount 0, or graphics preset 0.
    const std::tuple<std::uint8_t, float, std::uint8_t> closed[] = {
        {0, 0.5f, 2}, {1, 0.0f, 2}, {1, 0.5f, 0}};
    for (const auto& [style, amount, preset] : closed) {
        Arena a;
        for (int i = 0; i < 3; ++i) a.frame(0.1f * i);
        // Makes sure there is a trail to remove, or the check for none below would prove nothing.
        ASSERT_EQ(a.trails().size(), 1u);
        a.profile(style, amount, preset);
        // With the measurement taken away, an open gate would measure the swinging weapon again in
        // the next frame. That it stays absent shows the gate is checked before measuring.
        a.w.remove<Blade>(a.weapon);
        a.frame(0.5f);
        EXPECT_TRUE(a.trails().empty()) << int(style) << " " << amount;
        EXPECT_FALSE(a.w.has<Blade>(a.weapon));
    }
}

TEST(Sweep, AHiddenWeaponIsNeitherMeasuredNorSampled) {
    Arena a;
    a.w.get_mut<engine::InheritedVisibility>(a.weapon)->visible = false;
    a.frame(0.0f);
    // A visible weapon would have been measured in the first frame and sampled in this one, so
    // both steps had their chance.
    a.frame(0.1f);
    EXPECT_FALSE(a.w.has<Blade>(a.weapon));
    EXPECT_TRUE(a.trails().empty());
}

TEST(HitSparks, OneSprayPerHitAwayFromTheBlowAndLifted) {
    struct Case {
        glm::vec3 dir, spray;
    };
    // The expected direction is the reversed blow plus 0.4 up, then normalised. A blow straight up
    // gives -1 + 0.4 = -0.6, which still points down after normalising, so the lift never turns
    // that spray over.
    const Case cases[] = {{{1, 0, 0}, glm::normalize(glm::vec3(-1, 0.4f, 0))},
                          {{0, -1, 0}, {0, 1, 0}},
                          {{0, 1, 0}, {0, -1, 0}}};
    Arena a;
    const Entity bot = a.w.spawn(game::Team::red());
    // Same team as the bot, so the Player component alone accounts for the different colour.
    const Entity player = a.w.spawn(game::Team::red(), game::Player{});
    a.profile(1, 0.5f, 2, 1);  // cyan
    for (const Case& c : cases)
        a.w.resource_mut<engine::Messages<Hit>>()->write({bot, {0, 1, 0}, c.dir});
    a.w.resource_mut<engine::Messages<Hit>>()->write({player, {0, 1, 0}, {1, 0, 0}});
    a.sparks_sys.run();
    std::vector<dashfx::Spray> out;
    std::uint64_t cursor = 0;
    a.w.resource<engine::Messages<dashfx::Spray>>()->read_from(
        cursor, [&](const dashfx::Spray& s) { out.push_back(s); });
    // An assertion that stops the test, because the lines below index into the sprays. They come
    // out in the order the hits were written, with the player's last.
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        expect_vec(out[i].dir, cases[i].spray, "dir");
        // 14 sparks at amount 0.5; the next test gets 24 at amount 1.
        EXPECT_EQ(out[i].count, 14u);
        expect_vec(glm::vec3(out[i].color), {1.6f, 0.35f, 0.2f}, "bot colour");
    }
    expect_vec(glm::vec3(out[3].color), {0.1f, 1.3f, 1.6f}, "player colour");
}

TEST(HitSparks, CountFollowsTheAmountAndAClosedGateDropsTheHits) {
    Arena a;
    const Entity gone = a.w.spawn();
    // The attacker may be gone by the time its hit is handled. The id then leads to no team and no
    // Player, and the sparks take a fallback colour.
    a.w.despawn(gone);
    auto& hits = *a.w.resource_mut<engine::Messages<Hit>>();
    a.profile(1, 1.0f);
    hits.write({gone, {0, 1, 0}, {1, 0, 0}});
    a.sparks_sys.run();
    // Style 0 closes the gate for the second hit. Running again with the gate open must not bring
    // it back: it was used up while closed, so just the first hit leaves a spray.
    a.profile(0, 1.0f);
    a.w.resource_mut<engine::Messages<Hit>>()->write({gone, {0, 1, 0}, {1, 0, 0}});
    a.sparks_sys.run();
    a.profile(1, 1.0f);
    a.sparks_sys.run();
    std::vector<dashfx::Spray> out;
    std::uint64_t cursor = 0;
    a.w.resource<engine::Messages<dashfx::Spray>>()->read_from(
        cursor, [&](const dashfx::Spray& s) { out.push_back(s); });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].count, 24u);
    expect_vec(glm::vec3(out[0].color), {0.3f, 0.75f, 1.6f}, "a gone attacker sparks blue");
}

}  // namespace
}  // namespace vorl::slashfx
