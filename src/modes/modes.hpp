#pragma once
// The match modes: which rules run in which mode, where characters enter and come back, the
// round state of the round modes with its roles, the round overlay's parts, the berserker and
// gunman state, the weapon lists of the modes that arm characters themselves, and the plugin
// that places every mode system.
//
// Units: metres, seconds; Y is up.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/ecs.hpp"
#include "level/level.hpp"
#include "map/map.hpp"

namespace vorl::session {
struct Rules;
}
namespace vorl::actor {
struct ActorData;
}

namespace vorl::modes {

using engine::Entity;
using SpawnPoint = level::SpawnPoint;

// ---- mode sets ------------------------------------------------------------------------------

// Deathmatch, team deathmatch, both gladiator modes, training, quest, berserker, gunman,
// blitzkrieg and gun game: the dead come back after the respawn time. (The round modes, whose
// dead wait for the next round, are session::is_round_mode.)
bool is_respawn_mode(std::uint8_t mode);

// Run conditions on the mode of session::Rules; false while the rules are absent.
engine::Condition respawn_modes();
engine::Condition round_modes();
engine::Condition mode_is(std::uint8_t mode);

// ---- spawn points ---------------------------------------------------------------------------

// The spawn points of a match: solo ones and one list per team (red, blue). A list the map
// names no dummies for holds the map's general spawn points.
struct Spawns {
    std::vector<SpawnPoint> solo;
    std::vector<SpawnPoint> team1;
    std::vector<SpawnPoint> team2;
};

// A character with a fixed home point in its game::SpawnAt: no respawn point is chosen for it
// and it gets no spawn protection.
struct Home {};

// The points of the dummies whose names begin with `prefix` (byte for byte), in map order.
std::vector<SpawnPoint> collect_spawn_tables(const std::vector<map::Dummy>& dummies,
                                             std::string_view prefix);

// The point of `spots` (not empty) whose nearest position is farthest away; on equal distances
// the later point, so with no positions the last one.
SpawnPoint farthest_spot(const std::vector<SpawnPoint>& spots,
                         const std::vector<glm::vec3>& positions);

// Kills the local player once, at this elapsed match time ("--die-at").
struct DieAt {
    float at = 0.0f;
};

// ---- rounds ---------------------------------------------------------------------------------

// The state of a series of rounds; match-scoped.
struct Round {
    std::string headline;  // the last result's title: "ROUND WON", "ROUND LOST", "ROUND DRAWN"...
    std::string detail;    // the last result's score, duel or spy line
    std::string spy_notice;
    float notice_until = 0.0f;  // the reveal notices show while `timer` is below this
    std::string tracker_notice;
    std::deque<Entity> queue;                     // duel and tournament: the first two fight
    std::vector<std::pair<Entity, float>> tally;  // tournament: damage dealt in this duel
    std::vector<Entity> spies;
    std::unordered_map<Entity, float, engine::EntityHash> ratings;  // spy draw, kept all match
    bool revealed = false;
    std::array<std::uint32_t, 2> wins{};  // rounds won by side 0 and side 1
    std::uint32_t won = 0;                // spy and infected: by the local player's side
    std::uint32_t lost = 0;
    std::optional<std::string> result;  // tournament: "VICTORY" or "DEFEAT" once decided
    std::uint32_t number = 0;           // 0 until the first set-up
    float timer = 0.0f;                 // seconds in the current state
    // 0 ready (or waiting for the first round), 1 fight, 2 round over, 3 no further rounds.
    std::uint8_t state = 0;
};

// The tournament stage for the fighters in the queue: "FINAL" for up to 2, "SEMIFINAL" for up to
// 4, "QUARTERFINAL" for up to 8, else "ROUND OF n".
std::string stage_text(const Round& round);

// A spy of this round.
struct Spy {};
// A spy whose location has been revealed.
struct Located {};
// The name a VIP or a located spy had before its tag was appended.
struct VipTag {
    std::string name;
};

// One row of the spy table: spies and their kit by number of players.
struct SpyRow {
    std::uint32_t TotalCount = 0;
    std::uint32_t SpyCount = 0;
    float HPAP = 0.0f;
    std::uint32_t LIGHT = 0;
    std::uint32_t ICE = 0;
    std::uint32_t SMOKE = 0;
};
// The spy mode's settings, present while a spy match runs.
struct SpyCfg {
    std::vector<SpyRow> rows;
    std::uint32_t minPlayer = 0;
    float DefaultRating = 0.0f;
    float SelectedRating = 0.0f;
    float MaximumRating = 0.0f;
    float MinimumRating = 0.0f;
    float selectSpyTime = 0.0f;
    float RounFinishWaitTime = 0.0f;
    std::uint32_t STUN = 0;
    std::uint32_t MINE = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> map_players;  // min, max
    float locate_after = 0.0f;
};

// A float as the spy tables and the spy test hook write it: decimal, an optional sign, the words
// inf, infinity and nan in any case; no blanks.
std::optional<float> parse_spy_float(std::string_view text);

// ---- round overlay --------------------------------------------------------------------------

struct Overlay {};
struct Backdrop {};
struct AccentBar {};
// Which text line: 0 title, 1 detail, 2 footer.
struct Line {
    std::uint8_t value = 0;
};

// ---- berserker and gunman -------------------------------------------------------------------

// On the current berserker, with the effect model it wears (none when none could be made).
struct Berserker {
    std::optional<Entity> effect_model;
};

// The gunman draws' generator state; match-scoped. 0 until the first draw.
struct GunmanSeed {
    std::uint32_t state = 0;
};

// ---- arsenals -------------------------------------------------------------------------------

// The weapon list of the modes that arm characters from one (gunman, spy, blitzkrieg, gun game),
// none in every other mode. An empty list is still a list.
std::optional<std::vector<std::uint32_t>> mode_arsenal(const session::Rules& rules,
                                                       const actor::ActorData& data);

// ---- plugin ---------------------------------------------------------------------------------

// The chain of mode systems in Update. Other modules order against this set.
struct ModeSystems {};

struct ModesPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

// Builds the spawn table of the current map from its dummies; run at the match start and again
// at each quest sector change.
void spawn_table(engine::Commands commands, engine::Res<level::Level> level);

}  // namespace vorl::modes
