// The .navcache layout: what the writer puts down reads back the same, and every damaged or
// hostile file is refused with its reason.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "fixtures.hpp"

namespace vorl::nav {
namespace {

using test::V;
using Bytes = std::vector<std::uint8_t>;

// Stands in for a map's real checksum. The tests write it into the file and pass it to read_cache,
// which must find the two equal. The refusal for another map prints it in decimal, 305441741, so
// changing it here means changing that text too.
constexpr std::uint32_t crc = 0x1234ABCD;

// Overwrites in place when the word already lies inside the buffer, otherwise grows it to at + 4
// bytes, with zeros in any gap. It never shortens the buffer, and memcpy lets `at` be any byte
// offset.
void put(Bytes& b, std::size_t at, std::uint32_t v) {
    b.resize(std::max(b.size(), at + 4));
    std::memcpy(b.data() + at, &v, 4);
}
// Stores the bit pattern rather than a converted number, so NaN and infinity reach the reader
// unchanged.
void put_f(Bytes& b, std::size_t at, float v) {
    put(b, at, std::bit_cast<std::uint32_t>(v));
}
void append(Bytes& b, std::uint32_t v) {
    put(b, b.size(), v);
}

// Six nodes 0.5 m apart along x; node 5 has one walk link to node 4. Node records start at
// 24 + 24 * i; the link is at 168 (offset, flags, cost); 180 bytes in all.
Nav line() {
    Nav nav = test::graph_of({V(0.25f, 0, 0.25f), V(0.75f, 0, 0.25f), V(1.25f, 0, 0.25f),
                              V(1.75f, 0, 0.25f), V(2.25f, 0, 0.25f), V(2.75f, 0, 0.25f)});
    // With no cost given, the link costs the straight distance, 0.5. The refusals of a cost of 0.4
    // or -1 are measured against that.
    test::link(nav, 5, 4);
    return nav;
}
// 24 header bytes plus six records of 24. This holds only while nodes 0 to 4 have no links,
// because a node's links sit directly behind its record.
constexpr std::size_t link_at = 168;

TEST(NavCache, ReadsBackWhatItWrote) {
    // Every kind of link, blocks that differ from the defaults, targets on both sides.
    Nav nav = line();
    // The origin has to be set before the buckets are refilled below, since cell_of counts cells
    // from it.
    nav.origin_x = -3.5f;
    nav.origin_z = 7.25f;
    // Across these links the stored offsets go both ways: node 0 to 3 is +3, node 2 to 0 is -2.
    // Each cost stays at or above the straight distance (here 2.0 against 1.5), or the reader
    // would refuse the file.
    nav.links[0].push_back(Link{std::nullopt, 3, 2.0f, V(0.3f, 0, 0.25f), Aim{}, LinkKind::Jump});
    nav.links[2].push_back(
        Link{std::nullopt, 0, 3.0f, V(1.2f, 0.1f, 0.2f), Aim{V(0, 0, 1), 0.7f}, LinkKind::Jump});
    // The point is node 4's own position and the aim is the default, so the plan is the only block
    // that differs here.
    nav.links[4].push_back(
        Link{JumpPlan{0.5f, -0.25f, 6, 23}, 1, 11.5f, V(2.25f, 0, 0.25f), Aim{}, LinkKind::Kick});
    nav.links[3].push_back(Link{std::nullopt, 1, 2.5f, V(1.75f, 0, 0.25f), Aim{}, LinkKind::Drop});
    // Node 1 kept in node 0's cell: the stored cell is the one that counts.
    nav.buckets.clear();
    // Node 1's own cell is one further along x, so a reader that worked cells out from positions
    // would fail the comparison.
    nav.buckets[cell_of(nav, nav.nodes[0])] = {0, 1};
    for (std::uint32_t i = 2; i < 6; ++i) nav.buckets[cell_of(nav, nav.nodes[i])].push_back(i);

    const Bytes bytes = write_cache(nav, crc);
    ASSERT_EQ(bytes.size() % 4, 0u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VLNV");
    auto read = read_cache(bytes, crc);
    ASSERT_TRUE(read.ok()) << read.error().text;
    EXPECT_TRUE(*read == nav);

    // Blocks are only written where they carry something: the plain walk of node 5 is 12 bytes.
    EXPECT_EQ(write_cache(line(), crc).size(), 180u);
}

TEST(NavCache, ReadsTheEdgesOfTheLayout) {
    // Just a header: an empty graph.
    Bytes empty;
    for (const char c : std::string("VLNV")) empty.push_back(std::uint8_t(c));
    append(empty, 2);
    append(empty, crc);
    put_f(empty, 12, 1.0f);
    put_f(empty, 16, 2.0f);
    // A node count of zero ends the file at 24 bytes, exactly the header.
    append(empty, 0);
    auto none = read_cache(empty, crc);
    ASSERT_TRUE(none.ok()) << none.error().text;
    EXPECT_TRUE(none->nodes.empty());
    EXPECT_EQ(none->origin_x, 1.0f);

    // An offset of -1 on node 5 is node 4.
    auto back = read_cache(write_cache(line(), crc), crc);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->links[5][0].target, 4u);

    // Flags 31: all three blocks, kind 3.
    Bytes all = write_cache(line(), crc);
    // 31 is 3 for the kind in the low two bits, plus 4, 8 and 16 for one block each; 16 is the
    // jump plan.
    put(all, link_at + 4, 31);
    // Three floats for the point, four for the aim (direction, then its last number) and the
    // plan's two headings. Appending works because node 5's link is the last thing in the file.
    for (const float f : {2.7f, 0.0f, 0.25f, 1.0f, 0.0f, 0.0f, 0.5f, 0.1f, 0.2f})
        append(all, std::bit_cast<std::uint32_t>(f));
    // The plan's last two words are plain integers, not float bits. The file is now 180 + 36 + 8 =
    // 224 bytes.
    append(all, 3);
    append(all, 9);
    auto kick = read_cache(all, crc);
    ASSERT_TRUE(kick.ok()) << kick.error().text;
    const Link& l = kick->links[5][0];
    EXPECT_EQ(l.kind, LinkKind::Kick);
    EXPECT_EQ(l.point, V(2.7f, 0, 0.25f));
    EXPECT_EQ(l.aim, (Aim{V(1, 0, 0), 0.5f}));
    EXPECT_EQ(l.plan, (JumpPlan{0.1f, 0.2f, 3, 9}));
}

TEST(NavCache, RefusesDamagedAndHostileFilesWithTheirReason) {
    const Bytes good = write_cache(line(), crc);
    // Static because bit_cast takes its argument by reference: a plain local would have to be
    // captured, and a capturing lambda does not convert to the function pointer in Case.
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        const char* error;
    };
    // Each entry spoils one thing, so its text also shows which check answers. Seven nodes need
    // 168 bytes and 156 follow the header; node 0's count is at 24 + 20, and 12 links need 144
    // bytes where 180 - 48 = 132 are left. Offset -6 from node 5 gives -1, printed unsigned as
    // 4294967295; offset 1 gives 6, one past the last node.
    const Case cases[] = {
        {"one byte more", [](Bytes& b) { b.push_back(0); },
         "navcache: 181 bytes is not a whole number of 32-bit words"},
        {"a word after the last node", [](Bytes& b) { append(b, 0); },
         "navcache: 4 bytes after the last node"},
        {"eight bytes", [](Bytes& b) { b.resize(8); }, "navcache: too short (8 bytes)"},
        {"another magic", [](Bytes& b) { b[3] = 'W'; },
         "navcache: not a navigation cache (bad magic)"},
        {"version 3", [](Bytes& b) { put(b, 4, 3); }, "navcache: version 3, expected 2"},
        {"another map", [](Bytes& b) { put(b, 8, crc + 1); },
         "navcache: made for another collision or map box (checksum 305441742, expected "
         "305441741)"},
        {"a header cut short", [](Bytes& b) { b.resize(20); }, "navcache: truncated header"},
        {"more nodes than fit", [](Bytes& b) { put(b, 20, 7); },
         "navcache: 7 nodes cannot fit in 180 bytes"},
        {"more links than fit", [](Bytes& b) { put(b, 24 + 20, 12); },
         "navcache: node 0: 12 links cannot fit in the 132 bytes left"},
        {"flags 32", [](Bytes& b) { put(b, link_at + 4, 32); },
         "navcache: node 5 link 0: flags 32 above 31"},
        {"a block announced, not there", [](Bytes& b) { put(b, link_at + 4, 16); },
         "navcache: node 5 link 0: truncated"},
        {"a target below 0", [](Bytes& b) { put(b, link_at, std::uint32_t(-6)); },
         "navcache: node 5 link 0: target 4294967295 outside the 6 nodes"},
        {"a target past the last node", [](Bytes& b) { put(b, link_at, 1); },
         "navcache: node 5 link 0: target 6 outside the 6 nodes"},
        {"a node off in NaN", [](Bytes& b) { put_f(b, 24 + 24 * 2 + 4, nan); },
         "navcache: node 2: position is not finite"},
        {"an infinite cost", [](Bytes& b) { put_f(b, link_at + 8, INFINITY); },
         "navcache: node 5 link 0: a number is not finite"},
        {"a NaN grid origin", [](Bytes& b) { put_f(b, 12, nan); },
         "navcache: grid origin is not finite"},
        {"a negative cost", [](Bytes& b) { put_f(b, link_at + 8, -1.0f); },
         "navcache: node 5 link 0: cost -1.000000 below the straight distance 0.500000"},
        {"a cost under the distance", [](Bytes& b) { put_f(b, link_at + 8, 0.4f); },
         "navcache: node 5 link 0: cost 0.400000 below the straight distance 0.500000"},
        {"a plan of 601 steps",
         [](Bytes& b) {
             // Announces a plan and nothing else, so exactly four words must follow; with fewer,
             // the link would be refused as truncated before its plan is judged.
             put(b, link_at + 4, 16 | 3);
             append(b, 0);
             append(b, 0);
             append(b, 5);
             // This word alone passes the limit of 600.
             append(b, 601);
         },
         "navcache: node 5 link 0: a jump plan of more than 600 steps"},
        {"a plan's second heading NaN",
         [](Bytes& b) {
             put(b, link_at + 4, 16 | 3);
             append(b, 0);
             append(b, std::bit_cast<std::uint32_t>(nan));
             append(b, 5);
             append(b, 6);
         },
         "navcache: node 5 link 0: a number is not finite"},
        {"a plan's first heading infinite",
         [](Bytes& b) {
             // The bad number moves to the first heading while the second is fine, so a reader
             // checking just one of them fails one of these two cases.
             put(b, link_at + 4, 16 | 3);
             append(b, std::bit_cast<std::uint32_t>(INFINITY));
             append(b, 0);
             append(b, 5);
             append(b, 6);
         },
         "navcache: node 5 link 0: a number is not finite"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so damage does not add up.
        Bytes bytes = good;
        c.damage(bytes);
        auto read = read_cache(bytes, crc);
        // Stops the whole test if a file is accepted, because the lines below read an error that
        // would not exist.
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_EQ(read.error().kind, engine::ErrorKind::InvalidData) << c.what;
        EXPECT_EQ(read.error().text, c.error) << c.what;
    }
}

TEST(NavCache, TheChecksumCoversTheCollisionFileAndEveryComponentOfTheBox) {
    const Bytes col = {1, 2, 3, 4, 5};
    const Box box{V(-1, 0, -2), V(3, 4, 5)};
    const std::uint32_t base = cache_crc(col, box);
    EXPECT_NE(cache_crc(Bytes{1, 2, 3, 4, 6}, box), base);
    for (int i = 0; i < 6; ++i) {
        // Moves one component at a time from the untouched box: i = 1 is min.y, i = 4 is max.y,
        // from 4 to 4.5.
        Box moved = box;
        (i < 3 ? moved.min : moved.max)[i % 3] += 0.5f;
        // Not left to luck: a CRC-32 differs for certain when two inputs of equal length differ
        // only within 32 consecutive bits, such as one float.
        EXPECT_NE(cache_crc(col, moved), base) << i;
    }
    // The standard CRC-32 (CBF43926 for "123456789"), continued over the box's six floats.
    const std::string digits = "123456789";
    // The inequalities above would still hold if the floats were taken in another order or the
    // polynomial changed; this fixed value would not.
    EXPECT_EQ(cache_crc(Bytes(digits.begin(), digits.end()), Box{V(0), V(1, 2, 3)}), 0xDC7867BFu);
}

}  // namespace
}  // namespace vorl::nav
