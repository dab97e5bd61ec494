// Every test program's main: a schedule with conflicting systems left unordered fails the test
// that runs it, where the program would only warn.
#include <gtest/gtest.h>

#include "engine/schedule.hpp"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::set_conflict_handler(
        [](const std::string& schedule, const std::vector<engine::Conflict>& conflicts) {
            ADD_FAILURE() << engine::describe(schedule, conflicts);
        });
    return RUN_ALL_TESTS();
}
