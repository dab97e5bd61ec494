// bench-deps: vorl_engine_ui vorl_engine
// Text costs of a UI frame with 300 text nodes: nothing changed, one text changed, all new.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/ui/text.hpp"
#include "engine/ui/text_plugin.hpp"

namespace {

using namespace engine::ui;

// Times the relayout of 300 text blocks kept in two parallel vectors, where blocks[i] belongs to
// infos[i]. The constructor mixes strings, fonts, sizes and letter spacings and runs one frame, so
// a benchmark starts with its texts laid out. The benchmarks then edit a section's text, set
// changed and call frame, or call frame alone.
struct Scene {
    TextEngine engine;
    std::vector<ComputedTextBlock> blocks;
    std::vector<TextLayoutInfo> infos;

    Scene() {
        install_ui_fonts(engine.fonts());
        const FontId fonts[] = {FONT_BOLD, FONT_SEMIBOLD, FONT_THIN, FONT_MONO, DEFAULT_FONT};
        for (int i = 0; i < 300; ++i) {
            ComputedTextBlock c;
            TextSection s;
            s.text = i % 3 == 0   ? "KILLS " + std::to_string(i)
                     : i % 3 == 1 ? "GRAPHICS & SOUND"
                                  : "Scoreboard row";
            s.style.font = fonts[i % 5];
            // Seven sizes from 9 to 33 in steps of 4.
            s.style.size = 9.0f + static_cast<float>(i % 7) * 4.0f;
            s.style.letter_spacing = 0.1f * static_cast<float>(i % 4);
            if (s.style.font == FONT_MONO) s.style.features = {{"tnum", 1}};
            c.block.sections.push_back(std::move(s));
            blocks.push_back(std::move(c));
            infos.emplace_back();
        }
        frame();
    }
    int frame() {
        int laid_out = 0;
        // The results are summed and returned so that the benchmarks can hand them to
        // DoNotOptimize.
        for (std::size_t i = 0; i < blocks.size(); ++i)
            laid_out += relayout_text(engine, blocks[i], infos[i], 240.0f, 1.0f);
        engine.end_frame();
        return laid_out;
    }
};

void BM_TextFrameUnchanged(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) benchmark::DoNotOptimize(scene.frame());
}
BENCHMARK(BM_TextFrameUnchanged);

void BM_TextFrameOneChanged(benchmark::State& state) {
    Scene scene;
    int n = 0;
    for (auto _ : state) {
        auto& c = scene.blocks[0];
        // The number differs from the last iteration's, but the strings come round again after
        // 1,000 frames.
        c.block.sections[0].text = "KILLS " + std::to_string(n++ % 1000);
        c.changed = true;
        benchmark::DoNotOptimize(scene.frame());
    }
}
BENCHMARK(BM_TextFrameOneChanged);

void BM_TextFrameAllNew(benchmark::State& state) {
    Scene scene;
    int n = 0;
    for (auto _ : state) {
        for (auto& c : scene.blocks) {
            // The counter runs on across blocks and iterations: T 0 to T 299 first, then from T
            // 300, so no string returns.
            c.block.sections[0].text = "T " + std::to_string(n++);
            c.changed = true;
        }
        benchmark::DoNotOptimize(scene.frame());
    }
}
BENCHMARK(BM_TextFrameAllNew);

}  // namespace
