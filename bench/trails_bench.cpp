// bench-deps: vorl_dashfx vorl_slashfx vorl_level vorl_light vorl_props vorl_col vorl_gfx vorl_game
// vorl_engine_render The glowing effects of a busy fight: 1,200 dash sparks, 4 sword trails
// swinging and 300 blade sparks alive. BM_EffectSimulation: one frame of the effect systems and the
// transform propagation that their movement needs, no renderer. BM_EffectFrame: the whole headless
// frame of the sample arena at 1280x720 with the effects (effects 1) and without them (effects 0),
// each frame waited for; the ratio of the two is the effects' cost on this machine's rasteriser.
#include <benchmark/benchmark.h>

#include <cmath>

#include "arena_world.hpp"
#include "dashfx/dashfx.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "gfx/gfx.hpp"
#include "level/level.hpp"
#include "light/light.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "slashfx/slashfx.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

constexpr int kDashSparks = 1200, kBladeSparks = 300, kTrails = 4;
constexpr std::int64_t kStepNs = 16'666'667;

// The effect scene around `centre`: sparks thrown out of a ring at chest height and topped up
// every frame as they burn out (1,200 cyan dash sparks and 300 gold blade sparks, lives of 0.35
// to 0.85 s), and four blades sweeping circles so that every trail keeps its full length.
struct Effects {
    std::vector<Entity> weapons;
    glm::vec3 centre{0.0f};
    std::uint32_t random = 0x2545F491u;
    Handle<StandardMaterial> dash, blade;

    float next() {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return float(random >> 8) * (1.0f / 16777216.0f);
    }
    void spawn(World& w, glm::vec3 at) {
        centre = at;
        auto& sparks = *w.resource_mut<dashfx::Sparks>();
        auto& materials = *w.resource_mut<Assets<StandardMaterial>>();
        dash = sparks.material({0.1f, 1.3f, 1.6f}, materials);
        blade = sparks.material({1.7f, 1.2f, 0.2f}, materials);
        Commands commands(w);
        const auto box = w.resource_mut<Assets<Mesh>>()->add(cuboid({0.04f, 0.9f, 0.04f}));
        for (int i = 0; i < kTrails; ++i) {
            const Entity weapon =
                commands
                    .spawn(Transform{}, GlobalTransform{}, Visibility::Inherited, slashfx::Swing{})
                    .id();
            commands.spawn(Mesh3d{box}, Transform::from_xyz(0, 0.45f, 0), GlobalTransform{})
                .set_parent(weapon);
            weapons.push_back(weapon);
        }
        w.flush_commands();
        top_up(w);
    }
    // Sparks made up to their numbers again.
    void top_up(World& w) {
        std::size_t alive[2] = {0, 0};
        for (auto [s, m] : Query<const dashfx::Spark&, const MeshMaterial3d<StandardMaterial>&>(w))
            ++alive[m.material.id() == blade.id() ? 1 : 0];
        const auto& sparks = *w.resource<dashfx::Sparks>();
        Commands commands(w);
        for (int kind = 0; kind < 2; ++kind) {
            const std::size_t want = kind == 0 ? kDashSparks : kBladeSparks;
            for (std::size_t i = alive[kind]; i < want; ++i) {
                const float a = 6.2831853f * next(), speed = 2.0f + 5.0f * next();
                const glm::vec3 out(std::cos(a), 0.3f * next(), std::sin(a));
                const glm::vec3 p =
                    centre + glm::vec3(0.35f * out.x, 0.2f + 1.4f * next(), 0.35f * out.z);
                sparks.spawn(commands, kind == 0 ? dash : blade, p, out * speed,
                             1.0f + 0.4f * speed, 0.35f + 0.5f * next());
            }
        }
        w.flush_commands();
    }
    // The blades a step further round their circles.
    void swing(World& w, float t) {
        for (std::size_t i = 0; i < weapons.size(); ++i) {
            const float a = 9.0f * t + 1.57f * float(i);
            Transform* tr = w.get_mut<Transform>(weapons[i]);
            tr->translation = centre + glm::vec3(1.5f * float(i) - 2.25f, 1.2f, -1.0f);
            tr->rotation = glm::angleAxis(a, glm::vec3(0, 0, 1));
        }
    }
    void step(World& w, float t) {
        swing(w, t);
        top_up(w);
    }
};

void add_effects(App& app) {
    app.add_plugins(dashfx::DashFxPlugin{}, slashfx::SlashFxPlugin{});
}

void BM_EffectSimulation(benchmark::State& state) {
    App app;
    app.insert_resource(TimeUpdateStrategy{kStepNs});
    app.init_asset<Mesh>();
    app.init_asset<StandardMaterial>();
    add_effects(app);
    app.update();
    Effects fx;
    fx.spawn(app.world(), glm::vec3(0.0f));
    float t = 0.0f;
    for (int i = 0; i < 30; ++i) {  // the trails fill up
        fx.step(app.world(), t += 1.0f / 60.0f);
        app.update();
    }
    for (auto _ : state) {
        fx.step(app.world(), t += 1.0f / 60.0f);
        app.update();
    }
    state.counters["sparks"] = double(Query<Entity, With<dashfx::Spark>>(app.world()).count());
    state.counters["trails"] = double(Query<Entity, With<slashfx::Ribbon>>(app.world()).count());
}

struct Arena {
    App app;
    Handle<Image> target;
    Effects fx;
    float t = 0.0f;

    Arena(bool effects, uint32_t width, uint32_t height) {
        app.insert_resource(TimeUpdateStrategy{kStepNs});
        app.add_plugins(RenderPlugin{}, level::LevelPlugin{phase::MatchStart{}},
                        light::LightPlugin{}, gfx::GfxPlugin{});
        if (effects) add_effects(app);
        World& w = app.world();
        bench::load_arena(w);
        w.insert_resource(profile::default_profile());
        w.insert_resource(game::Settings{});
        target = w.resource_mut<Assets<Image>>()->add(image::render_target(width, height, true));
        const auto spawns = level::spawn_points(*w.resource<level::Level>());
        const glm::vec3 feet = spawns.empty() ? glm::vec3(0) : spawns[0].position;
        const glm::vec3 dir = spawns.empty() ? glm::vec3(0, 0, -1) : spawns[0].direction;
        const glm::vec3 eye = feet + glm::vec3(0, 1.7f, 0);
        Camera3dBundle cam;
        cam.camera.target.image = target;
        cam.projection = Perspective{2.0f * std::atan(9.0f / 16.0f), 0.05f, 1000.0f};
        w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping,
                Transform::from_translation(eye).looking_at(eye + dir + glm::vec3(0, -0.25f, 0)));
        (void)w.run_schedule(phase::MatchStart{});
        w.flush_commands();
        app.update();
        if (effects) fx.spawn(w, feet + 6.0f * dir);
        for (int i = 0; i < 30; ++i) frame();
    }

    void frame() {
        if (!fx.weapons.empty()) fx.step(app.world(), t += 1.0f / 60.0f);
        app.update();
        RenderState* rs = app.world().resource_mut<RenderState>();
        auto picture = rs->renderer->read_texture(rs->texture(app.world(), target.id()));
        benchmark::DoNotOptimize(picture);
    }
};

void BM_EffectFrame(benchmark::State& state) {
    Arena arena(state.range(0) != 0, 1280, 720);
    if (const char* dir = std::getenv("VORL_BENCH_SHOTS")) {
        RenderState* rs = arena.app.world().resource_mut<RenderState>();
        auto picture =
            rs->renderer->read_texture(rs->texture(arena.app.world(), arena.target.id()));
        if (picture)
            (void)save_screenshot(
                *picture, std::string(dir) + "/effects" + std::to_string(state.range(0)) + ".png");
    }
    for (auto _ : state) arena.frame();
    const FrameStats& stats = arena.app.world().resource<RenderState>()->last_stats;
    state.counters["draws"] = double(stats.draws);
}

}  // namespace

BENCHMARK(BM_EffectSimulation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectFrame)->ArgName("effects")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
