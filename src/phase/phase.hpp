#pragma once
// The application states, the match's sets and schedules, loading, match entry and teardown.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "col/col.hpp"
#include "engine/ecs.hpp"
#include "engine/image/image.hpp"
#include "level/level.hpp"
#include "pex/pex.hpp"
#include "phase/launch.hpp"

namespace vorl::phase {

enum class Screen : std::uint8_t { Boot = 0, Menu = 1, Loading = 2, Match = 3 };

// System sets that run only in the match state and only in the menu state, placed in First,
// PreUpdate, Update, PostUpdate and Last.
struct MatchSystems {};
struct MenuSystems {};

// The phase's own steps in Update: the boot, the loading poll and the match's leave requests.
struct PhaseSystems {};
// The match teardown on leaving the match state (phase::end_match).
struct MatchTeardown {};

// Run once when a match is entered, in this order, and MatchPostStart again whenever an
// exclusive system runs it (a quest sector change).
struct MatchStart {};
struct MatchPostStart {};

// The data set, opened once at start-up and shared read-only.
struct Mount {
    pex::Index index;
    std::filesystem::path folder;
};

// Marks a top-level entity that outlives the screen it was spawned in (music, captures).
struct Persist {};

// Leave the match: to the menu (false), or straight to a new loading of the same match (true).
struct Leave {
    bool reload = false;
};

// Automation hooks of screenshot mode.
struct Hooks {
    std::deque<float> menu_start;    // VORL_MENU_START, seconds from each menu entry
    std::uint32_t menu_entered = 0;  // written by the menu's preparation
    std::optional<float> leave;      // VORL_LEAVE: match seconds after which the match is left
};

// The resources a match leaves behind: each is removed when the match state is left. What is not
// named here lives for the whole run.
struct MatchScope {
    std::vector<engine::TypeId> removed;
};

// The entities that existed at start; no teardown despawns them.
struct StartEntities {
    std::unordered_set<engine::Entity, engine::EntityHash> ids;
};

// When the current match was entered (game seconds), and whether the leave hook has fired.
struct MatchEntered {
    double at = 0;
    bool left = false;
};

// What the loading job hands to the match entry.
struct LoadResult {
    // Run in order on match entry, before MatchStart: each inserts what its step loaded.
    std::vector<std::function<void(engine::World&, const Launch&)>> inserts;
};

// What a loading step sees: the launch record (it may change mode, limits, map, scenario), the
// data set, and the text shown on the loading screen.
struct LoadContext {
    Launch launch;
    pex::Index data;
    std::filesystem::path folder;
    std::shared_ptr<const level::Level> level;  // once the map is read
    // With the level, for the steps of the job; the match gets it only after the job.
    std::shared_ptr<const col::MapCollision> collision;
    std::shared_ptr<std::mutex> step_mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::string> step = std::make_shared<std::string>();
    void set_step(std::string text) {
        std::lock_guard lock(*step_mutex);
        *step = std::move(text);
    }
    std::string current_step() const {
        std::lock_guard lock(*step_mutex);
        return *step;
    }
};
using LoadStep = std::function<engine::Result<>(LoadContext&, LoadResult&)>;

// The loading job's steps that other subsystems fill: the LAN link, the quest tables, the
// characters. The map step between them is the job's own; `map` follows it at once, with the
// level and its collision in the context (to start work on them, such as the navigation graph).
struct LoadSteps {
    LoadStep lan;
    LoadStep quest;
    LoadStep map;
    LoadStep characters;
};

// Why the last loading failed, for the menu that opens after it to show the player; the menu
// takes it when it opens.
struct LoadFailed {
    std::string reason;
};

// The running job and the step it is at.
struct LoadJob {
    engine::Task<engine::Result<LoadResult>> task;
    LoadContext context;
};

// The loading screen's look (bar, hazard strip, step text), added by the UI toolkit: spawned
// under the loading camera's screen when loading begins.
struct LoadingScreen {
    std::function<void(engine::World&)> spawn;
};

// Match entry steps of other subsystems, run by enter_match in the order they were added, after
// the loading result's inserts and before MatchStart.
struct EnterSteps {
    std::vector<std::function<void(engine::World&, const Launch&)>> steps;
};
void on_enter_match(engine::App& app, std::function<void(engine::World&, const Launch&)> step);

// Match-scoped resources.
struct MatchApp {
    // Removed whenever the match state is left; inserted by the match's own steps and systems.
    template <class T>
    static void match_resource(engine::App& app) {
        auto& scope = app.world().init_resource<MatchScope>().removed;
        const engine::TypeId id = engine::type_id<T>();
        if (std::find(scope.begin(), scope.end(), id) == scope.end()) scope.push_back(id);
    }
    // Reset to their default whenever the match state is left.
    template <class T>
    static void init_match_resource(engine::App& app, Screen state = Screen::Match) {
        app.init_resource<T>();
        app.add_systems(
            engine::OnExit(state),
            engine::SystemConfigs([](engine::Commands commands) {
                commands.remove_resource<T>();
                commands.insert_resource(T{});
            }).named(std::string("phase::reset ") + std::string(engine::type_name<T>())));
    }
};

struct PhasePlugin : engine::Plugin {
    void build(engine::App& app) override;
};

// The loading job itself (run on the asynchronous pool).
engine::Result<LoadResult> match_loading_job(LoadContext& context, const LoadSteps& steps);

// The id of the next resource at or after `cursor` in storage order that was not in a non-empty
// baseline and is one of the program's own types; advances the cursor past it.

// VORL_SEED (optional "+", digits, no overflow), else from the system time.
std::uint32_t seed();

}  // namespace vorl::phase

namespace vorl::phase {
// The menu's preview of a map: <profile folder>/previews/<map>.png, when there is a profile path
// and the file is a regular file of at most kPreviewCap bytes and decodes; nothing otherwise.
inline constexpr std::uint64_t kPreviewCap = 16ull * 1024 * 1024;
std::optional<engine::Handle<engine::image::Image>> load_preview_image(
    const std::optional<std::filesystem::path>& profile_path, std::string_view map,
    engine::Assets<engine::image::Image>& images);
}  // namespace vorl::phase
