// Metal buttons: one material each, the sweep on real time, brightness and press scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fixture.hpp"
#include "ui/detail/systems.hpp"

using namespace vorl::ui;
using namespace ui_test;
using Materials = engine::Assets<MetalMaterial>;

namespace {

// Runs the metal systems by hand in the order they depend on: make gives a new button its
// material, and look then updates that material and the button's scale from the clock and the
// interaction.
struct Scene {
    engine::World world;
    Sys make = add_system(world, &metal_make);
    Sys look = add_system(world, &metal_look);

    Scene() {
        world.insert_resource(Materials{});
        world.insert_resource(engine::Time<engine::Real>{});
    }
    engine::Entity button(Metal m = {380, 88, 14}) {
        const engine::Entity e = world.spawn(engine::ui::Button{}, m, Interaction::None,
                                             UiTransform{}, engine::ui::Node{});
        return e;
    }
    // Null both before make has reached the button and after its material was removed from the
    // assets.
    const MetalMaterial* material(engine::Entity e) const {
        const MetalNode* n = world.get<MetalNode>(e);
        return n ? world.resource<Materials>()->get(n->material) : nullptr;
    }
    // Sets the clock to a given time instead of moving it on, so 0.45 means 450,000,000 ns
    // whatever came before. Only look runs here, so make must have run earlier.
    void at(double seconds) {
        world.resource_mut<engine::Time<engine::Real>>()->elapsed_ns = std::int64_t(seconds * 1e9);
        look.run();
    }
};

}  // namespace

// The sweep takes the first 0.9 s of a period of 3.5 s and is parked at -1 for the rest. It slows
// towards its end: halfway, at 0.45 s, it is at 1 - 0.5 * 0.5 * 0.5 = 0.875, and 3.95 s is the
// same point one period later.
TEST(Metal, SweepPositionOverThePeriod) {
    struct Case {
        float t, position;
    };
    for (Case c : {Case{0, 0}, Case{0.45f, 0.875f}, Case{0.9f, -1}, Case{2.0f, -1},
                   Case{3.4999f, -1}, Case{3.5f, 0}, Case{3.95f, 0.875f}})
        EXPECT_NEAR(sweep_position(c.t), c.position, 1e-3f) << "t " << c.t;
    // NaN fails every ordered comparison, so it can slip past range checks; it must end up parked
    // too.
    EXPECT_EQ(sweep_position(std::nanf("")), -1.0f);
}

TEST(Metal, EachNewButtonGetsItsOwnMaterial) {
    Scene s;
    const engine::Entity a = s.button(), b = s.button({200, 60, 14});
    s.make.run();
    ASSERT_NE(s.material(a), nullptr);
    const MetalMaterial& m = *s.material(a);
    // The accent colour converted from sRGB to linear: green 0.416 becomes ((0.416 + 0.055) /
    // 1.055) ^ 2.4 = 0.14436.
    EXPECT_NEAR(m.color.r, 1.0f, 1e-5f);
    EXPECT_NEAR(m.color.g, 0.14436f, 1e-4f);
    EXPECT_NEAR(m.color.b, 0.01378f, 1e-4f);
    EXPECT_EQ(m.color.a, 1.0f);
    // Width, height and corner size come from the button's Metal; the fourth value is the
    // brightness, 1 at rest.
    EXPECT_EQ(m.shape, glm::vec4(380, 88, 14, 1));
    EXPECT_EQ(m.anim, glm::vec4(-1));
    EXPECT_EQ(s.world.resource<Materials>()->size(), 2u);
    EXPECT_NE(s.world.get<MetalNode>(a)->material.id(), s.world.get<MetalNode>(b)->material.id());
    EXPECT_EQ(s.material(b)->shape, glm::vec4(200, 60, 14, 1));

    // The node the UI pass draws carries the shader and the 48 bytes of the values.
    const auto* drawn = s.world.get<engine::ui::MaterialNode>(a);
    ASSERT_NE(drawn, nullptr);
    // Three vectors of four floats, color, shape and anim, at 16 bytes each.
    EXPECT_EQ(drawn->uniforms.size(), 48u);
    ASSERT_NE(drawn->source, nullptr);
    EXPECT_NE(drawn->source->fragment.find("uniform Material"), std::string::npos);

    // A later change of the values does not reach the material; nothing new is made.
    edit<Metal>(s.world, a).width = 10;
    s.make.run();
    EXPECT_EQ(s.material(a)->shape.x, 380.0f);
    EXPECT_EQ(s.world.resource<Materials>()->size(), 2u);
}

// One button goes through all the cases, so the look must also come back from pressed to hovered
// and to rest. The time is the same in each, which shows that the interaction does not disturb the
// sweep.
TEST(Metal, BrightnessAndScaleFollowTheInteraction) {
    struct Case {
        Interaction interaction;
        float brightness, scale;
    };
    Scene s;
    const engine::Entity e = s.button();
    s.make.run();
    for (Case c : {Case{Interaction::Pressed, 0.8f, 0.97f}, Case{Interaction::Hovered, 1.15f, 1.0f},
                   Case{Interaction::None, 1.0f, 1.0f}, Case{Interaction::Pressed, 0.8f, 0.97f},
                   Case{Interaction::Hovered, 1.15f, 1.0f}}) {
        s.world.insert(e, c.interaction);
        s.at(0.45);
        EXPECT_EQ(s.material(e)->shape.w, c.brightness) << int(c.interaction);
        EXPECT_NEAR(s.material(e)->anim.x, 0.875f, 1e-3f);
        EXPECT_EQ(s.world.get<UiTransform>(e)->scale, glm::vec2(c.scale)) << int(c.interaction);
    }
    // By 2 s the sweep of this period is over and the position is parked.
    s.at(2.0);
    EXPECT_EQ(s.material(e)->anim.x, -1.0f);
}

// The sweep moves on in each of these frames while the scale stays at 0.97, so the material
// changes but the transform must keep its first tick.
TEST(Metal, AHeldPressWritesTheTransformOnce) {
    Scene s;
    const engine::Entity e = s.button();
    s.make.run();
    s.world.insert(e, Interaction::Pressed);
    s.at(0.1);
    const engine::Tick first = changed_at<UiTransform>(s.world, e);
    for (int frame = 0; frame < 5; ++frame) s.at(0.2 + frame * 0.1);
    EXPECT_EQ(changed_at<UiTransform>(s.world, e), first);
}

// The button still has its MetalNode, but the material it refers to is gone. The scale must not
// depend on finding the material.
TEST(Metal, AButtonWithoutItsMaterialStillShrinks) {
    Scene s;
    const engine::Entity e = s.button();
    s.make.run();
    s.world.resource_mut<Materials>()->remove(s.world.get<MetalNode>(e)->material.id());
    s.world.insert(e, Interaction::Pressed);
    s.at(0.1);
    EXPECT_EQ(s.world.get<UiTransform>(e)->scale, glm::vec2(0.97f));
}

// look changes only the material among the assets; the bytes that get drawn follow when upload
// runs, so it has to come after look in a frame.
TEST(Metal, UploadCopiesTheValuesIntoTheDrawnNode) {
    Scene s;
    Sys upload = add_system(s.world, &metal_upload);
    const engine::Entity e = s.button();
    s.make.run();
    s.world.insert(e, Interaction::Hovered);
    s.at(0.45);
    upload.run();
    MetalMaterial drawn;
    // The uniforms are raw bytes, so they are copied into a real MetalMaterial before its fields
    // are read.
    std::memcpy(&drawn, s.world.get<engine::ui::MaterialNode>(e)->uniforms.data(), sizeof drawn);
    EXPECT_EQ(drawn.shape.w, 1.15f);
    EXPECT_NEAR(drawn.anim.x, 0.875f, 1e-3f);

    // Unchanged values leave the node untouched.
    const engine::Tick t = changed_at<engine::ui::MaterialNode>(s.world, e);
    // With a newer tick in the world, a rewrite of the same bytes would show.
    s.world.increment_change_tick();
    upload.run();
    EXPECT_EQ(changed_at<engine::ui::MaterialNode>(s.world, e), t);
}
