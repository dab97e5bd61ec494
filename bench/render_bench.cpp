// bench-deps: vorl_engine_render
// Headless frames on the software rasteriser: 200,000 triangles in 50 draws under 8 point
// lights, and a frame with nothing in it; both 1280x720, timed to the GPU's finish.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/context.hpp"
#include "engine/render/renderer.hpp"

using namespace engine::render;

namespace {

// Times the renderer alone on a frame described as plain data. bench() makes one context,
// renderer, target and mesh on first use and shares them between the benchmarks. make_frame fills
// in the camera and, for the full scene, the draws and lights; run renders that one frame
// repeatedly and waits for the GPU after each timed render.
struct Bench {
    std::unique_ptr<GlContext> context;
    // Declared after the context so that it is destroyed first, while the GL context it needs
    // still exists.
    std::unique_ptr<Renderer> renderer;
    TextureId target = TextureId::None;
    MeshId mesh = MeshId::None;
};

Bench& bench() {
    static Bench b = [] {
        Bench out;
        auto ctx = make_headless_context();
        if (!ctx) {
            std::fprintf(stderr, "%s\n", ctx.error().text.c_str());
            std::abort();
        }
        // The context has to exist before the renderer is created, and moving it into out keeps it
        // alive from then on.
        out.context = std::move(*ctx);
        auto renderer = Renderer::create();
        if (!renderer) {
            std::fprintf(stderr, "%s\n", renderer.error().text.c_str());
            std::abort();
        }
        out.renderer = std::move(*renderer);
        out.target = *out.renderer->create_texture(engine::image::render_target(1280, 720));
        // 26 rows of 80 segments: exactly 4000 triangles a draw.
        out.mesh = *out.renderer->create_mesh(capsule(0.5f, 0.5f, 12, 80));
        return out;
    }();
    return b;
}

Frame make_frame(bool full, uint32_t msaa) {
    Frame f;
    CameraView cam;
    cam.target = bench().target;
    // lookAt gives the world-to-camera matrix; the camera's transform goes the other way, hence
    // the inverse.
    cam.transform =
        glm::inverse(glm::lookAt(glm::vec3(0, 4, 14), glm::vec3(0), glm::vec3(0, 1, 0)));
    cam.msaa = msaa;
    f.cameras.push_back(cam);
    // The empty frame still has its camera and target.
    if (!full) return f;
    for (int i = 0; i < 50; ++i) {
        DrawItem d;
        d.mesh = bench().mesh;
        StandardSurface m;
        // Each draw gets its own colour, and the channels stay within 0 to 1: at i = 49 red is
        // 0.935 and blue 0.31.
        m.base_color = {0.2f + 0.015f * float(i), 0.5f, 0.8f - 0.01f * float(i), 1.0f};
        m.perceptual_roughness = 0.6f;
        d.material = m;
        // A grid of ten columns and five rows; i / 10 is meant as integer division. Draw 23 is in
        // column 3, row 2, so x = -3 and z = -3.
        d.transform = glm::translate(glm::mat4(1), glm::vec3(float(i % 10) * 2.0f - 9.0f, 0.0f,
                                                             float(i / 10) * -2.5f + 2.0f));
        f.items.push_back(d);
    }
    for (int i = 0; i < 8; ++i) {
        PointLightItem p;
        // The lights are spread evenly from x = -8.75 to 8.75, with z cycling through -3, -1 and
        // 1.
        p.position = {float(i) * 2.5f - 8.75f, 2.0f, -3.0f + float(i % 3) * 2.0f};
        p.intensity = 200000.0f;
        p.range = 12.0f;
        f.point_lights.push_back(p);
    }
    return f;
}

void run(benchmark::State& state, bool full, uint32_t msaa = 1) {
    Renderer& r = *bench().renderer;
    // Built once, so describing the scene is not part of the timing.
    const Frame f = make_frame(full, msaa);
    for (int i = 0; i < 3; ++i) (void)r.render(f);  // programs and targets made
    r.finish();
    for (auto _ : state) {
        (void)r.render(f);
        // Rendering may only queue work; without this wait the loop could time the submission
        // alone.
        r.finish();
    }
    state.counters["triangles"] = double(r.stats().triangles);
    state.counters["draws"] = double(r.stats().draws);
}

void BM_Frame200kTriangles50Draws8Lights(benchmark::State& state) {
    run(state, true);
}
// Gives the fixed cost of a frame, to be set against the full scene.
void BM_EmptyFrame(benchmark::State& state) {
    run(state, false);
}
// The same scene with the cameras' default 4x multisampling.
void BM_Frame200kTriangles50Draws8LightsMsaa4(benchmark::State& state) {
    run(state, true, 4);
}

}  // namespace

// Wall-clock time: the rasteriser's own threads do the work, not the calling one.
BENCHMARK(BM_Frame200kTriangles50Draws8Lights)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Frame200kTriangles50Draws8LightsMsaa4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Each of the five repetitions runs for at least a second, and only their aggregates are reported.
BENCHMARK(BM_EmptyFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
