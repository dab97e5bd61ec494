#pragma once
// The match modes' shared state: the round series and the berserker. The mode rules' systems and
// plugin join this header when the module is built.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/world.hpp"

namespace vorl::modes {

// The round modes' series of rounds; match-scoped.
struct Round {
    std::string headline;  // title of the last round result; empty until the first round ends
    std::string detail;    // detail line of the last round result
    std::string spy_notice;
    float notice_until = 0.0f;  // Spy: the `timer` value until which the reveal notices show
    std::string tracker_notice;
    std::deque<engine::Entity> queue;  // Duel and Tournament: the fighters, the pair in front
    std::vector<std::pair<engine::Entity, float>> tally;  // Tournament: damage in this duel
    std::vector<engine::Entity> spies;
    std::unordered_map<engine::Entity, float, engine::EntityHash> ratings;
    bool revealed = false;
    std::array<std::uint32_t, 2> wins{};  // rounds won by side 0 and side 1 (team handling)
    std::uint32_t won = 0;                // Spy and Infected: by the local player's side
    std::uint32_t lost = 0;
    std::optional<std::string> result;  // Tournament: "VICTORY" or "DEFEAT" once decided
    std::uint32_t number = 0;           // 0 until the first set-up
    float timer = 0.0f;                 // seconds in the current state
    // 0 ready (waiting to start the fight), 1 fight, 2 round over, 3 no further rounds.
    std::uint8_t state = 0;
};

// On the current berserker only.
struct Berserker {
    std::optional<engine::Entity> effect_model;  // the effect model attached to it, if made
};

}  // namespace vorl::modes
