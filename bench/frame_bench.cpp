// bench-deps: vorl_level vorl_light vorl_props vorl_col vorl_gfx vorl_game vorl_engine_render
// The match frame on the sample arena, headless, as the program draws it: the map with its
// lightmaps, the sky, the props and the cloth flag, seen from the first spawn point. One case per
// graphics setting (settings_of), at 1280x720 and 640x360, the program's graphics systems applying
// it. Each frame is waited for (its picture is read back), so the time is the whole frame; cpu_ms
// is the processor time of all threads (the software rasteriser's included) per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "arena_world.hpp"
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "gfx/gfx.hpp"
#include "level/level.hpp"
#include "light/light.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "props/props.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

// The graphics settings of each case: the standard settings (ENHANCED, MSAA 4X, anisotropy 8)
// with each anti-aliasing choice, the other two presets, and the standard settings without
// anisotropic filtering, which a software rasteriser pays most for.
enum class Look { AaOff, Fxaa, Msaa4, Original, Ultra, Msaa4NoAniso };

gfx::Settings settings_of(Look look) {
    gfx::Settings s;
    if (look == Look::AaOff) s.aa = gfx::kAaOff;
    if (look == Look::Fxaa) s.aa = gfx::kFxaa;
    if (look == Look::Original) gfx::settings_from_preset(s, 0);
    if (look == Look::Ultra) gfx::settings_from_preset(s, 2);
    if (look == Look::Msaa4NoAniso) s.aniso = 1;
    return s;
}

struct Arena {
    App app;
    Handle<Image> target;

    Arena(Look look, uint32_t width, uint32_t height) {
        app.add_plugins(RenderPlugin{}, level::LevelPlugin{phase::MatchStart{}},
                        props::PropsPlugin{phase::MatchStart{}}, light::LightPlugin{},
                        gfx::GfxPlugin{});
        World& w = app.world();
        bench::load_arena(w);
        profile::Profile profile = profile::default_profile();
        profile.graphics = settings_of(look);
        w.insert_resource(profile);
        w.insert_resource(game::Settings{});
        target = w.resource_mut<Assets<Image>>()->add(image::render_target(width, height, true));
        // Where the match camera stands without a character: over the first spawn point.
        const auto spawns = level::spawn_points(*w.resource<level::Level>());
        const glm::vec3 at =
            (spawns.empty() ? glm::vec3(0) : spawns[0].position) + glm::vec3(0, 1.7f, 0);
        const glm::vec3 dir = glm::normalize(
            (spawns.empty() ? glm::vec3(0, 0, -1) : spawns[0].direction) + glm::vec3(0, -0.25f, 0));
        Camera3dBundle cam;
        cam.camera.target.image = target;
        cam.projection = Perspective{2.0f * std::atan(9.0f / 16.0f), 0.05f, 1000.0f};
        w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping,
                Transform::from_translation(at).looking_at(at + dir));
        (void)w.run_schedule(phase::MatchStart{});
        w.flush_commands();
        for (int i = 0; i < 5; ++i) frame();
    }

    void frame() {
        app.update();
        RenderState* rs = app.world().resource_mut<RenderState>();
        auto picture = rs->renderer->read_texture(rs->texture(app.world(), target.id()));
        benchmark::DoNotOptimize(picture);
    }
};

// CPU time of the whole process (every rasteriser thread included), in ms.
double process_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_ArenaFrame(benchmark::State& state) {
    Arena arena(Look(state.range(0)), uint32_t(state.range(1)), uint32_t(state.range(2)));
    // VORL_BENCH_SHOTS names a folder that receives the picture of every case, to compare.
    if (const char* dir = std::getenv("VORL_BENCH_SHOTS")) {
        RenderState* rs = arena.app.world().resource_mut<RenderState>();
        auto picture =
            rs->renderer->read_texture(rs->texture(arena.app.world(), arena.target.id()));
        if (picture)
            (void)save_screenshot(*picture, std::string(dir) + "/look" +
                                                std::to_string(state.range(0)) + "_" +
                                                std::to_string(state.range(1)) + ".png");
    }
    Renderer& renderer = *arena.app.world().resource_mut<RenderState>()->renderer;
    const bool passes = std::getenv("VORL_GPUTIME") != nullptr;
    renderer.set_gpu_timing(passes);
    std::map<std::string, double> pass_ms;
    size_t timed = 0;
    const double cpu_start = process_cpu_ms();
    for (auto _ : state) {
        arena.frame();
        for (auto& frame : renderer.gpu_timings()) {
            for (auto& [name, ms] : frame) pass_ms[name] += ms;
            ++timed;
        }
    }
    for (auto& [name, ms] : pass_ms) state.counters["gpu_" + name] = ms / double(timed);
    state.counters["cpu_ms"] = (process_cpu_ms() - cpu_start) / double(state.iterations());
    const FrameStats& stats = arena.app.world().resource<RenderState>()->last_stats;
    state.counters["draws"] = double(stats.draws);
}

void looks(benchmark::internal::Benchmark* b) {
    b->ArgNames({"look", "w", "h"});
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 360}})
        for (Look l : {Look::AaOff, Look::Fxaa, Look::Msaa4, Look::Original, Look::Ultra,
                       Look::Msaa4NoAniso})
            b->Args({int64_t(l), w, h});
}

}  // namespace

BENCHMARK(BM_ArenaFrame)
    ->Apply(looks)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
