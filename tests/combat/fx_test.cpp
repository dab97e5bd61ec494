// Effect sprites and lifetimes on bare worlds: what each request spawns, how sprites drift, grow,
// fade, face the camera and end, and how lifetimes remove their entities with their children.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/quaternion.hpp>

#include "combat/detail/fx_systems.hpp"
#include "support/arms.hpp"

namespace vorl::combat {
namespace {

using engine::Entity;
using engine::render::AlphaMode;
using engine::render::MeshMaterial3d;
using engine::render::StandardMaterial;

struct Sprites : arms::Frames {
    Sprites() {
        message<Vfx>();
        w.insert_resource(Fx{});
        w.insert_resource(StandardMaterials{});
        w.insert_resource(game::Settings{});
        add(&spawn_sprites);
        add(&update_sprites);
    }
    std::vector<Entity> sprites() {
        std::vector<Entity> out;
        for (auto [e, s] : engine::Query<Entity, const Sprite&>(w)) out.push_back(e);
        return out;
    }
    const StandardMaterial& material(Entity e) {
        return *w.resource<StandardMaterials>()->get(
            w.get<MeshMaterial3d<StandardMaterial>>(e)->material);
    }
};

TEST(Sprites, EachRequestKindSpawnsItsQuads) {
    // The first draw steps the seed once: xorshift(0x9e3779b9) >> 8 over 2^24.
    std::uint32_t x = 0x9e3779b9u;
    const float first = detail::draw(x);
    std::uint32_t y = 0x9e3779b9u;
    y ^= y << 13;
    y ^= y >> 17;
    y ^= y << 5;
    EXPECT_EQ(x, y);
    EXPECT_FLOAT_EQ(first, static_cast<float>(y >> 8) / 16777216.0f);

    Sprites s;
    s.dt = 0.0f;
    s.write(Vfx{Spark{{1, 2, 3}, {0, 1, 0}}});
    s.frame();
    ASSERT_EQ(s.sprites().size(), 1u);
    const Entity spark = s.sprites()[0];
    EXPECT_EQ(s.w.get<engine::Transform>(spark)->translation, glm::vec3(1, 2.05f, 3));
    EXPECT_FLOAT_EQ(s.w.get<Sprite>(spark)->life, 0.3f);
    EXPECT_EQ(s.w.get<Sprite>(spark)->velocity, glm::vec3(0, 0.3f, 0));
    EXPECT_EQ(s.material(spark).alpha_mode, AlphaMode::Add);
    EXPECT_TRUE(s.material(spark).unlit);

    s.w.resource_mut<game::Settings>()->realistic_blood = false;
    s.write(Vfx{Blood{{0, 1, 0}, {1, 0, 0}, 20}});
    s.frame();
    EXPECT_EQ(s.sprites().size(), 7u);
    s.w.resource_mut<game::Settings>()->realistic_blood = true;  // the gore spray shows it
    s.write(Vfx{Blood{{0, 1, 0}, {1, 0, 0}, 20}});
    s.frame();
    EXPECT_EQ(s.sprites().size(), 7u);

    // A cloud of no size: fourteen quads of size 0 at its point, lasting 70-100 % of its time.
    s.write(Vfx{Smoke{{5, 0, 5}, 0.0f, 10.0f}});
    s.frame();
    int smoke = 0;
    for (Entity e : s.sprites()) {
        const Sprite& sprite = *s.w.get<Sprite>(e);
        if (sprite.life < 1.0f) continue;
        ++smoke;
        EXPECT_EQ(s.w.get<engine::Transform>(e)->translation, glm::vec3(5, 0, 5));
        EXPECT_EQ(sprite.size_start, 0.0f);
        EXPECT_GE(sprite.life, 7.0f);
        EXPECT_LE(sprite.life, 10.0f);
        EXPECT_EQ(s.material(e).alpha_mode, AlphaMode::Blend);
    }
    EXPECT_EQ(smoke, 14);
}

TEST(Sprites, BloodSpraysAlongTheHitFromAroundItsPoint) {
    Sprites s;
    s.dt = 0.0f;
    s.w.resource_mut<game::Settings>()->realistic_blood = false;
    const glm::vec3 point(0, 1, 0), dir(1, 0, 0);
    s.write(Vfx{Blood{point, dir, 20}});
    s.frame();
    const std::vector<Entity> drops = s.sprites();
    ASSERT_EQ(drops.size(), 6u);
    for (Entity e : drops) {
        const Sprite& d = *s.w.get<Sprite>(e);
        // Thrown at twice the hit's direction plus a jitter, from the point moved by a share of
        // the same jitter; mostly up rather than down.
        const glm::vec3 jitter = d.velocity / 2.0f - dir;
        const glm::vec3 from = s.w.get<engine::Transform>(e)->translation;
        EXPECT_NEAR(glm::length(from - (point + 0.15f * jitter)), 0.0f, 1e-4f);
        EXPECT_GE(jitter.x, -0.5f);
        EXPECT_LT(jitter.x, 0.5f);
        EXPECT_GE(jitter.y, -0.3f);
        EXPECT_LT(jitter.y, 0.7f);
        EXPECT_FLOAT_EQ(d.life, 0.7f);
        EXPECT_GE(d.size_start, 0.15f);
        EXPECT_LT(d.size_start, 0.25f);
        EXPECT_GE(d.size_end, 0.5f);
        EXPECT_LT(d.size_end, 0.8f);
    }
}

TEST(Sprites, DriftGrowFadeFaceTheCameraAndEndWithTheirLife) {
    Sprites s;
    const glm::quat turned = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    engine::GlobalTransform camera;
    camera.matrix = glm::mat4_cast(turned);
    s.w.spawn(camera, engine::render::Camera3d{});
    s.write(Vfx{Spark{{0, 0, 0}, {0, 1, 0}}});
    s.dt = 0.0f;
    s.frame();
    const Entity e = s.sprites().at(0);
    s.dt = 0.1f;
    s.frame();
    // A third of its life: a third of the way from 0.25 to 0.6 m, two thirds opaque.
    const engine::Transform& t = *s.w.get<engine::Transform>(e);
    EXPECT_NEAR(t.scale.x, 0.25f + 0.35f / 3.0f, 1e-5f);
    EXPECT_NEAR(s.material(e).base_color.a, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(t.translation.y, 0.05f + 0.3f * 0.1f, 1e-6f);
    EXPECT_NEAR(s.w.get<Sprite>(e)->velocity.y, 0.3f * 0.7f, 1e-6f);
    EXPECT_NEAR(std::abs(glm::dot(t.rotation, turned)), 1.0f, 1e-5f);
    s.dt = 0.25f;  // past its life
    s.frame();
    EXPECT_TRUE(s.sprites().empty());
}

// The one quad every sprite shares: a 1 m square in the XY plane around the origin covered by two
// triangles facing +Z, with the image's top-left texel at its top-left corner.
TEST(Sprites, TheQuadIsAUnitSquareFacingPlusZWithItsImageUpright) {
    const Mesh q = sprite_quad();
    ASSERT_EQ(q.positions.size(), 4u);
    ASSERT_EQ(q.normals.size(), 4u);
    ASSERT_EQ(q.uv0.size(), 4u);
    ASSERT_EQ(q.indices.size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) {
        const glm::vec3 p = q.positions[i];
        EXPECT_EQ(p.z, 0.0f) << i;
        EXPECT_EQ(std::abs(p.x), 0.5f) << i;
        EXPECT_EQ(std::abs(p.y), 0.5f) << i;
        EXPECT_EQ(q.normals[i], glm::vec3(0, 0, 1)) << i;
        EXPECT_EQ(q.uv0[i], glm::vec2(p.x + 0.5f, 0.5f - p.y)) << i;  // v runs down the image
    }
    float area = 0.0f;
    for (std::size_t t = 0; t < 6; t += 3) {
        const glm::vec3 a = q.positions.at(q.indices[t]), b = q.positions.at(q.indices[t + 1]),
                        c = q.positions.at(q.indices[t + 2]);
        const glm::vec3 n = glm::cross(b - a, c - a);
        EXPECT_EQ(n.x, 0.0f) << t;
        EXPECT_EQ(n.y, 0.0f) << t;
        EXPECT_GT(n.z, 0.0f) << t;  // counter-clockwise seen from +Z
        area += 0.5f * n.z;
    }
    EXPECT_EQ(area, 1.0f);
    // And they cover it, not overlap: the corners they share are opposite ones (a diagonal).
    std::vector<std::uint32_t> shared;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::find(q.indices.begin() + 3, q.indices.end(), q.indices[i]) != q.indices.end())
            shared.push_back(q.indices[i]);
    ASSERT_EQ(shared.size(), 2u);
    const glm::vec3 diagonal = q.positions[shared[0]] - q.positions[shared[1]];
    EXPECT_EQ(std::abs(diagonal.x), 1.0f);
    EXPECT_EQ(std::abs(diagonal.y), 1.0f);
}

struct Lifetimes : arms::Frames {
    Lifetimes() { add(&expire); }
};

TEST(Expire, RemovesAnEntityWithItsChildrenWhenItsTimeIsUp) {
    Lifetimes l;
    l.dt = 0.25f;
    const Entity model = l.w.spawn(Lifetime{0.5f});
    const Entity child = l.w.spawn();
    engine::set_parent(l.w, child, model);
    const Entity now = l.w.spawn(Lifetime{0.0f});
    const Entity kept = l.w.spawn(Lifetime{0.3f});
    l.w.remove<Lifetime>(kept);
    l.frame();
    EXPECT_FALSE(l.w.alive(now));
    EXPECT_TRUE(l.w.alive(model));
    l.frame();
    EXPECT_FALSE(l.w.alive(model));
    EXPECT_FALSE(l.w.alive(child));
    for (int i = 0; i < 4; ++i) l.frame();
    EXPECT_TRUE(l.w.alive(kept));
}

}  // namespace
}  // namespace vorl::combat

namespace vorl::combat {
namespace {

// Asks for each effect of the list twice, and for one model file twice.
void ask_twice(engine::ResMut<Fx> fx, effect::FxAssets assets, engine::Commands commands) {
    for (int i = 0; i < 2; ++i) {
        for (const char* name : {"cut", "cut_clip", "absent"})
            EXPECT_FALSE(load_effect_model(*fx, name, engine::Transform{}, assets, commands));
        EXPECT_FALSE(
            spawn_model_file(*fx, "sfx/ef_cut.elu", engine::Transform{}, assets, commands));
    }
}

// An effect model or clip that cannot be parsed is named with its file, once per match, and
// nothing is spawned for it.
TEST(EffectModels, AFileThatCannotBeParsedIsNamedOnce) {
    elu::Model still;
    still.nodes.push_back({});
    const elu::Bytes model = elu::write(still);
    const elu::Bytes cut_model(model.begin(), model.begin() + 10);
    elu::Clip clip;
    const elu::Bytes whole_clip = elu::write_ani(clip);
    const elu::Bytes cut_clip(whole_clip.begin(), whole_clip.end() - 1);
    Fx fx;
    fx.archives = pex::with_overlay(
        {},
        {{"sfx/ef_cut.elu", {pex::OverlayKind::Contents, std::make_shared<pex::Bytes>(cut_model)}},
         {"sfx/ef_still.elu", {pex::OverlayKind::Contents, std::make_shared<pex::Bytes>(model)}},
         {"sfx/ef_still.elu.ani",
          {pex::OverlayKind::Contents, std::make_shared<pex::Bytes>(cut_clip)}}});
    fx.effect_list = {
        {"cut", "sfx/ef_cut.elu", std::nullopt, false, std::nullopt},
        {"cut_clip", "sfx/ef_still.elu", "sfx/ef_still.elu.ani", false, std::nullopt}};
    arms::Frames f;
    f.w.insert_resource(std::move(fx));
    f.w.insert_resource(engine::Assets<engine::render::Mesh>{});
    f.w.insert_resource(engine::Assets<engine::render::SkinnedMeshInverseBindposes>{});
    f.w.insert_resource(engine::Assets<engine::render::Image>{});
    f.w.insert_resource(StandardMaterials{});
    f.w.insert_resource(effect::Clock{});
    f.w.insert_resource(effect::TxaRegistry{});
    f.add(&ask_twice);
    testing::internal::CaptureStderr();
    f.frame();
    f.w.flush_commands();
    const std::string log = testing::internal::GetCapturedStderr();
    for (const std::string line :
         {"effect cut: sfx/ef_cut.elu: elu: truncated",
          "effect cut_clip: sfx/ef_still.elu.ani: ani: truncated",
          "effect absent not in effect_list.xml", "combat: sfx/ef_cut.elu: elu: truncated"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << line << " in:\n" << log;
    }
    EXPECT_EQ(engine::Query<Entity>(f.w).count(), 0u);
}

}  // namespace
}  // namespace vorl::combat
