#include "view/view.hpp"
#include "view/detail/systems.hpp"

#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/exit.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_overlay.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "engine/window/window.hpp"

namespace vorl::view {

using namespace engine;

namespace {

constexpr std::int64_t kStepNs = 16'666'667;

// Screenshot mode and windowed mode both: lights are assigned to clusters on the processor.
void cpu_light_clustering() {}

}  // namespace

std::unique_ptr<App> app_plain(const std::string& name, const std::optional<std::string>& shot) {
    auto app = std::make_unique<App>();
    bool novsync = env("VORL_NOVSYNC").has_value();
    if (shot) {
        app->insert_resource(Shot{*shot, 0, 120});
        app->add_plugins(InputPlugin{});
        app->add_plugins(ScheduleRunnerPlugin{novsync ? 0 : kStepNs});
        app->insert_resource(TimeUpdateStrategy{kStepNs});
        app->add_systems(Update, SystemConfigs(&take_shot).in_set(ShotSystems{}));
        app->init_resource<PendingSaves>();
    } else {
        window::Window w;
        w.title = "Vorlcraft - " + name;
        w.width = 1280;
        w.height = 720;
        w.present_mode = novsync ? window::PresentMode::Immediate : window::PresentMode::Fifo;
        app->add_plugins(window::WindowPlugin{w});
    }
    app->add_plugins(render::RenderPlugin{});
    if (shot) {
        // A picture drawn past a render error is not the scene: the run stops and fails.
        render::set_render_error_hook(app->world(), [](World& w, const render::RenderError&) {
            fatal(w, 1, "view", "the screenshot cannot be drawn; the run ends");
            return render::ErrorPolicy::StopRendering;
        });
    }
    app->add_plugins(ui::TextPlugin{}, ui::UiPlugin{}, ui::UiRenderPlugin{});
    // Screenshot runs log their sound cues instead of playing them: no output device.
    audio::AudioPlugin sound;
    if (shot) sound.output = audio::OutputKind::Silent;
    app->add_plugins(sound);
    // The sound systems touch no interface node; they follow the UI layout.
    app->configure_sets(PostUpdate, SetConfigs(audio::AudioSystems{}).after(ui::UiSystems::Layout));
    app->insert_resource(render::ClearColor{{0, 0, 0, 1}});
    app->add_systems(Startup, &cpu_light_clustering);
    return app;
}

bool finish_saves(App& app, int frames) {
    const auto* saves = app.world().resource<PendingSaves>();
    if (!saves) return false;
    PendingSaves s = *saves;
    for (int i = 0; i<frames&& * s.in_flight> 0; ++i) app.update();
    if (*s.in_flight > 0) error("view", "a screenshot was still pending at exit");
    return *s.failed || *s.in_flight > 0;
}

}  // namespace vorl::view
