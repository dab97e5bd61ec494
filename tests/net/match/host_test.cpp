// The host over real loopback sockets: welcoming a joiner and what it is sent first, refusals,
// a full match, silent connections, a peer without a hello, a peer that goes or falls silent,
// bounded moves under a flood of records, and the answers to discovery.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "fixture.hpp"

namespace vorl::net {
namespace {

using namespace net_test;

// A raw joiner welcomed by the host: the welcome is the first of its frames.
struct Welcomed {
    RawPeer peer;
    Welcome welcome;
    Welcomed(HostMachine& m, const std::string& name) : peer(m.port()) {
        peer.send(hello_of(name));
        EXPECT_TRUE(until([&] { m.recv.run(); }, [&] { return peer.take(1); }));
        EXPECT_FALSE(peer.frames.empty());
        if (peer.frames.empty()) return;
        auto w = decode_welcome(peer.frames.front());
        EXPECT_TRUE(w);
        if (w) welcome = *w;
        peer.frames.clear();
    }
};

TEST(Host, WelcomesAJoinerThenIntroducesEveryoneBeforeTheStateAndTheKills) {
    HostMachine m;
    const Entity ann = m.spawn("Ann", {10, 0, 0});
    m.w.resource_mut<session::Rules>()->time_limit = 300;
    Welcomed j(m, "Ann");
    // Named apart from the host's player, placed on the spawn point farther from it, facing
    // along its direction.
    EXPECT_EQ(j.welcome.map, "arena");
    EXPECT_EQ(j.welcome.mode, 0);
    EXPECT_EQ(j.welcome.time_limit, 300u);
    EXPECT_EQ(j.welcome.kill_limit, 0u);
    EXPECT_EQ(j.welcome.spawn, glm::vec3(-10, 0.1f, 0));
    EXPECT_FLOAT_EQ(j.welcome.yaw, std::atan2(-1.0f, -0.0f));
    const Entity joiner{static_cast<std::uint32_t>(j.welcome.id),
                        static_cast<std::uint32_t>(j.welcome.id >> 32)};
    ASSERT_TRUE(m.w.alive(joiner));
    EXPECT_EQ(m.w.get<engine::Name>(joiner)->value, "Ann 2");
    EXPECT_TRUE(m.w.has<game::Remote>(joiner));
    EXPECT_FALSE(m.w.has<game::Bot>(joiner));
    EXPECT_FALSE(m.w.has<game::Player>(joiner));

    m.w.resource_mut<engine::Messages<game::Killed>>()->write({ann, joiner, kPistols, true});
    m.send.run();
    ASSERT_TRUE(until([] {}, [&] { return j.peer.take(4); }));
    ASSERT_EQ(j.peer.frames.size(), 4u);
    std::vector<std::uint64_t> introduced;
    for (int i = 0; i < 2; ++i) {
        auto in = decode_introduction(j.peer.frames[i]);
        ASSERT_TRUE(in);
        introduced.push_back(in->id);
    }
    std::sort(introduced.begin(), introduced.end());
    std::vector<std::uint64_t> ids = {ann.bits(), j.welcome.id};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(introduced, ids);
    auto state = decode_state(j.peer.frames[2]);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->records.size(), 2u);
    auto kill = decode_kill(j.peer.frames[3]);
    ASSERT_TRUE(kill);
    EXPECT_EQ(kill->victim, ann.bits());
    EXPECT_EQ(kill->killer, j.welcome.id);

    // A despawned character is removed once, before the one that came in its frame is
    // introduced (a full match stays full on the client); nobody is introduced twice.
    m.w.despawn_recursive(ann);
    const Entity cy = m.spawn("Cy", {0, 0, 0});
    j.peer.frames.clear();
    m.send.run();
    ASSERT_TRUE(until([] {}, [&] { return j.peer.take(3); }));
    EXPECT_EQ(*decode_removal(j.peer.frames[0]), ann.bits());
    auto arrived = decode_introduction(j.peer.frames[1]);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->id, cy.bits());
    EXPECT_EQ(j.peer.frames[2][0], static_cast<std::uint8_t>(Kind::State));
}

TEST(Host, RefusesWithTheReasonAndThenCloses) {
    Bytes version2 = hello_of("Bo");
    version2[5] = 2;
    Bytes bad_name = hello_of("Bo");
    bad_name[8] = 0xFF;  // not UTF-8
    struct Case {
        Bytes hello;
        bool over;
        std::string reason;
    };
    const Bytes whole = hello_of("Bo");
    const Bytes short_header(whole.begin(), whole.begin() + 6);  // one byte of the version
    const std::vector<Case> cases = {{version2, false, "not a VorlNet 3 client"},
                                     {short_header, false, "not a VorlNet 3 client"},
                                     {bad_name, false, "bad hello"},
                                     {hello_of("Bo"), true, "the match is over"}};
    for (const Case& c : cases) {
        HostMachine m;
        if (c.over) m.w.resource_mut<session::Clock>()->result = "RED WINS";
        RawPeer peer(m.port());
        peer.send(c.hello);
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return peer.take(2); })) << c.reason;
        ASSERT_EQ(peer.frames.size(), 1u) << c.reason;
        EXPECT_EQ(decode_refusal(peer.frames[0]), c.reason);
        EXPECT_TRUE(peer.link.closed) << c.reason;
        EXPECT_TRUE(m.host().peers.empty());
    }
}

TEST(Host, AFullMatchTakesNobodyMore) {
    {
        HostMachine m(1);
        Welcomed first(m, "Ann");
        RawPeer second(m.port());
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return second.take(2); }));
        ASSERT_EQ(second.frames.size(), 1u);
        EXPECT_EQ(decode_refusal(second.frames[0]), "the match is full");
        EXPECT_EQ(m.host().peers.size(), 1u);
    }
    {
        // Two waiting for the last place, their hellos read in one run: the first takes it.
        HostMachine m(1);
        RawPeer first(m.port(), 2), second(m.port(), 3);
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.host().peers.size() == 2; }));
        first.send(hello_of("Ann"));
        second.send(hello_of("Bo"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return first.take(1) && second.take(2); }));
        ASSERT_EQ(second.frames.size(), 1u);
        EXPECT_EQ(decode_refusal(second.frames[0]), "the match is full");
        EXPECT_TRUE(decode_welcome(first.frames[0]));
    }
}

TEST(Host, SilentConnectionsNeverKeepAJoinerOut) {
    // One place: a connection that took a place before its hello would leave none.
    HostMachine m(1);
    // Sixteen from the joiner's own address: one waits at a time, the newest.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 16; ++i) silent.push_back(std::make_unique<RawPeer>(m.port()));
    const auto dropped = [&](std::size_t from, std::size_t to) {
        std::size_t n = 0;
        for (std::size_t i = from; i < to; ++i) n += silent[i]->dropped();
        return n;
    };
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return dropped(0, 16) == 15; }));
    EXPECT_FALSE(silent[15]->dropped());
    EXPECT_EQ(m.host().peers.size(), 1u);
    // Eight more from other addresses: eight wait at most, and the oldest makes way.
    for (std::uint8_t x = 2; x < 10; ++x) silent.push_back(std::make_unique<RawPeer>(m.port(), x));
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return silent[15]->dropped(); }));
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.host().peers.size() == kMaxWaiting; }));
    EXPECT_EQ(dropped(16, 24), 0u);

    // The joiner from 127.0.0.1 still gets in, and the place is its own; its hello came with its
    // connection, so it waited for nothing and no one made way.
    Welcomed j(m, "Ann");
    EXPECT_NE(j.welcome.id, 0u);
    EXPECT_EQ(dropped(16, 24), 0u);
    EXPECT_EQ(m.host().peers.size(), kMaxWaiting + 1);  // eight waiting, one joiner
    RawPeer late(m.port());
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return late.take(2); }));
    ASSERT_EQ(late.frames.size(), 1u);
    EXPECT_EQ(decode_refusal(late.frames[0]), "the match is full");
}

// Two game instances of one machine that connect and say hello within one host frame are both
// welcomed: neither is taken for the other's stale connection.
TEST(Host, TwoJoinersOfOneMachineInOneFrameBothGetIn) {
    HostMachine m;
    RawPeer first(m.port()), second(m.port());
    first.send(hello_of("Ann"));
    second.send(hello_of("Bo"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m.recv.run();  // one frame accepts both and reads both hellos
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return first.take(1) && second.take(1); }));
    EXPECT_TRUE(decode_welcome(first.frames[0])) << "the first";
    EXPECT_TRUE(decode_welcome(second.frames[0])) << "the second";
    EXPECT_EQ(m.host().peers.size(), 2u);
}

TEST(Host, APeerWithoutAHelloGetsNothingAndGoesAfterFiveSeconds) {
    HostMachine m;
    m.spawn("Ann", {0, 0, 0});
    RawPeer peer(m.port());
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.host().peers.size() == 1; }));
    g_now += 4.9;
    m.frame();
    ASSERT_EQ(m.host().peers.size(), 1u);
    EXPECT_FALSE(peer.take(1));  // no state for a peer without a character
    g_now += 0.2;
    m.recv.run();
    EXPECT_TRUE(m.host().peers.empty());
    EXPECT_TRUE(until([] {}, [&] { return peer.take(1); }));
    EXPECT_TRUE(peer.frames.empty());
}

TEST(Host, AJoinerThatGoesOrFallsSilentLosesItsCharacter) {
    HostMachine m;
    {
        // Gone: its end of the stream (a killed process) removes it in the next frame.
        Welcomed j(m, "Ann");
        const Entity e{static_cast<std::uint32_t>(j.welcome.id),
                       static_cast<std::uint32_t>(j.welcome.id >> 32)};
        close(j.peer.link);
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.host().peers.empty(); }));
        EXPECT_FALSE(m.w.alive(e));
    }
    {
        // A second hello from a welcomed peer ends it the same way.
        Welcomed j(m, "Cy");
        const Entity e{static_cast<std::uint32_t>(j.welcome.id),
                       static_cast<std::uint32_t>(j.welcome.id >> 32)};
        j.peer.send(hello_of("Cy"));
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.host().peers.empty(); }));
        EXPECT_FALSE(m.w.alive(e));
    }
    {
        // Silent after its welcome: a joiner loading its map has the load grace from the
        // welcome, and no more.
        Welcomed j(m, "Bo");
        const Entity e{static_cast<std::uint32_t>(j.welcome.id),
                       static_cast<std::uint32_t>(j.welcome.id >> 32)};
        g_now += kLoadGrace - 0.5;
        m.recv.run();
        ASSERT_EQ(m.host().peers.size(), 1u);
        g_now += 1.0;
        m.recv.run();
        EXPECT_TRUE(m.host().peers.empty());
        EXPECT_FALSE(m.w.alive(e));
    }
    {
        // Its first record ends the grace, even one in the same read as the hello: then ten
        // seconds of silence end it.
        RawPeer peer(m.port());
        Record r;
        r.position = {-10, 0.1f, 0};
        Bytes both;
        for (const Bytes& p : {hello_of("Cy"), encode_record(r)}) {
            write_u32(static_cast<std::uint32_t>(p.size()), both);
            both.insert(both.end(), p.begin(), p.end());
        }
        peer.link.pending = both;
        while (!peer.link.pending.empty()) flush(peer.link);
        ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return peer.take(1); }));
        ASSERT_EQ(m.host().peers.size(), 1u);
        ASSERT_EQ(m.host().peers[0].heard_at, std::optional<double>(g_now));
        g_now += kSilence - 0.5;
        m.recv.run();
        EXPECT_EQ(m.host().peers.size(), 1u);
        g_now += 1.0;
        m.recv.run();
        EXPECT_TRUE(m.host().peers.empty());
    }
}

TEST(Host, AJoinersMovesAreBoundedByItsSpeedAndTheMapUnderAFlood) {
    HostMachine m;
    col::MapCollision map;
    map.box_min = {-30, 0, -30};
    map.box_max = {30, 8, 30};
    m.w.insert_resource(map);
    Welcomed j(m, "Ann");
    const Entity e{static_cast<std::uint32_t>(j.welcome.id),
                   static_cast<std::uint32_t>(j.welcome.id >> 32)};
    const glm::vec3 start = m.at(e);

    // A thousand records in one frame, each asking for a point 500 m away, with a pitch
    // beyond the vertical.
    Record r;
    r.position = start + glm::vec3(500, 0, 0);
    r.intent.pitch = 3.0f;
    Bytes flood;
    for (int i = 0; i < 1000; ++i) {
        write_u32(static_cast<std::uint32_t>(encode_record(r).size()), flood);
        const Bytes p = encode_record(r);
        flood.insert(flood.end(), p.begin(), p.end());
    }
    j.peer.link.pending = flood;
    while (!j.peer.link.pending.empty()) flush(j.peer.link);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_now += 0.1;  // one slow frame
    m.recv.run();
    EXPECT_LE(glm::length(m.at(e) - start), kFastest * 0.1f + 0.051f);
    EXPECT_GT(m.at(e).x, start.x + 1.0f);
    EXPECT_FLOAT_EQ(m.w.get<game::Intent>(e)->pitch, 1.3f);
    // However long it has been, one step makes up for a quarter of a second at most, and
    // never leaves the map's box.
    for (int i = 0; i < 40; ++i) {
        g_now += 10.0;
        j.peer.send(encode_record(r));
        m.recv.run();
    }
    EXPECT_LE(m.at(e).x, 32.0f);
    EXPECT_EQ(m.host().peers.size(), 1u);
    // Dead on the host, the character takes the record's intent but stays where it fell.
    m.w.insert(e, game::Dead{});
    const glm::vec3 fell = m.at(e);
    r.position = fell - glm::vec3(1, 0, 0);
    r.intent.yaw = 1.0f;
    g_now += 0.1;
    j.peer.send(encode_record(r));
    ASSERT_TRUE(
        until([&] { m.recv.run(); }, [&] { return m.w.get<game::Intent>(e)->yaw == 1.0f; }));
    EXPECT_EQ(m.at(e), fell);
    // Alive again, it may stand where the joiner's respawn put it, near a spawn point: once.
    m.w.remove<game::Dead>(e);
    r.position = {10, 0.1f, 0};
    g_now += 0.1;
    j.peer.send(encode_record(r));
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.at(e) != fell; }));
    EXPECT_EQ(m.at(e), r.position);
    r.position = {-10, 0.1f, 0};  // the other spawn point, 20 m away
    g_now += 0.1;
    j.peer.send(encode_record(r));
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return m.at(e).x != 10.0f; }));
    EXPECT_NEAR(m.at(e).x, 10.0f - (kFastest * 0.1f + 0.05f), 1e-3f);
}

TEST(Host, GoingClosesThePeersAndThePort) {
    HostMachine m;
    const std::uint16_t port = m.port();
    Welcomed j(m, "Ann");
    m.w.remove_resource<Host>();  // as the match state is left
    ASSERT_TRUE(until([] {}, [&] { return j.peer.take(1); }));
    EXPECT_TRUE(j.peer.link.closed);
    EXPECT_FALSE(connect_tcp({Address::kLoopback, port}, std::chrono::seconds(3)));
}

TEST(Host, AnswersEachQueryToItsSenderAndNothingElse) {
    HostMachine m;
    Async<engine::Result<Address>> found([&] {
        Probe p;
        p.targets = {{Address::kLoopback, m.port()}};
        return discover(p);
    });
    auto other = bind_udp({Address::kLoopback, 0});
    ASSERT_TRUE(other);
    ASSERT_TRUE(set_receive_timeout(*other, std::chrono::milliseconds(20)));
    const std::string near = "VLNT?x";
    send_to(*other, std::span(reinterpret_cast<const std::uint8_t*>(near.data()), near.size()),
            {Address::kLoopback, m.port()});
    ASSERT_TRUE(until([&] { m.recv.run(); }, [&] { return found.done(); }));
    auto at = found.get();
    ASSERT_TRUE(at) << at.error().text;
    EXPECT_EQ(*at, (Address{Address::kLoopback, m.port()}));
    std::array<std::uint8_t, 16> buffer;
    EXPECT_FALSE(receive_from(*other, buffer));  // six bytes are no query

    // Only the five answer bytes count: a responder that echoes the query is no host.
    auto echo = bind_udp({Address::kLoopback, 0});
    ASSERT_TRUE(echo);
    ASSERT_TRUE(set_receive_timeout(*echo, std::chrono::milliseconds(20)));
    const std::uint16_t echo_port = local_address(*echo)->port;
    Async<engine::Result<Address>> wrong([&] {
        Probe p;
        p.targets = {{Address::kLoopback, echo_port}};
        p.seconds = 0.5;
        return discover(p);
    });
    while (!wrong.done())
        if (auto d = receive_from(*echo, buffer))
            send_to(*echo, std::span(buffer).first(d->size), d->from);
    auto lost = wrong.get();
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().text, "no LAN host answered on UDP port " + std::to_string(echo_port));
}

}  // namespace
}  // namespace vorl::net
