// Frames over real loopback sockets: every message kind end to end, the length limits, frames
// split across reads, the read bound of one call, a peer that stops reading, and the end of the
// stream; datagrams and the receive timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/time.h>
#endif

#include "net/link.hpp"

namespace vorl::net {
namespace {

// Two ends of one TCP connection on loopback, both non-blocking.
struct Pair {
    Link a, b;
    Pair() {
        auto listener = listen_tcp({Address::kLoopback, 0}, 4);
        EXPECT_TRUE(listener) << listener.error().text;
        auto at = local_address(*listener);
        auto out = connect_tcp(*at, std::chrono::seconds(3));
        EXPECT_TRUE(out) << out.error().text;
        std::optional<Accepted> in;
        for (int i = 0; i < 1000 && !in; ++i) {
            in = accept_tcp(*listener);
            if (!in) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(in.has_value());
        a.socket = std::move(*out);
        b.socket = std::move(in->socket);
        for (Link* l : {&a, &b}) {
            EXPECT_TRUE(set_nonblocking(l->socket));
            EXPECT_TRUE(set_nodelay(l->socket));
        }
    }
};

// Reads `to` until `n` frames have come or a minute has passed.
std::vector<Bytes> read_until(Link& to, std::size_t n, std::size_t budget = kReadAll) {
    std::vector<Bytes> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (got.size() < n && !to.closed && std::chrono::steady_clock::now() < end) {
        for (Bytes& f : read_frames(to, budget)) got.push_back(std::move(f));
        if (got.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

void send_raw(Link& from, const Bytes& bytes) {
    from.pending.insert(from.pending.end(), bytes.begin(), bytes.end());
    while (!from.pending.empty() && !from.closed) flush(from);
}

Bytes prefix(std::uint32_t length) {
    Bytes b;
    write_u32(length, b);
    return b;
}

TEST(Link, EveryKindCrossesTheSocketAndDecodes) {
    Pair p;
    Record r;
    r.id = 77;
    r.position = {1, 2, 3};
    r.name = "Ann";
    r.ammo = {{6, 24}};
    Welcome w;
    w.id = 9;
    w.map = "arena";
    Introduction in;
    in.id = 5;
    in.name = "Bo";
    in.items = {1, 2};
    State s;
    s.elapsed = 12.5f;
    s.records = {r, r};
    const std::vector<Bytes> sent = {encode_hello({"Ann", true, {}, {7, 8}}),
                                     encode_record(r),
                                     encode_welcome(w),
                                     encode_refusal("the match is over"),
                                     encode_introduction(in),
                                     encode_removal(5),
                                     encode_state(s),
                                     encode_kill({1, 2, 300, true}),
                                     encode_wound({1, 2, 10.5f, 3.0f})};
    for (const Bytes& payload : sent) ASSERT_TRUE(queue(p.a, payload));
    flush(p.a);
    const std::vector<Bytes> got = read_until(p.b, sent.size());
    ASSERT_EQ(got, sent);
    EXPECT_EQ(decode_hello(got[0])->items, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(decode_record(got[1])->name, "Ann");
    EXPECT_EQ(decode_welcome(got[2])->map, "arena");
    EXPECT_EQ(decode_refusal(got[3]), "the match is over");
    EXPECT_EQ(decode_introduction(got[4])->name, "Bo");
    EXPECT_EQ(*decode_removal(got[5]), 5u);
    EXPECT_EQ(decode_state(got[6])->records.size(), 2u);
    EXPECT_TRUE(decode_kill(got[7])->headshot);
    EXPECT_FLOAT_EQ(decode_wound(got[8])->health, 10.5f);
    EXPECT_FALSE(p.b.closed);
}

TEST(Link, LengthLimitOnReceipt) {
    {
        // 65,536 bytes pass; the empty frame after it is handed up as an empty payload.
        Pair p;
        Bytes big(kMaxPayload, 0xAB);
        ASSERT_TRUE(queue(p.a, big));
        ASSERT_TRUE(queue(p.a, {}));
        flush(p.a);
        auto got = read_until(p.b, 2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], big);
        EXPECT_TRUE(got[1].empty());
        EXPECT_FALSE(p.b.closed);
    }
    {
        // A frame before the oversized prefix still arrives; nothing after the prefix does.
        Pair p;
        Bytes raw = prefix(1);
        raw.push_back(42);
        Bytes over = prefix(65'537);
        raw.insert(raw.end(), over.begin(), over.end());
        raw.resize(raw.size() + 100, 0);
        send_raw(p.a, raw);
        auto got = read_until(p.b, 2);
        EXPECT_EQ(got, std::vector<Bytes>{Bytes{42}});
        EXPECT_TRUE(p.b.closed);
    }
}

TEST(Link, AFrameSplitAcrossReadsWaitsForItsRest) {
    Pair p;
    Bytes raw = prefix(3);
    raw.insert(raw.end(), {1, 2, 3});
    Bytes second = prefix(4);
    second.insert(second.end(), {4, 5, 6, 7});
    raw.insert(raw.end(), second.begin(), second.begin() + 5);  // the prefix and one byte
    send_raw(p.a, raw);
    auto got = read_until(p.b, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (Bytes& f : read_frames(p.b)) got.push_back(f);
    ASSERT_EQ(got, std::vector<Bytes>{Bytes({1, 2, 3})});
    send_raw(p.a, Bytes(second.begin() + 5, second.end()));
    got = read_until(p.b, 1);
    EXPECT_EQ(got, std::vector<Bytes>{Bytes({4, 5, 6, 7})});
}

TEST(Link, OneCallReadsAboutItsBudgetAndLeavesTheRestInTheSocket) {
    Pair p;
    const Bytes payload(1000, 1);
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(queue(p.a, payload));
    while (!p.a.pending.empty()) flush(p.a);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // At most one receive of 16 KiB beyond the budget.
    const std::vector<Bytes> first = read_frames(p.b, 20'000);
    EXPECT_LE(first.size() * 1004 + p.b.received.size(), 20'000u + 16'384u);
    // And at least the budget, with that much waiting.
    EXPECT_GE(first.size() * 1004 + p.b.received.size(), 20'000u);
    EXPECT_GE(first.size(), 10u);
    const std::vector<Bytes> rest = read_until(p.b, 300 - first.size());
    EXPECT_EQ(first.size() + rest.size(), 300u);
}

TEST(Link, APeerThatStopsReadingIsClosedPastOneMebibyte) {
    Pair p;
    const Bytes payload(kMaxPayload, 7);
    // The socket takes what the system buffers; past that the pending buffer grows to its
    // limit, and the next frame closes the link.
    bool queued = true;
    for (int i = 0; i < 10'000 && queued; ++i) {
        queued = queue(p.a, payload);
        flush(p.a);
    }
    EXPECT_FALSE(queued);
    EXPECT_TRUE(p.a.closed);
    EXPECT_GT(p.a.pending.size(), kMaxPending);
    EXPECT_LE(p.a.pending.size(), kMaxPending + kMaxPayload + 4);
    // A closed link sends nothing more.
    const std::size_t left = p.a.pending.size();
    flush(p.a);
    EXPECT_EQ(p.a.pending.size(), left);
}

TEST(Link, TheEndOfTheStreamClosesAfterTheLastFrames) {
    Pair p;
    ASSERT_TRUE(queue(p.a, encode_refusal("bad hello")));
    flush(p.a);
    close(p.a);
    auto got = read_until(p.b, 2);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(decode_refusal(got[0]), "bad hello");
    EXPECT_TRUE(p.b.closed);
}

TEST(Link, APeerThatResetsTheConnectionClosesIt) {
    Pair p;
    ASSERT_TRUE(queue(p.a, encode_refusal("unread")));
    flush(p.a);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    close(p.b);  // with bytes unread: a reset, not an orderly end
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(queue(p.a, encode_refusal("more")));
    flush(p.a);  // the send meets the reset
    EXPECT_TRUE(p.a.closed);
}

// Datagrams on loopback: an empty socket gives none, a long one arrives cut to the buffer with
// its sender, and it is read once.
TEST(Socket, ADatagramIsReadOnceAndCutToTheBuffer) {
    auto in = bind_udp({Address::kLoopback, 0});
    auto out = bind_udp({Address::kLoopback, 0});
    ASSERT_TRUE(in && out);
    ASSERT_TRUE(set_nonblocking(*in));
    const Address to = *local_address(*in);
    std::uint8_t buf[4] = {};
    EXPECT_FALSE(receive_from(*in, buf));
    // Sends `bytes` and waits up to a second for the datagram.
    const auto cross = [&](const Bytes& bytes) {
        std::optional<Datagram> got;
        if (!send_to(*out, bytes, to)) return got;
        for (int i = 0; i < 200 && !got; ++i) {
            got = receive_from(*in, buf);
            if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return got;
    };
    const Bytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::optional<Datagram> got = cross(ten);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size, 4u);
    EXPECT_EQ(got->from, *local_address(*out));
    EXPECT_EQ(Bytes(buf, buf + 4), Bytes(ten.begin(), ten.begin() + 4));
    EXPECT_FALSE(receive_from(*in, buf));
    // An empty datagram is one datagram too, of no bytes.
    got = cross(Bytes{});
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size, 0u);
    EXPECT_EQ(got->from, *local_address(*out));
}

#ifndef _WIN32
// The receive timeout as the system holds it: 1.5 s is 1 s and 500000 us (a whole number of
// clock ticks at 100, 250 and 1000 Hz, so the system keeps it exactly).
TEST(Socket, TheReceiveTimeoutInSecondsAndMicroseconds) {
    auto s = bind_udp({Address::kLoopback, 0});
    ASSERT_TRUE(s);
    ASSERT_TRUE(set_receive_timeout(*s, std::chrono::milliseconds(1500)));
    timeval tv{};
    socklen_t len = sizeof tv;
    ASSERT_EQ(::getsockopt(s->handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, &len), 0);
    EXPECT_EQ(tv.tv_sec, 1);
    EXPECT_EQ(tv.tv_usec, 500'000);
}
#endif

TEST(Socket, AddressesAndResolution) {
    EXPECT_EQ((Address{Address::kLoopback, 7790}).text(), "127.0.0.1:7790");
    auto r = resolve("127.0.0.1:7790");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, (Address{Address::kLoopback, 7790}));
    EXPECT_FALSE(resolve("127.0.0.1"));  // no port
    // The system's reader would wrap 99999 to 34463 and take "http" as 80.
    for (const char* port : {"127.0.0.1:99999", "127.0.0.1:0", "127.0.0.1:http", "127.0.0.1:-1"})
        EXPECT_FALSE(resolve(port)) << port;
    auto refused = connect_tcp({Address::kLoopback, 1}, std::chrono::seconds(3));
    EXPECT_FALSE(refused);
}

TEST(Socket, AddressesAsTheyAreWritten) {
    const struct {
        const char* text;
        std::optional<Address> read;
    } cases[] = {
        {"127.0.0.1", Address{Address::kLoopback, 7790}},
        {"192.168.1.20:65535", Address{0xC0A80114u, 65535}},
        {"0.0.0.0:1", Address{0, 1}},
        {"255.255.255.255", Address{Address::kBroadcast, 7790}},
        {"127.0.0.1:99999", std::nullopt},
        {"127.0.0.1:0", std::nullopt},
        {"127.0.0.1:", std::nullopt},
        {"127.0.0.1:80:81", std::nullopt},
        {"127.0.0.1:+80", std::nullopt},
        {"127.0.0.1:0000080", std::nullopt},
        {"256.0.0.1", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..2.3", std::nullopt},
        {"010.0.0.1", std::nullopt},  // octal to the system's reader
        {" 1.2.3.4", std::nullopt},
        {"nonsense", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_address(c.text, 7790), c.read) << c.text;
    EXPECT_EQ(parse_port("00080"), std::optional<std::uint16_t>(80));
}

}  // namespace
}  // namespace vorl::net
