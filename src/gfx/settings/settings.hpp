#pragma once
// The graphics settings record of the profile: 22 slider values described by one table, five
// choices and the audio output's name; the presets "ORIGINAL", "ENHANCED" and "ULTRA" and which
// one a record matches. Plain data: the profile stores it, other modules read single sliders by
// their row.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorl::gfx {

// Present while the in-match graphics and sound overlay is asked for.
struct Overlay {};
// Present once the graphics and sound page is built. Until then a request for it is dropped at
// once and the pause panel stays.
struct Page {};

struct SliderRow {
    std::string_view key;  // the profile's line is "gfx_" + key
    std::string_view label;
    float min = 0.0f, max = 1.0f, step = 0.05f;
    std::array<float, 3> presets{};  // ORIGINAL, ENHANCED, ULTRA
};
using Sliders = std::array<SliderRow, 22>;

inline constexpr Sliders SLIDERS = {{
    {"exposure", "Exposure", -2.0f, 2.0f, 0.1f, {0.0f, 0.2f, 0.3f}},
    {"contrast", "Contrast", 0.7f, 1.5f, 0.05f, {1.0f, 1.05f, 1.1f}},
    {"saturation", "Saturation", 0.0f, 2.0f, 0.05f, {1.0f, 1.1f, 1.1f}},
    {"bloom", "Bloom", 0.0f, 1.0f, 0.05f, {0.0f, 0.3f, 0.5f}},
    {"sharpen", "Sharpening", 0.0f, 1.0f, 0.05f, {0.0f, 0.3f, 0.5f}},
    {"fog", "Distance fog", 0.0f, 1.0f, 0.05f, {0.0f, 0.0f, 0.25f}},
    {"fov", "Field of view", 70.0f, 120.0f, 1.0f, {90.0f, 90.0f, 90.0f}},
    {"hud_scale", "HUD size", 0.6f, 1.6f, 0.1f, {1.0f, 1.0f, 1.0f}},
    {"vignette", "Vignette", 0.0f, 1.0f, 0.05f, {0.0f, 0.3f, 0.4f}},
    {"grain", "Film grain", 0.0f, 1.0f, 0.05f, {0.0f, 0.0f, 0.2f}},
    {"aberration", "Aberration", 0.0f, 1.0f, 0.05f, {0.0f, 0.0f, 0.2f}},
    {"motion_blur", "Motion blur", 0.0f, 1.0f, 0.05f, {0.0f, 0.0f, 0.4f}},
    {"speed_fx", "Speed effects", 0.0f, 1.0f, 0.05f, {0.0f, 0.6f, 0.8f}},
    {"low_health", "Low health", 0.0f, 1.0f, 0.05f, {0.0f, 0.8f, 1.0f}},
    {"hit_flash", "Hit flash", 0.0f, 1.0f, 0.05f, {0.0f, 0.6f, 0.8f}},
    {"light_actors", "Character lighting", 0.0f, 1.0f, 0.05f, {0.0f, 0.8f, 1.0f}},
    {"light_dynamic", "Dynamic lights", 0.0f, 1.0f, 0.05f, {0.0f, 0.8f, 1.0f}},
    {"light_shadow", "Contact shadows", 0.0f, 1.0f, 0.05f, {0.0f, 0.6f, 0.8f}},
    {"explosions", "Explosions", 0.0f, 1.0f, 0.05f, {0.0f, 0.6f, 1.0f}},
    {"music", "Music", 0.0f, 1.0f, 0.05f, {0.5f, 0.5f, 0.5f}},
    {"effects", "Effects", 0.0f, 1.0f, 0.05f, {1.0f, 1.0f, 1.0f}},
    {"announcer", "Announcer", 0.0f, 1.0f, 0.05f, {1.0f, 1.0f, 1.0f}},
}};

// Slider rows by name.
enum Row : std::size_t {
    kExposure,
    kContrast,
    kSaturation,
    kBloom,
    kSharpen,
    kFog,
    kFov,
    kHudScale,
    kVignette,
    kGrain,
    kAberration,
    kMotionBlur,
    kSpeedFx,
    kLowHealth,
    kHitFlash,
    kLightActors,
    kLightDynamic,
    kLightShadow,
    kExplosions,
    kMusic,
    kEffects,
    kAnnouncer,
};

// A row of a choice table: the profile's word, the stored value and the panel's label.
struct Choice {
    std::string_view key;
    std::uint16_t value = 0;
    std::string_view label;
};

inline constexpr std::array<Choice, 7> TONEMAPS = {{{"none", 0, "NONE"},
                                                    {"reinhard", 1, "REINHARD"},
                                                    {"aces", 2, "ACES"},
                                                    {"agx", 3, "AGX"},
                                                    {"tony", 4, "TONY"},
                                                    {"filmic", 5, "FILMIC"},
                                                    {"neutral", 6, "NEUTRAL"}}};
inline constexpr std::array<Choice, 5> AA_MODES = {{{"off", 0, "OFF"},
                                                    {"fxaa", 1, "FXAA"},
                                                    {"smaa", 2, "SMAA"},
                                                    {"msaa2", 3, "MSAA 2X"},
                                                    {"msaa4", 4, "MSAA 4X"}}};
inline constexpr std::array<Choice, 5> ANISO_LEVELS = {
    {{"1", 1, "OFF"}, {"2", 2, "2X"}, {"4", 4, "4X"}, {"8", 8, "8X"}, {"16", 16, "16X"}}};
inline constexpr std::array<Choice, 7> FRAME_LIMITS = {{{"0", 0, "NONE"},
                                                        {"30", 30, "30"},
                                                        {"60", 60, "60"},
                                                        {"90", 90, "90"},
                                                        {"120", 120, "120"},
                                                        {"144", 144, "144"},
                                                        {"240", 240, "240"}}};

// Anti-aliasing and tonemapping values by name (rows of AA_MODES and TONEMAPS).
enum Aa : std::uint8_t { kAaOff, kFxaa, kSmaa, kMsaa2, kMsaa4 };
enum Tonemap : std::uint8_t { kNone, kReinhard, kAces, kAgx, kTony, kFilmic, kNeutral };

// Presets: 0 "ORIGINAL", 1 "ENHANCED", 2 "ULTRA"; 255: the record matches none ("CUSTOM").
inline constexpr std::uint8_t kCustom = 255;
inline constexpr std::array<std::string_view, 3> PRESET_NAMES = {"ORIGINAL", "ENHANCED", "ULTRA"};
struct PresetChoices {
    std::uint8_t tonemap = 0;
    std::uint8_t aa = 0;
    std::uint16_t aniso = 1;
};
inline constexpr std::array<PresetChoices, 3> PRESETS = {
    {{kNone, kMsaa4, 1}, {kTony, kMsaa4, 8}, {kTony, kSmaa, 16}}};

// The 22 values of a preset's column (0..2), in row order; ORIGINAL's for preset_defaults.
constexpr std::array<float, 22> preset_values(const Sliders& sliders, std::uint8_t preset) {
    std::array<float, 22> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = sliders[i].presets[preset < 3 ? preset : 2];
    return out;
}
constexpr std::array<float, 22> preset_defaults(const Sliders& sliders) {
    return preset_values(sliders, 0);
}

// Rows a preset sets: 0-5 and 8-18 (never the field of view, the HUD size or the volumes).
constexpr bool preset_sets_row(std::size_t row) {
    return row <= kFog || (row >= kVignette && row <= kExplosions);
}

struct Settings {
    std::string audio_out;  // empty: the system's default device
    // The standard settings: the record's default is every slider at ORIGINAL with anisotropy 1,
    // no frame limit, vertical sync, MSAA 4X and no tonemapping, then ENHANCED applied.
    std::array<float, 22> sliders = preset_values(SLIDERS, 1);
    std::uint16_t aniso = 8;  // a value of ANISO_LEVELS
    std::uint16_t fps = 0;    // a value of FRAME_LIMITS; 0: no limit
    std::uint8_t vsync = 1;   // 1: present with vertical sync
    std::uint8_t aa = kMsaa4;
    std::uint8_t tonemap = kTony;
    friend bool operator==(const Settings&, const Settings&) = default;
};

// Sets rows 0-5 and 8-18 from the preset's column and its three choices; nothing else.
void settings_from_preset(Settings& settings, std::uint8_t preset);
// The first preset whose application leaves the record unchanged, else kCustom.
std::uint8_t matching_preset(const Settings& settings);

}  // namespace vorl::gfx
