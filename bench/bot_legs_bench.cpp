// bench-deps: vorl_bot vorl_nav vorl_col vorl_map vorl_pex vorl_level
// The bots' legs on the sample arena: route planning, path following and the movement of 8 and
// 16 bots running across the arena and back, one 60 Hz frame per iteration, with the brain's
// budget of route-search expansions and with none. Only the bots' steps are timed; the runner
// that moves them between frames is not.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bot/detail/brain.hpp"
#include "col/col.hpp"
#include "level/level.hpp"
#include "nav/nav.hpp"
#include "sample_arena.hpp"

namespace {

using namespace vorl;
using V = glm::vec3;

struct Runner {
    std::string name;
    game::Intent intent;
    game::Motor motor;
    bot::BotAi ai;
    bot::detail::Self self;
    V home;
    V away;
};

void legs(benchmark::State& state) {
    const auto& arena = bench::sample_arena();
    if (!arena.error.empty()) {
        state.SkipWithError(arena.error.c_str());
        return;
    }
    auto& game = bench::sample_game();
    const level::Level level{arena.map, *game.index};
    const nav::Box box = nav::map_box(level);
    nav::Nav graph = nav::build_graph(arena.collision, box.min, box.max);

    bot::detail::Frame f;
    f.dt = 1.0f / 60.0f;
    f.collision = &arena.collision;
    f.nav = &graph;

    // On a ring of 20 m round the plaza, each running to the far side and back.
    const auto count = std::size_t(state.range(0));
    const auto budget = std::uint64_t(state.range(1));
    std::vector<std::unique_ptr<Runner>> bots;
    for (std::size_t i = 0; i < count; ++i) {
        auto r = std::make_unique<Runner>();
        const float a = 6.2831853f * float(i) / float(count);
        r->name = "Bot" + std::to_string(i);
        r->home = V(20.0f * std::sin(a), 0.0f, 20.0f * std::cos(a));
        r->away = -r->home;
        r->motor.grounded = true;
        r->ai.reaction = 0.0f;
        r->ai.rng = std::uint32_t(i + 1) * 305419897u | 1u;
        r->self.name = &r->name;
        r->self.pos = r->home;
        r->self.intent = &r->intent;
        r->self.ai = &r->ai;
        r->self.motor = &r->motor;
        r->self.own.motor = &r->motor;
        r->self.steer_goal = r->away;
        bots.push_back(std::move(r));
    }

    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        f.budget = budget;
        f.search_started = false;
        for (auto& r : bots) {
            bot::detail::plan_route(f, r->self);
            bot::detail::move(f, r->self);
            bot::detail::write_motion(f, r->self);
        }
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());

        for (auto& r : bots) {
            const float yaw = r->intent.yaw;
            const V right(std::cos(yaw), 0.0f, -std::sin(yaw));
            const V ahead(-std::sin(yaw), 0.0f, -std::cos(yaw));
            const V step = (right * r->intent.move.x + ahead * r->intent.move.y) * (5.0f * f.dt);
            r->self.pos = col::move_capsule(arena.collision, r->self.pos, step, 0.35f, 1.8f).feet;
            const V goal = *r->self.steer_goal;
            if (std::hypot(goal.x - r->self.pos.x, goal.z - r->self.pos.z) < 1.0f)
                r->self.steer_goal = goal == r->away ? r->home : r->away;
        }
    }
}
// Bots and route-search expansions per frame: the brain's budget, and none to time the
// movement alone.
BENCHMARK(legs)
    ->Args({8, 2500})
    ->Args({16, 2500})
    ->Args({8, 0})
    ->Args({16, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
