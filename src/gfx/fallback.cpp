// The device fallback: a render error names the pipeline that failed; the feature behind it is
// switched off in the profile's record (gfx::apply then takes it off the camera) and the player
// is told. Errors that switch nothing off are tolerated 30 times, then end the program.
#include <initializer_list>

#include "game/game.hpp"
#include "gfx/systems.hpp"

namespace vorl::gfx {

namespace {

constexpr std::uint32_t kTolerated = 30;

void original(Settings& s, std::initializer_list<Row> rows) {
    for (Row r : rows) s.sliders[r] = SLIDERS[r].presets[0];
}

struct Mark {
    std::initializer_list<std::string_view> words;  // any of them in the error's text
    void (*change)(Settings&);
    std::string_view off;  // what the player is told was switched off
};

// Searched in this order; the first found decides. The renderer labels its programs with these
// words: its camera's last pass names each feature built into it ("tonemapping+bloom+...").
const Mark kMarks[] = {
    {{"bloom"}, [](Settings& s) { original(s, {kBloom}); }, "bloom"},
    {{"tonemapping"},
     [](Settings& s) {
         s.tonemap = kNone;
         original(s, {kExposure, kSaturation});
     },
     "tonemapping"},
    {{"contrast_adaptive_sharpening"}, [](Settings& s) { original(s, {kSharpen}); }, "sharpening"},
    {{"vorl::gfx::Fx"},
     [](Settings& s) {
         original(s, {kContrast, kGrain, kMotionBlur, kSpeedFx, kLowHealth, kHitFlash});
     },
     "the screen effects"},
    {{"postprocessing"},
     [](Settings& s) {
         original(s, {kVignette, kAberration, kHitFlash});
     },
     "vignette and aberration"},
    {{"smaa", "fxaa"}, [](Settings& s) { s.aa = kMsaa4; }, "this anti-aliasing"},
    // Without this one a device that cannot multisample would fail on every frame.
    {{"msaa"}, [](Settings& s) { s.aa = kAaOff; }, "multisampling"},
    {{"pbr_"},
     [](Settings& s) {
         original(s, {kLightActors, kLightDynamic, kLightShadow});
     },
     "character lighting"},
};

const Mark* mark_in(const std::string& text) {
    for (const Mark& m : kMarks)
        for (std::string_view w : m.words)
            if (text.find(w) != std::string::npos) return &m;
    return nullptr;
}

// What was switched off, or nothing when the record stays as it was. The switch to ORIGINAL is
// made once a run: it turns back on what a mark may have turned off, and a second one would go
// round the same failures for ever.
std::optional<std::string> switch_off(Settings& record, const std::string& text, bool& reset) {
    const Settings before = record;
    if (const Mark* m = mark_in(text)) {
        Settings changed = record;
        m->change(changed);
        if (changed == before) return std::nullopt;
        record = changed;
        return std::string(m->off);
    }
    if (reset || matching_preset(record) == 0) return std::nullopt;
    reset = true;
    settings_from_preset(record, 0);
    return "these graphics: switched to ORIGINAL";
}

}  // namespace

bool handle_render_error(engine::World& w, const std::string& text) {
    const profile::Profile* p = w.resource<profile::Profile>();
    if (w.contains_resource<game::Settings>() && p) {
        Settings record = p->graphics;
        if (auto off = switch_off(record, text, w.init_resource<RenderFailures>().reset)) {
            w.resource_mut<profile::Profile>()->graphics = record;
            engine::warn("graphics", "rendering failed (", text, "), off: ", *off);
            if (auto* notices = w.resource_mut<engine::Messages<game::Notice>>())
                notices->write(game::Notice{"This device cannot show " + *off});
            else
                engine::warn("graphics", "no HUD notice channel: the notice is not shown");
            return true;
        }
    }
    const std::uint32_t count = ++w.init_resource<RenderFailures>().count;
    if (count <= kTolerated) return true;
    engine::error("graphics", "rendering failed: ", text);
    return false;
}

engine::render::ErrorPolicy render_error_hook(engine::World& w,
                                              const engine::render::RenderError& error) {
    if (handle_render_error(w, error.text())) return engine::render::ErrorPolicy::Ignore;
    if (auto* exit = w.resource_mut<engine::Messages<engine::AppExit>>())
        exit->write(engine::AppExit::error(1));
    return engine::render::ErrorPolicy::StopRendering;
}

void apply_launch_preset(Settings& settings, std::uint8_t preset) {
    const Settings kept = settings;
    settings.sliders = preset_values(SLIDERS, preset);
    for (Row r : {kFov, kHudScale, kMusic, kEffects, kAnnouncer})
        settings.sliders[r] = kept.sliders[r];
    const PresetChoices& c = PRESETS[preset < 3 ? preset : 2];
    settings.tonemap = c.tonemap;
    settings.aa = c.aa;
    settings.aniso = c.aniso;
}

}  // namespace vorl::gfx
