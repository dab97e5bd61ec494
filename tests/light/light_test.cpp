// Character lighting: the graphics fallback, blob shadow levels and placement, the flash life
// and cap, the probes and fill lights, the rim light and the character materials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "light/detail/systems.hpp"
#include "phase/phase.hpp"
#include "support/bmp.hpp"

using namespace vorl;
using namespace engine;
using engine::render::PointLight;
using engine::render::StandardMaterial;

TEST(Graphics, FallbackIsOriginalWithEnhancedOver) {
    const light::Graphics g = light::graphics_of(nullptr);
    EXPECT_FLOAT_EQ(g.light_actors, 0.8f);
    EXPECT_FLOAT_EQ(g.light_dynamic, 0.8f);
    EXPECT_FLOAT_EQ(g.light_shadow, 0.6f);
    EXPECT_FLOAT_EQ(g.explosions, 0.6f);
    profile::Profile p;
    p.graphics.sliders[17] = 0.05f;
    EXPECT_FLOAT_EQ(light::graphics_of(&p).light_shadow, 0.05f);
}

TEST(BlobShadows, LevelsByHeightDeathAndSetting) {
    struct Case {
        float h;
        bool dead;
        float s;
        std::uint32_t level;
    };
    const Case cases[] = {
        {0.0f, false, 0.0f, 0}, {0.0f, false, 0.6f, 3},  {0.0f, true, 0.6f, 2},
        {0.0f, false, 0.8f, 4}, {0.0f, true, 0.8f, 3},   {1.0f, false, 0.6f, 2},
        {2.5f, false, 0.6f, 0}, {9.0f, false, 1.0f, 0},  {2.4f, false, 1.0f, 1},
        {0.0f, false, 1.0f, 5}, {0.0f, false, 0.05f, 1}, {2.0f, true, 0.05f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(light::blob_level(c.h, c.dead, c.s), c.level)
            << "h " << c.h << " dead " << c.dead << " s " << c.s;
}

TEST(BlobShadows, DiscTextureAndSquare) {
    const auto im = light::blob_texture();
    ASSERT_EQ(im.pixels.size(), 32u * 32u * 4u);
    std::size_t visible = 0;
    for (std::size_t i = 3; i < im.pixels.size(); i += 4) visible += im.pixels[i] > 0;
    EXPECT_EQ(visible, 732u);
    EXPECT_EQ(im.pixels[(16 * 32 + 16) * 4 + 3], 253);
    EXPECT_EQ(light::blob_mesh().indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

namespace {

// A world with the lighting group's systems run by hand, frame by frame.
struct Lights {
    App app;
    Lights() {
        app.add_plugins(light::LightPlugin{});
        app.init_asset<render::Mesh>();
        app.init_asset<render::Image>();
        app.init_asset<StandardMaterial>();
        app.insert_resource(game::Settings{});
    }
    World& w() { return app.world(); }
    void profile(float actors, float dynamic, float shadow, float explosions) {
        profile::Profile p;
        auto& s = p.graphics.sliders;
        s[15] = actors, s[16] = dynamic, s[17] = shadow, s[18] = explosions;
        w().insert_resource(p);
    }
    void frame(double seconds = 1.0 / 60.0) {
        w().resource_mut<Time<>>()->advance_by(std::int64_t(seconds * 1e9));
        (void)w().run_schedule(Update);
    }
    template <class... T>
    std::size_t count() {
        return Query<T...>(w()).count();
    }
};

}  // namespace

TEST(Flashes, FadeAndLife) {
    Lights l;
    l.profile(0.8f, 1.0f, 0.6f, 0.6f);
    l.w().resource_mut<Messages<combat::Vfx>>()->write(
        combat::Muzzle{2, {0, 0, 0}, {1, 2, 3}, Entity::null(), ""});
    l.frame(0.0);
    ASSERT_EQ(l.count<const light::Flash&>(), 1u);
    auto [light, flash] = *Query<const PointLight&, const light::Flash&>(l.w()).single();
    EXPECT_FLOAT_EQ(light.intensity, 300000.0f);
    EXPECT_EQ(light.range, 8.0f);
    EXPECT_EQ(l.w().get<Transform>(*Query<Entity, With<light::Flash>>(l.w()).single())->translation,
              glm::vec3(1, 2, 3));  // no owner: the request's own position
    const float expected[] = {188021.0f, 102083.0f, 42187.0f, 8333.0f};
    for (float e : expected) {
        l.frame();
        EXPECT_NEAR(Query<const PointLight&>(l.w()).single()->intensity, e, 30.0f);
    }
    l.frame();
    EXPECT_EQ(l.count<const light::Flash&>(), 0u);
}

TEST(Flashes, CapSourcesAndSwitches) {
    Lights l;
    l.profile(0.8f, 0.5f, 0.6f, 0.0f);
    auto& vfx = *l.w().resource_mut<Messages<combat::Vfx>>();
    for (int i = 0; i < 20; ++i)
        vfx.write(combat::Muzzle{2, {}, {float(i), 0, 0}, Entity::null(), ""});
    l.w().resource_mut<Messages<game::Blast>>()->write({"fx", {0, 0, 0}});
    l.frame(0.0);
    EXPECT_EQ(l.count<const light::Flash&>(), light::kMaxFlashes);  // the first 14, no blast
    EXPECT_FLOAT_EQ(Query<const PointLight&>(l.w()).begin().operator*().intensity, 150000.0f);

    // A full set refuses a new request; all expire together, then a sword flash and a blast
    // (explosions 0: the gameplay message) are made, and the effect message is ignored.
    vfx.write(combat::Muzzle{});
    l.frame();
    EXPECT_EQ(l.count<const light::Flash&>(), light::kMaxFlashes);
    l.frame(0.1);
    EXPECT_EQ(l.count<const light::Flash&>(), 0u);
    vfx.write(combat::Model{Transform::from_xyz(0, 1, 0), "ef_sword_flash"});
    vfx.write(combat::Model{Transform::from_xyz(0, 1, 0), "EF_SWORD_FLASH"});
    l.w().resource_mut<Messages<game::Blast>>()->write({"fx", {0, 0, 0}});
    l.w().resource_mut<Messages<boom::Boom>>()->write(boom::Boom{{0, 0, 0}, 4.0f, true});
    l.frame(0.0);
    std::vector<float> ranges;
    for (const PointLight& p : Query<const PointLight&>(l.w())) ranges.push_back(p.range);
    std::sort(ranges.begin(), ranges.end());
    EXPECT_EQ(ranges, (std::vector<float>{4.0f, 16.0f}));

    // Dynamic lights 0: every flash goes and the frame's requests are not read.
    l.profile(0.8f, 0.0f, 0.6f, 0.0f);
    vfx.write(combat::Spark{{0, 0, 0}, {0, 1, 0}});
    l.frame();
    EXPECT_EQ(l.count<const light::Flash&>(), 0u);
}

TEST(Flashes, OwnerPlacementAndHeavyExplosions) {
    Lights l;
    l.profile(0.8f, 1.0f, 0.6f, 0.05f);
    Entity owner =
        l.w().spawn(GlobalTransform{glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0))});
    auto& vfx = *l.w().resource_mut<Messages<combat::Vfx>>();
    vfx.write(combat::Muzzle{2, {0, 0, -2}, {0, 0, 0}, owner, ""});
    vfx.write(combat::Muzzle{2, {0, 0, 0}, {0, 0, 0}, owner, ""});
    l.w().resource_mut<Messages<boom::Boom>>()->write(boom::Boom{{0, 0, 0}, 4.0f, true});
    l.frame(0.0);
    std::vector<glm::vec3> at;
    for (auto [t, f] : Query<const Transform&, const light::Flash&>(l.w()))
        at.push_back(t.translation);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(glm::distance(at[0], glm::vec3(5, 1.3f, -0.7f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(at[1], glm::vec3(5, 1.3f, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(at[2], glm::vec3(0, 0.6f, 0)), 0.0f, 1e-5f);
}

// Where each source puts its flash, identified by its range.
TEST(Flashes, EverySourcePlacesItsFlash) {
    struct Made {
        float range;
        glm::vec3 at;
    };
    auto made = [](Lights& l) {
        std::vector<Made> out;
        for (auto [t, p] : Query<const Transform&, const PointLight&, With<light::Flash>>(l.w()))
            out.push_back({p.range, t.translation});
        return out;
    };
    auto expect_made = [](const std::vector<Made>& got, const std::vector<Made>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (const Made& w : want) {
            const bool found = std::any_of(got.begin(), got.end(), [&](const Made& g) {
                return g.range == w.range && glm::distance(g.at, w.at) < 1e-5f;
            });
            EXPECT_TRUE(found) << "range " << w.range << " at " << w.at.x << "," << w.at.y << ","
                               << w.at.z;
        }
    };
    {
        Lights l;
        l.profile(0.8f, 1.0f, 0.6f, 0.0f);  // explosions 0: the gameplay blast lights
        const Entity owner =
            l.w().spawn(GlobalTransform{glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0))});
        const Entity bare = l.w().spawn();  // no global transform
        auto& vfx = *l.w().resource_mut<Messages<combat::Vfx>>();
        const float nan = std::numeric_limits<float>::quiet_NaN();
        vfx.write(combat::Muzzle{2, {0, 0, -2}, {7, 7, 7}, owner, ""});
        vfx.write(combat::Muzzle{2, {0, 0, -2}, {7, 7, 7}, bare, ""});
        vfx.write(combat::Muzzle{2, {nan, 0, 0}, {7, 7, 7}, owner, ""});
        vfx.write(combat::Model{Transform::from_xyz(2, 3, 4), "ef_sword_flash"});
        vfx.write(combat::Spark{{1, 0, 1}, {0, 2, 0}});  // the normal as given: 0.15 x 2
        l.w().resource_mut<Messages<game::Blast>>()->write({"fx", {0, 0, 10}});
        l.w().resource_mut<Messages<boom::Boom>>()->write(boom::Boom{{3, 0, 0}, 4.0f, false});
        l.frame(0.0);
        expect_made(made(l), {{8, {5, 1.3f, -0.7f}},
                              {8, {7, 7, 7}},
                              {8, {5, 1.3f, 0}},
                              {4, {2, 3, 4}},
                              {3, {1, 0.3f, 1}},
                              {16, {0, 0.4f, 10}}});
    }
    {
        Lights l;
        l.profile(0.8f, 1.0f, 0.6f, 0.6f);  // explosions on: the effect's boom lights
        l.w().resource_mut<Messages<game::Blast>>()->write({"fx", {0, 0, 10}});
        l.w().resource_mut<Messages<boom::Boom>>()->write(boom::Boom{{3, 0, 0}, 4.0f, false});
        l.frame(0.0);
        expect_made(made(l), {{14, {3, 0.6f, 0}}});
    }
}

// The look-up over the probes' cells, which must be the look-up over their grid too.
glm::vec3 sample_both(const light::Probes& probes, glm::vec3 p) {
    light::Probes gridded = probes;
    light::index_probes(gridded);
    EXPECT_FALSE(gridded.grid.first.empty() && !probes.cells.empty());
    light::Probes plain = probes;
    plain.grid = {};
    const glm::vec3 got = light::sample_probes(plain, p);
    EXPECT_EQ(light::sample_probes(gridded, p), got) << p.x << " " << p.y << " " << p.z;
    return got;
}

TEST(Probes, LightmapSamplesAndLookUp) {
    // A page of byte 64: 4 c just above 1, so the brightest colour at a quarter of the range.
    std::vector<std::optional<render::Image>> pages;
    render::Image page = image::solid(2, 2, 64, 0, 255);
    page.srgb = false;
    pages.push_back(page);
    EXPECT_EQ(light::sample_lightmap(pages, 0, {0.5f, 0.5f}), glm::vec3(1, 0, 1));
    EXPECT_EQ(light::sample_lightmap(pages, 1, {0.5f, 0.5f}), glm::vec3(1));  // no such page
    pages[0].reset();
    EXPECT_EQ(light::sample_lightmap(pages, 0, {0.5f, 0.5f}), glm::vec3(1));  // did not decode

    light::Probes probes;
    probes.cells[light::cell_key({0, 0, 0})].push_back({{0, 0, 0}, {0, 0, 0}});
    probes.cells[light::cell_key({4, 0, 0})].push_back({{4, 0, 0}, {1, 1, 1}});
    // At a black sample: weight 1 there, 0 at exactly 4 m; black is lifted to 0.04^0.6.
    EXPECT_NEAR(sample_both(probes, {0, 0, 0}).x, std::pow(0.04f, 0.6f), 1e-5f);
    // Far from every sample: the mean.
    EXPECT_NEAR(sample_both(probes, {30, 0, 0}).x, std::pow(0.5f, 0.6f), 1e-5f);
    // A white sample counts, however little, until it is 4 m off: at 3.9 m it lifts a grey one
    // (a weight of 0.025^2), from 4 m on the look-up is the grey one's alone.
    {
        light::Probes grey;
        grey.cells[light::cell_key({0, 0, 0})].push_back({{0, 0, 0}, glm::vec3(0.5f)});
        const glm::vec3 alone = sample_both(grey, {0, 0, 0});
        const float diagonal = 4.5f / std::sqrt(3.0f);
        for (const glm::vec3 w : {glm::vec3(3.9f, 0, 0), glm::vec3(0, 3.9f, 0),
                                  glm::vec3(4.0f, 0, 0), glm::vec3(diagonal)}) {
            light::Probes two = grey;
            two.cells[light::cell_key(w)].push_back({w, {1, 1, 1}});
            if (glm::length(w) < 3.95f) {
                EXPECT_GT(sample_both(two, {0, 0, 0}).x, alone.x) << w.x << " " << w.y;
            } else {
                EXPECT_EQ(sample_both(two, {0, 0, 0}), alone) << w.x << " " << w.y;
            }
        }
    }
    EXPECT_EQ(light::cell_key({-0.1f, 3.0f, 1e30f}).i, -1);
    EXPECT_EQ(light::cell_key({-0.1f, 3.0f, 1e30f}).j, 1);
    EXPECT_EQ(light::cell_key({-0.1f, 3.0f, 1e30f}).k, 2147483647);
    // At the float limits the cell key is saturated, and its neighbours past the ends do not
    // exist: the look-up finds the sample in the end cell and stays defined.
    light::Probes edge;
    const glm::vec3 far(3.4e38f, -3.4e38f, 3.4e38f);
    edge.cells[light::cell_key(far)].push_back({far, glm::vec3(1.0f)});
    EXPECT_NEAR(sample_both(edge, far).x, 1.0f, 1e-5f);
    EXPECT_NEAR(sample_both(edge, -far).x, std::pow(0.5f, 0.6f), 1e-5f);

    // A map without lightmaps has no samples and the middle grey mean.
    map::Map m;
    m.vertices.resize(3);
    m.polygons = {{0, 0, 3, 0}};
    const light::Probes none = light::make_probes(m);
    EXPECT_TRUE(none.cells.empty());
    EXPECT_EQ(none.mean, glm::vec3(0.5f));
}

namespace {

using test_support::grey_bmp;

map::Vertex at(glm::vec3 cm, glm::vec2 lightmap_uv) {
    map::Vertex v;
    v.position = cm;
    v.lightmap_uv = lightmap_uv;
    return v;
}

}  // namespace

// One polygon over a 2 x 2 page: its sample is the mean of the texels under the mean coordinate
// and under its first three vertices (the fourth is not looked at), each min(4 c, 1)^2.2, and it
// sits at the centroid in metres with Y up.
TEST(Probes, APolygonsSampleIsItsCentroidAndFourLightmapLooks) {
    map::Map m;
    m.lightmaps = {grey_bmp({{0, 64}, {32, 16}})};
    // Texels under the coordinates: (1, 0) byte 64 -> 1; (0, 0) byte 0 -> 0; (1, 1) byte 16 ->
    // (64 / 255)^2.2 = 0.0477758; the mean (0.5333, 0.2667) falls on (1, 0) -> 1.
    m.vertices = {at({100, 200, 600}, {0.9f, 0.1f}), at({400, 200, 600}, {0.1f, 0.1f}),
                  at({100, 500, 600}, {0.6f, 0.6f})};
    m.polygons = {{0, 0, 3, 0}};
    const light::Probes p = light::make_probes(m);
    const light::CellKey cell{0, 2, 1};  // the centroid (200, 300, 600) cm is (2, 6, 3) m
    ASSERT_EQ(p.cells.size(), 1u);
    ASSERT_EQ(p.cells.count(cell), 1u);
    const light::ProbeSample& s = p.cells.at(cell).at(0);
    EXPECT_NEAR(glm::distance(s.position, glm::vec3(2, 6, 3)), 0.0f, 1e-5f);
    const float want = (1.0f + 1.0f + 0.0f + 0.0477758f) / 4.0f;
    EXPECT_NEAR(s.colour.x, want, 1e-5f);
    EXPECT_NEAR(s.colour.z, want, 1e-5f);
    EXPECT_NEAR(p.mean.y, want, 1e-5f);  // one sample: the mean is its colour
}

// The look-up weighs each sample by (1 - d / 4)^2 and falls back on the mean below a total
// weight of 0.05.
TEST(Probes, LookUpWeighsBySquaredFallOffAndFallsBackOnTheMean) {
    light::Probes near;
    near.cells[light::cell_key({1, 0, 0})].push_back({{1, 0, 0}, glm::vec3(0.5f)});
    near.cells[light::cell_key({2, 0, 0})].push_back({{2, 0, 0}, glm::vec3(0.1f)});
    // Weights 0.75^2 and 0.5^2: (0.5625 * 0.5 + 0.25 * 0.1) / 0.8125 = 0.376923, ^0.6.
    EXPECT_NEAR(sample_both(near, {0, 0, 0}).x, 0.556867f, 1e-5f);

    light::Probes lone;
    lone.mean = glm::vec3(0.9f);
    lone.cells[light::cell_key({4.1f, 0, 0})].push_back({{4.1f, 0, 0}, glm::vec3(0.2f)});
    // 3.1 m: weight 0.225^2 = 0.0506, enough: 0.2^0.6. 3.15 m: 0.0452, too little: 0.9^0.6.
    EXPECT_NEAR(sample_both(lone, {1.0f, 0, 0}).x, 0.380731f, 1e-5f);
    EXPECT_NEAR(sample_both(lone, {0.95f, 0, 0}).x, 0.938740f, 1e-5f);

    // Samples spread over cells on every axis, looked up all around them.
    light::Probes spread;
    for (int n = 0; n < 40; ++n) {
        const glm::vec3 q(0.7f * n - 9.0f, 1.3f * (n % 5) - 2.0f, 1.1f * (n % 7) - 3.0f);
        spread.cells[light::cell_key(q)].push_back({q, glm::vec3(n / 40.0f, 0.5f, 1 - n / 40.0f)});
    }
    for (float x = -12.0f; x <= 21.0f; x += 1.7f)
        for (float y = -4.0f; y <= 5.0f; y += 2.9f)
            for (float z = -7.0f; z <= 7.0f; z += 2.3f) sample_both(spread, {x, y, z});
}

TEST(FillLights, ColourApproachesTheProbesAtRateFour) {
    Lights l;
    l.profile(0.8f, 0.8f, 0.0f, 0.6f);
    l.w().insert_resource(light::Probes{});
    // The camera straight above the character: no step towards it.
    l.w().spawn(render::Camera3d{}, Transform::from_xyz(4, 20, 1));
    l.w().spawn(game::Motor{}, GlobalTransform{glm::translate(glm::mat4(1), glm::vec3(4, 0, 1))});
    l.frame();
    l.frame(0.0);
    auto fill = [&] { return *Query<const light::Fill&, const Transform&>(l.w()).single(); };
    EXPECT_NEAR(std::get<0>(fill()).colour.x, 0.659754f, 1e-5f);  // 0.5^0.6, the mean
    EXPECT_NEAR(glm::distance(std::get<1>(fill()).translation, glm::vec3(4, 1.9f, 1)), 0.0f, 1e-5f);

    // The probes darken to 0.1 (0.251189 after the look-up): a quarter second covers
    // 1 - e^-1 of the way, a frame of no time none of it.
    l.w().resource_mut<light::Probes>()->mean = glm::vec3(0.1f);
    l.frame(0.0);
    EXPECT_NEAR(std::get<0>(fill()).colour.x, 0.659754f, 1e-5f);
    l.frame(0.25);
    EXPECT_NEAR(std::get<0>(fill()).colour.x, 0.401491f, 1e-5f);
    EXPECT_NEAR(Query<const PointLight&>(l.w()).single()->color.x, 0.401491f, 1e-5f);
}

TEST(FillLights, FollowCharactersAndSettings) {
    Lights l;
    l.profile(0.8f, 0.8f, 0.0f, 0.6f);
    l.w().insert_resource(light::Probes{});
    l.w().spawn(render::Camera3d{}, Transform::from_xyz(10, 5, 0));
    const Entity hero = l.w().spawn(
        game::Motor{}, GlobalTransform{glm::translate(glm::mat4(1), glm::vec3(0, 2, 0))});
    l.frame();
    ASSERT_EQ(l.count<const light::Fill&>(), 1u);
    l.frame();
    auto [t, p] = *Query<const Transform&, const PointLight&, With<light::Fill>>(l.w()).single();
    EXPECT_NEAR(glm::distance(t.translation, glm::vec3(1.2f, 3.9f, 0)), 0.0f,
                1e-5f);  // towards the camera
    EXPECT_FLOAT_EQ(p.intensity, 120000.0f);
    EXPECT_FALSE(p.affects_lightmapped_meshes);
    EXPECT_NEAR(p.color.x, std::pow(0.5f, 0.6f), 1e-5f);

    l.profile(0.4f, 0.8f, 0.0f, 0.6f);
    l.frame();
    EXPECT_FLOAT_EQ(Query<const PointLight&>(l.w()).single()->intensity, 60000.0f);
    l.w().despawn(hero);
    l.frame();
    EXPECT_EQ(l.count<const light::Fill&>(), 0u);
}

TEST(FillLights, ProbesFollowALevelChange) {
    Lights l;
    level::Level lv;
    l.w().insert_resource(lv);
    (void)l.w().run_schedule(phase::MatchStart{});
    l.w().flush_commands();
    ASSERT_NE(l.w().resource<light::Probes>(), nullptr);
    l.w().resource_mut<light::Probes>()->mean = glm::vec3(0.25f);
    l.frame();
    EXPECT_EQ(l.w().resource<light::Probes>()->mean, glm::vec3(0.25f)) << "not rebuilt needlessly";
    l.w().insert_resource(lv);  // a quest sector change reads the next map
    l.frame();
    EXPECT_EQ(l.w().resource<light::Probes>()->mean, glm::vec3(0.5f));
}

TEST(BlobShadows, SpawnPlaceAndRemove) {
    Lights l;
    l.profile(0.0f, 0.8f, 0.6f, 0.6f);
    (void)l.w().run_schedule(phase::MatchStart{});
    l.w().flush_commands();
    // A floor at y = 0 and a slope to the east.
    const col::Face faces[] = {{{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}},
                               {{-10, 0, -10}, {10, 0, 10}, {10, 0, -10}}};
    l.w().insert_resource(col::build(faces));
    const Entity hero = l.w().spawn(
        game::Motor{}, GlobalTransform{glm::translate(glm::mat4(1), glm::vec3(0, 1, 0))},
        InheritedVisibility{true});
    l.frame();
    ASSERT_EQ(l.count<const light::Blob&>(), 1u);
    const Entity blob = *Query<Entity, With<light::Blob>>(l.w()).single();
    EXPECT_EQ(*l.w().get<Visibility>(blob),
              Visibility::Hidden);  // first frame: hidden at the origin
    l.frame();
    l.w().flush_commands();
    EXPECT_EQ(*l.w().get<Visibility>(blob), Visibility::Inherited);
    const Transform& t = *l.w().get<Transform>(blob);
    EXPECT_NEAR(t.translation.y, 0.02f, 1e-5f);
    EXPECT_NEAR(t.scale.x, 1.4f, 1e-5f);
    EXPECT_NEAR(glm::dot(t.rotation * glm::vec3(0, 0, 1), glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
    const auto& mats = l.w().resource<light::BlobAssets>()->materials;
    EXPECT_TRUE(l.w().get<render::MeshMaterial3d<StandardMaterial>>(blob)->material ==
                mats[1]);  // level 2

    l.w().insert(hero, game::Dead{});
    l.w().get_mut<GlobalTransform>(hero)->matrix =
        glm::translate(glm::mat4(1), glm::vec3(0, 3.0f, 0));
    l.frame();
    EXPECT_EQ(*l.w().get<Visibility>(blob), Visibility::Hidden);  // beyond 2.5 m

    l.profile(0.0f, 0.8f, 0.0f, 0.6f);
    l.frame();
    EXPECT_EQ(l.count<const light::Blob&>(), 0u);
}

// Characters come, go and change their make-up (which reorders the queries): after every frame
// each one has exactly one fill light and one blob shadow, and nothing serves a character gone.
TEST(FillsAndBlobs, OneOfEachPerCharacterAsTheyComeAndGo) {
    Lights l;
    l.profile(0.8f, 0.8f, 0.6f, 0.6f);
    (void)l.w().run_schedule(phase::MatchStart{});
    l.w().flush_commands();
    l.w().insert_resource(light::Probes{});
    const col::Face floor[] = {{{-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}},
                               {{-50, 0, -50}, {50, 0, 50}, {50, 0, -50}}};
    l.w().insert_resource(col::build(floor));
    l.w().spawn(render::Camera3d{}, Transform::from_xyz(0, 10, 30));
    std::vector<Entity> alive;
    const auto add = [&](float x, bool dead) {
        const Entity e = l.w().spawn(
            game::Motor{}, GlobalTransform{glm::translate(glm::mat4(1), glm::vec3(x, 1, 0))},
            InheritedVisibility{true});
        if (dead) l.w().insert(e, game::Dead{});
        alive.push_back(e);
    };
    const auto check = [&](int step) {
        std::vector<Entity> fills, blobs;
        for (const light::Fill& f : Query<const light::Fill&>(l.w())) fills.push_back(f.target);
        for (const light::Blob& b : Query<const light::Blob&>(l.w())) blobs.push_back(b.target);
        std::vector<Entity> want = alive;
        std::sort(want.begin(), want.end());
        std::sort(fills.begin(), fills.end());
        std::sort(blobs.begin(), blobs.end());
        EXPECT_EQ(fills, want) << "step " << step;
        EXPECT_EQ(blobs, want) << "step " << step;
    };
    for (int n = 0; n < 6; ++n) add(float(n), n % 2 == 1);
    for (int step = 0; step < 4; ++step) {
        l.frame();
        l.frame();
        check(step);
        // The first character dies and moves to the others' table; another goes; two come.
        l.w().insert(alive.front(), game::Dead{});
        l.w().despawn(alive[1]);
        alive.erase(alive.begin() + 1);
        std::rotate(alive.begin(), alive.begin() + 1, alive.end());
        add(10.0f + float(step), step % 2 == 0);
        add(20.0f + float(step), false);
    }
}

TEST(RimLight, FollowsTheCameraAndTheSetting) {
    Lights l;
    const Entity cam = l.w().spawn(render::Camera3d{}, Transform::from_xyz(0, 0, 0));
    l.profile(0.8f, 0.8f, 0.0f, 0.6f);
    l.frame();
    ASSERT_EQ(l.count<const light::Rim&>(), 1u);
    const auto* ambient = l.w().get<render::AmbientLight>(cam);
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->brightness, 220.0f);
    EXPECT_EQ(ambient->color, glm::vec3(1.0f));
    EXPECT_TRUE(ambient->affects_lightmapped);
    auto [dir, t] = *Query<const render::DirectionalLight&, const Transform&>(l.w()).single();
    EXPECT_FLOAT_EQ(dir.illuminance, 2800.0f);
    const glm::vec3 forward = t.forward();
    EXPECT_NEAR(glm::distance(forward, glm::normalize(glm::vec3(0.3f, -0.5f, 0.75f))), 0.0f, 1e-5f);

    l.profile(0.4f, 0.8f, 0.0f, 0.6f);
    l.frame();
    EXPECT_FLOAT_EQ(Query<const render::DirectionalLight&>(l.w()).single()->illuminance, 2800.0f);
    l.profile(0.0f, 0.8f, 0.0f, 0.6f);
    l.frame();
    EXPECT_EQ(l.count<const light::Rim&>(), 0u);
    EXPECT_FALSE(l.w().has<render::AmbientLight>(cam));
}

TEST(CharacterMaterials, SwitchOnlyMeshesOfCharactersUpToSevenLevelsDown) {
    Lights l;
    auto& mats = *l.w().resource_mut<Assets<StandardMaterial>>();
    StandardMaterial unlit;
    unlit.unlit = true;
    StandardMaterial additive = unlit;
    additive.alpha_mode = render::AlphaMode::Add;
    const auto near_h = mats.add(unlit), deep_h = mats.add(unlit), add_h = mats.add(additive),
               map_h = mats.add(unlit);
    const Entity hero = l.w().spawn(game::Motor{});
    Entity at = hero;
    Entity seven, eight;
    for (int depth = 1; depth <= 8; ++depth) {
        const Entity e = l.w().spawn();
        set_parent(l.w(), e, at);
        at = e;
        if (depth == 7) seven = e;
        if (depth == 8) eight = e;
    }
    l.w().insert(seven, render::MeshMaterial3d<StandardMaterial>{near_h});
    l.w().insert(eight, render::MeshMaterial3d<StandardMaterial>{deep_h});
    l.w().insert(hero, render::MeshMaterial3d<StandardMaterial>{add_h});
    l.w().spawn(render::MeshMaterial3d<StandardMaterial>{map_h});

    l.profile(0.8f, 0.8f, 0.0f, 0.6f);
    l.frame();
    auto get = [&](const Handle<StandardMaterial>& h) {
        return *l.w().resource<Assets<StandardMaterial>>()->get(h);
    };
    EXPECT_FALSE(get(near_h).unlit);
    EXPECT_FLOAT_EQ(get(near_h).perceptual_roughness, 0.85f);
    EXPECT_FLOAT_EQ(get(near_h).reflectance, 0.12f);
    EXPECT_TRUE(get(deep_h).unlit);
    EXPECT_TRUE(get(add_h).unlit);
    EXPECT_TRUE(get(map_h).unlit);

    // While lighting stays on, only parts whose material handle is new are looked at: a part
    // given to the character now is lit at the next run; a material made unlit behind the
    // system's back is left alone.
    const auto late_h = l.w().resource_mut<Assets<StandardMaterial>>()->add(unlit);
    const Entity late = l.w().spawn(render::MeshMaterial3d<StandardMaterial>{late_h});
    set_parent(l.w(), late, hero);
    l.w().resource_mut<Assets<StandardMaterial>>()->get_mut(near_h)->unlit = true;
    l.frame();
    EXPECT_FALSE(get(late_h).unlit);
    EXPECT_FLOAT_EQ(get(late_h).reflectance, 0.12f);
    EXPECT_TRUE(get(near_h).unlit);

    l.profile(0.0f, 0.8f, 0.0f, 0.6f);
    l.frame();
    EXPECT_TRUE(get(late_h).unlit);
}
