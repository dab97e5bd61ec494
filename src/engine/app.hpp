#pragma once
// The application: a world, plugins that fill it, a runner that repeats frames until an exit
// request. Each frame runs the schedules of MainScheduleOrder: First, PreUpdate,
// StateTransition, Update, PostUpdate and Last, and what plugins put between them.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/asset.hpp"
#include "engine/detail/core_systems.hpp"
#include "engine/schedule.hpp"
#include "engine/state.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"

namespace engine {

class App;

// The schedules every frame runs, in this order; plugins may put their own between them.
struct MainScheduleOrder {
    std::vector<ScheduleLabel> labels{First, PreUpdate, StateTransition, Update, PostUpdate, Last};
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual void build(App& app) = 0;
    // Runs after every plugin is built, in the order they were added.
    virtual void finish(App&) {}
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    World& world() { return world_; }

    // Builds each plugin now; a plugin type added twice is built once.
    template <class... P>
    App& add_plugins(P... plugins) {
        (add_plugin_one(std::make_unique<P>(std::move(plugins)), type_id<P>()), ...);
        return *this;
    }
    template <class P>
    bool is_plugin_added() const {
        return std::find(plugin_types_.begin(), plugin_types_.end(), type_id<P>()) !=
               plugin_types_.end();
    }

    template <class R>
    App& insert_resource(R value) {
        world_.insert_resource(std::move(value));
        return *this;
    }
    template <class R>
    App& init_resource() {
        world_.init_resource<R>();
        return *this;
    }
    // Registers a message type (twice is harmless): its buffers swap in First.
    template <class T>
    App& add_message() {
        if (world_.contains_resource<Messages<T>>()) return *this;
        world_.insert_resource(Messages<T>{});
        message_updaters_.push_back([](World& w) {
            if (auto* m = w.resource_mut<Messages<T>>()) m->update();
        });
        return *this;
    }
    template <class S>
    App& init_state(S initial = S{}) {
        if (world_.contains_resource<State<S>>()) return *this;
        world_.insert_resource(State<S>(initial));
        world_.insert_resource(NextState<S>{});
        add_systems(StateTransition, SystemConfigs(make_system(&apply_state_transition<S>)));
        return *this;
    }
    template <class T>
    App& init_asset() {
        if (world_.contains_resource<Assets<T>>()) return *this;
        world_.insert_resource(Assets<T>{});
        add_message<AssetEvent<T>>();
        add_systems(Last, SystemConfigs(&detail::track_assets<T>).in_set(AssetSystems{}));
        return *this;
    }

    App& add_systems(const ScheduleLabel& schedule, SystemConfigs configs) {
        world_.schedules().entry(schedule).add_systems(std::move(configs));
        return *this;
    }
    // Systems whose access conflicts only on T (a resource, a component or Messages<M>) may run
    // in either order: the schedule check keeps quiet about them. They still never run at the
    // same time.
    template <class T>
    App& either_order_on() {
        world_.schedules().allow_either_order_on(type_id<T>());
        return *this;
    }
    App& configure_sets(const ScheduleLabel& schedule, SetConfigs sets) {
        world_.schedules().entry(schedule).configure_sets(std::move(sets));
        return *this;
    }
    // An observer: f(Trigger<E>, params...) runs when E is triggered (OnAdd<C>, OnInsert<C>,
    // OnRemove<C> for component changes, any other type for custom events).
    template <class E, class F>
    App& add_observer(F f) {
        observe<E>(world_, std::move(f));
        return *this;
    }
    template <class F>
    SystemId register_system(F f) {
        return world_.register_system_box(make_system(std::move(f)));
    }

    void set_runner(std::function<int(App&)> runner) { runner_ = std::move(runner); }
    // Runs Startup (once) and one frame.
    void update();
    // Runs the plugins' finish steps, then the runner; returns the process exit code. SIGINT and
    // SIGTERM end the run with code 0 after the frame they arrive in (stop_on_signals).
    int run();
    // From now on SIGINT and SIGTERM ask the app to exit with success at the next frame. More of
    // them (`timeout` signals the process and then its whole group) ask the same again, so that
    // the shutdown still writes its report and saves the profile.
    static void stop_on_signals();
    // The exit request seen so far: none, or the code (the first non-zero one wins).
    std::optional<int> should_exit();
    // Finishes the plugins (run() does it; tests that drive update() by hand may call it).
    void finish_plugins();

    template <class E, class F>
    static void observe(World& w, F f, Entity watch = Entity::null());

private:
    void add_plugin_one(std::unique_ptr<Plugin> p, TypeId type);

    World world_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::vector<TypeId> plugin_types_;
    std::vector<std::function<void(World&)>> message_updaters_;
    std::function<int(App&)> runner_;
    bool started_ = false;
    bool finished_ = false;
    std::uint64_t exit_cursor_ = 0;
    std::optional<int> exit_code_;
    // The frame's schedules, copied from MainScheduleOrder at the frame's start into the room
    // of the last frame's copy.
    std::vector<ScheduleLabel> frame_order_;
};

namespace detail {
template <class E>
struct ObserverKey {
    static constexpr EventKind kind = EventKind::Custom;
    static TypeId type() { return type_id<E>(); }
};
template <class C>
struct ObserverKey<OnAdd<C>> {
    static constexpr EventKind kind = EventKind::Add;
    static TypeId type() { return type_id<C>(); }
};
template <class C>
struct ObserverKey<OnInsert<C>> {
    static constexpr EventKind kind = EventKind::Insert;
    static TypeId type() { return type_id<C>(); }
};
template <class C>
struct ObserverKey<OnRemove<C>> {
    static constexpr EventKind kind = EventKind::Remove;
    static TypeId type() { return type_id<C>(); }
};
}  // namespace detail

template <class E, class F>
void App::observe(World& w, F f, Entity watch) {
    auto sys = make_system(std::move(f));
    sys->initialize(w);
    w.add_observer_entry(detail::ObserverKey<E>::kind, detail::ObserverKey<E>::type(),
                         ObserverEntry{std::move(sys), watch});
}

// Repeats frames with a fixed wait between them (none when the wait is 0); no window.
struct ScheduleRunnerPlugin : Plugin {
    std::int64_t wait_ns = 0;
    explicit ScheduleRunnerPlugin(std::int64_t wait = 0) : wait_ns(wait) {}
    void build(App& app) override;
};

// Time, frame count, the exit message, hierarchy propagation: what every app has.
struct CorePlugin : Plugin {
    void build(App& app) override;
};

}  // namespace engine
