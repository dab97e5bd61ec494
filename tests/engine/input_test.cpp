/*
 * Checks that key names and codes map onto each other, and that button presses and releases show
 * up as edges for a single app update. The second test changes the button state between updates
 * while a system records what it sees in each.
 */
#include <gtest/gtest.h>

#include "engine/input.hpp"

using namespace engine;

TEST(Input, KeyNamesRoundTripAndUnknownNamesAreRefused) {
    // Starts at 1, so the code with value 0 is left out of the round trip.
    for (std::size_t i = 1; i < static_cast<std::size_t>(KeyCode::Count); ++i) {
        auto key = static_cast<KeyCode>(i);
        EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key);
    }
    EXPECT_EQ(key_name(KeyCode::NumpadEnter), "NumpadEnter");
    EXPECT_EQ(key_from_name("KeyW"), KeyCode::KeyW);
    EXPECT_FALSE(key_from_name("keyw"));
    EXPECT_FALSE(key_from_name(""));
}

TEST(Input, EdgesLastOneFrameAndHeldButtonsStay) {
    App app;
    app.add_plugins(InputPlugin{});
    auto& keys = *app.world().resource_mut<ButtonInput<KeyCode>>();
    // Pressed before the first update, so that frame sees both the edge and the held state.
    keys.press(KeyCode::Space);
    keys.press(KeyCode::Space);  // a repeat is no new press
    std::vector<std::string> seen;
    app.add_systems(Update, [&](Res<ButtonInput<KeyCode>> k) {
        seen.push_back(std::string(k->just_pressed(KeyCode::Space) ? "down" : "") +
                       (k->pressed(KeyCode::Space) ? "held" : "") +
                       (k->just_released(KeyCode::Space) ? "up" : ""));
    });
    app.update();
    app.update();
    app.world().resource_mut<ButtonInput<KeyCode>>()->release(KeyCode::Space);
    app.update();
    app.update();
    EXPECT_EQ(seen, (std::vector<std::string>{"downheld", "held", "up", ""}));
}
