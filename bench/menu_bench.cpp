// bench-deps: vorl_menu vorl_engine_ui
// Building the menu's MATCH and PLAYER pages once, as the menu screen does on entry: the page
// builders' spawn commands and their application, with the number of nodes each page makes.
// Four maps with previews, three options for every look part.
#include <benchmark/benchmark.h>

#include "engine/commands.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "menu/matchpage.hpp"
#include "menu/menu.hpp"

using namespace vorl;
using namespace engine;

namespace {

struct Inputs {
    menu::Catalog catalog;
    menu::State state;
    profile::Profile profile;
    std::vector<std::optional<Handle<image::Image>>> previews;
    Assets<image::Image> images;
    Inputs() {
        catalog.maps = {"annex", "arena", "tiers", "yard"};
        for (std::size_t i = 0; i < catalog.maps.size(); ++i)
            previews.push_back(images.add(image::solid(8, 8, 40, 40, 40)));
        for (auto& sex : catalog.parts)
            for (auto& part : sex) part = {{"Cap", 1}, {"Helmet", 2}, {"Hood", 3}};
        state.setup.map = "yard";
    }
};

void build_page(benchmark::State& st, std::uint8_t tab) {
    Inputs in;
    std::size_t nodes = 0;
    for (auto _ : st) {
        World w;
        Commands commands(w);
        const menu::PageContext context{in.state, in.catalog, in.profile, in.previews};
        commands.spawn(engine::ui::Node{}).with_children([&](ChildBuilder& b) {
            menu::fill_page(b, tab, context);
        });
        w.flush_commands();
        st.PauseTiming();
        nodes = Query<Entity, With<engine::ui::Node>>(w).count();
        st.ResumeTiming();
    }
    st.counters["nodes"] = static_cast<double>(nodes);
}

void BM_MatchPage(benchmark::State& st) {
    build_page(st, 0);
}
void BM_PlayerPage(benchmark::State& st) {
    build_page(st, 1);
}

}  // namespace

BENCHMARK(BM_MatchPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerPage)->Unit(benchmark::kMillisecond);
