#pragma once
// The match's rules and clock, and the start values and pause request of the command line: the
// plain data the session systems and the profile read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorl::session {

// The match modes, numbered as their one-byte values.
enum Mode : std::uint8_t {
    Dm = 0,
    Tdm,
    Gladiator,
    TeamGladiator,
    Elimination,
    Assassinate,
    Duel,
    Training,
    Quest,
    Berserker,
    Tournament,
    Gunman,
    Spy,
    Blitzkrieg,
    Clanwar,
    Gungame,
    Infected,
    Dynduel
};
// The modes' names, by their one-byte values: the --mode words and the LAN welcome's mode text.
inline constexpr std::array<std::string_view, 18> kModeNames = {
    "dm",   "tdm",        "gladiator", "team-gladiator", "elimination", "assassinate",
    "duel", "training",   "quest",     "berserker",      "tournament",  "gunman",
    "spy",  "blitzkrieg", "clanwar",   "gungame",        "infected",    "dynduel"};
// Elimination, assassinate, duel, tournament, spy, clan war and infected.
inline bool is_round_mode(std::uint8_t mode) {
    switch (mode) {
        case Elimination:
        case Assassinate:
        case Duel:
        case Tournament:
        case Spy:
        case Clanwar:
        case Infected:
            return true;
        default:
            return false;
    }
}

// The modes played by two sides, Red and Blue: team deathmatch, team gladiator, elimination,
// assassinate, blitzkrieg and clan war.
inline bool is_team_mode(std::uint8_t mode) {
    switch (mode) {
        case Tdm:
        case TeamGladiator:
        case Elimination:
        case Assassinate:
        case Blitzkrieg:
        case Clanwar:
            return true;
        default:
            return false;
    }
}

// Present only during a match; its presence is the run condition of the session systems.
struct Rules {
    std::uint8_t mode = Dm;
    std::optional<std::uint32_t> time_limit;   // whole seconds
    std::optional<std::uint32_t> score_limit;  // kills, or round wins in round modes
    float round_time = 180.0f;                 // seconds
    float ready_time = 3.0f;
    float respawn_time = 5.0f;
    float protect_time = 0.0f;
};

// The session chain (teams, clock, pause key, panels, end cues, countdown, buttons, cursor).
struct SessionSystems {};
// The set of the clock system, which gives the match its result: the profile books the result
// bonus after it, and the end panel's cues follow that booking.
struct Verdict {};

// The match clock; reset to its default whenever the match is left.
struct Clock {
    std::string headline;
    std::string timer;
    std::string mode_text;              // written by the rules of some modes, never by the clock
    std::optional<std::string> result;  // once present the match is over
    std::optional<std::pair<std::uint32_t, std::uint32_t>> score;  // (own, other) in team modes
    float elapsed = 0.0f;
};

// Start health and armour from the command line; present only when one of them was given.
struct StartVitals {
    std::optional<float> hp;
    std::optional<float> ap;
};

// Pause by itself once, at this match time, and open a page: 5 controls, 6 graphics, other
// numbers none.
struct PauseAt {
    float at = 0.0f;
    std::uint8_t page = 255;
};

}  // namespace vorl::session
