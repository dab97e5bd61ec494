// bench-deps: vorl_level vorl_light vorl_props vorl_col vorl_map vorl_game vorl_engine_render
// The sample arena at 1280x720, headless: the frame time with the full lighting (map material
// with lightmaps, rim and fill light, eight flashes) against flat unlit materials.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "arena_world.hpp"
#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/render/render.hpp"
#include "game/game.hpp"
#include "level/level.hpp"
#include "level/map_material.hpp"
#include "light/light.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "props/props.hpp"

using namespace vorl;
using namespace engine;
using namespace engine::render;

namespace {

// Times one frame of the same arena scene in two looks, lit and flat. The constructor loads the
// arena, runs the match start schedule, then either adds point lights or swaps the map materials
// through flatten, and draws a few frames before any timing. The timed step is frame(), which ends
// in a read-back of the target, so the GPU's work is counted too. run builds its own Arena outside
// the timed loop, so the setup is not measured.
struct Arena {
    App app;
    Handle<Image> target;

    explicit Arena(bool lit) {
        app.add_plugins(RenderPlugin{}, level::LevelPlugin{phase::MatchStart{}},
                        props::PropsPlugin{phase::MatchStart{}}, light::LightPlugin{});
        World& w = app.world();
        bench::load_arena(w);
        profile::Profile profile;
        // These three values are zero in the flat case. The profile goes in before the MatchStart
        // schedule runs, so systems there can already read it.
        profile.graphics.sliders[15] = lit ? 0.8f : 0.0f;
        profile.graphics.sliders[16] = lit ? 0.8f : 0.0f;
        profile.graphics.sliders[17] = lit ? 0.6f : 0.0f;
        w.insert_resource(profile);
        w.insert_resource(game::Settings{});
        // The camera draws into this image instead of a window, and frame() finds the texture
        // again by the same handle.
        target = w.resource_mut<Assets<Image>>()->add(image::render_target(1280, 720));
        Camera3dBundle cam;
        cam.camera.target.image = target;
        cam.projection = Perspective{1.0f, 0.1f, 500.0f};
        w.spawn(cam.marker, cam.camera, cam.projection, cam.tonemapping,
                Transform::from_xyz(0, 9, -24).looking_at({0, 1, 0}));
        for (int i = 0; i < 4; ++i)
            w.spawn(game::Motor{}, Transform::from_xyz(float(i) * 2.0f - 3.0f, 0, -6),
                    Visibility::Inherited);
        (void)w.run_schedule(phase::MatchStart{});
        // Applies commands still queued before flatten queries the world; entities waiting in the
        // queue would not be found and would keep their map material.
        w.flush_commands();
        if (lit) {
            // The lights stand 3 m apart from x = -10 to x = 11; with a range of 8 m, neighbours
            // overlap.
            for (int i = 0; i < 8; ++i) {
                PointLight p;
                p.intensity = 300000.0f;
                p.range = 8.0f;
                w.spawn(p, Transform::from_xyz(float(i) * 3.0f - 10.0f, 1.5f, -4.0f));
            }
        } else {
            flatten(w);
        }
        // Untimed frames, so that work done on first use falls outside the measurement.
        for (int i = 0; i < 3; ++i) frame();
    }

    // Every map surface drawn with an unlit standard material of its diffuse texture.
    static void flatten(World& w) {
        Query<Entity, const MeshMaterial3d<level::MapMaterial>&> q(w);
        // The swaps are gathered first and applied after the loop, because adding and removing
        // components while the query is being walked could invalidate it.
        std::vector<std::pair<Entity, Handle<StandardMaterial>>> swaps;
        for (auto [e, link] : q) {
            const level::MapMaterial* m =
                w.resource<Assets<level::MapMaterial>>()->get(link.material);
            StandardMaterial s;
            s.unlit = true;
            s.base_color_texture = m->diffuse_texture;
            // Alpha mode and culling are carried over so that the same faces are drawn in the same
            // way and only the shading differs.
            s.alpha_mode = m->alpha_mode();
            s.cull_mode = m->cull();
            swaps.emplace_back(e, w.resource_mut<Assets<StandardMaterial>>()->add(s));
        }
        for (auto& [e, h] : swaps) {
            // Without the removal the entity would hold links to both material types.
            w.remove<MeshMaterial3d<level::MapMaterial>>(e);
            w.insert(e, MeshMaterial3d<StandardMaterial>{h});
        }
    }

    // One frame, waited for: the picture is read back.
    void frame() {
        app.update();
        RenderState* rs = app.world().resource_mut<RenderState>();
        auto picture = rs->renderer->read_texture(rs->texture(app.world(), target.id()));
        benchmark::DoNotOptimize(picture);
    }
};

void run(benchmark::State& state, bool lit) {
    Arena arena(lit);
    for (auto _ : state) arena.frame();
}

void BM_ArenaFullLighting(benchmark::State& state) {
    run(state, true);
}
void BM_ArenaFlatUnlit(benchmark::State& state) {
    run(state, false);
}

}  // namespace

// Wall-clock time includes the wait for the read-back, which the calling thread's CPU time can
// leave out.
BENCHMARK(BM_ArenaFullLighting)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ArenaFlatUnlit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
