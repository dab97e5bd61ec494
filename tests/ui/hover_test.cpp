// Hover feedback of flat buttons: face, label and scale per interaction and fill, written only
// when they differ.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "ui/ui.hpp"

using namespace vorl::ui;
using namespace ui_test;
using engine::ui::TextColor;

namespace {

// Text colours are plain vectors, so the channels are copied as they are, without conversion, and
// the colour space is dropped.
glm::vec4 rgba(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// The expected channels are written with four decimals at most, so they are compared with a small
// tolerance. Alpha and colour space are not computed from such numbers and must match exactly.
void expect_color(Color got, float r, float g, float b) {
    EXPECT_NEAR(got.r, r, 5e-4f);
    EXPECT_NEAR(got.g, g, 5e-4f);
    EXPECT_NEAR(got.b, b, 5e-4f);
    EXPECT_EQ(got.a, 1.0f);
    EXPECT_EQ(got.space, Color::Space::Srgb);
}

// A card_node button with a label, a plain text child and a label nested in a row.
struct FlatButton {
    engine::World world;
    Sys hover_sys = add_system(world, &hover);
    engine::Entity button, label, plain, nested;

    // The button starts with a visible background, so that a test can see the system clear it. The
    // children's ids are taken while the commands are still queued; the entities can be read only
    // after the flush.
    FlatButton() {
        engine::Commands cmd(world);
        engine::EntityCommands b = spawn(cmd, card_node(200, 50, 0, 10), BackgroundColor{CARD});
        button = b.id();
        b.with_children([&](engine::ChildBuilder& in) {
            label = in.spawn(engine::ui::Text{"PLAY"}, TextColor{}, OnFill{}).id();
            plain = in.spawn(engine::ui::Text{"x"}, TextColor{}).id();
            in.spawn(engine::ui::Node{}).with_children([&](engine::ChildBuilder& row) {
                nested = row.spawn(engine::ui::Text{"y"}, TextColor{}, OnFill{}).id();
            });
        });
        world.flush_commands();
    }
    // Inserting replaces the interaction the button had, and the run that follows applies it at
    // once.
    void set(Interaction i) {
        world.insert(button, i);
        hover_sys.run();
    }
};

}  // namespace

TEST(Hover, FaceLabelAndScaleByInteractionAndFill) {
    struct Case {
        Interaction interaction;
        bool primary, chosen;
        float r, g, b;
        Color label;
        float scale;
    };
    // A plain face moves towards white by 7 percent under the pointer and 12 when pressed: red
    // goes from 0.133 to 0.133 + 0.07 * 0.867 = 0.1937. A primary one moves by 15 percent when
    // hovered, green from 0.416 to 0.5036, but is darkened to 85 percent when pressed, giving
    // 0.3536.
    const Case cases[] = {
        {Interaction::None, false, false, 0.133f, 0.145f, 0.169f, TEXT_DIM, 1.0f},
        {Interaction::Hovered, false, false, 0.1937f, 0.2049f, 0.2272f, TEXT_LIGHT, 1.0f},
        {Interaction::Pressed, false, false, 0.2370f, 0.2476f, 0.2687f, TEXT_LIGHT, 0.97f},
        {Interaction::None, true, false, 1.0f, 0.416f, 0.122f, TEXT_DARK, 1.0f},
        {Interaction::Hovered, true, false, 1.0f, 0.5036f, 0.2537f, TEXT_DARK, 1.0f},
        {Interaction::Pressed, true, false, 0.85f, 0.3536f, 0.1037f, TEXT_DARK, 0.97f},
        // Chosen alone looks exactly like primary.
        {Interaction::None, false, true, 1.0f, 0.416f, 0.122f, TEXT_DARK, 1.0f},
        {Interaction::Pressed, false, true, 0.85f, 0.3536f, 0.1037f, TEXT_DARK, 0.97f},
        {Interaction::Hovered, true, true, 1.0f, 0.5036f, 0.2537f, TEXT_DARK, 1.0f},
    };
    // A new world for each case keeps the markers and colours of one from reaching the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interaction " << int(c.interaction) << " primary "
                                        << c.primary << " chosen " << c.chosen);
        FlatButton b;
        if (c.primary) b.world.insert(b.button, Primary{});
        if (c.chosen) b.world.insert(b.button, Chosen{});
        b.set(c.interaction);
        expect_color(b.world.get<ImageNode>(b.button)->color, c.r, c.g, c.b);
        // A button with an image shows its face through the image's tint. A background left in
        // place would fill the whole rectangle and show through the cut corners.
        EXPECT_EQ(b.world.get<BackgroundColor>(b.button)->color, engine::ui::kTransparent);
        EXPECT_EQ(b.world.get<TextColor>(b.label)->color, rgba(c.label));
        EXPECT_EQ(b.world.get<UiTransform>(b.button)->scale, glm::vec2(c.scale));
    }
}

// The nested label carries the same marker as the direct one but is a grandchild, so it keeps its
// default colour, as does the plain child without the marker.
TEST(Hover, OnlyDirectOnFillChildrenAreRecoloured) {
    FlatButton b;
    b.set(Interaction::Hovered);
    EXPECT_EQ(b.world.get<TextColor>(b.label)->color, rgba(TEXT_LIGHT));
    EXPECT_EQ(b.world.get<TextColor>(b.plain)->color, TextColor{}.color);
    EXPECT_EQ(b.world.get<TextColor>(b.nested)->color, TextColor{}.color);
}

// The ticks are taken after the first run has painted the pressed look. Equal ticks after two more
// runs prove that nothing was written, not just that the values came out the same.
TEST(Hover, ASecondRunAndARestingButtonWriteNothing) {
    FlatButton b;
    b.set(Interaction::Pressed);
    const engine::Tick image = changed_at<ImageNode>(b.world, b.button);
    const engine::Tick bg = changed_at<BackgroundColor>(b.world, b.button);
    const engine::Tick scale = changed_at<UiTransform>(b.world, b.button);
    const engine::Tick label = changed_at<TextColor>(b.world, b.label);
    b.hover_sys.run();
    b.hover_sys.run();
    EXPECT_EQ(changed_at<ImageNode>(b.world, b.button), image);
    EXPECT_EQ(changed_at<BackgroundColor>(b.world, b.button), bg);
    EXPECT_EQ(changed_at<UiTransform>(b.world, b.button), scale);
    EXPECT_EQ(changed_at<TextColor>(b.world, b.label), label);

    // A marker change shows on the next run, in the current interaction's look.
    b.world.insert(b.button, Chosen{});
    // The button is still pressed, so with the marker it takes the pressed look of a chosen
    // button: green is 0.416 * 0.85 = 0.3536.
    b.hover_sys.run();
    expect_color(b.world.get<ImageNode>(b.button)->color, 0.85f, 0.3536f, 0.1037f);
    // The marker and the press go away before the same run, which has to bring back both the
    // resting face and the full scale.
    b.world.remove<Chosen>(b.button);
    b.set(Interaction::None);
    EXPECT_EQ(b.world.get<UiTransform>(b.button)->scale, glm::vec2(1.0f));
    expect_color(b.world.get<ImageNode>(b.button)->color, 0.133f, 0.145f, 0.169f);
}

// Without an image node there is no tint to carry the face, so the same hovered colour as in the
// table goes into the background. The entity has no children either, and the system must cope with
// that.
TEST(Hover, AFlatEntityWithoutImageGetsTheFaceAsBackground) {
    engine::World world;
    Sys hover_sys = add_system(world, &hover);
    const engine::Entity e =
        world.spawn(Flat{}, Interaction::Hovered, BackgroundColor{}, UiTransform{});
    hover_sys.run();
    expect_color(world.get<BackgroundColor>(e)->color, 0.1937f, 0.2049f, 0.2272f);
}
