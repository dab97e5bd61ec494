/*
 * Pins down the byte format that peers exchange and the framing that carries it over a stream.
 * Sample values are encoded and then decoded and compared, matched against fixed offsets or
 * hand-built bytes, or damaged to see whether the decoder refuses or repairs them. The frame tests
 * put payloads behind length prefixes with queue_frame and take them out again with split_frames;
 * both work on a byte buffer and a closed flag that the caller keeps between calls. Payload
 * offsets count the kind byte as 0, so changing a message's layout means changing the numbers here
 * too.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "net/wire.hpp"

namespace {

using namespace vorl;
using net::Bytes;

// Other tests depend on these exact values: four ammunition slots and a seven-byte name make the
// encoded record 106 bytes long, and RecordLayout looks each value up at a fixed offset. The two
// halves of the id differ (5 and 0x17), so swapping them would show. fire, guard and switch_to are
// left at their defaults.
net::Record sample_record() {
    net::Record r;
    r.id = 0x0000000500000017ull;
    r.position = {1.5f, -2.0f, 30.25f};
    r.intent.move = {0.5f, -1.0f};
    r.intent.yaw = 1.25f;
    r.intent.pitch = -0.5f;
    r.intent.emote = "dance";
    r.intent.jump = true;
    r.intent.reload = true;
    r.intent.taunt = true;
    r.intent.dash = true;
    r.dead = true;
    r.hand = 2;
    r.health = 75.0f;
    r.armour = 10.0f;
    r.max_health = 100.0f;
    r.max_armour = 50.0f;
    r.kills = 7;
    r.deaths = 3;
    r.team = game::Team::duel(4);
    // The -1 makes the sign matter: it has to travel as 0xFFFFFFFF and come back as -1, not as a
    // large positive count.
    r.ammo = {{0, 0}, {12, 48}, {-1, 7}, {30, 90}};
    r.name = "Kestrel";
    return r;
}

// These are EXPECT checks, not ASSERT, so a single run reports each field that differs instead of
// stopping at the first one.
void expect_same(const net::Record& a, const net::Record& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.intent.move, b.intent.move);
    EXPECT_EQ(a.intent.yaw, b.intent.yaw);
    EXPECT_EQ(a.intent.pitch, b.intent.pitch);
    EXPECT_EQ(a.intent.emote, b.intent.emote);
    EXPECT_EQ(a.intent.jump, b.intent.jump);
    EXPECT_EQ(a.intent.fire, b.intent.fire);
    EXPECT_EQ(a.intent.reload, b.intent.reload);
    EXPECT_EQ(a.intent.guard, b.intent.guard);
    EXPECT_EQ(a.intent.taunt, b.intent.taunt);
    EXPECT_EQ(a.intent.dash, b.intent.dash);
    // Only the decoded side is checked. A record carries the hand and no switch request, so
    // decoding must leave switch_to empty; intent_of derives the switch from the hand later.
    EXPECT_FALSE(b.intent.switch_to.has_value());
    EXPECT_EQ(a.dead, b.dead);
    EXPECT_EQ(a.hand, b.hand);
    EXPECT_EQ(a.health, b.health);
    EXPECT_EQ(a.armour, b.armour);
    EXPECT_EQ(a.max_health, b.max_health);
    EXPECT_EQ(a.max_armour, b.max_armour);
    EXPECT_EQ(a.kills, b.kills);
    EXPECT_EQ(a.deaths, b.deaths);
    EXPECT_EQ(a.team, b.team);
    EXPECT_EQ(a.team.has_value(), b.team.has_value());
    EXPECT_EQ(a.ammo, b.ammo);
    EXPECT_EQ(a.name, b.name);
}

character::Look sample_look() {
    character::Look look;
    // An absent part is written as 0xFFFF, so 65534 is the highest number a part can have on the
    // wire. Part 0 is a real choice and must not come back as absent.
    look.parts = {std::uint16_t{3},     std::nullopt, std::uint16_t{0},
                  std::uint16_t{65534}, std::nullopt, std::uint16_t{9}};
    look.tints = {0, 1, 2, 128, 254, 255};
    return look;
}

// Every kind: encoded, decoded, compared; plus the length the layout gives it.
TEST(Wire, EveryKindRoundTrips) {
    const net::Record rec = sample_record();
    {
        const Bytes p = net::encode_record(rec);
        // After the kind byte come 66 bytes of fixed size, counting the ammunition count and the
        // name's length byte. Each of the four slots adds 8 bytes and "Kestrel" adds 7, which
        // makes 106.
        EXPECT_EQ(p.size(), 1u + 66 + 8 * 4 + 7);
        ASSERT_EQ(p[0], 2);
        EXPECT_EQ(p[1 + 36], 0b0111'0101);  // jump, reload, taunt, dead, dash
        EXPECT_EQ(p[1 + 37], 5);            // "dance"
        EXPECT_EQ(p[1 + 63], 7);            // Duel(4)
        const auto back = net::decode_record(p);
        ASSERT_TRUE(back);
        expect_same(rec, *back);
    }
    {
        const net::Hello h{"Wren", true, sample_look(), {1, 2, 3}};
        const Bytes p = net::encode_hello(h);
        // The 28 are the kind (1), magic (4), version (2), name length (1), woman flag (1), six
        // parts of 2 bytes, six tints of 1 byte and the item count (1). "Wren" adds 4 and each
        // item id 4 more.
        EXPECT_EQ(p.size(), 28u + 4 + 4 * 3);
        const auto back = net::decode_hello(p);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->name, "Wren");
        EXPECT_TRUE(back->woman);
        EXPECT_EQ(back->look, h.look);
        EXPECT_EQ(back->items, h.items);
    }
    {
        const net::Welcome w{0xFFFFFFFF00000001ull, "maps/arena", 3, 600, 25, 3.5f, 2.0f,
                             {4.0f, 0.5f, -8.0f},   3.0f};
        const Bytes p = net::encode_welcome(w);
        // The mode is a number in the struct but travels as its name: mode 3 has a 14-byte name,
        // which is the last term. The 10 is "maps/arena"; the 43 holds the numbers, both length
        // bytes and the kind.
        EXPECT_EQ(p.size(), 43u + 10 + 14);
        const auto back = net::decode_welcome(p);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->id, w.id);
        EXPECT_EQ(back->map, w.map);
        EXPECT_EQ(back->mode, 3);
        EXPECT_EQ(back->time_limit, 600u);
        EXPECT_EQ(back->kill_limit, 25u);
        EXPECT_EQ(back->respawn_delay, 3.5f);
        EXPECT_EQ(back->protection, 2.0f);
        EXPECT_EQ(back->spawn, w.spawn);
        EXPECT_EQ(back->yaw, 3.0f);
    }
    EXPECT_EQ(net::decode_refusal(net::encode_refusal("the match is full")), "the match is full");
    {
        const net::Introduction in{42,
                                   true,
                                   "Bot Ash",
                                   false,
                                   sample_look(),
                                   {5, 6},
                                   {1.0f, 2.0f, 3.0f},
                                   -1.0f,
                                   game::Team::blue()};
        const Bytes p = net::encode_introduction(in);
        // The 48 fixed bytes are the kind, id, two flags, name length, 18 bytes of look, item
        // count, position, yaw and team code. The name adds 7 and the two items 8.
        EXPECT_EQ(p.size(), 48u + 7 + 8);
        const auto back = net::decode_introduction(p);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->id, 42u);
        EXPECT_TRUE(back->person);
        EXPECT_EQ(back->name, "Bot Ash");
        EXPECT_FALSE(back->woman);
        EXPECT_EQ(back->look, in.look);
        EXPECT_EQ(back->items, in.items);
        EXPECT_EQ(back->position, in.position);
        EXPECT_EQ(back->yaw, -1.0f);
        EXPECT_EQ(back->team, game::Team::blue());
        // The two flags the other way round: a bot, a woman.
        net::Introduction bot = in;
        bot.person = false;
        bot.woman = true;
        const auto flags = net::decode_introduction(net::encode_introduction(bot));
        ASSERT_TRUE(flags);
        EXPECT_FALSE(flags->person);
        EXPECT_TRUE(flags->woman);
    }
    {
        const Bytes p = net::encode_removal(0x123456789ull);
        EXPECT_EQ(p.size(), 9u);
        EXPECT_EQ(*net::decode_removal(p), 0x123456789ull);
    }
    {
        // The second record has no team, emote, ammunition or name. Records in a state follow one
        // another without a length of their own, so the second can only be read correctly if the
        // decoder consumed exactly the first one's bytes.
        net::Record other = sample_record();
        other.id = 9;
        other.team.reset();
        other.intent.emote.reset();
        other.ammo.clear();
        other.name.clear();
        const net::State s{12.5f, {rec, other}};
        const auto back = net::decode_state(net::encode_state(s));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->elapsed, 12.5f);
        ASSERT_EQ(back->records.size(), 2u);
        expect_same(rec, back->records[0]);
        expect_same(other, back->records[1]);
    }
    {
        const Bytes p = net::encode_kill({11, 12, 40, true});
        // One kind byte, two 8-byte ids, a 4-byte item and the headshot flag.
        EXPECT_EQ(p.size(), 22u);
        const auto back = net::decode_kill(p);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->victim, 11u);
        EXPECT_EQ(back->killer, 12u);
        EXPECT_EQ(back->item, 40u);
        EXPECT_TRUE(back->headshot);
    }
    {
        const Bytes p = net::encode_wound({11, 12, 25.0f, 5.0f});
        EXPECT_EQ(p.size(), 25u);
        const auto back = net::decode_wound(p);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->victim, 11u);
        EXPECT_EQ(back->attacker, 12u);
        EXPECT_EQ(back->health, 25.0f);
        EXPECT_EQ(back->armour, 5.0f);
    }
}

// The record's fields at their offsets (the kind byte first), in the order the wire gives them.
TEST(Wire, RecordLayout) {
    const Bytes p = net::encode_record(sample_record());
    ASSERT_EQ(p.size(), 106u);
    // Puts the number together from single bytes, so the result doesn't depend on the byte order
    // of the machine running the test. Each byte is widened to 32 bits before the shift; otherwise
    // a high byte shifted by 24 would go through a signed int.
    const auto u32_at = [&](std::size_t at) {
        return std::uint32_t{p[at]} | std::uint32_t{p[at + 1]} << 8 |
               std::uint32_t{p[at + 2]} << 16 | std::uint32_t{p[at + 3]} << 24;
    };
    // The 64-bit id starts right after the kind with its low half, 0x17, and the high half, 5,
    // follows four bytes later.
    EXPECT_EQ(u32_at(1), 0x17u);
    EXPECT_EQ(u32_at(5), 5u);
    const struct {
        std::size_t at;
        float want;
    } floats[] = {{9, 1.5f},   {13, -2.0f}, {17, 30.25f}, {21, 0.5f},   {25, -1.0f}, {29, 1.25f},
                  {33, -0.5f}, {40, 75.0f}, {44, 10.0f},  {48, 100.0f}, {52, 50.0f}};
    for (const auto& f : floats) EXPECT_EQ(std::bit_cast<float>(u32_at(f.at)), f.want) << f.at;
    EXPECT_EQ(p[37], 1 | 4 | 16 | 32 | 64);  // jump, reload, taunt, dead, dash
    EXPECT_EQ(p[38], 5);                     // "dance"
    EXPECT_EQ(p[39], 2);                     // the hand
    EXPECT_EQ(u32_at(56), 7u);
    EXPECT_EQ(u32_at(60), 3u);
    EXPECT_EQ(p[64], 7);  // Duel(4)
    EXPECT_EQ(p[65], 4);  // four slots of ammunition
    // Slots start at 66 and take 8 bytes, so the second, {12, 48}, begins at 74 and the third,
    // {-1, 7}, at 82. Four slots end at 98, where the name's length byte stands.
    EXPECT_EQ(u32_at(74), 12u);
    EXPECT_EQ(u32_at(78), 48u);
    EXPECT_EQ(u32_at(82), 0xFFFFFFFFu);
    EXPECT_EQ(p[98], 7);  // "Kestrel"
    EXPECT_EQ(std::string(p.begin() + 99, p.end()), "Kestrel");
}

// The welcome's, the introduction's and the wound's fields in the order the wire gives them.
TEST(Wire, WelcomeIntroductionAndWoundLayouts) {
    Bytes want;
    // Keeps only the low byte of its argument. The wider helpers rely on this: they shift the
    // number right and leave it to u8 to cut off the rest. The expected bytes are built here
    // without the encoder's own write functions, so an error in those cannot cancel itself out.
    const auto u8 = [&](std::uint32_t v) { want.push_back(static_cast<std::uint8_t>(v)); };
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
    };
    const auto u64 = [&](std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    };
    const auto f32 = [&](float v) { u32(std::bit_cast<std::uint32_t>(v)); };
    const auto text = [&](std::string_view t) {
        u8(static_cast<std::uint32_t>(t.size()));
        want.insert(want.end(), t.begin(), t.end());
    };
    // The comma operator evaluates from left to right, so the bytes land in the order they are
    // written here. Mode 1 of the struct appears on the wire as the text "tdm".
    u8(10), u64(1), text("arena"), text("tdm"), u32(300), u32(20), f32(5.0f), f32(3.0f);
    f32(1.0f), f32(2.0f), f32(3.0f), f32(0.5f);
    EXPECT_EQ(net::encode_welcome({1, "arena", 1, 300, 20, 5.0f, 3.0f, {1, 2, 3}, 0.5f}), want);

    want.clear();
    u8(12), u64(9), u8(1), text("Bo"), u8(1);
    // Each part goes out low byte first, with 0xFFFF standing for the two parts sample_look leaves
    // empty. Part 9 becomes the bytes 9, 0.
    for (std::uint32_t part : {3u, 0xFFFFu, 0u, 65534u, 0xFFFFu, 9u}) u8(part), u8(part >> 8);
    for (std::uint32_t tint : {0u, 1u, 2u, 128u, 254u, 255u}) u8(tint);
    u8(1), u32(4), f32(1.0f), f32(2.0f), f32(3.0f), f32(0.5f), u8(1);
    EXPECT_EQ(net::encode_introduction(
                  {9, true, "Bo", true, sample_look(), {4}, {1, 2, 3}, 0.5f, game::Team::red()}),
              want);

    want.clear();
    u8(16), u64(3), u64(4), f32(10.5f), f32(2.0f);
    EXPECT_EQ(net::encode_wound({3, 4, 10.5f, 2.0f}), want);
}

// Byte-exact little-endian layout of one field of each width.
TEST(Wire, LittleEndianLayout) {
    // The victim's eight bytes all differ, so any wrong order shows: 0x0102030405060708 must be
    // written as 8 down to 1. The killer, 1, follows as a 1 and seven zeros.
    const Bytes p = net::encode_kill({0x0102030405060708ull, 1, 0xA0B0C0D0u, false});
    const Bytes expected = {15, 8, 7, 6, 5, 4, 3,    2,    1,    1,    0,
                            0,  0, 0, 0, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0, 0};
    EXPECT_EQ(p, expected);
}

// A decoder must refuse every truncation of a valid payload and every wrong kind byte.
TEST(Wire, TruncatedOrMislabelledPayloadsAreInvalid) {
    net::Record rec = sample_record();
    struct Case {
        const char* what;
        Bytes payload;
        // The decoders return different types; wrapping each in a function that yields a bool lets
        // one loop drive them all.
        std::function<bool(const Bytes&)> decodes;
    };
    const std::vector<Case> cases = {
        {"hello", net::encode_hello({"Wren", false, {}, {1, 2}}),
         [](const Bytes& b) { return bool(net::decode_hello(b)); }},
        {"record", net::encode_record(rec),
         [](const Bytes& b) { return bool(net::decode_record(b)); }},
        {"welcome", net::encode_welcome({1, "arena", 0, 0, 0, 1, 1, {}, 0}),
         [](const Bytes& b) { return bool(net::decode_welcome(b)); }},
        {"introduction", net::encode_introduction({1, false, "x", false, {}, {1}, {}, 0, {}}),
         [](const Bytes& b) { return bool(net::decode_introduction(b)); }},
        {"removal", net::encode_removal(1),
         [](const Bytes& b) { return bool(net::decode_removal(b)); }},
        {"state", net::encode_state({1.0f, {rec}}),
         [](const Bytes& b) { return bool(net::decode_state(b)); }},
        {"kill", net::encode_kill({1, 2, 3, false}),
         [](const Bytes& b) { return bool(net::decode_kill(b)); }},
        {"wound", net::encode_wound({1, 2, 3, 4}),
         [](const Bytes& b) { return bool(net::decode_wound(b)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.decodes(c.payload));
        // Tries each length from 0 up to one byte short of the whole, so a cut falls inside each
        // field as well as between fields. The empty payload is among them.
        for (std::size_t n = 0; n < c.payload.size(); ++n) {
            EXPECT_FALSE(c.decodes(
                Bytes(c.payload.begin(), c.payload.begin() + static_cast<std::ptrdiff_t>(n))))
                << "cut to " << n;
        }
        Bytes relabelled = c.payload;
        // A record, kind 2, is relabelled as 14 and anything else as 2, so the byte is certain to
        // change whichever case is running.
        relabelled[0] = relabelled[0] == 2 ? 14 : 2;
        EXPECT_FALSE(c.decodes(relabelled));
        Bytes longer = c.payload;
        longer.push_back(0xEE);
        EXPECT_TRUE(c.decodes(longer)) << "trailing bytes are ignored";
    }
}

// A refusal names the message, the field and what is wrong with it.
// Overwrites the 4-byte float at `at` (payload offset) with `v`.
void put_f32(Bytes& p, std::size_t at, float v) {
    // write_f32 appends, so the float goes into a scratch buffer first and is then copied over the
    // old bytes; the payload keeps its length. There must be at least four bytes from the given
    // offset on, or the copy runs past the end.
    Bytes b;
    net::write_f32(v, b);
    std::copy(b.begin(), b.end(), p.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(Wire, ARefusalSaysWhy) {
    const Bytes welcome = net::encode_welcome({1, "arena", 1, 0, 0, 1, 1, {}, 0});
    Bytes upper = welcome;
    upper[16] = 'D';  // after the kind, the id and "arena": the mode text "tdm" -> "Ddm"
    net::Welcome outside{1, "../system", 0, 0, 0, 1, 1, {}, 0};
    Bytes record = net::encode_record(sample_record());
    // Four 0xFF bytes have every exponent bit set and a fraction that isn't zero, which is a NaN
    // in IEEE 754 whichever end is read first.
    record[40] = record[41] = record[42] = record[43] = 0xFF;  // the health: a NaN
    Bytes hello = net::encode_hello({"Wren", false, {}, {}});
    // Offset 8 is the name's first byte: the kind, magic and version fill 0 to 6, and the name's
    // length is at 7. 0xC0 can never occur in valid UTF-8.
    hello[8] = 0xC0;  // an overlong first byte in the name
    const Bytes kill = net::encode_kill({1, 2, 3, false});
    // A welcome cut after its spawn point, whose x is a NaN: the point is whole, just not finite.
    Bytes spawn = net::encode_welcome({1, "arena", 1, 0, 0, 1, 1, {}, 0});
    // Dropping the last 4 bytes removes the yaw and leaves the spawn point's 12 at the end, so x
    // starts 12 from the end. The expected message names the spawn and not the missing yaw,
    // because the earlier field is reported first.
    spawn.resize(spawn.size() - 4);
    put_f32(spawn, spawn.size() - 12, std::numeric_limits<float>::quiet_NaN());
    const struct {
        engine::Error error;
        const char* why;
    } cases[] = {
        {net::decode_welcome(upper).error(), "welcome: mode \"Ddm\" is unknown"},
        {net::decode_welcome(net::encode_welcome(outside)).error(),
         "welcome: map \"../system\" is not a data-set key"},
        {net::decode_record(record).error(), "record: health is not a finite number"},
        {net::decode_hello(hello).error(), "hello: name is not UTF-8"},
        {net::decode_hello(Bytes(hello.begin(), hello.begin() + 6)).error(),
         "hello: not a VorlNet 3 hello"},
        {net::decode_kill(Bytes(kill.begin(), kill.begin() + 12)).error(),
         "kill: killer is cut short"},
        {net::decode_kill(net::encode_wound({1, 2, 3, 4})).error(),
         "kill: the payload's kind is 16"},
        {net::decode_removal(Bytes{}).error(), "removal: empty payload"},
        {net::decode_welcome(spawn).error(), "welcome: spawn is not finite"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.text, c.why);
}

TEST(Wire, RecordReaderRules) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Bytes base = net::encode_record(sample_record());
    // Every tested float of the record (payload offsets: kind byte first) rejects NaN and infinity.
    for (const std::size_t at : {9u, 13u, 17u, 21u, 25u, 29u, 33u, 40u, 44u, 48u, 52u}) {
        // The offsets listed skip 37 to 39, which hold the flags, emote and hand, single bytes
        // that have no such values.
        for (const float bad : {nan, inf, -inf}) {
            Bytes p = base;
            put_f32(p, at, bad);
            EXPECT_FALSE(net::decode_record(p)) << "offset " << at;
        }
    }
    // Both axes clamp at both ends.
    for (const float sign : {1.0f, -1.0f}) {
        Bytes p = base;
        // The axes get opposite signs and different sizes, so mixing them up would show: with sign
        // 1, (3, -7.5) is clamped to (1, -1). Finite values out of range are corrected, whereas
        // NaN and infinity make the whole record invalid.
        put_f32(p, 21, 3.0f * sign);
        put_f32(p, 25, -7.5f * sign);
        const auto r = net::decode_record(p);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->intent.move, glm::vec2(sign, -sign));
    }
    Bytes p = base;
    // An unknown emote code does not spoil the record; it reads as no emote. The team code beside
    // it is the lowest a duel can have, since a duel's code is its number plus 3.
    p[1 + 37] = 9;  // emote code past the table
    p[1 + 63] = 3;  // Duel(0)
    const auto r = net::decode_record(p);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->intent.emote.has_value());
    EXPECT_EQ(r->team, game::Team::duel(0));

    // Each bit of the flags byte sets exactly its own flag; bit 7 sets none.
    const auto held = [](const net::Record& rec) {
        const game::Intent& i = rec.intent;
        // The order of this list is the order of the bits: index 0 is bit 0, jump, and index 6 is
        // bit 6, dash. The loop below uses the bit number as an index, so the two must stay in
        // step.
        return std::vector<bool>{i.jump, i.fire, i.reload, i.guard, i.taunt, rec.dead, i.dash};
    };
    for (int bit = 0; bit < 8; ++bit) {
        Bytes f = base;
        f[1 + 36] = static_cast<std::uint8_t>(1 << bit);
        const auto one = net::decode_record(f);
        ASSERT_TRUE(one);
        std::vector<bool> expected(7, false);
        if (bit < 7) {
            expected[static_cast<std::size_t>(bit)] = true;
        }
        EXPECT_EQ(held(*one), expected) << "bit " << bit;
        net::Record again = *one;
        // Encoding the decoded record again must give the same byte, except for bit 7: it belongs
        // to no flag, is dropped on reading and so comes out as 0.
        EXPECT_EQ(net::encode_record(again)[1 + 36], bit < 7 ? f[1 + 36] : 0) << "bit " << bit;
    }
}

TEST(Wire, CodeTables) {
    // Duel codes run from 3 to 255, so duel 252 is the last with a code of its own. Duel 253 is
    // held at 255 too and reads back as 252, which means high duel numbers don't survive the trip.
    EXPECT_EQ(net::team_code(game::Team::duel(252)), 255);
    EXPECT_EQ(net::team_code(game::Team::duel(253)), 255);
    EXPECT_EQ(net::team_code(game::Team::duel(251)), 254);
    EXPECT_EQ(net::team_code(std::nullopt), 0);
    EXPECT_EQ(net::team_code(game::Team::red()), 1);
    EXPECT_EQ(net::team_code(game::Team::blue()), 2);
    EXPECT_EQ(net::team_from_code(255), game::Team::duel(252));
    EXPECT_FALSE(net::team_from_code(0).has_value());
    EXPECT_EQ(net::emote_code(std::string("shrug")), 0);
    EXPECT_EQ(net::emote_code(std::string("taunt")), 6);
    EXPECT_EQ(net::emote_code(std::string("bow")), 1);
    EXPECT_EQ(net::emote_text(6), "taunt");
    // Code 6 is the last in the emote table; 7 and up mean no emote.
    EXPECT_FALSE(net::emote_text(7).has_value());
}

TEST(Wire, TextsAreCutAtACharacterBoundaryAndMustBeUtf8) {
    struct Case {
        std::string in;
        std::size_t written;
    };
    // With 253 letters before it the euro sign would end at byte 256, one past the limit of a
    // one-byte length. Cutting at 255 would leave two of its three bytes, so the writer goes back
    // to 253. After 252 letters it ends exactly at 255 and stays.
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    const std::vector<Case> cases = {
        {std::string(300, 'a'), 255},        {std::string(255, 'a'), 255},
        {std::string(253, 'a') + euro, 253},  // the 255th byte is inside the euro sign
        {std::string(252, 'a') + euro, 255}, {"", 0},
    };
    for (const Case& c : cases) {
        Bytes out;
        net::write_text(c.in, out);
        // The extra 1 is the length byte, which must state the shortened length and not that of
        // the input.
        ASSERT_EQ(out.size(), 1 + c.written);
        EXPECT_EQ(out[0], c.written);
        net::Cursor cur{out};
        EXPECT_EQ(net::read_text(cur), c.in.substr(0, c.written));
    }
    // The first byte of each case is the text's length. In order: a byte that UTF-8 never uses, an
    // overlong zero, a surrogate (U+D800), a three-byte character cut after two bytes and after
    // one, and a code point above U+10FFFF.
    for (const Bytes& bad :
         {Bytes{1, 0xFF}, Bytes{2, 0xC0, 0x80}, Bytes{3, 0xED, 0xA0, 0x80}, Bytes{2, 0xE2, 0x82},
          Bytes{1, 0xE2}, Bytes{4, 0xF4, 0x90, 0x80, 0x80},
          // A character cut by the text's length, though its last byte follows the text.
          Bytes{1, 0xC3, 0xA9},
          // A whole character, then a byte that begins none.
          Bytes{3, 0xC3, 0xA9, 0xFF}}) {
        net::Cursor cur{bad};
        EXPECT_FALSE(net::read_text(cur)) << int(bad[1]);
    }
}

TEST(Wire, HelloChecks) {
    const Bytes good = net::encode_hello({"Wren", false, {}, {}});
    EXPECT_TRUE(net::hello_header_ok(good));
    // The header is 7 bytes: a payload of kind and magic alone, or with one version byte, is short.
    EXPECT_FALSE(net::hello_header_ok(Bytes(good.begin(), good.begin() + 5)));
    EXPECT_FALSE(net::hello_header_ok(Bytes(good.begin(), good.begin() + 6)));
    EXPECT_TRUE(net::hello_header_ok(Bytes(good.begin(), good.begin() + 7)));
    Bytes v2 = good;
    // Offset 5 is the low byte of the two-byte version. This build speaks version 3, so a 2 there
    // must be turned away even though the rest of the hello is unchanged.
    v2[5] = 2;
    EXPECT_FALSE(net::hello_header_ok(v2));
    Bytes magic = good;
    magic[4] = 'X';
    EXPECT_FALSE(net::hello_header_ok(magic));

    // A writer sends at most 8 ids; a reader takes 8 of an announced 12 and ignores the rest.
    EXPECT_EQ(
        net::decode_hello(net::encode_hello({"a", false, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}))
            ->items.size(),
        8u);
    Bytes twelve = net::encode_hello({"a", false, {}, {}});
    // With no items, the count is the last byte of the hello, so it can be overwritten in place
    // and the ids appended behind it. Only 8 of the 12 announced follow, and that must not count
    // as cut short, since the reader never asks for more than 8.
    twelve.back() = 12;
    for (std::int32_t i = 1; i <= 8; ++i) {
        net::write_i32(i * 10, twelve);
    }
    const auto h = net::decode_hello(twelve);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->items, (std::vector<std::int32_t>{10, 20, 30, 40, 50, 60, 70, 80}));
}

// Whatever a peer sends as a name or items arrives cleaned.
TEST(Wire, PeerNamesAndItemsAreSanitised) {
    const auto h = net::decode_hello(
        net::encode_hello({"  Wr\x1b[2Jen\x7f\xC2\x85 ", false, {}, {3, -1, 0, 4}}));
    ASSERT_TRUE(h);
    // The escape character, the DEL and the C1 character are removed and the outer spaces trimmed.
    // The printable "[2J" after the escape stays, because characters are dropped one by one and
    // not as a sequence.
    EXPECT_EQ(h->name, "Wr[2Jen");
    // Negative ids go, but 0 stays at this stage; it is known_items on the host that drops it.
    EXPECT_EQ(h->items, (std::vector<std::int32_t>{3, 0, 4}));
    net::Record r = sample_record();
    r.name = "a\nb\tc";
    EXPECT_EQ(net::decode_record(net::encode_record(r))->name, "abc");
    const auto in = net::decode_introduction(
        net::encode_introduction({1, false, "\r\nx", false, {}, {-5}, {}, 0, {}}));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->name, "x");
    EXPECT_TRUE(in->items.empty());
    EXPECT_EQ(net::sanitise_name("Ünïcode ok"), "Ünïcode ok");
}

// A wound's two losses, a state's match time and a welcome's five floats (respawn delay,
// protection, the spawn point, the yaw) must be finite, each on its own.
TEST(Wire, AWoundAStateOrAWelcomeWithAFloatThatIsNotFiniteIsInvalid) {
    struct Case {
        const char* what;
        Bytes payload;
        // Payload offset of the float to spoil. A wound's losses follow the kind and two 8-byte
        // ids, so they are at 17 and 21; a state's match time comes directly after the kind, at 1.
        std::size_t at;
        std::function<bool(const Bytes&)> decodes;
    };
    const auto wound = [](const Bytes& b) { return bool(net::decode_wound(b)); };
    std::vector<Case> cases = {
        {"health lost", net::encode_wound({1, 2, 3, 4}), 17, wound},
        {"armour lost", net::encode_wound({1, 2, 3, 4}), 21, wound},
        {"match time", net::encode_state({1.0f, {sample_record()}}), 1,
         [](const Bytes& b) { return bool(net::decode_state(b)); }},
    };
    // The welcome ends with them: 4 bytes each, the spawn point's three before the yaw.
    const Bytes welcome = net::encode_welcome({1, "arena", 0, 0, 0, 1, 1, {}, 0});
    const auto welcomes = [](const Bytes& b) { return bool(net::decode_welcome(b)); };
    const char* floats[] = {"respawn delay", "protection", "spawn x", "spawn y", "spawn z", "yaw"};
    // The six floats fill the last 24 bytes. Index 0, the respawn delay, starts 24 from the end,
    // and index 5, the yaw, starts 4 from the end. The names above must keep the wire's order or a
    // failure would blame the wrong field.
    for (std::size_t i = 0; i < 6; ++i)
        cases.push_back({floats[i], welcome, welcome.size() - 24 + 4 * i, welcomes});
    for (const Case& c : cases) {
        for (const float bad :
             {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
            Bytes p = c.payload;
            put_f32(p, c.at, bad);
            EXPECT_FALSE(c.decodes(p)) << c.what;
        }
    }
}

TEST(Wire, WelcomeRequiresAKnownModeAndADataKeyMap) {
    const net::Welcome w{1, "arena", 0, 0, 0, 1, 1, {}, 0};
    // Lower-case letters, digits, underscores and dots within a name are accepted, with single
    // slashes between the parts.
    for (const char* map : {"arena", "maps/arena", "maps/dm_1.x"}) {
        net::Welcome m = w;
        m.map = map;
        EXPECT_TRUE(net::decode_welcome(net::encode_welcome(m))) << map;
    }
    // Refused are an empty key, a "." or ".." step, a leading, trailing or doubled slash, a
    // backslash and capital letters.
    for (const char* map : {"", "../arena", "maps/../../etc", "/etc/passwd", "maps\\arena", "Arena",
                            "maps//arena", "maps/", "./arena"}) {
        net::Welcome m = w;
        m.map = map;
        EXPECT_FALSE(net::decode_welcome(net::encode_welcome(m))) << map;
    }
    net::Welcome nul = w;
    // The length has to be given: built from the literal alone, the string would stop at the zero
    // byte and become "are", and the test would no longer have a zero in it.
    nul.map = std::string("are\0na", 6);
    EXPECT_FALSE(net::decode_welcome(net::encode_welcome(nul)));

    // The mode is named byte for byte: "DM" is not "dm".
    Bytes upper = net::encode_welcome(w);
    // The mode's length byte comes after the kind and id (9), the map's length byte (1) and
    // "arena" (5). The 2 confirms that mode 0 is written as a two-letter name before both letters
    // are overwritten.
    ASSERT_EQ(upper[9 + 1 + 5], 2);
    upper[9 + 1 + 5 + 1] = 'D';
    upper[9 + 1 + 5 + 2] = 'M';
    EXPECT_FALSE(net::decode_welcome(upper));
    net::Welcome last = w;
    last.mode = 17;
    EXPECT_EQ(net::decode_welcome(net::encode_welcome(last))->mode, 17);
    last.mode = 18;  // past the list: written without a name, read as no welcome
    EXPECT_FALSE(net::decode_welcome(net::encode_welcome(last)));
    Bytes bad_yaw = net::encode_welcome(w);
    put_f32(bad_yaw, bad_yaw.size() - 4, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(net::decode_welcome(bad_yaw));
}

TEST(Wire, RefusalWithoutValidTextIsEmpty) {
    // Three ways for the text to be unreadable: no length byte at all, a length of 3 with one byte
    // behind it, and a byte that isn't UTF-8. Each gives an empty reason.
    EXPECT_EQ(net::decode_refusal(Bytes{11}), "");
    EXPECT_EQ(net::decode_refusal(Bytes{11, 3, 'a'}), "");
    EXPECT_EQ(net::decode_refusal(Bytes{11, 1, 0xFF}), "");
}

// A frame: length prefix then payload.
Bytes frame(std::size_t length, std::uint8_t fill = 0x2A) {
    Bytes f;
    net::write_u32(static_cast<std::uint32_t>(length), f);
    f.insert(f.end(), length, fill);
    return f;
}

TEST(Frames, LimitEmptyAndOversized) {
    {
        // 65,536 bytes is the largest payload a frame may hold. split_frames takes finished frames
        // out of the buffer, so nothing may be left in it afterwards.
        Bytes rx = frame(65'536);
        bool closed = false;
        const auto frames = net::split_frames(rx, closed);
        EXPECT_FALSE(closed);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size(), 65'536u);
        EXPECT_TRUE(rx.empty());
    }
    {
        // Frames before the oversized prefix are still handed up; nothing after it is.
        Bytes rx = frame(3);
        const Bytes big = frame(65'537);
        rx.insert(rx.end(), big.begin(), big.end());
        const Bytes after = frame(2);
        rx.insert(rx.end(), after.begin(), after.end());
        bool closed = false;
        const auto frames = net::split_frames(rx, closed);
        EXPECT_TRUE(closed);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].size(), 3u);
    }
    {
        // A length of 0 is a proper frame and doesn't close the link. It is handed up as an empty
        // payload, and refusing it is left to the decoders.
        Bytes rx = frame(0);
        bool closed = false;
        const auto frames = net::split_frames(rx, closed);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0].empty());
        EXPECT_FALSE(net::decode_hello(frames[0]) || net::decode_record(frames[0]) ||
                     net::decode_state(frames[0]));
    }
}

// Two frames and half a third, then the stream fed one byte at a time: same frames, same order.
TEST(Frames, SplitAcrossReads) {
    Bytes stream;
    const std::vector<Bytes> payloads = {net::encode_kill({1, 2, 3, true}), net::encode_removal(7),
                                         net::encode_record(sample_record()), Bytes{}};
    for (const Bytes& p : payloads) {
        bool closed = false;
        ASSERT_TRUE(net::queue_frame(stream, closed, p));
    }
    {
        // The cut falls 20 bytes into the third frame: its 4-byte prefix and the first 16 bytes of
        // the record. Those 20 must stay in the buffer untouched, since the next read is appended
        // to them.
        const std::size_t cut = 4 + payloads[0].size() + 4 + payloads[1].size() + 20;
        Bytes rx(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        bool closed = false;
        auto frames = net::split_frames(rx, closed);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], payloads[0]);
        EXPECT_EQ(frames[1], payloads[1]);
        EXPECT_EQ(rx.size(), 20u);
        rx.insert(rx.end(), stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end());
        frames = net::split_frames(rx, closed);
        // The second read completes the record's frame and brings the empty one, so two frames
        // come out again.
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0], payloads[2]);
        EXPECT_EQ(frames[1], payloads[3]);
        EXPECT_FALSE(closed);
    }
    Bytes rx;
    std::vector<Bytes> got;
    bool closed = false;
    for (const std::uint8_t b : stream) {
        rx.push_back(b);
        // Most calls find no complete frame and leave the bytes where they are. The returned
        // vector lives until the inner loop ends, so its frames can be moved out.
        for (Bytes& f : net::split_frames(rx, closed)) {
            got.push_back(std::move(f));
        }
    }
    EXPECT_EQ(got, payloads);
    EXPECT_TRUE(rx.empty());
    EXPECT_FALSE(closed);
}

TEST(Frames, SenderLimits) {
    // The sender never writes what its receiver would refuse.
    Bytes pending;
    bool closed = false;
    EXPECT_TRUE(net::queue_frame(pending, closed, Bytes(65'536, 1)));
    // A payload over the limit is refused without closing the link, and nothing of it is written:
    // the buffer still holds just the first frame, its prefix and 65,536 bytes.
    EXPECT_FALSE(net::queue_frame(pending, closed, Bytes(65'537, 1)));
    EXPECT_FALSE(closed);
    EXPECT_EQ(pending.size(), 4u + 65'536);

    // At exactly 1 MiB pending a frame still goes in; past it the frame is dropped and the link
    // closes.
    Bytes full(1'048'576, 0);
    // The limit looks at what is pending before the frame is added, so a buffer of exactly
    // 1,048,576 bytes may still grow past it by one frame.
    EXPECT_TRUE(net::queue_frame(full, closed, Bytes{1}));
    Bytes over(1'048'577, 0);
    EXPECT_FALSE(net::queue_frame(over, closed, Bytes{1}));
    EXPECT_TRUE(closed);
    EXPECT_EQ(over.size(), 1'048'577u);
    EXPECT_FALSE(net::queue_frame(full, closed, Bytes{1})) << "a closed link takes nothing";

    // A state of more records than one frame holds is cut at the last whole record and still
    // decodes.
    net::Record r = sample_record();
    r.name = std::string(255, 'n');
    r.ammo.assign(255, {1, 2});
    // Each record takes 66 + 8 * 255 + 255 = 2,361 bytes, so 40 would need 94,440. The state's
    // kind, match time and record count use 7 bytes; with a limit of 65,536 that leaves 65,529,
    // room for 27 whole records.
    const net::State s{1.0f, std::vector<net::Record>(40, r)};
    const Bytes p = net::encode_state(s);
    EXPECT_LE(p.size(), net::kMaxPayload);
    const auto back = net::decode_state(p);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->records.size(), (net::kMaxPayload - 7) / (66 + 8 * 255 + 255));
}

TEST(Discovery, OnlyExactDatagramsCount) {
    // Converts through a string_view, so the literal's closing zero isn't part of the datagram.
    // The match is exact in length and case: a trailing newline, a missing mark or small letters
    // all fail.
    const auto bytes = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    EXPECT_TRUE(net::is_datagram(bytes("VLNT?"), net::kQuery));
    EXPECT_TRUE(net::is_datagram(bytes("VLNT!"), net::kAnswer));
    EXPECT_FALSE(net::is_datagram(bytes("VLNT!"), net::kQuery));
    EXPECT_FALSE(net::is_datagram(bytes("VLNT?\n"), net::kQuery));
    EXPECT_FALSE(net::is_datagram(bytes("VLNT"), net::kQuery));
    EXPECT_FALSE(net::is_datagram(bytes("vlnt?"), net::kQuery));
}

}  // namespace
