// The loading screen: built from the toolkit, following the job's step and real time.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "ui/detail/systems.hpp"
#include "ui/ui.hpp"

using namespace vorl::ui;
using namespace ui_test;

// The lit count may stand still but must not fall as time goes on. Steps of 0.25 are exact in a
// float, so the loop adds up no error.
TEST(Loading, CellsEaseTowardsTheEndButKeepTheLastDark) {
    EXPECT_EQ(loading_cells(0), 0u);
    std::uint64_t last = 0;
    for (float t = 0; t < 60; t += 0.25f) {
        const std::uint64_t n = loading_cells(t);
        EXPECT_GE(n, last) << t;
        last = n;
    }
    EXPECT_EQ(last, LOADING_CELLS - 1);
    // After so long an easing curve in floats may round to its very end; the last cell must stay
    // dark even then.
    EXPECT_EQ(loading_cells(1e9f), LOADING_CELLS - 1);
}

TEST(Loading, ScreenShowsTheStepTheBarAndFollowsTheCamera) {
    engine::World world;
    // The clock and the sound queue have to be in the world beforehand: opening the screen asks
    // for a sound, and the update reads the time.
    world.insert_resource(engine::Time<engine::Real>{});
    world.insert_resource(engine::Messages<UiSound>{});
    Sys update = add_system(world, &update_loading_screen);
    open_loading_screen(world);
    world.flush_commands();

    // "match_enter" is asked for once.
    std::uint64_t cursor = 0;
    // A cursor of 0 reads from the start of the queue, so a sound asked for twice would show up
    // here as a second message.
    const auto asked = world.resource<engine::Messages<UiSound>>()->collect(cursor);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->name, "match_enter");

    engine::Entity screen, bar, step;
    // The screen hands back no ids, so its parts are found by their marker components. An entity
    // that is not found stays null and stops the test below.
    for (engine::Entity e : world.entities()) {
        if (world.has<LoadingPage>(e)) screen = e;
        if (world.has<LoadingBar>(e)) bar = e;
        if (world.has<LoadingStep>(e)) step = e;
    }
    ASSERT_FALSE(screen.is_null() || bar.is_null() || step.is_null());
    ASSERT_EQ(world.get<engine::Children>(bar)->list.size(), LOADING_CELLS);
    EXPECT_EQ(world.get<Segs>(bar)->lit, 0u);

    vorl::phase::LoadJob job;
    job.context.set_step("Loading arena");
    world.insert_resource(std::move(job));
    // The camera appears after the screen was opened, so the update has to connect the two; the
    // screen can't have done it when it was built.
    const engine::Entity camera = world.spawn(engine::render::Camera{});
    // One second in nanoseconds, matching the 1.0f passed to loading_cells below.
    world.resource_mut<engine::Time<engine::Real>>()->advance_by(1'000'000'000);
    update.run();
    EXPECT_EQ(world.get<engine::ui::Text>(step)->text, "Loading arena");
    EXPECT_EQ(world.get<Segs>(bar)->lit, loading_cells(1.0f));
    // Guards the comparison above, which would also hold if both sides were 0.
    EXPECT_GT(world.get<Segs>(bar)->lit, 0u);
    ASSERT_NE(world.get<engine::ui::UiTargetCamera>(screen), nullptr);
    EXPECT_EQ(world.get<engine::ui::UiTargetCamera>(screen)->camera, camera);

    // The text is written only when the step changes.
    const engine::Tick written = changed_at<engine::ui::Text>(world, step);
    // Moves the world to a newer tick, so that a needless write in the next run would leave a
    // different one on the text.
    world.increment_change_tick();
    update.run();
    EXPECT_EQ(changed_at<engine::ui::Text>(world, step), written);
    // The job was moved into the world, so its step has to be changed through the resource.
    world.resource_mut<vorl::phase::LoadJob>()->context.set_step("Loading characters");
    update.run();
    EXPECT_EQ(world.get<engine::ui::Text>(step)->text, "Loading characters");

    // The job done, the match next: its first frame builds its programs, and the screen says
    // so. A job that failed (the menu next) says nothing more.
    world.remove_resource<vorl::phase::LoadJob>();
    // Both cases are without a job, and only the next screen tells them apart. Menu comes first,
    // so the empty text shows that the old step was cleared.
    world.insert_resource(engine::NextState<vorl::phase::Screen>{vorl::phase::Screen::Menu});
    update.run();
    EXPECT_EQ(world.get<engine::ui::Text>(step)->text, "");
    world.resource_mut<engine::NextState<vorl::phase::Screen>>()->set(vorl::phase::Screen::Match);
    update.run();
    EXPECT_EQ(world.get<engine::ui::Text>(step)->text, "Preparing the match");
}
