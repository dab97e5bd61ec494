// bench-deps: vorl_ui vorl_engine_render PkgConfig::EPOXY
// A 1280 × 720 screen of 12 buttons, metal against flat: one frame of the UI (systems, layout,
// draw list) and its draw through the UI pass into an image, read back so the GPU has finished.
#include <benchmark/benchmark.h>

#include "engine/render/context.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_pass.hpp"
#include "ui/ui.hpp"

using namespace vorl::ui;

namespace {

struct Gpu {
    std::unique_ptr<engine::render::GlContext> context;
    std::unique_ptr<engine::ui::UiPass> pass;
};

Gpu& gpu() {
    static Gpu g = [] {
        Gpu out;
        if (auto ctx = engine::render::make_headless_context()) {
            out.context = std::move(*ctx);
            if (auto p = engine::ui::UiPass::create()) out.pass = std::move(*p);
        }
        return out;
    }();
    return g;
}

// The pass reads ids from 2^62 up as glyph atlas pages; the toolkit's fixed ids go under their
// low bits (as in the screen test).
std::uint64_t low(std::uint64_t id) {
    return id & ((std::uint64_t(1) << 48) - 1);
}

struct Screen {
    engine::App app;

    // kind 0: flat buttons, 1: metal buttons, 2: no buttons (the cost of the pass and read-back).
    explicit Screen(int kind) {
        const bool metal = kind == 1;
        app.add_plugins(engine::CorePlugin{});
        app.init_asset<Image>();
        app.add_plugins(engine::ui::TextPlugin{}, vorl::ui::UiPlugin{});
        engine::World& w = app.world();
        w.resource_mut<engine::ui::UiTargets>()->primary = {{1280, 720}, 1};
        w.insert_resource(engine::TimeUpdateStrategy{16'666'667});
        app.add_systems(engine::Update, &hover);

        engine::Commands cmd(w);
        engine::ui::Node root;
        root.width = engine::ui::percent(100);
        root.height = engine::ui::percent(100);
        root.flex_wrap = engine::ui::FlexWrap::Wrap;
        root.align_content = engine::ui::AlignContent::Center;
        root.justify_content = engine::ui::JustifyContent::Center;
        root.column_gap = engine::ui::px(24);
        root.row_gap = engine::ui::px(24);
        cmd.spawn(root).with_children([&](engine::ChildBuilder& page) {
            for (int i = 0; i < (kind == 2 ? 0 : 12); ++i) {
                if (metal) {
                    engine::ui::Node face;
                    face.width = engine::ui::px(380);
                    face.height = engine::ui::px(88);
                    page.spawn(engine::ui::Button{}, face, UiTransform{}, Metal{380, 88, 14});
                } else {
                    spawn(page, card_node(380, 88, 0, 14));
                }
            }
        });
        app.update();
        app.update();
        w.resource<engine::Assets<Image>>()->for_each(
            [](engine::AssetId<Image> id, const Image& im) {
                (void)gpu().pass->set_image(low(id.value), im);
            });
    }

    void frame(benchmark::State& state) {
        app.update();
        engine::ui::DrawList list =
            app.world().resource<engine::ui::UiDrawLists>()->targets.at(0).list;
        for (engine::ui::DrawCmd& c : list.cmds)
            if (c.image & engine::AssetId<Image>::fixed_bit) c.image = low(c.image);
        auto im = gpu().pass->draw_to_image(list, {0.04f, 0.04f, 0.05f, 1});
        if (!im) state.SkipWithError(im.error().text.c_str());
        benchmark::DoNotOptimize(im);
    }
};

void BM_TwelveButtons(benchmark::State& state) {
    if (!gpu().pass) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Screen screen(int(state.range(0)));
    for (auto _ : state) screen.frame(state);
}
BENCHMARK(BM_TwelveButtons)->ArgName("kind")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
