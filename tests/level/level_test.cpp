// The map material's keys, the merging of map polygons into meshes, map spawning with and
// without lightmaps, and the spawn points.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "level/detail/systems.hpp"
#include "level/level.hpp"
#include "level/map_material.hpp"
#include "level/scene.hpp"
#include "support/bmp.hpp"

using namespace vorl;
using engine::render::AlphaMode;
using engine::render::CullMode;

namespace {

// The name is fixed at "m", which is why the texture messages expected further down all start with
// "level: m:".
map::Material flags(bool opacity, bool alpha_test, bool additive, bool two_sided) {
    map::Material m;
    m.name = "m";
    m.use_opacity = opacity;
    m.use_alpha_test = alpha_test;
    m.additive = additive;
    m.two_sided = two_sided;
    return m;
}

// The default normal points up in the map's own Z-up axes, so it must come out as +Y once
// converted.
map::Vertex vertex(glm::vec3 p, glm::vec3 n = {0, 0, 1}) {
    map::Vertex v;
    v.position = p;
    v.normal = n;
    return v;
}

}  // namespace

TEST(MapMaterial, FlagsGiveBlendCullAndParams) {
    struct Case {
        bool opacity, alpha_test, additive, two_sided;
        AlphaMode mode;
        float cutoff, add;
        CullMode cull;
    };
    // Each flag drives its own output: additive beats opacity for the blend mode, the alpha test
    // sets just the cut-off and leaves the mode alone, and two_sided affects just the culling. The
    // last row has alpha test, additive and two-sided together and gives Add, 0.5, 1 and None.
    const Case cases[] = {
        {false, false, false, false, AlphaMode::Opaque, 0.0f, 0.0f, CullMode::Back},
        {true, false, false, false, AlphaMode::Blend, 0.0f, 0.0f, CullMode::Back},
        {false, true, false, false, AlphaMode::Opaque, 0.5f, 0.0f, CullMode::Back},
        {false, false, true, false, AlphaMode::Add, 0.0f, 1.0f, CullMode::Back},
        {false, false, false, true, AlphaMode::Opaque, 0.0f, 0.0f, CullMode::None},
        {true, false, true, false, AlphaMode::Add, 0.0f, 1.0f, CullMode::Back},  // additive wins
        {true, true, false, false, AlphaMode::Blend, 0.5f, 0.0f, CullMode::Back},
        {false, true, true, true, AlphaMode::Add, 0.5f, 1.0f, CullMode::None},
    };
    for (const Case& c : cases) {
        // A failing row is named by its four flags as digits, so 1010 is the opacity plus additive
        // row.
        SCOPED_TRACE(testing::Message() << c.opacity << c.alpha_test << c.additive << c.two_sided);
        const level::MapMaterial m =
            level::make_map_material(flags(c.opacity, c.alpha_test, c.additive, c.two_sided), 4.0f);
        EXPECT_EQ(m.alpha_mode(), c.mode);
        EXPECT_EQ(m.cull(), c.cull);
        EXPECT_EQ(m.key().two_sided, c.two_sided);
        // The layout is x cut-off, y lightmap scale, z additive switch, w zero.
        EXPECT_EQ(m.params, glm::vec4(c.cutoff, 4.0f, c.add, 0.0f));
        // Four floats of params make the 16 bytes.
        EXPECT_EQ(m.uniforms().size(), 16u);
    }
    EXPECT_EQ(level::make_map_material(flags(false, false, false, false), 1.0f).params.y, 1.0f);
}

TEST(MapSpawning, PolygonsMergeByMaterialAndLightmap) {
    map::Map m;
    m.materials = {flags(false, false, false, false), flags(true, false, false, false)};
    // A quad and a triangle on (0, 0), a triangle on (0, 1), one with no material, one on (1, 0).
    m.vertices = {vertex({100, 200, 300}), vertex({200, 200, 300}), vertex({200, 300, 300}),
                  vertex({100, 300, 300}), vertex({0, 0, 0}),       vertex({1, 0, 0}),
                  vertex({0, 1, 0}),       vertex({5, 5, 5}),       vertex({6, 5, 5}),
                  vertex({5, 6, 5})};
    // The fields are material, first vertex, vertex count and lightmap. There are two materials,
    // so index 2 in the fourth polygon is out of range and its triangle must vanish without a
    // group, leaving (0, 0), (0, 1) and (1, 0).
    m.polygons = {{0, 0, 4, 0}, {0, 4, 3, 1}, {0, 7, 3, 0}, {2, 4, 3, 0}, {1, 4, 3, 0}};
    const auto groups = level::group_polygons(m);
    ASSERT_EQ(groups.size(), 3u);

    const level::MeshGroup& g = groups[0];
    EXPECT_EQ(g.material, 0u);
    EXPECT_EQ(g.lightmap, 0u);
    EXPECT_EQ(g.positions.size(), 7u);
    // The quad becomes a fan around its first corner, 0 1 2 and 0 2 3. The triangle's indices are
    // shifted by the four vertices already in the group, giving 4 5 6.
    EXPECT_EQ(g.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g.positions[0], glm::vec3(1, 3, 2));  // cm, Z up -> m, Y up
    // A normal gets the same axis swap as a position but not the division by 100, so it keeps its
    // unit length.
    EXPECT_EQ(g.normals[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(groups[1].lightmap, 1u);
    EXPECT_EQ(groups[1].indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(groups[2].material, 1u);
}

namespace {

// An app holding a small level: one floor quad of a textured material, and a second material
// with a texture name that no polygon uses.
struct SpawnScene {
    engine::App app;

    // `textures`: more materials, one quad each, with these diffuse names; `files`: more
    // entries of the data set.
    explicit SpawnScene(std::vector<pex::Bytes> lightmaps, std::vector<std::string> textures = {},
                        std::vector<std::pair<std::string, pex::OverlayEntry>> files = {}) {
        // There is no render plugin here, so the asset stores that spawn_level fills and the
        // helpers below read are set up by hand, and no GPU is needed.
        app.init_asset<engine::render::Mesh>();
        app.init_asset<engine::render::Image>();
        app.init_asset<level::MapMaterial>();
        level::Level lv;
        // The path shows up in lightmap page messages, while the folder is what texture names are
        // looked up under.
        lv.map.path = "maps/t/t.kt";
        lv.map.folder = "maps/t/";
        map::Material floor = flags(false, false, false, false);
        floor.diffuse_map = "floor.bmp";
        map::Material unused = flags(false, false, false, false);
        unused.diffuse_map = "missing.bmp";
        lv.map.materials = {floor, unused};
        lv.map.vertices = {vertex({0, 0, 0}), vertex({100, 0, 0}), vertex({100, 100, 0}),
                           vertex({0, 100, 0})};
        lv.map.polygons = {{0, 0, 4, 0}};
        for (const std::string& name : textures) {
            map::Material m = flags(false, false, false, false);
            m.diffuse_map = name;
            // The polygon takes the index its material is about to get, so it has to be pushed
            // before the material. The first extra one gets 2, after floor and unused. All quads
            // share vertices 0 to 3.
            lv.map.polygons.push_back({std::uint32_t(lv.map.materials.size()), 0, 4, 0});
            lv.map.materials.push_back(m);
        }
        lv.map.lightmaps = std::move(lightmaps);
        files.emplace_back("maps/t/floor.bmp", contents(bmp()));
        // The overlay lies on an empty index, so a texture can be found just when it is in
        // `files`. By default that is floor.bmp alone, and missing.bmp has no entry.
        lv.data = pex::with_overlay(pex::Index{}, std::move(files));
        app.insert_resource(std::move(lv));
        app.add_systems(engine::Update, &level::spawn_level);
        // This one update runs spawn_level, so messages and file reads happen inside the
        // constructor. A test that captures them must start before it creates the scene.
        app.update();
    }
    static pex::OverlayEntry contents(pex::Bytes b) {
        return {pex::OverlayKind::Contents, std::make_shared<const pex::Bytes>(std::move(b))};
    }
    // A 2 x 2, 24-bit BMP of one colour.
    static pex::Bytes bmp(std::uint8_t v = 64) { return test_support::grey_bmp({{v, v}, {v, v}}); }

    // One copy per spawned map mesh, not per material of the map: the default scene has two
    // materials but gives one entry, since no polygon uses the second.
    std::vector<level::MapMaterial> materials() {
        std::vector<level::MapMaterial> out;
        engine::World& w = app.world();
        engine::Query<const engine::render::MeshMaterial3d<level::MapMaterial>&,
                      engine::With<game::MapEntity>>
            q(w);
        for (const auto& link : q)
            out.push_back(*w.resource<engine::Assets<level::MapMaterial>>()->get(link.material));
        return out;
    }
    // Null means that no image is stored under the handle, which is how a material left with the
    // default image shows up here.
    const engine::render::Image* image(const engine::Handle<engine::render::Image>& h) {
        return app.world().resource<engine::Assets<engine::render::Image>>()->get(h);
    }
};

}  // namespace

TEST(MapSpawning, LightmapPagesAndTheirScale) {
    {  // Lightmapped: the page, decoded raw, at scale 4; the diffuse image raw too.
        SpawnScene s({SpawnScene::bmp(64)});
        auto mats = s.materials();
        ASSERT_EQ(mats.size(), 1u);
        // A page value of 64 at scale 4 is 64 / 255 x 4, about 1.004, so this grey leaves the
        // diffuse texel practically unchanged.
        EXPECT_EQ(mats[0].params.y, 4.0f);
        const auto* page = s.image(mats[0].lightmap_texture);
        ASSERT_NE(page, nullptr);
        // The shader multiplies the stored values in gamma space, so neither image may be decoded
        // from sRGB when sampled.
        EXPECT_FALSE(page->srgb);
        EXPECT_EQ(page->pixels[0], 64);
        // Clamping keeps one border of the page from bleeding into the opposite one, while the
        // diffuse image has to tile.
        EXPECT_EQ(page->sampler->address_u, engine::image::AddressMode::ClampToEdge);
        const auto* diffuse = s.image(mats[0].diffuse_texture);
        ASSERT_NE(diffuse, nullptr);
        EXPECT_FALSE(diffuse->srgb);
        EXPECT_EQ(diffuse->sampler->address_u, engine::image::AddressMode::Repeat);
    }
    for (auto pages : {std::vector<pex::Bytes>{}, std::vector<pex::Bytes>{pex::Bytes{1, 2, 3}}}) {
        // No lightmaps, or a page that does not decode: a white page at scale 1, so the surface
        // shows its texture unchanged.
        SpawnScene s(pages);
        auto mats = s.materials();
        ASSERT_EQ(mats.size(), 1u);
        // The scale must drop along with the page: white at scale 4 would multiply the texture by
        // four instead of one.
        EXPECT_EQ(mats[0].params.y, 1.0f);
        const auto* page = s.image(mats[0].lightmap_texture);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width, 1u);
        EXPECT_EQ(page->pixels, (std::vector<std::uint8_t>{255, 255, 255, 255}));
        EXPECT_FALSE(page->srgb);
    }
}

TEST(MapSpawning, EveryTextureOrPageThatCannotBeUsedIsNamed) {
    testing::internal::CaptureStderr();
    // The page has the BMP signature but ends before the header does. The four textures fail as no
    // extension, not in the packs and undecodable, and the last one loads.
    SpawnScene s({pex::Bytes{'B', 'M', 1}}, {"noext", "gone.png", "bad.png", "../../t/floor.bmp"},
                 {{"maps/t/noext", SpawnScene::contents(SpawnScene::bmp())},
                  {"maps/t/gone.png", {pex::OverlayKind::NotInPacks, nullptr}},
                  {"maps/t/bad.png", SpawnScene::contents({1, 2, 3})}});
    // The whole text is compared, so the order counts too: the page first, then the textures in
    // polygon order. The texture that loads must add no line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "glue: decode .bmp: maps/t/t.kt.lm page 0: truncated BMP header\n"
              "level: m: texture maps/t/noext has no extension naming an image format\n"
              "level: m: texture gone.png not found\n"
              "glue: decode .png: maps/t/bad.png: truncated PNG header\n");
    // Each of them shows the default image; the one found above the map folder has its own.
    const auto mats = s.materials();
    // A failed texture does not cost the surface its mesh: the floor and all four extra quads are
    // still there.
    ASSERT_EQ(mats.size(), 5u);
    std::size_t textured = 0;
    for (const auto& m : mats) textured += s.image(m.diffuse_texture) != nullptr;
    EXPECT_EQ(textured, 2u);
}

// The texture of a material that no polygon uses is not read, even when it is there.
TEST(MapSpawning, TexturesOfUnusedMaterialsAreNotRead) {
    const std::string trace = testing::TempDir() + "level-reads.txt";
    // A trace left by an earlier run must not mix with the reads of this one.
    std::remove(trace.c_str());
    ::setenv("VORL_TRACE", trace.c_str(), 1);
    // missing.bmp is supplied this time, so its absence from the trace shows that it was skipped
    // and not that it could not be found.
    SpawnScene s({SpawnScene::bmp()}, {},
                 {{"maps/t/missing.bmp", SpawnScene::contents(SpawnScene::bmp(9))}});
    ::unsetenv("VORL_TRACE");
    std::ifstream in(trace);
    const std::string reads((std::istreambuf_iterator<char>(in)), {});
    // The lightmap page is no entry either, because its bytes are already held in the level.
    EXPECT_EQ(reads, "maps/t/floor.bmp\n");
}

TEST(SpawnPoints, ChoiceAndConversion) {
    auto dummy = [](std::string name, glm::vec3 p = {}, glm::vec3 d = {0, 1, 0}) {
        return map::Dummy{std::move(name), p, d};
    };
    level::Level lv;
    // With list order kept, the points are spawn_solo_01, spawn and spawn_team1_02. NPC names, the
    // camera and the capitalised Spawn_team1_01 are left out.
    lv.map.dummies = {dummy("spawn_solo_01", {100, 200, 300}, {0, 50, 0}),
                      dummy("spawn_npc_melee_01"),
                      dummy("Spawn_team1_01"),
                      dummy("spawn", {}, {0, 0, 0}),
                      dummy("spawn_team1_02"),
                      dummy("spawn_npc"),
                      dummy("camera")};
    auto points = level::spawn_points(lv);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].position, glm::vec3(1, 3, 2));
    // The direction (0, 50, 0) is brought to unit length and its Y becomes Z.
    EXPECT_EQ(points[0].direction, glm::vec3(0, 0, 1));
    // A zero vector cannot be normalised, so a fixed direction stands in for it.
    EXPECT_EQ(points[1].direction, glm::vec3(0, 0, -1));  // no usable length
    EXPECT_EQ(points[2].position, glm::vec3(0, 0, 0));

    // Only an NPC spawn and another dummy: the first dummy, whatever its name.
    lv.map.dummies = {dummy("spawn_npc_boss", {0, 0, 100}), dummy("camera")};
    points = level::spawn_points(lv);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].position, glm::vec3(0, 1, 0));
    // The fallback to the first dummy belongs to spawn_points; the collecting step itself reports
    // that nothing matched.
    EXPECT_TRUE(level::collect_spawn_dummies(lv.map.dummies).empty());

    lv.map.dummies.clear();
    // With no dummies there is nothing to fall back on, so callers have to cope with an empty
    // list.
    EXPECT_TRUE(level::spawn_points(lv).empty());
}
