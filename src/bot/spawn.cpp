// The bot spawner: once the match is built, every bot becomes an ordinary character with a
// name, a look, the bot items, a place and a fresh brain.
#include <cmath>
#include <numeric>
#include <string_view>
#include <vector>

#include "bot/detail/systems.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"

namespace vorl::bot {

using namespace engine;

namespace {

// The count of 64 is repeated as the array size in name_order and as the modulo in bot_name, so
// the three have to change together.
constexpr std::array<std::string_view, 64> kNames = {
    "xXSlayerXx",   "N00bHunter", "K1ngK0ng",   "HeadHuntr",  "Kodachi",   "ButterflyX",
    "WallRunner",   "ShotgunSam", "Mr.Flip",    "KT_Master",  "Ghostline", "Zer0Cool",
    "DarkAngel",    "SilentStep", "Kestrel",    "RevolverOc", "Blitz",     "Nightfall",
    "Pyon",         "QuickSlash", "Vortex",     "Ragnarok",   "Sn1per",    "BladeDancer",
    "Juggler",      "Tumbleweed", "Rocketman",  "FragQueen",  "Sakura",    "Hyperion",
    "Lagswitch",    "Afterimage", "Kamikaze",   "DoubleTap",  "Smurfy",    "Crimson",
    "IronFist",     "Massive",    "Vorllinger", "Shinobi",    "Nemesis",   "Raijin",
    "ToxicAvenger", "LowPing",    "Echo",       "Spectre",    "Wraith",    "Valkyrie",
    "Phantom",      "Ronin",      "Tsunami",    "Frostbite",  "Inferno",   "Havoc",
    "Maverick",     "Outlaw",     "Jinx",       "Viper",      "Kaiser",    "Onyx",
    "Reaper",       "Specter",    "Glitch",     "Hitman"};

constexpr float kLateralStep = 1.5f;
// Moves the whole row sideways, so that with an odd number of bots the middle one does not stand
// exactly on the player's line of sight.
constexpr float kLateralShift = 0.35f;
constexpr std::uint64_t kLookSeedStep = 0x2545F4914F6CDD1Dull;
constexpr std::uint32_t kRngStep = 0x12345679u;
// Without spawn points the bots line up this far in front of the player.
constexpr float kNearPlayer = 3.0f;

// The order in which the seed hands out the names: a Fisher-Yates shuffle over a 64-bit
// xorshift.
std::array<std::uint8_t, 64> name_order(std::uint64_t seed) {
    std::array<std::uint8_t, 64> p{};
    std::iota(p.begin(), p.end(), std::uint8_t{0});
    // Xorshift never leaves the state zero, so the lowest bit is forced on. Seeds that differ only
    // in that bit, such as 6 and 7, therefore give the same order.
    std::uint64_t s = seed | 1u;
    // Stops at 1 because j is unsigned, and position 0 has nothing left to swap with. The swap
    // partner lies in 0 to j, so p stays a permutation of 0 to 63.
    for (std::size_t j = 63; j >= 1; --j) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        std::swap(p[j], p[s % (j + 1)]);
    }
    return p;
}

character::Look bot_look(const actor::PartTable& parts, std::uint64_t seed) {
    std::vector<game::LookPart> lists[6];
    for (std::size_t slot = 0; slot < 6; ++slot)
        for (const actor::PartChoice& choice : parts[slot]) lists[slot].push_back({choice.part});
    return game::random_look(lists, seed);
}

}  // namespace

// Centres the row on the player: for n = 3 half is 1, and the lateral offsets are -1.15, 0.35 and
// 1.85 metres. n must be at least 1, as n - 1 would wrap at zero; spawn_bots returns before that.
// The yaw is the horizontal angle of the line from the player to the bot.
Placement placement_ahead(std::size_t i, std::size_t n, float ahead, const Transform& player) {
    const float half = static_cast<float>(n - 1) * 0.5f;
    const float lateral = (static_cast<float>(i) - half) * kLateralStep + kLateralShift;
    const glm::vec3 t = player.translation;
    const glm::vec3 b = t + ahead * player.forward() + lateral * player.right();
    return {b, std::atan2(b.x - t.x, b.z - t.z)};
}

std::optional<Placement> placement_at_spawn(std::size_t i,
                                            std::span<const level::SpawnPoint> points) {
    if (points.empty()) return std::nullopt;
    // The first bot takes the second point, and point 0 is handed out last. With four points, bots
    // 0 to 3 get points 1, 2, 3 and 0, and bot 4 shares point 1 with bot 0.
    const level::SpawnPoint& p = points[(i + 1) % points.size()];
    return Placement{p.position, game::heading_of(p.direction)};
}

std::string bot_name(std::uint64_t seed, std::size_t i) {
    const std::string name(kNames[name_order(seed)[i % 64]]);
    // Once the table is used up the names repeat with a number: bot 64 has the name of bot 0 with
    // "2" appended, bot 128 the same with "3".
    return i < 64 ? name : name + std::to_string(i / 64 + 1);
}

BotAi fresh_brain(std::size_t i, const Placement& at) {
    BotAi ai;
    // The factor differs for each bot index and the final bit keeps the state from being zero. The
    // match seed plays no part, so bot 0 starts from 0x12345679 in every match.
    ai.rng = (static_cast<std::uint32_t>(i) + 1u) * kRngStep | 1u;
    ai.yaw = at.yaw;
    ai.stuck_from = at.position;
    ai.side = i % 2 == 0 ? 1.0f : -1.0f;
    return ai;
}

void spawn_bots(actor::ActorSpawner spawner, OptRes<BotCount> count, OptRes<BotAhead> ahead,
                Query<const Transform&, With<game::Player>> players,
                Query<Entity, With<BotAi>> spawned) {
    const std::uint64_t n = count ? count->value : 0;
    if (n == 0) return;
    const std::vector<level::SpawnPoint> points = level::spawn_points(*spawner.level);
    std::vector<glm::vec3> positions;
    for (const level::SpawnPoint& p : points) positions.push_back(p.position);
    // Done before the check for existing bots, so a rerun still replaces the points. bot_ai does
    // nothing at all while this resource is absent.
    spawner.commands.insert_resource(Spawns{std::move(positions)});
    // A rerun during the match (a quest sector change) brings no second set of bots.
    if (spawned.begin() != spawned.end()) return;

    auto player = players.single();
    if (points.empty() && !(ahead && player))
        warn("bot", "the map has no spawn points: the bots start ",
             player ? "beside the player" : "at the map's origin");
    const actor::ActorData& data = *spawner.data;
    for (std::size_t i = 0; i < n; ++i) {
        // Stays at its default when there is neither a spawn point nor a player. A requested
        // line-up takes precedence over spawn points, but only if there is a player to measure
        // from.
        Placement at;
        if (ahead && player)
            at = placement_ahead(i, n, ahead->value, *player);
        else if (auto spot = placement_at_spawn(i, points))
            at = *spot;
        else if (player)
            at = placement_ahead(i, n, kNearPlayer, *player);

        // The body picks both the part table and the woman flag below, which have to agree.
        const std::uint8_t body = i % 2 == 0 ? 0 : 1;
        actor::SpawnSpec spec;
        spec.name = bot_name(data.seed, i);
        spec.items.assign(kBotItems.begin(), kBotItems.end());
        spec.position = at.position;
        spec.yaw = at.yaw;
        spec.look = bot_look(data.parts[body], (i * kLookSeedStep) ^ data.seed);
        spec.woman = body == 1;
        spec.bot = true;
        // A bot that cannot be built is left out; the others still play.
        auto bot = actor::spawn_character(spawner, spec);
        if (!bot) {
            error("bot", "bot ", spec.name, " left out: ", bot.error().text);
            continue;
        }
        // The brain gets the loop index, not a count of successes, so a bot that was left out does
        // not shift the name, place or random state of those after it.
        spawner.commands.entity(*bot).insert(fresh_brain(i, at));
    }
}

}  // namespace vorl::bot
