// The graphics record, its presets and which preset a record matches.
#include <gtest/gtest.h>

#include "gfx/settings/settings.hpp"
#include "gfx/systems.hpp"

using namespace vorl::gfx;

TEST(GfxSettings, TheDefaultIsTheStandardSettingsAndMatchesEnhanced) {
    const Settings s;
    EXPECT_EQ(s.sliders, preset_values(SLIDERS, 1));
    EXPECT_EQ(s.tonemap, kTony);
    EXPECT_EQ(s.aa, kMsaa4);
    EXPECT_EQ(s.aniso, 8);
    EXPECT_EQ(s.fps, 0);
    EXPECT_EQ(s.vsync, 1);
    EXPECT_TRUE(s.audio_out.empty());
    // Built the long way: ORIGINAL everywhere, anisotropy 1, no tonemapping, then ENHANCED.
    Settings two_steps;
    // The record starts away from ENHANCED, so the preset has to write these fields: aniso must go
    // from 1 to 8 and tonemap from kNone to kTony. The fields left alone here already hold their
    // defaults, so the whole record can be compared.
    two_steps.sliders = preset_defaults(SLIDERS);
    two_steps.aniso = 1;
    two_steps.tonemap = kNone;
    settings_from_preset(two_steps, 1);
    EXPECT_EQ(two_steps, s);
    EXPECT_EQ(matching_preset(s), 1);
}

TEST(GfxSettings, PresetsSetTheirRowsAndChoicesOnly) {
    Settings s;
    s.sliders[kFov] = 110.0f;
    s.sliders[kHudScale] = 1.3f;
    s.sliders[kMusic] = 0.1f;
    // These three differ from the defaults 1, 0 and empty, so a preset that reset them would fail
    // the checks in the loop.
    s.vsync = 0;
    s.fps = 144;
    s.audio_out = "Headset";
    for (std::uint8_t preset = 0; preset < 3; ++preset) {
        // Each preset starts from a fresh copy of s, so no pass builds on the one before.
        Settings p = s;
        settings_from_preset(p, preset);
        EXPECT_EQ(p.tonemap, PRESETS[preset].tonemap);
        EXPECT_EQ(p.aa, PRESETS[preset].aa);
        EXPECT_EQ(p.aniso, PRESETS[preset].aniso);
        for (std::size_t row = 0; row < 22; ++row)
            EXPECT_EQ(p.sliders[row],
                      preset_sets_row(row) ? SLIDERS[row].presets[preset] : s.sliders[row])
                << "row " << row;
        EXPECT_EQ(p.vsync, 0);
        EXPECT_EQ(p.fps, 144);
        EXPECT_EQ(p.audio_out, "Headset");
        // What the preset never sets does not keep it from matching.
        EXPECT_EQ(matching_preset(p), preset);
        // The launch preset ends in the same record.
        Settings launched = s;
        apply_launch_preset(launched, preset);
        EXPECT_EQ(launched, p);
    }
    // Two entries are pinned as plain numbers, because the loop takes its expected values from the
    // tables themselves and would follow a changed entry.
    EXPECT_EQ(preset_values(SLIDERS, 2)[kFog], 0.25f);
    EXPECT_EQ(preset_defaults(SLIDERS)[kBloom], 0.0f);
}

TEST(GfxSettings, OneStepOffAPresetIsCustomUntilItIsBack) {
    for (std::size_t row = 0; row < 22; ++row) {
        if (!preset_sets_row(row)) continue;
        Settings s;
        const float was = s.sliders[row];
        s.sliders[row] = was + 0.05f;
        EXPECT_EQ(matching_preset(s), kCustom) << "row " << row;
        // Putting the saved value back avoids float rounding: adding 0.05 and subtracting it again
        // need not give exactly the same number.
        s.sliders[row] = was;
        EXPECT_EQ(matching_preset(s), 1) << "row " << row;
    }
    Settings choice;
    choice.aa = kFxaa;
    EXPECT_EQ(matching_preset(choice), kCustom);
}
