#pragma once
// Machines of a LAN match in one test: each a world with the sample's character data, the match
// rules and clock, and the messages the LAN systems read and write; a clock the test moves; and
// a raw peer that speaks the protocol by hand.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "actor/spawner.hpp"
#include "mkdata.hpp"
#include "net/match/lan.hpp"
#include "pex/pex.hpp"
#include "support/systems.hpp"

namespace net_test {

using namespace vorl;
using engine::Entity;

// The clock of every host and client of a test.
inline double g_now = 1000.0;
inline double test_clock() {
    return g_now;
}

inline const pex::Index& sample_index() {
    static const pex::Index index = [] {
        mkdata::Tree tree;
        mkdata::run_contents(tree);
        EXPECT_TRUE(tree.errors.empty());
        std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
        for (auto& [path, file] : tree.files)
            entries.push_back({path,
                               {pex::OverlayKind::Contents,
                                std::make_shared<pex::Bytes>(std::move(file.bytes))}});
        return pex::with_overlay({}, std::move(entries));
    }();
    return index;
}

inline const actor::ActorData& sample_data() {
    static const actor::ActorData data = [] {
        level::Level l;
        l.data = sample_index();
        auto d = actor::load_actor_data(l);
        EXPECT_TRUE(d) << d.error().text;
        actor::ActorData out = d ? std::move(*d) : actor::ActorData{};
        out.spawn_points = {{{-10, 0, 0}, {1, 0, 0}}, {{10, 0, 0}, {-1, 0, 0}}};
        return out;
    }();
    return data;
}

// Item ids of the sample that a character can carry and show.
inline constexpr std::uint32_t kKatana = 2010000;
inline constexpr std::uint32_t kPistols = 2050001;

// One machine.
struct Machine {
    engine::App app;
    engine::World& w = app.world();
    test_support::Sys recv, send;

    Machine() {
        using namespace engine::render;
        app.init_asset<Mesh>();
        app.init_asset<Image>();
        app.init_asset<StandardMaterial>();
        app.init_asset<SkinnedMeshInverseBindposes>();
        app.add_message<game::Killed>();
        app.add_message<combat::Wounded>();
        level::Level level;
        level.data = sample_index();
        w.insert_resource(std::move(level));
        w.insert_resource(sample_data());
        w.insert_resource(session::Rules{});
        w.insert_resource(session::Clock{});
        w.insert_resource(engine::Time<engine::Virtual>{});
    }

    Entity spawn(const std::string& name, glm::vec3 at, bool bot = false) {
        actor::SpawnSpec spec;
        spec.name = name;
        spec.items = {kPistols, kKatana};
        spec.position = at;
        spec.bot = bot;
        Entity out;
        auto sys = test_support::add_system(w, [&](actor::ActorSpawner spawner) {
            auto e = actor::spawn_character(spawner, spec);
            EXPECT_TRUE(e) << e.error().text;
            if (e) out = *e;
        });
        sys.run();
        return out;
    }
    glm::vec3& at(Entity e) { return w.get_mut<engine::Transform>(e)->translation; }
    std::vector<game::Killed> kills() {
        std::vector<game::Killed> out;
        for (const auto& m : w.resource<engine::Messages<game::Killed>>()->collect(cursor_))
            out.push_back(*m);
        return out;
    }

private:
    std::uint64_t cursor_ = 0;
};

struct HostMachine : Machine {
    explicit HostMachine(std::size_t capacity = net::kMaxPeers) {
        auto host = net::open_host("arena", 0);
        EXPECT_TRUE(host) << host.error().text;
        host->clock = &test_clock;
        host->capacity = capacity;
        w.insert_resource(std::move(*host));
        recv = test_support::add_system(w, &net::host_recv);
        send = test_support::add_system(w, &net::host_send);
    }
    net::Host& host() { return *w.resource_mut<net::Host>(); }
    std::uint16_t port() { return w.resource<net::Host>()->port; }
    void frame() {
        recv.run();
        send.run();
    }
};

struct ClientMachine : Machine {
    void join(net::Client client) {
        client.clock = &test_clock;
        w.insert_resource(std::move(client));
        recv = test_support::add_system(w, &net::client_recv);
        send = test_support::add_system(w, &net::client_send);
    }
    net::Client& client() { return *w.resource_mut<net::Client>(); }
    void frame() {
        recv.run();
        send.run();
    }
};

// A peer on the other end of a loopback connection, driven by the test. It connects from
// 127.0.0.`x`: every address of 127.0.0.0/8 is this machine.
struct RawPeer {
    net::Link link;
    explicit RawPeer(std::uint16_t port, std::uint8_t x = 1) {
        link.socket = net::Socket(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(0x7F000000u | x);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(net::Address::kLoopback);
        EXPECT_EQ(::bind(link.socket.handle(), reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        EXPECT_EQ(::connect(link.socket.handle(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
        EXPECT_TRUE(net::set_nonblocking(link.socket));
    }
    void send(const net::Bytes& payload) {
        EXPECT_TRUE(net::queue(link, payload));
        while (!link.pending.empty() && !link.closed) net::flush(link);
    }
    std::vector<net::Bytes> frames;
    // Reads what has come; true once `n` frames are in `frames` or the link is closed.
    bool take(std::size_t n) {
        for (net::Bytes& f : net::read_frames(link)) frames.push_back(std::move(f));
        return frames.size() >= n || link.closed;
    }
    // True once the other end has closed the connection.
    bool dropped() { return take(SIZE_MAX); }
};

// Runs `step` and then checks `done`, up to a minute.
template <class Step, class Done>
bool until(Step step, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A call on a thread of its own (std::future does not take the engine's result type).
template <class R>
struct Async {
    std::optional<R> result;
    std::atomic<bool> ready{false};
    std::thread thread;
    template <class F>
    explicit Async(F f)
        : thread([this, f]() mutable {
              result.emplace(f());
              ready = true;
          }) {}
    ~Async() {
        if (thread.joinable()) thread.join();
    }
    bool done() const { return ready; }
    R get() {
        thread.join();
        return std::move(*result);
    }
};

inline net::Bytes hello_of(const std::string& name) {
    return net::encode_hello({name, false, {}, {static_cast<std::int32_t>(kPistols)}});
}

}  // namespace net_test
