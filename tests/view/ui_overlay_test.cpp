/*
 * Tests the cameras that camera_bundle makes for drawing into an image, and the UI laid over them.
 * The outcome is judged by pixels read back from a screenshot, by the size of the target image, or
 * by how often the window surface's callback runs. Spawns go through Commands, so each test
 * flushes them before it updates the app or reads components; a camera's id is known before that
 * and already ties a node to it.
 */
#include <gtest/gtest.h>

#include "engine/ui/text_plugin.hpp"
#include "engine/ui/ui_overlay.hpp"
#include "engine/ui/ui_plugin.hpp"
#include "view/camera.hpp"

using namespace engine;

// The UI of a camera that draws into an image lands the right way up in that image.
TEST(UiOverlay, DrawsOverAnImageTargetTheRightWayUp) {
    ::setenv("VORL_SHOT_SIZE", "64x32", 1);
    App app;
    app.add_plugins(InputPlugin{}, render::RenderPlugin{});
    app.add_plugins(ui::TextPlugin{}, ui::UiPlugin{}, ui::UiRenderPlugin{});
    app.insert_resource(render::ClearColor{{0, 0, 0, 1}});
    World& w = app.world();
    Commands commands(w);
    Entity camera = vorl::view::camera_bundle(commands, w.init_resource<Assets<render::Image>>(),
                                              true, {0, 0, 0}, {0, 0, -1})
                        .id();
    // The box covers the left half and the top half of the 64 x 32 target, so a vertical flip
    // would put red at (4, 28) and a mirrored picture would put it at (60, 4).
    ui::Node box;
    box.position_type = ui::PositionType::Absolute;
    box.left = ui::px(0);
    box.top = ui::px(0);
    box.width = ui::px(32);
    box.height = ui::px(16);
    commands.spawn(box, ui::BackgroundColor{ui::Color::srgb(1, 0, 0, 1)},
                   ui::UiTargetCamera{camera});
    w.flush_commands();
    ::unsetenv("VORL_SHOT_SIZE");

    std::optional<render::Image> got;
    for (int frame = 0; frame < 4; ++frame) app.update();
    const auto* cam = w.get<render::Camera>(camera);
    ASSERT_TRUE(cam && cam->target.image);
    // The callback delivers the picture during a later update, so the loop below allows six frames
    // and stops as soon as it has arrived.
    w.spawn(render::Screenshot{*cam->target.image, [&](const render::Image& im) { got = im; }});
    for (int frame = 0; frame < 6 && !got; ++frame) app.update();
    ASSERT_TRUE(got);
    auto px = [&](unsigned x, unsigned y) { return &got->pixels[(y * got->width + x) * 4]; };
    EXPECT_GT(px(4, 4)[0], 200);  // top left: the red box
    EXPECT_LT(px(4, 28)[0], 30);  // bottom left: clear
    EXPECT_LT(px(60, 4)[0], 30);  // top right: clear
}

TEST(CameraBundle, AShotSizeBeyondTheGpuFallsBackTo1280x720) {
    ::setenv("VORL_SHOT_SIZE", "100000x100000", 1);
    World w;
    // The requested 100000 is over this limit, and the whole size is then given up for 1280 x 720
    // rather than clamped to 16384 a side.
    w.insert_resource(render::RenderLimits{16384});
    auto& images = w.init_resource<Assets<render::Image>>();
    Commands commands(w);
    Entity camera = vorl::view::camera_bundle(commands, images, true, {0, 0, 0}, {0, 0, -1}).id();
    w.flush_commands();
    ::unsetenv("VORL_SHOT_SIZE");
    const render::Image* im = images.get(*w.get<render::Camera>(camera)->target.image);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->width, 1280u);
    EXPECT_EQ(im->height, 720u);
    EXPECT_TRUE(w.has<render::NoIndirectDrawing>(camera));
    EXPECT_EQ(*w.get<render::Tonemapping>(camera), render::Tonemapping::None);
}

// Under RedrawOnChange the UI counts as changed when its commands or its images do: a colour
// written again with the same value lays the lists out anew but draws nothing.
TEST(UiOverlay, RedrawsWhenItsCommandsChange) {
    App app;
    app.add_plugins(InputPlugin{}, render::RenderPlugin{});
    app.add_plugins(ui::TextPlugin{}, ui::UiPlugin{}, ui::UiRenderPlugin{});
    World& w = app.world();
    int shown = 0;
    // The count rises by one per call, so an equal count after an update means that nothing new
    // was shown.
    w.insert_resource(render::WindowSurface{0, 0, [&] { ++shown; }});
    w.insert_resource(render::RedrawOnChange{});
    ::setenv("VORL_SHOT_SIZE", "64x32", 1);
    Commands commands(w);
    Entity camera = vorl::view::camera_bundle(commands, w.init_resource<Assets<render::Image>>(),
                                              true, {0, 0, 0}, {0, 0, -1})
                        .id();
    ::unsetenv("VORL_SHOT_SIZE");
    ui::Node box;
    box.width = ui::px(32);
    box.height = ui::px(16);
    Entity node = commands
                      .spawn(box, ui::BackgroundColor{ui::Color::srgb(1, 0, 0, 1)},
                             ui::UiTargetCamera{camera})
                      .id();
    w.flush_commands();
    auto frame = [&] {
        app.update();
        return shown;
    };
    // Two updates let the first drawing settle; the count after the second is the baseline for the
    // steps that follow.
    frame();
    const int drawn = frame();
    EXPECT_EQ(frame(), drawn);
    const auto lists = w.resource<ui::UiDrawLists>()->generation;
    w.get_mut<ui::BackgroundColor>(node)->color = ui::Color::srgb(1, 0, 0, 1);
    EXPECT_EQ(frame(), drawn);
    EXPECT_GT(w.resource<ui::UiDrawLists>()->generation, lists);  // laid out anew all the same
    // A different colour costs exactly one drawing: the second update finds nothing new and leaves
    // the count alone.
    w.get_mut<ui::BackgroundColor>(node)->color = ui::Color::srgb(0, 1, 0, 1);
    EXPECT_EQ(frame(), drawn + 1);
    EXPECT_EQ(frame(), drawn + 1);

    // An image it shows, replaced behind the same id: the same commands, another picture.
    auto* images = w.resource_mut<Assets<render::Image>>();
    const auto picture = images->add(image::solid(2, 2, 255, 0, 0));
    ui::ImageNode shown_image;
    shown_image.image = picture.id().value;
    w.insert(node, shown_image);
    EXPECT_EQ(frame(), drawn + 2);
    EXPECT_EQ(frame(), drawn + 2);
    // Here the asset changes but the node does not, so comparing draw commands alone would miss
    // it; the blue picture must still cause one more drawing.
    images->insert(picture.id(), image::solid(2, 2, 0, 0, 255));
    EXPECT_EQ(frame(), drawn + 3);
    EXPECT_EQ(frame(), drawn + 3);
}
