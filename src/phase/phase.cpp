#include "phase/detail/systems.hpp"

#include <chrono>
#include <cmath>
#include <fstream>

#include "col/col.hpp"
#include "engine/file.hpp"
#include "engine/number.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "session/rules/rules.hpp"
#include "view/camera.hpp"
#include "view/shot.hpp"

namespace vorl::phase {

using namespace engine;

namespace {

// What survives a screen's clean-up: Persist, screenshot requests, entities recorded at start.
bool spared(World& w, Entity e) {
    if (w.has<Persist>(e) || w.has<render::Screenshot>(e)) return true;
    if (const auto* start = w.resource<StartEntities>(); start && start->ids.count(e)) return true;
    return false;
}

void despawn_screen_entities(World& w) {
    std::vector<Entity> doomed;
    for (Entity e : w.entities()) {
        if (w.has<Parent>(e)) continue;  // children go with their root
        if (!spared(w, e)) doomed.push_back(e);
    }
    for (Entity e : doomed) w.despawn_recursive(e);
}

// Where the loaded result waits between poll and enter_match.
struct Loaded {
    LoadResult result;
};

}  // namespace

std::uint32_t seed() {
    if (auto v = view::env("VORL_SEED"))
        if (auto n = parse_u32(*v)) return *n;
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint32_t>(ns ^ (ns >> 32));
}

void on_enter_match(App& app, std::function<void(World&, const Launch&)> step) {
    app.world().init_resource<EnterSteps>().steps.push_back(std::move(step));
}

// Boot: record what exists, then open the loading screen when a map is named, else the menu.
void boot(Query<Entity> all, OptRes<Launch> launch, ResMut<NextState<Screen>> next,
          Commands commands) {
    StartEntities start;
    for (Entity e : all) start.ids.insert(e);
    commands.insert_resource(std::move(start));
    // A joiner learns its map from the host while loading.
    const bool map_named = launch && (launch->setup.map.has_value() ||
                                      launch->setup.net.role == menu::Net::Role::Join);
    next->set(map_named ? Screen::Loading : Screen::Menu);
}

void begin_load(World& w) {
    if (auto* shot = w.resource_mut<view::Shot>()) shot->shot_frame = view::kUndecided;
}

void start_loading_job(World& w) {
    const Launch* launch = w.resource<Launch>();
    const Mount* mount = w.resource<Mount>();
    if (!launch || !mount) {
        error("phase", "cannot load: no launch record or data set");
        return;
    }
    LoadJob job;
    job.context.launch = *launch;
    job.context.data = mount->index;
    job.context.folder = mount->folder;
    LoadSteps steps;
    if (const auto* s = w.resource<LoadSteps>()) steps = *s;
    LoadContext ctx = job.context;  // shares the step text
    job.task = TaskPool::async_compute().spawn(
        [ctx, steps]() mutable { return match_loading_job(ctx, steps); });
    w.insert_resource(std::move(job));
}

Result<LoadResult> match_loading_job(LoadContext& ctx, const LoadSteps& steps) {
    LoadResult out;
    if (steps.lan) {
        if (auto r = steps.lan(ctx, out); !r) return r.error();
    }
    if (ctx.launch.setup.mode == session::Quest && steps.quest) {  // their tables come first
        if (auto r = steps.quest(ctx, out); !r) return r.error();
    }

    const std::string name = ctx.launch.setup.map.value_or("");
    ctx.set_step("Loading " + name);
    auto path = map::find_map(ctx.data, name);
    if (!path) {
        std::string known;
        for (const std::string& map : map::map_names(ctx.data))
            known += (known.empty() ? "" : ", ") + map;
        return Error(ErrorKind::InvalidInput,
                     "no map named " + name + "; the game folder has " +
                         (known.empty() ? std::string("no maps") : "the maps " + known));
    }
    auto collision = col::load(ctx.data, *path);
    if (!collision)
        return Error(collision.error().kind, name + " collision: " + collision.error().text);
    auto loaded = map::load_map(ctx.data, *path);
    if (!loaded) return Error(loaded.error().kind, name + ": " + loaded.error().text);

    auto level = std::make_shared<level::Level>(level::Level{std::move(*loaded), ctx.data});
    ctx.level = level;
    auto col_shared = std::make_shared<col::MapCollision>(std::move(*collision));
    ctx.collision = col_shared;
    out.inserts.insert(out.inserts.begin(), [level, col_shared](World& w, const Launch&) {
        w.insert_resource(std::move(*level));
        w.insert_resource(std::move(*col_shared));
    });
    if (steps.map) {
        if (auto r = steps.map(ctx, out); !r)
            return Error(r.error().kind, name + ": " + r.error().text);
    }
    ctx.collision.reset();

    if (steps.characters) {
        ctx.set_step("Loading characters");
        if (auto r = steps.characters(ctx, out); !r)
            return Error(r.error().kind, "items/characters: " + r.error().text);
    }
    // The job may have changed the launch record (a LAN welcome, the quest scenario).
    Launch changed = ctx.launch;
    out.inserts.push_back([changed](World& w, const Launch&) {
        if (Launch* l = w.resource_mut<Launch>()) {
            l->setup.mode = changed.setup.mode;
            l->setup.time_limit = changed.setup.time_limit;
            l->setup.kill_limit = changed.setup.kill_limit;
            l->setup.map = changed.setup.map;
            l->setup.scenario = changed.setup.scenario;
        }
    });
    return out;
}

void poll(OptResMut<LoadJob> job, HasRes<view::Shot> shot, OptResMut<Launch> launch,
          ResMut<NextState<Screen>> next, MessageWriter<AppExit> exit, Commands commands) {
    if (!job) return;
    // A screenshot run waits for its match, so the picture does not depend on how long loading
    // took on this machine (the effect clock counts from the start of the run).
    auto done = shot ? std::optional(job->task.block()) : job->task.poll();
    if (!done) return;
    Result<LoadResult> r = std::move(*done);
    commands.remove_resource<LoadJob>();
    if (!r) {
        // A screenshot run cannot go on without its match; a player goes back to the menu.
        // A value of the command line that cannot be had (a map that is not there) ends the
        // run with 2, damaged or missing data with 1.
        const bool usage = r.error().kind == ErrorKind::InvalidInput;
        if (shot) return fatal(exit, usage ? 2 : 1, "phase", r.error().text);
        error("phase", r.error().text);
        commands.insert_resource(LoadFailed{r.error().text});
        if (launch) launch->setup.map.reset();
        next->set(Screen::Menu);
        return;
    }
    commands.insert_resource(Loaded{std::move(*r)});
    next->set(Screen::Match);
}

void enter_match(World& w) {
    auto loaded = w.take_resource<Loaded>();
    const Launch* launch_ptr = w.resource<Launch>();
    if (!launch_ptr) return;
    if (loaded)
        for (auto& insert : loaded->result.inserts) insert(w, *w.resource<Launch>());
    if (const auto* steps = w.resource<EnterSteps>()) {
        auto copy = steps->steps;  // a step may add resources, never steps
        for (auto& step : copy) step(w, *w.resource<Launch>());
    }
    const Launch& launch = *w.resource<Launch>();
    if (auto* shot = w.resource_mut<view::Shot>())
        shot->shot_frame =
            shot->frame + view::frames_of(static_cast<double>(launch.shot_time) + 1.5);
    w.insert_resource(
        MatchEntered{w.resource<Time<>>() ? w.resource<Time<>>()->elapsed_secs_f64() : 0.0, false});
    if (auto r = w.run_schedule(MatchStart{}); !r) debug("phase", r.error().text);
    // A match start that ended the run (the player's character could not be built) builds
    // nothing more, such as the navigation graph.
    std::uint64_t from = 0;
    const auto* exits = w.resource<Messages<AppExit>>();
    if (exits && !exits->collect(from).empty()) return;
    if (auto r = w.run_schedule(MatchPostStart{}); !r) debug("phase", r.error().text);
}

void leave(MessageReader<Leave> leaves, ResMut<NextState<Screen>> next, OptResMut<Launch>) {
    for (const Leave& l : leaves.read()) next->set(l.reload ? Screen::Loading : Screen::Menu);
}

// VORL_LEAVE in screenshot mode: leave to the menu once the match has run that long.
void leave_at_hook(OptRes<Hooks> hooks, Res<Time<>> time, OptResMut<MatchEntered> entered,
                   MessageWriter<Leave> out) {
    if (!hooks || !hooks->leave || !entered || entered.get().left) return;
    if (time->elapsed_secs_f64() - entered.get().at >= static_cast<double>(*hooks->leave)) {
        entered->left = true;
        out.write(Leave{false});
    }
}

void end_match(World& w) {
    despawn_screen_entities(w);
    if (const auto* scope = w.resource<MatchScope>()) {
        const std::vector<TypeId> doomed = scope->removed;
        for (TypeId id : doomed) w.remove_resource_by_id(id);
    }
    w.remove_resource<MatchEntered>();
}

void clear(World& w) {
    despawn_screen_entities(w);
}

void spawn_loading(World& w) {
    auto lin = [](float c) {
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    w.insert_resource(render::ClearColor{{lin(0.039f), lin(0.043f), lin(0.051f), 1.0f}});
    Commands commands(w);
    auto& images = w.init_resource<Assets<render::Image>>();
    view::camera_bundle(commands, images, w.contains_resource<view::Shot>(), {0, 0, 0}, {0, 0, -1});
    if (const auto* screen = w.resource<LoadingScreen>(); screen && screen->spawn) screen->spawn(w);
    w.flush_commands();
}

void PhasePlugin::build(App& app) {
    app.init_state<Screen>(Screen::Boot);
    app.add_message<Leave>();
    app.init_resource<LoadSteps>();
    app.init_resource<EnterSteps>();
    MatchApp::match_resource<level::Level>(app);
    MatchApp::match_resource<col::MapCollision>(app);
    for (ScheduleLabel s : {ScheduleLabel(First), ScheduleLabel(PreUpdate), ScheduleLabel(Update),
                            ScheduleLabel(PostUpdate), ScheduleLabel(Last)}) {
        app.configure_sets(s, SetConfigs(MatchSystems{}).run_if(in_state(Screen::Match)));
        app.configure_sets(s, SetConfigs(MenuSystems{}).run_if(in_state(Screen::Menu)));
    }
    app.world().schedules().entry(MatchStart{});
    app.world().schedules().entry(MatchPostStart{});

    // Each state's own step, one after the other: they all ask for the next state.
    app.add_systems(Update, systems(SystemConfigs(&boot).run_if(in_state(Screen::Boot)),
                                    SystemConfigs(&poll).run_if(in_state(Screen::Loading)),
                                    systems(&leave_at_hook, &leave).chain().in_set(MatchSystems{}))
                                .chain()
                                .in_set(PhaseSystems{}));
    app.add_systems(OnEnter(Screen::Loading),
                    systems(&begin_load, &spawn_loading, &start_loading_job).chain());
    app.add_systems(OnEnter(Screen::Match), &enter_match);
    app.add_systems(OnExit(Screen::Match), SystemConfigs(&end_match).in_set(MatchTeardown{}));
    app.add_systems(OnExit(Screen::Menu), &clear);
    app.add_systems(OnExit(Screen::Loading), &clear);
}

}  // namespace vorl::phase

namespace vorl::phase {

std::optional<engine::Handle<engine::image::Image>> load_preview_image(
    const std::optional<std::filesystem::path>& profile_path, std::string_view map,
    engine::Assets<engine::image::Image>& images) {
    if (!profile_path || map.empty() || map.find('/') != std::string_view::npos ||
        map.find('\\') != std::string_view::npos || map == "." || map == "..")
        return std::nullopt;  // a map name never leaves the previews folder
    std::filesystem::path file =
        profile_path->parent_path() / "previews" / (std::string(map) + ".png");
    // Only a regular file of a picture's size: a folder, a device or a pipe of that name is
    // not read, nor a file larger than the cap.
    auto bytes = engine::read_file(file, kPreviewCap);
    if (!bytes) return std::nullopt;
    auto decoded = engine::image::decode(*bytes, file.string());
    if (!decoded) return std::nullopt;
    return images.add(std::move(*decoded));
}

}  // namespace vorl::phase
