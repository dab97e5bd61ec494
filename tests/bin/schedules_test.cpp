// The program's application as the entry builds it (screenshot mode): every schedule orders its
// systems without a cycle and leaves no two conflicting systems unordered.
#include <gtest/gtest.h>

#include "bin/vorl-play/program.hpp"
#include "phase/phase.hpp"
#include "view/view.hpp"

TEST(ProgramSchedules, EveryConflictIsOrderedOrAllowed) {
    auto app = vorl::view::app_plain("vorl-play", std::string("unused.png"));
    app->insert_resource(vorl::phase::Mount{});
    app->insert_resource(vorl::phase::Launch{});
    vorl::add_program_plugins(*app);
    app->finish_plugins();
    engine::World& w = app->world();
    const auto labels = w.schedules().labels();
    EXPECT_GT(labels.size(), 10u);
    for (const engine::ScheduleLabel& label : labels) {
        engine::Schedule& s = w.schedules().entry(label);
        auto built = s.build_order(w);
        EXPECT_TRUE(built) << built.error().text;
        EXPECT_TRUE(s.conflicts(w).empty()) << engine::describe(label.name, s.conflicts(w));
    }
}
