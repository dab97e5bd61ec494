// The sample arena built by the level, props and lighting plugins and drawn headless: the
// picture must show a lit, textured scene, and the props must come out as the data set has
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "level/level.hpp"
#include "level/map_material.hpp"
#include "light/light.hpp"
#include "mkdata.hpp"
#include "pex/temp_game.hpp"
#include "phase/phase.hpp"
#include "props/props.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

// The map and model contents of the sample data set, packed into a temporary game folder.
struct SampleData {
    pex::test::TempGame game;
    pex::Index index;
    SampleData() {
        mkdata::Tree tree;
        mkdata::run_contents(tree);
        EXPECT_TRUE(tree.errors.empty());
        EXPECT_TRUE(mkdata::pack(tree, game.root()).ok());
        index = *pex::open(game.root());
    }
};
SampleData& sample() {
    static SampleData d;
    return d;
}

struct ArenaApp {
    App app;
    Handle<Image> target;
    std::string props_line;

    ArenaApp(uint32_t width, uint32_t height) {
        app.add_plugins(RenderPlugin{}, level::LevelPlugin{phase::MatchStart{}},
                        props::PropsPlugin{phase::MatchStart{}}, light::LightPlugin{});
        World& w = app.world();
        const auto path = map::find_map(sample().index, "arena");
        auto loaded = map::load_map(sample().index, path.value_or(""));
        EXPECT_TRUE(loaded.ok());
        auto collision = col::load(sample().index, path.value_or(""));
        EXPECT_TRUE(collision.ok());
        w.insert_resource(level::Level{std::move(*loaded), sample().index});
        w.insert_resource(std::move(*collision));
        w.insert_resource(game::Settings{});

        target = w.resource_mut<Assets<Image>>()->add(image::render_target(width, height));
        Camera3dBundle cam;
        cam.camera.target.image = target;
        cam.projection = Perspective{1.0f, 0.1f, 500.0f};
        w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping,
                Transform::from_xyz(0, 9, -24).looking_at({0, 1, 0}));
        // A character on the plaza, for its fill light and blob shadow.
        w.spawn(game::Motor{}, Transform::from_xyz(0, 0, -8), Visibility::Inherited);

        testing::internal::CaptureStdout();
        EXPECT_TRUE(w.run_schedule(phase::MatchStart{}).ok());
        props_line = testing::internal::GetCapturedStdout();
        w.flush_commands();
    }
    Image picture() {
        RenderState* rs = app.world().resource_mut<RenderState>();
        (void)rs->context->make_current();
        return *rs->renderer->read_texture(rs->texture(app.world(), target.id()));
    }
};

// Mean brightness (0..255) and the number of distinct colours (4 bits a channel) of a region.
struct Region {
    double mean = 0;
    std::size_t colours = 0;
};
Region region(const Image& im, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    std::set<int> distinct;
    double sum = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* p = &im.pixels[(size_t(y) * im.width + x) * 4];
            sum += 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
            distinct.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
    return {sum / double((x1 - x0) * (y1 - y0)), distinct.size()};
}

}  // namespace

TEST(SampleArena, DrawsLitAndTextured) {
    ArenaApp a(320, 180);
    ASSERT_TRUE(a.app.world().resource<RenderState>()->renderer);
    for (int i = 0; i < 3; ++i) a.app.update();
    const Image im = a.picture();
    if (const char* out = std::getenv("VORL_ARENA_SHOT")) (void)image::save_rgb(im, out);

    const Region ground = region(im, 40, 120, 280, 175);
    EXPECT_GT(ground.mean, 25.0);
    EXPECT_LT(ground.mean, 230.0);
    EXPECT_GT(ground.colours, 20u);
    const Region whole = region(im, 0, 0, 320, 180);
    EXPECT_GT(whole.colours, 60u);
    // The light varies across the map: the two halves of the ground are not alike.
    const Region left = region(im, 0, 100, 160, 180), right = region(im, 160, 100, 320, 180);
    EXPECT_GT(
        std::abs(left.mean - right.mean) + std::abs(double(left.colours) - double(right.colours)),
        2.0);

    // The character got its fill light and blob shadow.
    World& w = a.app.world();
    EXPECT_EQ(Query<const light::Fill&>(w).count(), 1u);
    EXPECT_EQ(Query<const light::Blob&>(w).count(), 1u);
    EXPECT_EQ(Query<const light::Rim&>(w).count(), 1u);

    // The map's geometry lives in the renderer only: drawn three times, held once.
    std::size_t map_meshes = 0;
    for (auto [mesh, is_map] : Query<const Mesh3d&, Has<game::MapEntity>>(w)) {
        const Mesh* data = w.resource<Assets<Mesh>>()->get(mesh.mesh);
        ASSERT_NE(data, nullptr);
        if (!is_map) continue;
        ++map_meshes;
        EXPECT_TRUE(data->render_world_only);
        EXPECT_TRUE(data->positions.empty() && data->indices.empty() && data->uv1.empty());
    }
    EXPECT_GT(map_meshes, 5u);
}

TEST(SampleArena, PropsSkyAndClothFlag) {
    ArenaApp a(32, 32);
    EXPECT_EQ(a.props_line, "4 props: 1 sky, 1 cloth, 1 animated\n");
    World& w = a.app.world();
    EXPECT_GE(Query<const game::MapEntity&>(w).count(), 5u);  // map meshes and prop roots

    // The flag waves: its mesh changes from one frame to the next.
    a.app.update();
    Query<const props::Cloth&, const Children&> cloths(w);
    ASSERT_EQ(cloths.count(), 1u);
    auto [cloth, children] = *cloths.single();
    EXPECT_TRUE(cloth.prepared);
    const Mesh3d* mesh = w.get<Mesh3d>(children.list.front());
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(w.has<NoFrustumCulling>(children.list.front()));
    const auto before = w.resource<Assets<Mesh>>()->get(mesh->mesh)->positions;
    w.resource_mut<Time<>>()->advance_by(250'000'000);
    a.app.update();
    EXPECT_NE(w.resource<Assets<Mesh>>()->get(mesh->mesh)->positions, before);
}
