// The settings on the 3-D camera and the window, applied once per change of the record or of
// the camera.
#include <cmath>

#include "gfx/systems.hpp"

namespace vorl::gfx {

using namespace engine::render;

namespace {

// Settings::tonemap indexes this table, so reordering the entries changes which operator a setting
// selects.
constexpr Tonemapping kOperators[] = {
    Tonemapping::None,
    Tonemapping::ReinhardLuminance,
    Tonemapping::AcesFitted,
    Tonemapping::AgX,
    Tonemapping::TonyMcMapface,
    Tonemapping::BlenderFilmic,
    Tonemapping::KhronosPbrNeutral,
};

// Colours are picked as sRGB values but the fog takes linear ones; 0.1 becomes about 0.01. The
// short linear piece near black is part of the sRGB curve.
float srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Removing matters as much as inserting: without it, an effect switched off in the settings would
// stay on the camera.
template <class C>
void put(engine::EntityCommands& e, const std::optional<C>& feature) {
    if (feature)
        e.insert(*feature);
    else
        e.remove<C>();
}

}  // namespace

// Takes a horizontal angle in degrees and gives the vertical one in radians for a 16:9 picture, as
// 9 * 0.0625 is 9/16. For 90 degrees, tan(45°) is 1, so the result is 2 * atan(0.5625), about
// 1.025 rad or 58.7 degrees.
float vertical_fov(float fov_degrees) {
    return 2.0f * std::atan(std::tan(fov_degrees * 0.017453292f * 0.5f) * 9.0f * 0.0625f);
}

// Works out the wanted features from the settings alone and touches no entity. An optional left
// empty means the effect is off, which apply turns into a removal.
CameraFeatures camera_features(const Settings& s, bool packed_float) {
    const auto& v = s.sliders;
    CameraFeatures f;
    f.hdr =
        s.tonemap != kNone || v[kBloom] > 0.0f || v[kExposure] != 0.0f || v[kSaturation] != 1.0f;
    // A number past the end of the table falls back to its first entry, no tonemapping.
    f.tonemapping = kOperators[s.tonemap < 7 ? s.tonemap : 0];
    f.msaa.samples = s.aa == kMsaa2 ? 2 : s.aa == kMsaa4 ? 4 : 1;
    f.grading.exposure = v[kExposure];
    f.grading.saturation = v[kSaturation];
    f.fxaa = s.aa == kFxaa;
    if (s.aa == kSmaa) f.smaa = Smaa{SmaaPreset::High};
    if (v[kSharpen] > 0.0f) f.sharpening = ContrastAdaptiveSharpening{true, v[kSharpen], false};
    // Bloom needs both the slider and a device that can render to the packed float format; the
    // slider scales the intensity, so 1.0 gives 0.45.
    if (v[kBloom] > 0.0f && packed_float) {
        Bloom b;
        b.intensity = v[kBloom] * 0.45f;
        b.low_frequency_boost = 0.7f;
        b.low_frequency_boost_curvature = 0.95f;
        b.high_pass_frequency = 1.0f;
        b.threshold = 0.4f;
        b.threshold_softness = 0.5f;
        b.composite = BloomComposite::Additive;
        b.max_mip_dimension = 512;
        f.bloom = b;
    }
    if (v[kVignette] > 0.0f) {
        Vignette g;
        g.intensity = v[kVignette] * 0.8f;
        g.radius = 0.75f;
        g.smoothness = 5.0f;
        g.roundness = 1.0f;
        g.center = {0.5f, 0.5f};
        g.edge_compensation = 1.0f;
        g.color = {0.0f, 0.0f, 0.0f, 1.0f};
        f.vignette = g;
    }
    // The effect driver raises the intensity when a hit lands.
    if (v[kAberration] > 0.0f || v[kHitFlash] > 0.0f) f.aberration = ChromaticAberration{0.0f, 8};
    if (v[kFog] > 0.0f) {
        Fog fog;
        fog.falloff = FogFalloff::Exponential;
        fog.density = v[kFog] * 0.035f;
        fog.color = {srgb_to_linear(0.1f), srgb_to_linear(0.11f), srgb_to_linear(0.14f), 1.0f};
        f.fog = fog;
    }
    return f;
}

// Compares the settings and the camera entity with those last applied and stops early if neither
// changed. The record is written at the very end, so a frame without exactly one 3-D camera leaves
// the change pending, and a newly made camera gets the full set again.
void apply(engine::OptRes<profile::Profile> profile, engine::OptRes<RenderLimits> device,
           engine::Commands commands,
           engine::Query<engine::Entity, Camera&, Projection&, engine::With<Camera3d>> cameras,
           engine::OptResMut<engine::window::Window> window,
           engine::Local<std::optional<Applied>> last) {
    const Settings settings = profile ? profile->graphics : Settings{};
    auto one = cameras.single();
    if (!one) return;
    auto [entity, camera, projection] = *one;
    if (*last && (*last)->settings == settings && (*last)->camera == entity) return;

    // Reads through get() and writes only on a real difference, so an unchanged projection is not
    // accessed mutably; a projection that is not a perspective is left alone.
    if (const auto* p = std::get_if<Perspective>(&projection.get())) {
        const float fov = vertical_fov(settings.sliders[kFov]);
        if (std::abs(p->fov_y - fov) > 0.0001f) std::get<Perspective>(*projection).fov_y = fov;
    }
    // With VORL_NOVSYNC the window keeps the presentation it was made with.
    if (window && !view::env("VORL_NOVSYNC")) {
        const auto mode = settings.vsync ? engine::window::PresentMode::Fifo
                                         : engine::window::PresentMode::Immediate;
        if (window.get().present_mode != mode) window->present_mode = mode;
    }

    // Without a RenderLimits resource the packed float format is taken as renderable.
    const CameraFeatures f = camera_features(settings, !device || device->packed_float_renderable);
    if (camera.get().hdr != f.hdr) camera->hdr = f.hdr;
    engine::EntityCommands e = commands.entity(entity);
    e.insert(f.tonemapping, f.msaa, f.grading);
    // Fxaa is a plain flag in CameraFeatures and not an optional, so put cannot handle it.
    if (f.fxaa)
        e.insert(Fxaa{});
    else
        e.remove<Fxaa>();
    put(e, f.smaa);
    put(e, f.sharpening);
    put(e, f.bloom);
    put(e, f.vignette);
    put(e, f.aberration);
    put(e, f.fog);
    *last = Applied{settings, entity};
}

}  // namespace vorl::gfx
