#pragma once
// The types of other modules that the session systems read: the round state and the berserker
// marker of the match modes, the presence markers of the in-match controls and graphics pages
// and of a LAN match. Those modules are not in the build yet, so each type is stood in for here
// with the fields this code reads; once a module exists its stand-in becomes an alias of the
// real type (using Round = modes::Round; and so on) and nothing else changes.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "engine/world.hpp"

namespace vorl::links {

// The round rules' state; match-scoped.
struct Round {
    std::uint32_t number = 0;  // 0 before the first round
    // 0 countdown before the fight, 1 fighting, 2 round over, 3 match decided.
    std::uint8_t phase = 0;
    float elapsed = 0.0f;                  // seconds of the running round (phase 1)
    std::array<std::uint32_t, 2> wins{};   // red, blue round wins
    std::array<std::uint32_t, 2> sides{};  // spy and infected: the player's side first
    std::optional<std::string_view> end;   // set with phase 3
    std::deque<engine::Entity> queue;      // duel and tournament fighters, the pair in front
};

// On the current berserker, whose name carries " [BERSERKER]".
struct Berserker {};

// Present while the in-match controls page is open.
struct ControlsOverlay {};
// Present while the in-match graphics and sound page is open.
struct GfxOverlay {};
// Present once the modules of those two pages are built. Until then a page asked for does not
// exist: its overlay is dropped at once and the pause panel stays.
struct SettingsPages {};
// Present during a LAN match.
struct Lan {};

}  // namespace vorl::links
