// The client over real loopback sockets: joining and each way it fails, a welcome that comes
// with the introductions and the first state, kills counted once per death, a lost or silent
// host, a host that introduces too many or takes the player, and two clients and a host playing
// one match.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace vorl::net {
namespace {

using namespace net_test;

// A host played by the test: a listener, and the one connection it accepts.
struct FakeHost {
    Socket listener;
    std::uint16_t port = 0;
    std::optional<Link> link;
    FakeHost() {
        auto l = listen_tcp({Address::kLoopback, 0}, 4);
        EXPECT_TRUE(l);
        listener = std::move(*l);
        port = local_address(listener)->port;
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    // Accepts the joiner and reads its hello.
    std::optional<Hello> accept_hello() {
        std::optional<Accepted> a;
        until([&] { a = accept_tcp(listener); }, [&] { return a.has_value(); });
        if (!a) return std::nullopt;
        link.emplace();
        link->socket = std::move(a->socket);
        EXPECT_TRUE(set_nonblocking(link->socket));
        std::vector<Bytes> got;
        until([&] { got = read_frames(*link); }, [&] { return !got.empty() || link->closed; });
        if (got.empty()) return std::nullopt;
        auto hello = decode_hello(got.front());
        if (!hello) return std::nullopt;
        return *hello;
    }
    void send(const std::vector<Bytes>& payloads) {
        for (const Bytes& p : payloads) EXPECT_TRUE(queue(*link, p));
        while (!link->pending.empty() && !link->closed) flush(*link);
    }
};

Welcome welcome_of(std::uint64_t id) {
    Welcome w;
    w.id = id;
    w.map = "arena";
    w.mode = 1;
    w.kill_limit = 20;
    w.respawn_delay = 3.0f;
    w.spawn = {1, 2, 3};
    w.yaw = 0.5f;
    return w;
}

Introduction intro_of(std::uint64_t id, const std::string& name, bool person, glm::vec3 at) {
    Introduction in;
    in.id = id;
    in.person = person;
    in.name = name;
    in.items = {static_cast<std::int32_t>(kPistols), -5, 999};  // two the client lacks
    in.position = at;
    in.team = game::Team::blue();
    return in;
}

Record record_of(std::uint64_t id, glm::vec3 at, bool dead = false) {
    Record r;
    r.id = id;
    r.position = at;
    r.dead = dead;
    r.health = 40;
    r.armour = 5;
    r.max_health = 100;
    r.max_armour = 50;
    r.kills = 3;
    r.deaths = 1;
    r.team = game::Team::red();
    r.ammo = {{4, -2}};  // a negative count is none
    r.name = "Host";
    return r;
}

Bytes state_of(std::vector<Record> records, float elapsed = 42.0f) {
    return encode_state({elapsed, std::move(records)});
}

TEST(Join, AWelcomeThatComesWithTheIntroductionsAndTheStateLosesNeither) {
    FakeHost fake;
    Joiner me;
    me.name = "Me";
    me.items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Async<engine::Result<Client>> joined([&] { return join_host(fake.address(), me); });
    auto hello = fake.accept_hello();
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->name, "Me");
    EXPECT_EQ(hello->items.size(), 8u);
    fake.send({encode_welcome(welcome_of(7)),
               encode_introduction(intro_of(500, "Host", true, {5, 0, 5})),
               encode_introduction(intro_of(600, "Bot", false, {6, 0, 6})),
               encode_introduction(intro_of(7, "Me", true, {1, 2, 3})),
               state_of({record_of(500, {5, 1, 5}), record_of(7, {9, 9, 9})})});
    auto client = joined.get();
    ASSERT_TRUE(client) << client.error().text;
    EXPECT_EQ(client->map, "arena");
    EXPECT_EQ(client->mode, 1);
    EXPECT_EQ(client->kill_limit, std::optional<std::uint32_t>(20));
    EXPECT_EQ(client->time_limit, std::nullopt);
    EXPECT_EQ(client->own, 7u);

    ClientMachine m;
    const Entity player = m.spawn("Me", {1, 2, 3});
    m.w.get_mut<game::Intent>(player)->yaw = 0.7f;
    m.join(std::move(*client));
    m.recv.run();
    // The state waits for the characters it names to exist: it is applied in the next run.
    m.recv.run();
    net::Client& c = m.client();
    ASSERT_EQ(c.characters.size(), 3u);  // the host's player, its bot, and the own id
    EXPECT_EQ(c.characters.at(7), player);
    const Entity host = c.characters.at(500), bot = c.characters.at(600);
    EXPECT_TRUE(m.w.has<game::Remote>(host));
    EXPECT_FALSE(m.w.has<game::Bot>(host));
    EXPECT_TRUE(m.w.has<game::Bot>(bot));
    EXPECT_EQ(m.w.get<game::Loadout>(host)->weapons.size(), 1u);  // only the item it knows
    // The state: the mirror's place, everyone's numbers, never the own player's place.
    EXPECT_EQ(m.at(host), glm::vec3(5, 1, 5));
    EXPECT_EQ(m.w.get<game::Vitals>(host)->hp, 40.0f);
    EXPECT_EQ(*m.w.get<game::Team>(host), game::Team::red());
    EXPECT_EQ(m.at(player), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(m.w.get<game::Intent>(player)->yaw, 0.7f);
    EXPECT_EQ(m.w.get<game::Score>(player)->kills, 3u);
    EXPECT_EQ(m.w.get<game::Loadout>(player)->weapons[0].loaded, 4u);
    EXPECT_EQ(m.w.get<game::Loadout>(player)->weapons[0].reserve, 0u);
    EXPECT_EQ(m.w.resource<session::Clock>()->elapsed, 42.0f);
}

TEST(Join, EachWrongAnswerFailsWithItsText) {
    Bytes upper = encode_welcome(welcome_of(7));
    upper[16] = 'D';  // after the kind, the id and "arena": the mode text "tdm" -> "Ddm"
    Welcome outside = welcome_of(7);
    outside.map = "../system";
    Welcome unlisted = welcome_of(7);
    unlisted.mode = 11;  // a mode no host offers
    struct Case {
        std::vector<Bytes> answer;
        std::string text;  // after the address
    };
    const std::vector<Case> cases = {
        {{encode_refusal("the match is over")}, " refused: the match is over"},
        {{upper}, ": bad welcome"},
        {{encode_welcome(outside)}, ": bad welcome"},
        {{encode_welcome(unlisted)}, ": bad welcome"},
        {{encode_removal(3)}, ": not a VorlNet host"},
        {{Bytes{}}, ": not a VorlNet host"},
        {{}, ": no answer"},
    };
    for (const Case& c : cases) {
        FakeHost fake;
        Async<engine::Result<Client>> joined([&] { return join_host(fake.address(), {}); });
        ASSERT_TRUE(fake.accept_hello());
        if (c.answer.empty())
            close(*fake.link);
        else
            fake.send(c.answer);
        auto r = joined.get();
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().text, fake.address() + c.text);
    }
    auto nobody = join_host("127.0.0.1:1", {});
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.error().text.rfind("127.0.0.1:1: ", 0), 0u) << nobody.error().text;
}

// A client joined to a fake host, its link's other end kept by the test.
struct Joined {
    FakeHost fake;
    ClientMachine m;
    Entity player;
    Joined() {
        Async<engine::Result<Client>> joined([&] { return join_host(fake.address(), {}); });
        EXPECT_TRUE(fake.accept_hello());
        fake.send({encode_welcome(welcome_of(7))});
        auto c = joined.get();
        EXPECT_TRUE(c) << c.error().text;
        player = m.spawn("Me", {1, 2, 3});
        m.w.resource_mut<session::Rules>()->respawn_time = 3.0f;
        m.join(std::move(*c));
    }
    // Sends and runs the client until the frames are handled.
    void deliver(const std::vector<Bytes>& frames) {
        fake.send(frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m.recv.run();
        m.recv.run();  // records for characters spawned in the first run
    }
};

TEST(Join, AKillCountsOncePerDeathOfALivingVictim) {
    Joined j;
    j.deliver({encode_introduction(intro_of(500, "Host", true, {})),
               encode_introduction(intro_of(600, "Bo", true, {}))});
    const Entity host = j.m.client().characters.at(500), bo = j.m.client().characters.at(600);
    // The state that says dead comes before the kill; the host repeating the kill counts not.
    j.deliver({state_of({record_of(500, {}, true)}), encode_kill({500, 600, kPistols, true}),
               encode_kill({500, 600, kPistols, true})});
    std::vector<game::Killed> kills = j.m.kills();
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].victim, host);
    EXPECT_EQ(kills[0].attacker, bo);
    EXPECT_TRUE(kills[0].headshot);
    EXPECT_TRUE(j.m.w.has<game::Dead>(host));
    EXPECT_FLOAT_EQ(j.m.w.get<game::Dead>(host)->respawn_in, 3.0f);
    // Alive again, the next death counts; a killer the client does not know is the victim.
    j.deliver({state_of({record_of(500, {})})});
    EXPECT_EQ(j.m.w.get<game::Dead>(host)->respawn_in, 0.0f);
    j.deliver({encode_kill({500, 12345, 1, false}), encode_kill({999, 600, 1, false}),
               encode_wound({999, 600, 5.0f, 1.0f})});
    kills = j.m.kills();
    ASSERT_EQ(kills.size(), 1u);
    EXPECT_EQ(kills[0].attacker, host);
    EXPECT_FALSE(j.m.client().link.closed);  // ids it does not know are ignored
    // A wound is replayed with the same mapping.
    j.deliver({encode_wound({600, 12345, 5.0f, 1.0f})});
    std::uint64_t cursor = 0;
    auto wounds = j.m.w.resource<engine::Messages<combat::Wounded>>()->collect(cursor);
    ASSERT_EQ(wounds.size(), 1u);
    EXPECT_EQ(wounds[0]->victim, bo);
    EXPECT_EQ(wounds[0]->attacker, bo);
    EXPECT_FLOAT_EQ(wounds[0]->health_lost, 5.0f);
    // A removal despawns the mirror.
    j.deliver({encode_removal(600)});
    EXPECT_FALSE(j.m.w.alive(bo));
    EXPECT_FALSE(j.m.client().characters.contains(600));
}

TEST(Join, ABadFrameOrASilentHostEndsTheMatchWithHostLeft) {
    {
        Joined j;
        j.deliver({encode_welcome(welcome_of(7)), state_of({})});
        EXPECT_TRUE(j.m.client().link.closed);
        EXPECT_EQ(j.m.w.resource<session::Clock>()->result,
                  std::optional<std::string>("HOST LEFT"));
        EXPECT_TRUE(j.m.w.contains_resource<game::Frozen>());
        EXPECT_TRUE(j.m.w.resource<engine::Time<engine::Virtual>>()->is_paused());
        EXPECT_EQ(j.m.w.resource<session::Clock>()->elapsed,
                  0.0f);  // the state after it is dropped
    }
    {
        // A match that had ended keeps its result.
        Joined j;
        j.m.w.resource_mut<session::Clock>()->result = "RED WINS";
        j.m.recv.run();
        g_now += kSilence - 0.5;
        j.m.recv.run();
        EXPECT_FALSE(j.m.client().link.closed);
        g_now += 1.0;
        j.m.recv.run();
        EXPECT_TRUE(j.m.client().link.closed);
        EXPECT_EQ(j.m.w.resource<session::Clock>()->result, std::optional<std::string>("RED WINS"));
        EXPECT_FALSE(j.m.w.contains_resource<game::Frozen>());
    }
}

TEST(Join, AHostThatIntroducesMoreThanAMatchHoldsOrTakesThePlayerSendsABadFrame) {
    {
        // The own id and fifteen others make a full match; a removal frees a place.
        Joined j;
        std::vector<Bytes> full = {encode_introduction(intro_of(7, "Me", true, {}))};
        for (std::uint64_t id = 100; id < 100 + kMaxCharacters - 1; ++id)
            full.push_back(encode_introduction(intro_of(id, "P", true, {})));
        full.push_back(encode_removal(100));
        full.push_back(encode_introduction(intro_of(200, "New", true, {})));
        j.deliver(full);
        ASSERT_FALSE(j.m.client().link.closed);
        EXPECT_EQ(j.m.client().characters.size(), kMaxCharacters);
        // The seventeenth character is one too many.
        j.deliver({encode_introduction(intro_of(201, "More", true, {}))});
        EXPECT_TRUE(j.m.client().link.closed);
        EXPECT_FALSE(j.m.client().characters.contains(201));
        EXPECT_EQ(j.m.w.resource<session::Clock>()->result,
                  std::optional<std::string>("HOST LEFT"));
    }
    {
        // A removal of the client's own id leaves the player standing and ends the match.
        Joined j;
        j.deliver({encode_removal(7)});
        EXPECT_TRUE(j.m.client().link.closed);
        EXPECT_TRUE(j.m.w.alive(j.player));
        EXPECT_EQ(j.m.client().characters.at(7), j.player);
        EXPECT_EQ(j.m.w.resource<session::Clock>()->result,
                  std::optional<std::string>("HOST LEFT"));
    }
}

TEST(Lan, TwoClientsAndAHostSeeEachOtherMoveAndDie) {
    HostMachine h;
    const Entity host_player = h.spawn("Host", {10, 0, 0});
    ClientMachine a, b;
    Entity players[2];
    ClientMachine* clients[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        Joiner joiner;
        joiner.name = i == 0 ? "Ann" : "Bo";
        Async<engine::Result<Client>> joined(
            [&] { return join_host("127.0.0.1:" + std::to_string(h.port()), joiner); });
        ASSERT_TRUE(until([&] { h.frame(); }, [&] { return joined.done(); }));
        auto c = joined.get();
        ASSERT_TRUE(c) << c.error().text;
        players[i] = clients[i]->spawn(joiner.name, c->spawn);
        clients[i]->join(std::move(*c));
    }
    auto all = [&] {
        h.frame();
        a.frame();
        b.frame();
    };
    // Everyone mirrors everyone: the host's player and the other joiner.
    ASSERT_TRUE(until(all, [&] {
        return a.client().characters.size() == 3 && b.client().characters.size() == 3;
    }));

    // Ann steps a metre; the host takes it, and Bo sees it.
    const glm::vec3 to = a.at(players[0]) + glm::vec3(1, 0, 0);
    a.at(players[0]) = to;
    g_now += 0.1;
    const Entity ann_on_host{static_cast<std::uint32_t>(a.client().own),
                             static_cast<std::uint32_t>(a.client().own >> 32)};
    const Entity ann_on_bo = b.client().characters.at(a.client().own);
    ASSERT_TRUE(until(all, [&] { return b.at(ann_on_bo) == to; }));
    EXPECT_EQ(h.at(ann_on_host), to);

    // The host decides that its player killed Ann: both clients replay it once.
    h.w.resource_mut<engine::Messages<game::Killed>>()->write(
        {ann_on_host, host_player, kPistols, false});
    std::vector<game::Killed> on_a, on_b;
    ASSERT_TRUE(until(
        [&] {
            all();
            for (auto& k : a.kills()) on_a.push_back(k);
            for (auto& k : b.kills()) on_b.push_back(k);
        },
        [&] { return !on_a.empty() && !on_b.empty(); }));
    EXPECT_EQ(on_a[0].victim, players[0]);
    EXPECT_EQ(on_a[0].attacker, a.client().characters.at(host_player.bits()));
    EXPECT_EQ(on_b[0].victim, ann_on_bo);

    // Bo's machine goes: the host drops it, Ann sees it go, the match goes on.
    close(b.client().link);
    ASSERT_TRUE(until(all, [&] { return a.client().characters.size() == 2; }));
    EXPECT_EQ(h.host().peers.size(), 1u);
    EXPECT_FALSE(a.client().link.closed);
}

}  // namespace
}  // namespace vorl::net
