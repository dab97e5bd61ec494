#pragma once
// The program's application in screenshot mode (it never captures) in a dm match of the sample
// arena, for the benchmarks of what runs during a match; and the skip of a benchmark whose sample
// game could not be made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "bin/vorl-play/program.hpp"
#include "phase/phase.hpp"
#include "sample.hpp"
#include "view/shot.hpp"
#include "view/view.hpp"

namespace vorl::bench {

struct ProgramMatch {
    std::unique_ptr<engine::App> app;
    bool started = false;  // the match began and ran its first three seconds

    explicit ProgramMatch(std::size_t bots, std::optional<std::string> npc = std::nullopt) {
        app = view::app_plain("vorl-play", std::string("unused.png"));
        app->world().resource_mut<view::Shot>()->shot_frame = view::kUndecided;
        const auto& game = sample_game();
        app->insert_resource(phase::Mount{*game.index, game.root});
        phase::Launch launch;
        launch.setup.map = "arena";
        launch.setup.bots = bots;
        launch.npc = std::move(npc);
        app->insert_resource(std::move(launch));
        add_program_plugins(*app);
        app->finish_plugins();
        for (int i = 0; i < 20000 && !in_match(); ++i) {
            app->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        started = in_match();
        for (int i = 0; started && i < 180; ++i) app->update();
    }
    bool in_match() const {
        return app->world().resource<engine::State<phase::Screen>>()->get() == phase::Screen::Match;
    }
};

// Whether the sample game is there; otherwise the benchmark is skipped with the reason.
inline bool sample_ready(benchmark::State& state) {
    if (sample_game().index) return true;
    state.SkipWithError(sample_game().error.c_str());
    return false;
}

}  // namespace vorl::bench
