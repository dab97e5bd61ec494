#pragma once
// LAN play in the match: the host's sockets and peers, the client's connection and set-up, their
// systems and the plugin that places them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/vec3.hpp>

#include "actor/spawner.hpp"
#include "col/col.hpp"
#include "combat/combat.hpp"
#include "engine/ecs.hpp"
#include "game/game.hpp"
#include "net/link.hpp"
#include "net/net.hpp"
#include "session/rules/rules.hpp"

namespace vorl::net {

// Seconds on a monotonic clock; the host and the client read their clock through a pointer so
// that tests can move time on.
double steady_seconds();
using ClockFn = double (*)();

// The most joiners one host takes: with the host's own player, a match of 16.
inline constexpr std::size_t kMaxPeers = 15;
// The most characters a client mirrors, its own among them: a host that introduces more is
// not playing a match.
inline constexpr std::size_t kMaxCharacters = kMaxPeers + 1;
// Connections that have not said hello wait apart from the joiners' places: at most this many,
// and one per address. A newer connection takes the place of the oldest one waiting from its
// address, or else of the oldest of all, so that silent sockets never keep a joiner out.
inline constexpr std::size_t kMaxWaiting = 8;
// A new peer that has not said hello by then is dropped.
inline constexpr double kHelloTimeout = 5.0;
// A side that has heard nothing from the other for this long takes it as gone. Both send every
// frame, so silence means a dead machine or cable.
inline constexpr double kSilence = 10.0;
// After its welcome a joiner loads the map before it sends anything: the host waits this long
// from the welcome for its first record, and from then on kSilence.
inline constexpr double kLoadGrace = 60.0;
// What the host reads from one peer in one frame; the rest waits in the socket.
inline constexpr std::size_t kReadBudget = 131'072;
// The fastest a character moves (a dash, a fall, a blast), metres a second: a joiner's position
// moves at most this far per second of the host's time.
inline constexpr float kFastest = 40.0f;
// The longest time a joiner's move may make up for in one step.
inline constexpr double kLongestStep = 0.25;

struct Peer {
    Link link;
    Address from;
    std::unordered_set<std::uint64_t> introduced;
    std::optional<std::uint64_t> character;
    double connected_at = 0.0;
    double welcomed_at = 0.0;
    std::optional<double> heard_at;   // the last record from it
    double placed_at = 0.0;           // when its position was last taken from a record
    bool was_dead = false;            // the last record found the character dead
    bool revived = false;             // alive again since its position was last taken
    std::optional<glm::vec3> wanted;  // the position of this frame's last record
};

struct Host {
    std::string map;
    std::vector<Peer> peers;
    Socket listener;
    Socket discovery;
    std::uint16_t port = kPort;  // the port both sockets are bound to
    std::size_t capacity = kMaxPeers;
    ClockFn clock = &steady_seconds;
};

// Binds the listener (backlog 128) and the discovery socket on 0.0.0.0:`port`, both
// non-blocking. Port 0 lets the system choose one free for both. On failure nothing stays open.
engine::Result<Host> open_host(std::string map, std::uint16_t port = kPort);

struct Client {
    std::string map;
    std::optional<std::uint32_t> time_limit;
    std::optional<std::uint32_t> kill_limit;
    float respawn_delay = 0.0f;
    float protection = 0.0f;
    glm::vec3 spawn{0.0f};
    float yaw = 0.0f;
    std::uint8_t mode = 0;
    Link link;
    std::unordered_map<std::uint64_t, engine::Entity> characters;
    std::unordered_map<std::uint64_t, bool> dead;
    std::uint64_t own = 0;
    // Victims whose death has been counted once; a victim leaves it when it lives again.
    std::unordered_set<std::uint64_t> killed;
    // The last record of a character introduced in the same run, applied once it exists.
    std::unordered_map<std::uint64_t, Record> late;
    ClockFn clock = &steady_seconds;
    std::optional<double> heard_at;  // the last frame from the host, from the first run on
};

Client client_from_welcome(Link link, const Welcome& welcome);

// What a joiner tells the host about itself.
struct Joiner {
    std::string name;
    bool woman = false;
    character::Look look;
    std::vector<std::int32_t> items;
};

// Where discovery sends its queries: the broadcast address and this machine.
struct Probe {
    std::vector<Address> targets = {{Address::kBroadcast, kPort}, {Address::kLoopback, kPort}};
    double seconds = 3.0;
};

// Finds (for "lan"), connects, says hello and waits for the welcome. Error texts are the
// protocol's ("cannot resolve {}", "{} refused: {}", ...).
engine::Result<Client> join_host(const std::string& address, const Joiner& joiner,
                                 const Probe& probe = {});
// The host's address found by discovery, the port being the probe's target port.
engine::Result<Address> discover(const Probe& probe);

// Characters as both sides see them.
using HostCharacters =
    engine::Query<engine::Entity, engine::Transform&, game::Intent&, const game::Loadout&,
                  const engine::Name*, engine::Has<game::Dead>>;
using SentCharacters =
    engine::Query<engine::Entity, const actor::Actor&, const engine::Name*,
                  const engine::Transform&, const game::Intent&, const game::Vitals&,
                  const game::Score&, const game::Loadout&, const game::Team*,
                  engine::Has<game::Dead>, engine::Has<game::Bot>>;
using MirroredCharacters = engine::Query<engine::Entity, engine::Transform&, game::Intent&,
                                         game::Vitals&, game::Score&, game::Loadout&, engine::Name*,
                                         const game::Team*, game::Dead*, engine::Has<game::Player>>;

void host_recv(engine::ResMut<Host> host, actor::ActorSpawner spawner,
               engine::Res<session::Rules> rules, engine::Res<session::Clock> clock,
               engine::OptRes<col::MapCollision> collision, HostCharacters characters);
void host_send(engine::ResMut<Host> host, engine::MessageReader<game::Killed> kills,
               engine::MessageReader<combat::Wounded> wounds, engine::Res<session::Clock> clock,
               SentCharacters characters);
void client_recv(engine::ResMut<Client> client, actor::ActorSpawner spawner,
                 engine::Res<session::Rules> rules, engine::ResMut<session::Clock> clock,
                 engine::ResMut<engine::Time<engine::Virtual>> time,
                 engine::Query<engine::Entity, engine::With<game::Player>> players,
                 MirroredCharacters characters, engine::MessageWriter<game::Killed> kills,
                 engine::MessageWriter<combat::Wounded> wounds);
void client_send(engine::ResMut<Client> client,
                 engine::Query<const engine::Transform&, const game::Intent&, const game::Loadout&,
                               engine::Has<game::Dead>, engine::With<game::Player>>
                     players);

// The LAN systems in the match, the loading step that hosts or joins, and the match entry that
// inserts the link.
struct NetPlugin : engine::Plugin {
    void build(engine::App& app) override;
};

}  // namespace vorl::net
