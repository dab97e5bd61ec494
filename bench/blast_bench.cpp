// bench-deps: vorl_gore vorl_boom vorl_level vorl_light vorl_gfx vorl_game vorl_profile vorl_col
// vorl_engine_render A grenade blast with blood on three bots standing 6 m in front of the camera
// on the sample arena. BM_BlastSimulation: one app update of the blood and explosion systems (and
// the transform propagation their pieces need), no renderer, in the frame of the burst (peak 0) and
// the frame after it (peak 1), when every piece is alive and moving. BM_BlastFrame: the whole
// headless frame at 1280x720 in the frame before the blast (peak 0) and in the frame after the
// burst (peak 1); the ratio of the two is the blast's cost on this machine's rasteriser. Each blast
// starts with the pieces and the light of the one before removed, so one blast is measured, not
// the fading lights of earlier iterations; a first blast in the set-up is not timed. The manual
// time is the timed frame's wall time; the CPU column is the benchmark thread's alone over the
// whole iteration (the untimed frames too), frame_cpu_ms the whole process's (the rasteriser's
// and the scheduler's threads) over the timed frame only, main_cpu_ms the benchmark thread's over
// the timed frame only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include <time.h>

#include "arena_world.hpp"
#include "boom/boom.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "gfx/gfx.hpp"
#include "gore/gore.hpp"
#include "level/level.hpp"
#include "light/light.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

constexpr std::int64_t kStepNs = 16'666'667;

struct Blast {
    App app;
    Handle<Image> target;
    std::vector<glm::vec3> bots;
    bool render = false;

    Blast(bool with_renderer) : render(with_renderer) {
        app.insert_resource(TimeUpdateStrategy{kStepNs});
        if (render) {
            app.add_plugins(RenderPlugin{}, level::LevelPlugin{phase::MatchStart{}},
                            light::LightPlugin{}, gfx::GfxPlugin{});
        } else {
            app.init_asset<Image>();
            app.init_asset<Mesh>();
            app.init_asset<StandardMaterial>();
        }
        app.add_message<combat::Vfx>().add_message<game::CameraShake>();
        app.add_plugins(gore::GorePlugin{}, boom::BoomPlugin{});
        app.configure_sets(Update, SetConfigs::chain_of(gore::GoreSystems{}, boom::BoomSystems{}));
        World& w = app.world();
        bench::load_arena(w);
        w.insert_resource(profile::default_profile());
        w.insert_resource(game::Settings{});
        const auto spawns = level::spawn_points(*w.resource<level::Level>());
        const glm::vec3 feet = spawns.empty() ? glm::vec3(0) : spawns[0].position;
        const glm::vec3 dir = spawns.empty() ? glm::vec3(0, 0, -1) : spawns[0].direction;
        const glm::vec3 side = glm::normalize(glm::cross(dir, glm::vec3(0, 1, 0)));
        const glm::vec3 eye = feet + glm::vec3(0, 1.7f, 0);
        Camera3dBundle cam;
        if (render) {
            target = w.resource_mut<Assets<Image>>()->add(image::render_target(1280, 720, true));
            cam.camera.target.image = target;
        }
        cam.projection = Perspective{2.0f * std::atan(9.0f / 16.0f), 0.05f, 1000.0f};
        w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping,
                Transform::from_translation(eye).looking_at(eye + dir + glm::vec3(0, -0.25f, 0)));
        for (int i = -1; i <= 1; ++i) {
            bots.push_back(feet + 6.0f * dir + 1.2f * float(i) * side);
            const Transform t = Transform::from_translation(bots.back());
            w.spawn(t, GlobalTransform{t.matrix()}, game::Vitals{20, 0, 100, 50});
        }
        (void)w.run_schedule(phase::MatchStart{});
        w.flush_commands();
        for (int i = 0; i < 30; ++i) frame();
        // One blast before any is timed: the rasteriser builds the pieces' programs on their
        // first draw, once a match.
        detonate();
        for (int i = 0; i < 3; ++i) frame();
        clear();
        for (int i = 0; i < 2; ++i) frame();
    }

    void frame() {
        app.update();
        if (!render) return;
        RenderState* rs = app.world().resource_mut<RenderState>();
        auto picture = rs->renderer->read_texture(rs->texture(app.world(), target.id()));
        benchmark::DoNotOptimize(picture);
    }
    // The pieces and the light of the last blast gone (its stains and scorch stay).
    void clear() {
        World& w = app.world();
        std::vector<Entity> doomed;
        const auto gather = [&]<class C>() {
            for (Entity e : Query<Entity, With<C>>(w)) doomed.push_back(e);
        };
        gather.operator()<boom::Puff>();
        gather.operator()<boom::Spark>();
        gather.operator()<boom::Chunk>();
        gather.operator()<boom::Ring>();
        gather.operator()<gore::Droplet>();
        gather.operator()<gore::Mist>();
        gather.operator()<light::Flash>();
        for (Entity e : doomed) w.despawn(e);
    }
    // A new grenade at the bots' feet hurting all three, after the last one's pieces are gone.
    void detonate() {
        clear();
        World& w = app.world();
        w.resource_mut<Messages<boom::Boom>>()->write(
            {bots[1] + glm::vec3(0, 0.2f, 0), 4.0f, true});
        for (const glm::vec3& b : bots)
            w.resource_mut<Messages<combat::Vfx>>()->write(combat::Blood{
                b + glm::vec3(0, 1.1f, 0), b - bots[1] + glm::vec3(0, 0.5f, 0), 60.0f});
    }
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Processor time of the calling thread.
double thread_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// One blast per iteration; the frame timed is the burst's (peak 0) or the next (peak 1).
void BM_BlastSimulation(benchmark::State& state) {
    Blast blast(false);
    double cpu = 0.0;  // processor time of the timed frames, every thread of the process
    for (auto _ : state) {
        blast.detonate();
        if (state.range(0) != 0) blast.frame();
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpu_start = std::clock();
        blast.frame();
        cpu += double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        for (int i = 0; i < 2; ++i) blast.frame();
    }
    World& w = blast.app.world();
    state.counters["frame_cpu_ms"] = 1e3 * cpu / double(state.iterations());
    state.counters["puffs"] = double(Query<Entity, With<boom::Puff>>(w).count());
    state.counters["droplets"] = double(Query<Entity, With<gore::Droplet>>(w).count());
    state.counters["stains"] = double(Query<Entity, With<gore::Stain>>(w).count());
}

// The whole frame before the blast (peak 0) and the one after its burst (peak 1).
void BM_BlastFrame(benchmark::State& state) {
    Blast blast(true);
    const bool peak = state.range(0) != 0;
    double cpu = 0.0;   // processor time of the timed frames, every thread of the process
    double main = 0.0;  // and of this thread alone
    for (auto _ : state) {
        if (peak) {
            blast.detonate();
            blast.frame();
        } else {
            for (int i = 0; i < 4; ++i) blast.frame();  // the last blast's pieces have gone
        }
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpu_start = std::clock();
        const double main_start = thread_seconds();
        blast.frame();
        cpu += double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
        main += thread_seconds() - main_start;
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
        if (peak) {
            blast.frame();
        }
    }
    if (const char* dir = std::getenv("VORL_BENCH_SHOTS")) {
        blast.detonate();
        blast.frame();
        blast.frame();
        RenderState* rs = blast.app.world().resource_mut<RenderState>();
        auto picture =
            rs->renderer->read_texture(rs->texture(blast.app.world(), blast.target.id()));
        if (picture) (void)save_screenshot(*picture, std::string(dir) + "/blast.png");
    }
    state.counters["frame_cpu_ms"] = 1e3 * cpu / double(state.iterations());
    state.counters["main_cpu_ms"] = 1e3 * main / double(state.iterations());
    state.counters["draws"] = double(blast.app.world().resource<RenderState>()->last_stats.draws);
}

}  // namespace

BENCHMARK(BM_BlastSimulation)
    ->ArgName("peak")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlastFrame)
    ->ArgName("peak")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
