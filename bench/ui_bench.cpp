// bench-deps: vorl_engine_ui
// A UI of 2,000 nodes, 300 of them texts: per-frame cost of layout and draw lists when nothing
// changed and when one text changed; the bare layout tree alongside.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/hierarchy.hpp"
#include "engine/ui/layout.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"

using namespace engine;
using namespace engine::ui;

namespace {

// Builds the same kind of UI twice, a column of rows with cells: Scene as entities in an app with
// the text and UI plugins, Tree directly in a LayoutTree. Both constructors finish a first layout,
// so the timed loops start from a settled state. The benchmarks then repeat the frame or the
// computation with nothing changed, with one text or leaf touched, or with a new viewport width.
constexpr int kRows = 100;  // each: one row node and 19 cells; 3 cells of each row are texts
constexpr int kCells = 19;

struct Scene {
    App app;
    std::vector<Entity> texts;

    Scene() {
        app.add_plugins(CorePlugin{}, TextPlugin{}, UiPlugin{});
        // The target size is set by hand, so the layout has a viewport of 1920x1080 at scale 1
        // without a window.
        app.world().resource_mut<UiTargets>()->primary = {{1920, 1080}, 1};
        World& w = app.world();
        Node root;
        root.width = percent(100);
        root.flex_direction = FlexDirection::Column;
        root.row_gap = px(2);
        const Entity r = w.spawn(root, BackgroundColor{Color::srgb(0.1f, 0.1f, 0.1f)});
        // Counts the root. Each full row adds 20, so 99 rows bring it to 1,981 and the last row
        // stops at 18 cells, at exactly 2,000.
        int made = 1;
        for (int i = 0; i < kRows && made < 2000; ++i) {
            Node row;
            row.column_gap = px(4);
            row.padding = UiRect::all(px(2));
            row.align_items = AlignItems::Center;
            const Entity re = w.spawn(row, BorderRadius::all(px(4)),
                                      BackgroundColor{Color::srgb(0.2f, 0.2f, 0.25f)});
            set_parent(w, re, r);
            ++made;
            for (int c = 0; c < kCells && made < 2000; ++c, ++made) {
                Node cell;
                Entity ce;
                // Cells 0, 6, 12 and 18 of a row qualify, so the first 75 rows take all 300 texts
                // and the later rows hold plain boxes only. A text cell gets no fixed size.
                if (c % 6 == 0 && texts.size() < 300) {
                    ce = w.spawn(cell, Text{"Cell " + std::to_string(i * kCells + c)});
                    texts.push_back(ce);
                } else {
                    cell.width = px(40);
                    cell.height = px(16);
                    // Odd cells share the row's spare width; even ones stay at 40 px.
                    cell.flex_grow = c % 2 ? 1.0f : 0.0f;
                    ce = w.spawn(cell, BackgroundColor{Color::srgb(0.8f, 0.4f, 0.1f)});
                }
                set_parent(w, ce, re);
            }
        }
        app.finish_plugins();
        // The first updates do the one-time work before the clock starts.
        for (int i = 0; i < 3; ++i) app.update();
    }
};

void BM_UiFrameUnchanged(benchmark::State& state) {
    Scene s;
    for (auto _ : state) s.app.update();
    // Counts every entity in the world, not just the nodes spawned above.
    state.counters["nodes"] = double(s.app.world().entity_count());
}
BENCHMARK(BM_UiFrameUnchanged)->Unit(benchmark::kMicrosecond);

void BM_UiFrameOneTextChanged(benchmark::State& state) {
    Scene s;
    int n = 0;
    for (auto _ : state) {
        // Entry 150 is cell 12 of row 37, in the middle of the tree. The text differs from the
        // last frame's but keeps its length.
        s.app.world().get_mut<Text>(s.texts[150])->text = "Changed " + std::to_string(n++ % 7);
        s.app.update();
    }
}
BENCHMARK(BM_UiFrameOneTextChanged)->Unit(benchmark::kMicrosecond);

// The bare tree: 2,000 nodes, 300 of them measured leaves.
struct Tree {
    LayoutTree t;
    NodeId root;
    std::vector<NodeId> leaves;
    Tree() {
        Node col;
        col.width = percent(100);
        col.flex_direction = FlexDirection::Column;
        root = t.add(col);
        for (int i = 0; i < kRows; ++i) {
            Node row;
            row.column_gap = px(4);
            const NodeId r = t.add(row);
            t.add_child(root, r);
            for (int c = 0; c < kCells; ++c) {
                Node cell;
                if (c % 6 != 0) {
                    cell.width = px(40);
                    cell.height = px(16);
                    cell.flex_grow = c % 2 ? 1.0f : 0.0f;
                }
                const NodeId id = t.add(cell);
                if (c % 6 == 0) {
                    // A constant answer keeps the cost of shaping text out of the tree's figures.
                    t.set_measure(id, [](const MeasureInput&) { return Measured{48, 16, 12}; });
                    leaves.push_back(id);
                }
                t.add_child(r, id);
            }
        }
        t.compute(root, 1920, 1080);
    }
};

void BM_LayoutTreeUnchanged(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) benchmark::DoNotOptimize(tree.t.compute(tree.root, 1920, 1080));
}
BENCHMARK(BM_LayoutTreeUnchanged);

void BM_LayoutTreeOneLeafDirty(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        // Only this leaf is marked; the viewport stays the same, unlike in BM_LayoutTreeFull.
        tree.t.mark_dirty(tree.leaves[150]);
        benchmark::DoNotOptimize(tree.t.compute(tree.root, 1920, 1080));
    }
}
BENCHMARK(BM_LayoutTreeOneLeafDirty)->Unit(benchmark::kMicrosecond);

void BM_LayoutTreeFull(benchmark::State& state) {
    Tree tree;
    float w = 1920;
    for (auto _ : state) {
        w = w == 1920 ? 1919 : 1920;  // a new viewport lays everything out again
        benchmark::DoNotOptimize(tree.t.compute(tree.root, w, 1080));
    }
}
BENCHMARK(BM_LayoutTreeFull)->Unit(benchmark::kMicrosecond);

}  // namespace
