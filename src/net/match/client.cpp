// The client: finding the host, joining it, mirroring its characters, and sending the local
// player's record every frame.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/log.hpp"
#include "net/match/detail/remote.hpp"
#include "net/match/lan.hpp"

namespace vorl::net {

using namespace engine;

// Turns an address into a joined match and then keeps local copies of the host's characters.
// join_host finds or resolves the address, trades hello for welcome over a new link and hands that
// link on inside the Client. From then on client_recv passes each frame by its kind byte to a
// handler, and a handler that returns false ends the connection; client_send queues the local
// player's record and flushes. The handlers share `characters`, the map from the host's ids to
// local entities: introduce fills it, remove takes entries out, and the others look ids up in it.
Client client_from_welcome(Link link, const Welcome& w) {
    Client c;
    c.map = w.map;
    // The host writes 0 for a limit it does not have, so 0 leaves the field as the Client was
    // built.
    if (w.time_limit != 0) c.time_limit = w.time_limit;
    if (w.kill_limit != 0) c.kill_limit = w.kill_limit;
    c.respawn_delay = w.respawn_delay;
    c.protection = w.protection;
    c.spawn = w.spawn;
    c.yaw = w.yaw;
    c.mode = w.mode;
    c.link = std::move(link);
    c.own = w.id;
    return c;
}

// Each round sends the query to every target and then waits for one datagram; the first that
// matches kAnswer gives the host's address, and anything else leads to the next round. The time is
// checked only between rounds, so the last wait may run past `probe.seconds`.
Result<Address> discover(const Probe& probe) {
    const std::uint16_t port = probe.targets.empty() ? kPort : probe.targets.front().port;
    auto socket = bind_udp({Address::kAny, 0});
    Result<> r = socket ? set_broadcast(*socket) : Result<>(socket.error());
    if (r) r = set_receive_timeout(*socket, std::chrono::milliseconds(250));
    if (!r) return Error(ErrorKind::Io, "LAN probe: " + r.error().text);
    const auto* query = reinterpret_cast<const std::uint8_t*>(kQuery.data());
    const double start = steady_seconds();
    while (steady_seconds() - start < probe.seconds) {
        for (const Address& to : probe.targets)
            send_to(*socket, std::span(query, kQuery.size()), to);
        std::array<std::uint8_t, 16> buffer;
        auto d = receive_from(*socket, buffer);
        if (d && is_datagram(std::span(buffer).first(d->size), kAnswer)) return d->from;
    }
    return Error(ErrorKind::NotFound, str("no LAN host answered on UDP port ", port));
}

namespace {

// The frames after the welcome go back in front of what the link still holds, as they came.
void put_back(Link& link, const std::vector<Bytes>& frames, std::size_t from) {
    // Each frame gets its length in front again, so that read_frames can split it a second time: a
    // frame of 5 bytes goes back as 4 + 5 = 9. The rebuilt bytes must precede what `received`
    // holds, which arrived after them.
    Bytes front;
    for (std::size_t i = from; i < frames.size(); ++i) {
        write_u32(static_cast<std::uint32_t>(frames[i].size()), front);
        front.insert(front.end(), frames[i].begin(), frames[i].end());
    }
    link.received.insert(link.received.begin(), front.begin(), front.end());
}

}  // namespace

Result<Client> join_host(const std::string& address, const Joiner& joiner, const Probe& probe) {
    Address target;
    if (address == "lan") {
        auto found = discover(probe);
        if (!found) return found.error();
        target = *found;
    } else {
        const std::string host_port =
            address.find(':') != std::string::npos ? address : str(address, ":", kPort);
        auto resolved = resolve(host_port);
        if (!resolved) return Error(ErrorKind::NotFound, "cannot resolve " + host_port);
        target = *resolved;
    }
    const std::string shown = target.text();

    auto socket = connect_tcp(target, std::chrono::seconds(3));
    if (!socket) return Error(ErrorKind::Io, shown + ": " + socket.error().text);
    auto r = set_nodelay(*socket);
    if (r) r = set_nonblocking(*socket);
    if (!r) return Error(ErrorKind::Io, shown + ": " + r.error().text);

    Link link;
    link.socket = std::move(*socket);
    Hello hello;
    hello.name = joiner.name;
    hello.woman = joiner.woman;
    hello.look = joiner.look;
    hello.items.assign(joiner.items.begin(),
                       joiner.items.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min(joiner.items.size(), kMaxHelloItems)));
    // The socket no longer blocks, so the hello is only queued here; the flush in each round below
    // sends whatever part the socket has not taken yet.
    queue(link, encode_hello(hello));

    const double start = steady_seconds();
    for (;;) {
        // A close is looked at here, a round after the read that found it, so a welcome or refusal
        // that arrived together with the close is still handled.
        if (steady_seconds() - start > 10.0 || link.closed)
            return Error(ErrorKind::Io, shown + ": no answer");
        flush(link);
        std::vector<Bytes> frames = read_frames(link);
        if (frames.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const Bytes& first = frames.front();
        const std::uint8_t kind = first.empty() ? 0 : first[0];
        if (kind == static_cast<std::uint8_t>(Kind::Welcome)) {
            auto welcome = decode_welcome(first);
            // Only the modes a host may offer: another mode's set-up is not for a joiner.
            if (!welcome) warn("lan", shown, ": ", welcome.error().text);
            if (!welcome || welcome->mode > 3)
                return Error(ErrorKind::InvalidData, shown + ": bad welcome");
            // Frame 0 was the welcome. Whatever came in the same read belongs to the match, and
            // without this client_recv would miss those introductions and states.
            put_back(link, frames, 1);
            // A close seen in this read comes again on the first read of the match.
            link.closed = false;
            return client_from_welcome(std::move(link), *welcome);
        }
        if (kind == static_cast<std::uint8_t>(Kind::Refusal))
            return Error(ErrorKind::InvalidInput, shown + " refused: " + decode_refusal(first));
        return Error(ErrorKind::InvalidData, shown + ": not a VorlNet host");
    }
}

namespace {

// What the handlers of one client_recv run work on. It holds references to that run's parameters,
// so it must not outlive the run.
struct Mirror {
    Client& client;
    actor::ActorSpawner& spawner;
    const session::Rules& rules;
    MirroredCharacters& characters;
    MessageWriter<game::Killed>& kills;
    MessageWriter<combat::Wounded>& wounds;
};

// False means a frame that ends the connection: one that does not decode, or one character too
// many. An id that is already mapped, or the client's own, is passed over with true.
bool introduce(Mirror& m, std::span<const std::uint8_t> payload) {
    auto in = decode_introduction(payload);
    if (!in) return false;
    if (in->id == m.client.own || m.client.characters.contains(in->id)) return true;
    // Each character costs its models and a place in every frame: a host that introduces more
    // than a match holds (the own one counted, mapped yet or not) sends a bad frame.
    const bool own_mapped = m.client.characters.contains(m.client.own);
    // One place is kept for the own character until it is mapped. With a limit of 8, seven others
    // fit either way: unmapped, 7 + 1 reaches 8; mapped, the size itself is 8.
    if (m.client.characters.size() + (own_mapped ? 0 : 1) >= kMaxCharacters) return false;
    info("lan", in->name, " is in the match");
    actor::SpawnSpec spec;
    spec.name = in->name;
    spec.items = known_items(in->items, *m.spawner.data);
    spec.position = in->position;
    spec.yaw = in->yaw;
    spec.look = in->look;
    spec.woman = in->woman;
    spec.bot = true;
    auto spawned = actor::spawn_character(m.spawner, spec);
    if (!spawned) {
        warn("lan", in->name, ": ", spawned.error().text);
        return true;  // the host's message was sound; this machine cannot show it
    }
    auto e = m.spawner.commands.entity(*spawned);
    if (in->person) e.remove<game::Bot>().insert(game::Remote{});
    if (in->team) e.insert(*in->team);
    // A character that failed to spawn gets no entry, so later records, kills and wounds that name
    // it as their subject find nothing and are skipped without harm to the connection.
    m.client.characters[in->id] = *spawned;
    return true;
}

bool remove(Mirror& m, std::span<const std::uint8_t> payload) {
    auto id = decode_removal(payload);
    // The local player is this machine's own: a host cannot take it away.
    if (!id || *id == m.client.own) return false;
    if (auto it = m.client.characters.find(*id); it != m.client.characters.end()) {
        if (m.spawner.commands.get_entity(it->second))
            m.spawner.commands.entity(it->second).despawn();
        m.client.characters.erase(it);
    }
    // Erased even when the id was not mapped. Left behind, these entries would give a later
    // introduction under the same id the old character's death state.
    m.client.dead.erase(*id);
    m.client.killed.erase(*id);
    m.client.late.erase(*id);
    return true;
}

// Copies one record onto its character. Intent and position are skipped for the local player,
// which moves on this machine; vitals, score, ammunition, name and team come from the host for it
// too. A record whose id is not mapped is dropped.
void apply_state_record(Mirror& m, const Record& r) {
    auto found = m.client.characters.find(r.id);
    if (found == m.client.characters.end()) return;
    auto c = m.characters.get(found->second);
    if (!c) {
        // Introduced in this run, its entity exists from the next: the record waits for it.
        m.client.late[r.id] = r;
        return;
    }
    // The flag of the previous record, empty for the first one, read before it is overwritten so
    // that the end of this function can act on changes. Records of dead, dead, alive insert Dead
    // at the first, do nothing at the second and set `respawn_in` to 0 at the third, if the
    // component is still there.
    std::optional<bool> before;
    if (auto d = m.client.dead.find(r.id); d != m.client.dead.end()) before = d->second;
    m.client.dead[r.id] = r.dead;
    if (!r.dead) m.client.killed.erase(r.id);  // alive again: its next death counts
    auto [e, transform, intent, vitals, score, loadout, name, team, dead, player] = *c;
    if (!player) {
        *intent = intent_of(r, loadout.get());
        transform->translation = r.position;
    }
    *vitals = game::Vitals{r.health, r.armour, r.max_health, r.max_armour};
    *score = game::Score{r.kills, r.deaths};
    // The lists may differ in length, so only slots that both have are written. A negative count
    // becomes 0 before the cast, where -1 would turn into 4,294,967,295.
    const std::size_t n = std::min(r.ammo.size(), loadout.get().weapons.size());
    for (std::size_t i = 0; i < n; ++i) {
        loadout->weapons[i].loaded = static_cast<std::uint32_t>(std::max(r.ammo[i].first, 0));
        loadout->weapons[i].reserve = static_cast<std::uint32_t>(std::max(r.ammo[i].second, 0));
    }
    if (name && name->value != r.name) name->value = r.name;
    auto cmd = m.spawner.commands.entity(e);
    if (!r.team && team) cmd.remove<game::Team>();
    if (r.team && (!team || !(*team == *r.team))) cmd.insert(*r.team);
    if (r.dead && before != true && !dead)
        cmd.insert(game::Dead{std::max(m.rules.respawn_time, 0.1f)});
    else if (!r.dead && before == true && dead)
        dead->respawn_in = 0.0f;
}

bool state(Mirror& m, std::span<const std::uint8_t> payload, session::Clock& clock) {
    auto s = decode_state(payload);
    if (!s) return false;
    // Once the match has a result the clock stands still, though the records are still applied.
    if (!clock.result) clock.elapsed = s->elapsed;
    for (const Record& r : s->records) apply_state_record(m, r);
    return true;
}

// The entity of a character id, or `fallback` when the id is not mapped.
Entity mapped(const Client& client, std::uint64_t id, Entity fallback) {
    auto it = client.characters.find(id);
    return it == client.characters.end() ? fallback : it->second;
}

// The victim is looked up before its id goes into `killed`, so ids without a character do not
// gather there. A killer that is not mapped is replaced by the victim, which gives the message a
// known entity in both places.
bool kill(Mirror& m, std::span<const std::uint8_t> payload) {
    auto k = decode_kill(payload);
    if (!k) return false;
    auto victim = m.client.characters.find(k->victim);
    if (victim == m.client.characters.end()) return true;
    // One death counts once, however often the host says so, until the victim lives again.
    if (!m.client.killed.insert(k->victim).second) return true;
    m.kills.write(
        {victim->second, mapped(m.client, k->killer, victim->second), k->item, k->headshot});
    return true;
}

// Repeats are passed on, unlike in kill, since one life can take many wounds.
bool wound(Mirror& m, std::span<const std::uint8_t> payload) {
    auto w = decode_wound(payload);
    if (!w) return false;
    auto victim = m.client.characters.find(w->victim);
    if (victim == m.client.characters.end()) return true;
    m.wounds.write(
        {victim->second, mapped(m.client, w->attacker, victim->second), w->health, w->armour});
    return true;
}

}  // namespace

void client_recv(ResMut<Client> client_mut, actor::ActorSpawner spawner, Res<session::Rules> rules,
                 ResMut<session::Clock> clock, ResMut<Time<Virtual>> time,
                 Query<Entity, With<game::Player>> players, MirroredCharacters characters,
                 MessageWriter<game::Killed> kills, MessageWriter<combat::Wounded> wounds) {
    Client& client = *client_mut;
    if (client.link.closed) return;
    const double now = client.clock();
    // The silence is counted from the first run, so time spent between the welcome and that run
    // does not count against the host.
    if (!client.heard_at) client.heard_at = now;
    if (!client.characters.contains(client.own) && players.count() == 1)
        client.characters[client.own] = *players.single();

    Mirror m{client, spawner, *rules, characters, kills, wounds};
    // Moved out first, because apply_state_record puts a record back into `client.late` when its
    // entity still cannot be fetched. These records run before the new frames, so that a newer
    // state has the last word.
    auto late = std::move(client.late);
    client.late.clear();
    for (const auto& [id, record] : late) apply_state_record(m, record);
    std::vector<Bytes> frames = read_frames(client.link);
    if (!frames.empty()) client.heard_at = now;
    for (const Bytes& frame : frames) {
        bool ok = false;
        const std::uint8_t kind = frame.empty() ? 0 : frame[0];
        switch (static_cast<Kind>(kind)) {
            case Kind::Introduction:
                ok = introduce(m, frame);
                break;
            case Kind::Removal:
                ok = remove(m, frame);
                break;
            case Kind::State:
                ok = state(m, frame, *clock);
                break;
            case Kind::Kill:
                ok = kill(m, frame);
                break;
            case Kind::Wound:
                ok = wound(m, frame);
                break;
            default:
                break;
        }
        // `ok` also stays false for a kind without a case above, so an unexpected message ends the
        // connection just as a malformed one does.
        if (!ok) {
            warn("lan", "bad frame from the host");
            client.link.closed = true;
            break;
        }
    }
    if (!client.link.closed && now - *client.heard_at > kSilence) {
        warn("lan", "the host stopped answering");
        client.link.closed = true;
    }
    // Below this the link is over, whichever check closed it. The next run returns at its top, so
    // the loss is handled once.
    if (!client.link.closed) return;
    warn("lan", "lost the host");
    close(client.link);
    // A match that already has its result keeps it and is not frozen.
    if (!clock->result) {
        clock->result = "HOST LEFT";
        spawner.commands.insert_resource(game::Frozen{});
        time->pause();
    }
}

void client_send(ResMut<Client> client_mut,
                 Query<const Transform&, const game::Intent&, const game::Loadout&, Has<game::Dead>,
                       With<game::Player>>
                     players) {
    Client& client = *client_mut;
    if (players.count() == 1) {
        auto [transform, intent, loadout, dead] = *players.single();
        // The id is left unset: the host takes the character from the connection the record came
        // in on.
        Record r;
        r.position = transform.translation;
        r.intent = intent;
        // The switch travels as the `hand` slot instead, from which the host's intent_of makes a
        // switch again. The slot is one byte, so 300 is sent as 255 and does not wrap to 44.
        r.intent.switch_to.reset();
        r.hand = static_cast<std::uint8_t>(std::min<std::size_t>(loadout.current, 255));
        r.dead = dead;
        queue(client.link, encode_record(r));
    }
    flush(client.link);
}

}  // namespace vorl::net
