#include "engine/app.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

#include "engine/detail/core_systems.hpp"
#include "engine/log.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <cxxabi.h>
#include <dlfcn.h>
#endif

namespace engine {

namespace detail {

std::string describe_function(const void* address) {
#if defined(__unix__) || defined(__APPLE__)
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_sname) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        std::string out = status == 0 && demangled ? demangled : info.dli_sname;
        std::free(demangled);
        // "vorl::combat::resolve_fire(engine::Query<...>, ...)" -> "vorl::combat::resolve_fire";
        // a template's leading return type goes too ("void engine::detail::track_assets<...>").
        std::size_t depth = 0, start = 0, end = out.size();
        for (std::size_t i = 0; i < out.size(); ++i) {
            const char c = out[i];
            if (out.compare(i, 21, "(anonymous namespace)") == 0) {
                i += 20;
                continue;
            }
            if (c == '<') ++depth;
            if (c == '>' && depth > 0) --depth;
            if (c == ' ' && depth == 0) start = i + 1;
            if (c == '(' && depth == 0) {
                end = i;
                break;
            }
        }
        return out.substr(start, end - start);
    }
#endif
    return str("system@", address);
}

std::string lambda_name(std::string_view signature, std::type_index type) {
    std::string out = clean_type_name(signature);
    // "...::<lambda(engine::World&)>" (GCC) or "...::(lambda at file:line)" (clang) stay short.
    const auto at = out.find("<lambda(");
    if (at == std::string::npos) return out;
    out.resize(at);
    static std::mutex mutex;
    static std::map<std::string, std::vector<std::type_index>> seen;
    std::lock_guard lock(mutex);
    std::vector<std::type_index>& types = seen[out];
    auto it = std::find(types.begin(), types.end(), type);
    if (it == types.end()) it = types.insert(types.end(), type);
    const std::size_t nth = static_cast<std::size_t>(it - types.begin()) + 1;
    return out + (nth == 1 ? "<lambda>" : str("<lambda#", nth, ">"));
}

}  // namespace detail

namespace {

// Set by SIGINT or SIGTERM; the next frame turns it into an ordinary exit request.
std::atomic<bool> g_stop_signal{false};

// More signals ask the same again (`timeout` signals the program and then its whole group), so
// that the shutdown still writes its report and saves the profile.
extern "C" void on_stop_signal(int sig) {
    g_stop_signal.store(true);
    std::signal(sig, on_stop_signal);  // where a handler lasts for one signal only
}

}  // namespace

void App::stop_on_signals() {
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
}

App::App() {
    add_plugins(CorePlugin{});
}

App::~App() = default;

void App::add_plugin_one(std::unique_ptr<Plugin> p, TypeId type) {
    if (std::find(plugin_types_.begin(), plugin_types_.end(), type) != plugin_types_.end()) return;
    plugin_types_.push_back(type);
    Plugin* raw = p.get();
    plugins_.push_back(std::move(p));
    raw->build(*this);
}

void App::finish_plugins() {
    if (finished_) return;
    finished_ = true;
    // finish() may add plugins; walk by index.
    for (std::size_t i = 0; i < plugins_.size(); ++i) plugins_[i]->finish(*this);
}

void App::update() {
    finish_plugins();
    // An interrupt ends the run like a closed window: this frame still runs in full, so what it
    // changes (the profile) is saved.
    if (g_stop_signal.exchange(false)) {
        info("engine", "interrupted; exiting");
        if (auto* exits = world_.resource_mut<Messages<AppExit>>())
            exits->write(AppExit::success());
    }
    if (!started_) {
        started_ = true;
        (void)world_.run_schedule(Startup);
    }
    for (auto& u : message_updaters_) u(world_);
    frame_order_ = world_.init_resource<MainScheduleOrder>().labels;
    for (const ScheduleLabel& label : frame_order_) (void)world_.run_schedule(label);
}

std::optional<int> App::should_exit() {
    if (const auto* m = world_.resource<Messages<AppExit>>()) {
        m->read_from(exit_cursor_, [&](const AppExit& e) {
            if (!exit_code_ || (*exit_code_ == 0 && e.code != 0)) exit_code_ = e.code;
        });
    }
    return exit_code_;
}

int App::run() {
    finish_plugins();
    stop_on_signals();
    if (runner_) return runner_(*this);
    for (;;) {
        update();
        if (auto code = should_exit()) return *code;
    }
}

void ScheduleRunnerPlugin::build(App& app) {
    std::int64_t wait = wait_ns;
    app.set_runner([wait](App& a) {
        for (;;) {
            auto start = std::chrono::steady_clock::now();
            a.update();
            if (auto code = a.should_exit()) return *code;
            if (wait > 0) {
                auto spent = std::chrono::steady_clock::now() - start;
                auto left = std::chrono::nanoseconds(wait) - spent;
                if (left.count() > 0) std::this_thread::sleep_for(left);
            }
        }
    });
}

void CorePlugin::build(App& app) {
    app.init_resource<MainScheduleOrder>();
    app.add_message<AppExit>();
    // Whoever asks first, the first failure's code wins.
    app.either_order_on<Messages<AppExit>>();
    app.init_resource<FrameCount>();
    app.init_resource<TimeUpdateStrategy>();
    app.init_resource<Time<Real>>();
    app.init_resource<Time<Virtual>>();
    app.init_resource<Time<>>();
    app.add_systems(First, SystemConfigs(&detail::update_time).in_set(TimeSystems{}));
    app.add_systems(PostUpdate,
                    systems(&detail::propagate_transforms, &detail::propagate_visibility)
                        .chain()
                        .in_set(TransformSystems{}));
    app.add_systems(Last, SystemConfigs(&detail::count_frame).in_set(FrameSystems{}));
}

}  // namespace engine
