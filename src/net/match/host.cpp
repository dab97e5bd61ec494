// The host: its sockets, the answers to discovery, accepting and welcoming joiners, taking in
// their records, and sending the match to every joiner each frame.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/log.hpp"
#include "net/match/detail/remote.hpp"
#include "net/match/lan.hpp"
#include "session/rules/rules.hpp"

namespace vorl::net {

using namespace engine;

// Runs the host's side of a match: a TCP listener for joiners and a UDP socket that answers
// discovery queries. host_recv accepts connections, reads every peer's frames, moves each joiner's
// character at most once and then drops the closed peers; host_send encodes the match once and
// queues it to every joined peer. A peer waits until hello gives it a character id, and from then
// on it may send only records. A fault in a listed peer just sets `link.closed`; its entity and
// socket go in the sweep that ends host_recv, so the list does not shrink while it is walked.
double steady_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Result<Host> open_host(std::string map, std::uint16_t port) {
    Host host;
    host.map = std::move(map);
    auto listener = listen_tcp({Address::kAny, port}, 128);
    if (!listener) return listener.error();
    // Port 0 lets the system choose, so the real number is read back. Discovery must use the same
    // one: discover returns the address an answer came from, and join_host opens its TCP
    // connection to exactly that address and port.
    auto bound = local_address(*listener);
    if (!bound) return bound.error();
    auto discovery = bind_udp({Address::kAny, bound->port});
    if (!discovery) return discovery.error();
    // answer_discovery reads until nothing is left, and a blocking socket would hold up the frame
    // there.
    if (auto r = set_nonblocking(*discovery); !r) return r.error();
    host.listener = std::move(*listener);
    host.discovery = std::move(*discovery);
    host.port = bound->port;
    return host;
}

namespace {

// A refusal, flushed once; the link is closed after it.
void refuse(Peer& peer, const std::string& reason) {
    warn("lan", "refused a player: ", reason);
    queue(peer.link, encode_refusal(reason));
    flush(peer.link);
    // Set after the flush, because flush sends nothing on a closed link. Whatever the socket did
    // not take by now is not sent.
    peer.link.closed = true;
}

// A connection that has not said hello yet.
bool waiting(const Peer& peer) {
    return !peer.character && !peer.link.closed;
}

// A peer whose link has closed frees its place at once, even before it leaves the list.
std::size_t joiners(const Host& host) {
    return static_cast<std::size_t>(
        std::count_if(host.peers.begin(), host.peers.end(),
                      [](const Peer& p) { return p.character && !p.link.closed; }));
}

constexpr const char* kCrowded = "too many connections wait to join";

// After a frame's reading, the connections still without their hello: the newest one of each
// address stays, and the newest kMaxWaiting of all; the others go. A hello that has arrived by
// then counts, so two joiners that connect from one machine in the same frame both get in.
void trim_waiting(Host& host) {
    // New peers are appended, so the backward walk meets the newest first. If addresses A, B and A
    // again are waiting in that order, the second A and B stay and the first A is refused, given
    // room for two. refuse does not change the list, so the pointers held here stay valid.
    std::vector<const Peer*> kept;
    for (auto it = host.peers.rbegin(); it != host.peers.rend(); ++it) {
        Peer& p = *it;
        if (!waiting(p)) continue;
        const bool second = std::any_of(kept.begin(), kept.end(),
                                        [&](const Peer* k) { return k->from.ip == p.from.ip; });
        if (second || kept.size() >= kMaxWaiting)
            refuse(p, kCrowded);
        else
            kept.push_back(&p);
    }
}

void accept_peers(Host& host, double now) {
    while (auto accepted = accept_tcp(host.listener)) {
        const std::string from = accepted->from.text();
        auto r = set_nodelay(accepted->socket);
        if (r) r = set_nonblocking(accepted->socket);
        if (!r) {
            warn("lan", from, ": ", r.error().text);
            continue;  // the socket closes as it goes
        }
        Peer peer;
        peer.link.socket = std::move(accepted->socket);
        peer.from = accepted->from;
        peer.connected_at = now;
        // A full match says so at once. Connections waiting for their hello are bounded apart
        // from the places, so that no number of connections can grow the host's lists or take
        // a place from a joiner.
        if (joiners(host) >= host.capacity) {
            refuse(peer, "the match is full");
            continue;
        }
        info("lan", from, " connected");
        host.peers.push_back(std::move(peer));
    }
}

void answer_discovery(Host& host) {
    std::array<std::uint8_t, 16> buffer;
    while (auto d = receive_from(host.discovery, buffer)) {
        // A datagram that is not the query is read and left unanswered, and the loop goes on to
        // the next.
        if (is_datagram(std::span(buffer).first(d->size), kQuery)) {
            const auto* answer = reinterpret_cast<const std::uint8_t*>(kAnswer.data());
            send_to(host.discovery, std::span(answer, kAnswer.size()), d->from);
        }
    }
}

// What a hello run needs of the match besides the peer.
struct Arrival {
    actor::ActorSpawner& spawner;
    const session::Rules& rules;
    const session::Clock& clock;
    const std::string& map;
    std::vector<std::string>& names;
    const std::vector<glm::vec3>& positions;
    double now;
    std::size_t places;  // left for joiners, counted down by each welcome of the run
};

// Turns a waiting peer into a joined one, or refuses it, which closes its link. The header is
// checked before the body, so that a client of another kind or version is told so instead of
// getting "bad hello".
void hello(Peer& peer, std::span<const std::uint8_t> payload, Arrival& a) {
    if (!hello_header_ok(payload)) return refuse(peer, str("not a VorlNet ", kVersion, " client"));
    auto h = decode_hello(payload);
    if (!h) {
        warn("lan", h.error().text);
        return refuse(peer, "bad hello");
    }
    if (a.clock.result) return refuse(peer, "the match is over");
    if (a.places == 0) return refuse(peer, "the match is full");

    // unique_name also adds its result to `a.names`, so a second hello in the same run sees it:
    // two joiners called Ann become "Ann" and "Ann 2", although the first one's entity was not
    // there when the names were collected.
    const std::string name = unique_name(sanitize_name(h->name), a.names);
    const Placement at = choose_spawn(a.spawner.data->spawn_points, a.positions);
    // A mode beyond the table is logged under the last name instead of reading past the end.
    info("lan", name, " joins ",
         session::kModeNames[std::min<std::size_t>(a.rules.mode, session::kModeNames.size() - 1)]);
    actor::SpawnSpec spec;
    spec.name = name;
    spec.items = known_items(h->items, *a.spawner.data);
    spec.position = at.position;
    spec.yaw = at.yaw;
    spec.look = h->look;
    spec.woman = h->woman;
    spec.bot = true;
    auto spawned = actor::spawn_character(a.spawner, spec);
    if (!spawned)
        return refuse(peer, "the host cannot build the character: " + spawned.error().text);
    a.spawner.commands.entity(*spawned).remove<game::Bot>().insert(game::Remote{});

    // From here the peer counts as joined: host_send serves it, and a second hello would close its
    // link.
    peer.character = id_of(*spawned);
    peer.placed_at = a.now;
    peer.welcomed_at = a.now;
    // The number was worked out before any peer was read, so it has to go down here; otherwise two
    // hellos in one run could both take the last place.
    --a.places;
    Welcome w;
    w.id = *peer.character;
    w.map = a.map;
    w.mode = a.rules.mode;
    w.time_limit = a.rules.time_limit.value_or(0);
    w.kill_limit = a.rules.score_limit.value_or(0);
    w.respawn_delay = a.rules.respawn_time;
    w.protection = a.rules.protect_time;
    w.spawn = at.position;
    w.yaw = at.yaw;
    // This must be the first frame the joiner gets, as join_host judges the host by that one
    // alone. It is, because host_send skips peers without a character.
    queue(peer.link, encode_welcome(w));
    flush(peer.link);
}

// A record's position, as far as the character may have come since the last one. A character
// that has just come back to life may stand anywhere near a spawn point, where the joiner's own
// respawn put it.
glm::vec3 allowed_position(Peer& peer, glm::vec3 now_at, glm::vec3 wanted, double now, bool revived,
                           const std::vector<level::SpawnPoint>& points,
                           const col::MapCollision* map) {
    // A respawn can be any distance away, so the usual reach does not apply within 3 m of a spawn
    // point. With `wanted` as both ends and a reach of 0, only the map's box still limits it. A
    // revived character that asks for any other place falls through to the normal limit.
    if (revived)
        for (const level::SpawnPoint& p : points)
            if (glm::length(wanted - p.position) < 3.0f)
                return bounded_position(wanted, wanted, 0, map);
    // The reach grows with the time since the last accepted position, but only up to kLongestStep,
    // so a long silence does not save up an unlimited jump. After 0.1 s it is a tenth of kFastest
    // plus 5 cm of slack.
    const double since = std::clamp(now - peer.placed_at, 0.0, kLongestStep);
    return bounded_position(now_at, wanted, kFastest * static_cast<float>(since) + 0.05f, map);
}

// The record's intent at once; its position is taken once per frame, after the last record.
void apply_record(Peer& peer, const Record& record, double now, HostCharacters& characters) {
    // Noted before the character is looked up, so a joiner counts as answering even when its
    // entity cannot be fetched.
    peer.heard_at = now;
    auto c = characters.get(entity_of(*peer.character));
    if (!c) return;
    auto [entity, transform, intent, loadout, name, dead] = *c;
    *intent = intent_of(record, loadout);
    // Both the record and the host must hold the character alive. If either does not, a position
    // left by an earlier record of the same frame is dropped too.
    const bool alive = !record.dead && !dead;
    if (alive)
        peer.wanted = record.position;
    else
        peer.wanted.reset();
    // Stays set until move_joiner uses it. For records of dead, alive, alive in one frame, the
    // second sets it through `was_dead`, and the third keeps it although `was_dead` is false
    // again.
    peer.revived = alive && (peer.revived || peer.was_dead);
    peer.was_dead = !alive;
}

// Runs once per peer and frame, however many records came. Taken per record, the 5 cm of slack
// would be granted each time, and a burst of records would add up to extra distance.
void move_joiner(Peer& peer, HostCharacters& characters, double now, const actor::ActorData& data,
                 const col::MapCollision* map) {
    if (!peer.wanted) return;
    const glm::vec3 wanted = *peer.wanted;
    peer.wanted.reset();
    auto c = characters.get(entity_of(*peer.character));
    if (!c) return;
    auto& transform = std::get<1>(*c);
    transform->translation = allowed_position(peer, transform.get().translation, wanted, now,
                                              peer.revived, data.spawn_points, map);
    // Moves on only when a position is taken, so a joiner whose records were held up for some
    // frames can catch up on the distance.
    peer.placed_at = now;
    peer.revived = false;
}

}  // namespace

void host_recv(ResMut<Host> host_mut, actor::ActorSpawner spawner, Res<session::Rules> rules,
               Res<session::Clock> clock, OptRes<col::MapCollision> collision,
               HostCharacters characters) {
    Host& host = *host_mut;
    const double now = host.clock();
    accept_peers(host, now);
    answer_discovery(host);

    std::vector<std::string> names;
    std::vector<glm::vec3> positions;
    for (auto [entity, transform, intent, loadout, name, dead] : characters) {
        if (name) names.push_back(name->value);
        positions.push_back(transform.get().translation);
    }
    // The inner minimum keeps the unsigned subtraction from wrapping: a capacity of 4 with 5
    // joiners gives 0, not a huge number.
    const std::size_t places = host.capacity - std::min(host.capacity, joiners(host));
    Arrival arrival{spawner, *rules, *clock, host.map, names, positions, now, places};
    const col::MapCollision* map = collision ? &*collision : nullptr;

    for (Peer& peer : host.peers) {
        // The budget bounds what one peer can make the host read in a frame; the rest waits in its
        // socket.
        std::vector<Bytes> frames = read_frames(peer.link, kReadBudget);
        for (const Bytes& frame : frames) {
            // Tested before each frame, so a refusal or a bad frame drops the ones behind it.
            // Frames that arrive together with a close are dropped as well, unlike on the client.
            if (peer.link.closed) break;
            if (frame.empty()) {
                peer.link.closed = true;
            } else if (!peer.character) {
                if (frame[0] == static_cast<std::uint8_t>(Kind::Hello))
                    hello(peer, frame, arrival);
                else
                    peer.link.closed = true;
            } else if (frame[0] == static_cast<std::uint8_t>(Kind::Record)) {
                auto record = decode_record(frame);
                if (!record) {
                    warn("lan", record.error().text);
                    peer.link.closed = true;
                } else {
                    apply_record(peer, *record, now, characters);
                }
            } else {
                peer.link.closed = true;
            }
        }
        if (peer.character && !peer.link.closed)
            move_joiner(peer, characters, now, *spawner.data, map);
        if (peer.link.closed) continue;
        // Until its first record the joiner is loading the map; then it sends every frame.
        const bool silent =
            peer.heard_at ? now - *peer.heard_at > kSilence : now - peer.welcomed_at > kLoadGrace;
        // Without a character only the time since connecting counts. `silent` is worked out for
        // such a peer too, but from a welcome it has not had, so it is used only together with
        // `peer.character`.
        if (!peer.character && now - peer.connected_at > kHelloTimeout) {
            info("lan", peer.from.text(), " sent no hello");
            peer.link.closed = true;
        } else if (peer.character && silent) {
            warn("lan", peer.from.text(), " stopped answering");
            peer.link.closed = true;
        }
    }

    // After the hellos, so that a peer welcomed in this run no longer counts as waiting, and
    // before the sweep, so that the refused ones leave at once.
    trim_waiting(host);
    std::erase_if(host.peers, [&](Peer& peer) {
        if (!peer.link.closed) return false;
        if (peer.character) {
            const Entity e = entity_of(*peer.character);
            if (auto c = characters.get(e)) {
                const engine::Name* name = std::get<4>(*c);
                info("lan", name ? name->value : std::string("?"), " left");
                spawner.commands.entity(e).despawn();
            }
        }
        close(peer.link);
        return true;
    });
}

namespace {

Record record_of(Entity e, const engine::Name* name, const Transform& transform,
                 const game::Intent& intent, const game::Vitals& vitals, const game::Score& score,
                 const game::Loadout& loadout, const game::Team* team, bool dead) {
    Record r;
    r.id = id_of(e);
    r.position = transform.translation;
    r.intent = intent;
    r.intent.switch_to.reset();
    r.hand = static_cast<std::uint8_t>(std::min<std::size_t>(loadout.current, 255));
    r.dead = dead;
    r.health = vitals.hp;
    r.armour = vitals.ap;
    r.max_health = vitals.max_hp;
    r.max_armour = vitals.max_ap;
    r.kills = score.kills;
    r.deaths = score.deaths;
    if (team) r.team = *team;
    // The counts are unsigned here and signed in the record. The cap keeps large ones from turning
    // negative: 3,000,000,000 is sent as 2,147,483,647.
    for (const game::Weapon& w : loadout.weapons)
        r.ammo.emplace_back(
            static_cast<std::int32_t>(std::min<std::uint32_t>(w.loaded, INT32_MAX)),
            static_cast<std::int32_t>(std::min<std::uint32_t>(w.reserve, INT32_MAX)));
    if (name) r.name = name->value;
    return r;
}

Introduction introduction_of(Entity e, const actor::Actor& actor, const engine::Name* name,
                             const Transform& transform, const game::Intent& intent,
                             const game::Loadout& loadout, const game::Team* team, bool bot) {
    Introduction in;
    in.id = id_of(e);
    // On the client this decides whether the character stays a Bot or becomes Remote.
    in.person = !bot;
    if (name) in.name = name->value;
    in.woman = actor.body == 1;
    in.look = actor.look;
    for (const game::Weapon& w : loadout.weapons)
        in.items.push_back(static_cast<std::int32_t>(std::min<std::uint32_t>(w.item, INT32_MAX)));
    in.position = transform.translation;
    in.yaw = intent.yaw;
    if (team) in.team = *team;
    return in;
}

}  // namespace

void host_send(ResMut<Host> host_mut, MessageReader<game::Killed> kills,
               MessageReader<combat::Wounded> wounds, Res<session::Clock> clock,
               SentCharacters characters) {
    Host& host = *host_mut;
    // Read every frame, so that no old message reaches a joiner that comes later.
    std::vector<Bytes> events;
    for (const game::Killed& k : kills.read())
        events.push_back(encode_kill({id_of(k.victim), id_of(k.attacker), k.weapon, k.headshot}));
    for (const combat::Wounded& w : wounds.read())
        events.push_back(
            encode_wound({id_of(w.victim), id_of(w.attacker), w.health_lost, w.armour_lost}));
    if (host.peers.empty()) return;

    State state;
    state.elapsed = clock->elapsed;
    // The ids alive in this frame, against which each peer's `introduced` set is compared to find
    // the characters that have gone.
    std::unordered_set<std::uint64_t> existing;
    for (auto [e, actor, name, transform, intent, vitals, score, loadout, team, dead, bot] :
         characters) {
        state.records.push_back(
            record_of(e, name, transform, intent, vitals, score, loadout, team, dead));
        existing.insert(id_of(e));
    }
    // Encoded once, since every peer gets the same bytes, its own character's record included.
    const Bytes state_payload = encode_state(state);

    for (Peer& peer : host.peers) {
        if (!peer.character || peer.link.closed) continue;
        // The ones gone first, so that a client never holds more characters than a match has.
        for (auto it = peer.introduced.begin(); it != peer.introduced.end();) {
            if (existing.contains(*it)) {
                ++it;
                continue;
            }
            queue(peer.link, encode_removal(*it));
            it = peer.introduced.erase(it);
        }
        for (auto [e, actor, name, transform, intent, vitals, score, loadout, team, dead, bot] :
             characters) {
            // The insert succeeds only the first time, so a peer hears of each character once,
            // while a new joiner, whose set is empty, gets them all. Its own is among them, and
            // the client passes over that one.
            if (peer.introduced.insert(id_of(e)).second)
                queue(peer.link, encode_introduction(introduction_of(e, actor, name, transform,
                                                                     intent, loadout, team, bot)));
        }
        // The state follows the introductions and the events come last, because the client skips
        // records, kills and wounds whose character it has not mapped yet.
        queue(peer.link, state_payload);
        for (const Bytes& event : events) queue(peer.link, event);
        flush(peer.link);
    }
}

}  // namespace vorl::net
