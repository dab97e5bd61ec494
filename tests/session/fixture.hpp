/*
 * Gives the session tests a world with the resources their systems work on, plus short accessors,
 * so that a test can set the rules or the round, run a system and read the outcome.
 */
#pragma once
// A bare match world: the session's resources and messages, and systems run one at a time.
#include <gtest/gtest.h>

#include "engine/ecs.hpp"
#include "session/detail/systems.hpp"
#include "support/systems.hpp"

namespace session_test {

using test_support::add_system;
using test_support::Sys;

struct MatchWorld {
    engine::World w;
    // The accessors below dereference their resource without a check, so each one they return must
    // be inserted here. Further resources, such as a profile, are added by the test that needs
    // them.
    explicit MatchWorld(std::uint8_t mode = vorl::session::Dm) {
        vorl::session::Rules r;
        r.mode = mode;
        w.insert_resource(r);
        w.insert_resource(vorl::session::Clock{});
        w.insert_resource(vorl::modes::Round{});
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Time<engine::Virtual>{});
        w.insert_resource(engine::Messages<vorl::ui::UiSound>{});
        w.insert_resource(engine::Messages<vorl::phase::Leave>{});
        w.insert_resource(engine::Messages<engine::AppExit>{});
    }
    vorl::session::Rules& rules() { return *w.resource_mut<vorl::session::Rules>(); }
    vorl::modes::Round& round() { return *w.resource_mut<vorl::modes::Round>(); }
    const vorl::session::Clock& clock() { return *w.resource<vorl::session::Clock>(); }
    bool paused() { return w.resource<engine::Time<engine::Virtual>>()->is_paused(); }
    // Frozen is not inserted at the start, so finding it means something has added it since.
    bool frozen() { return w.contains_resource<vorl::game::Frozen>(); }
    // Every interface sound sent since the last call.
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (const auto* m : w.resource<engine::Messages<vorl::ui::UiSound>>()->collect(cursor))
            out.emplace_back(m->name);
        return out;
    }
    // Where the next read of the sounds begins. It is a member so that it outlasts the call, and 0
    // makes the first call start from the beginning.
    std::uint64_t cursor = 0;
};

}  // namespace session_test
