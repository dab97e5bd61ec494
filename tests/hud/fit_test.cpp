// The HUD's UI scale over window sizes, HUD sizes and the pause.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/core/core.hpp"
#include "menu/fit.hpp"

using vorl::menu::fit_scale;

TEST(FitHud, ScaleFollowsTheWindowAndTheHudSize) {
    struct Case {
        float w, h;
        bool paused;
        float hud;
        float want;
    };
    const Case cases[] = {
        {1280, 720, false, 1.0f, 1.0f},
        {1920, 1080, false, 1.0f, 1.0f},
        {2560, 1440, false, 1.0f, 1.3333f},
        {3840, 2160, false, 1.0f, 2.0f},
        {800, 600, false, 1.0f, 0.625f},
        {640, 360, false, 1.0f, 0.5f},
        {1280, 720, true, 1.0f, 0.6667f},
        {1280, 720, true, 1.6f, 0.6667f},
        {1920, 1080, false, 1.6f, 1.6f},
        {1280, 720, false, 0.6f, 0.6f},
        {0, 0, false, 1.0f, 0.0f},
        // Wide and low: the HUD's own term 1.25 x 480 / 720 = 0.8333 decides, above the base
        // 480 / 1080 and below the width's 1.0.
        {1280, 480, false, 1.0f, 0.833333f},
        {2000, 500, false, 1.2f, 0.868056f * 1.2f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fit_scale(c.w, c.h, c.paused, c.hud), c.want, 1e-4f)
            << c.w << "x" << c.h << " paused " << c.paused << " hud " << c.hud;
    // A NaN quotient gives way to the other one.
    EXPECT_NEAR(fit_scale(NAN, 1080, true, 1.0f), 1.0f, 1e-6f);
}

TEST(FitHud, HudSizeComesFromTheProfileElseTheFirstPreset) {
    vorl::profile::Profile p;
    p.graphics.sliders[7] = 1.4f;
    EXPECT_FLOAT_EQ(vorl::hud::setting_value(&p, 7), 1.4f);
    EXPECT_FLOAT_EQ(vorl::hud::setting_value(nullptr, 7), 1.0f);
}
