#pragma once
// The match being set up: filled from the command line, changed by the menu, read when a match
// loads. The record is the menu's; it is a module folder of its own inside the menu's, so that
// the phases, whose launch record carries it, need nothing else of the menu.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "character/look.hpp"
#include "engine/result.hpp"

namespace vorl::menu {

struct Net {
    enum class Role : std::uint8_t { None, Host, Join };
    Role role = Role::None;
    std::string address;  // Join only: an address or "lan"
    friend bool operator==(const Net&, const Net&) = default;
};

struct MatchSetup {
    std::vector<std::uint32_t> loadout;  // item ids in slot order, 0 = empty slot
    std::optional<std::string> map;      // lower case
    std::optional<std::string> scenario;
    Net net;
    std::optional<std::uint32_t> time_limit;  // seconds
    std::optional<std::uint32_t> kill_limit;
    std::optional<std::uint32_t> dice;
    std::size_t bots = 3;
    std::array<std::uint32_t, 2> sacrifices{};
    float bot_skill = 0.5f;
    character::Look look;
    std::uint8_t sex = 0;   // 0 man, 1 woman
    std::uint8_t mode = 0;  // 0..17 in the order of the match modes
};

// Item ids joined by ","; pieces are not trimmed. Error: "--loadout: bad id " + the piece.
engine::Result<std::vector<std::uint32_t>> parse_loadout(std::string_view text);

}  // namespace vorl::menu
