// Damaged archives: a broken archive is refused with its file named; a broken entry fails only
// its own read.
#include <gtest/gtest.h>

#include <functional>

#include "pex/pex.hpp"
#include "pex/scramble.hpp"
#include "temp_game.hpp"

namespace vorl::pex {
namespace {

using test::bytes_of;
using test::TempGame;

// Assembles four bytes, lowest first. Each byte promotes to int, so the top one is widened to
// unsigned before its shift: 0x80 << 24 would otherwise reach the sign bit. The caller must make
// sure that at + 3 lies inside b.
std::uint32_t plain32(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
// The end record fills the last kEndSize bytes. A shorter b would make this unsigned subtraction
// wrap to a huge offset.
std::size_t trailer_at(const Bytes& b) {
    return b.size() - layout::kEndSize;
}
// The end record is not scrambled, so the directory's offset can be read straight from its byte
// 16. The damage functions below call this on a copy whose end record is still intact.
std::size_t dir_at(const Bytes& b) {
    return plain32(b, trailer_at(b) + 16);
}

// Writes a value into a scrambled region as if it had been written there before scrambling.
void poke(Bytes& b, std::size_t at, std::uint32_t value, int width) {
    std::span<std::uint8_t> s(b.data() + at, static_cast<std::size_t>(width));
    // Scrambling is a XOR that depends on the position, so the same call with the same offset
    // first uncovers the bytes and, after the write, covers them again. For example, 4001 (0x0FA1)
    // with width 4 is written as A1 0F 00 00 between the two calls.
    layout::scramble(s, at);
    for (int i = 0; i < width; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    layout::scramble(s, at);
}
// The same lowest-byte-first write without the XOR, for fields of the end record, which are stored
// as they are.
void poke_plain(Bytes& b, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Both damage tests rely on the order of these two entries: "bad.bin" comes first, so its local
// header starts at offset 0 and its directory record at dir_at. Its 4000 bytes repeat every 7, so
// they deflate well.
Bytes sample_archive() {
    Bytes repetitive;
    for (int i = 0; i < 4000; ++i) repetitive.push_back(static_cast<std::uint8_t>(i % 7));
    auto bytes = write_archive(
        std::vector<ArchiveFile>{{"bad.bin", repetitive}, {"good.txt", bytes_of("fine")}});
    EXPECT_TRUE(bytes.ok());
    return *bytes;
}

TEST(PexArchive, HeadersAndNamesAreScrambled) {
    const Bytes b = sample_archive();
    // Read without unscrambling: if the local header were stored plainly, its first four bytes
    // would be the signature.
    EXPECT_NE(plain32(b, 0), layout::kLocalSignature);
    // The - 1 drops the literal's closing NUL. With it the search could miss a plainly stored
    // name, because no NUL need follow the name in the archive.
    EXPECT_EQ(std::search(b.begin(), b.end(), std::begin("good.txt"), std::end("good.txt") - 1),
              b.end());
    EXPECT_EQ(sample_archive(), b);  // deterministic
}

TEST(PexArchive, BrokenArchivesAreRefused) {
    const Bytes good = sample_archive();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // Each case reaches a different check of read_directory. The last byte of an archive is its
    // format version, which is why the version case writes only there. Moving the directory offset
    // up by one leaves the directory's recorded size unchanged, so the two no longer fit together.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "too short"},
        {"last byte cut", [](Bytes& b) { b.pop_back(); }, "no end record"},
        {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "no end record"},
        {"garbage",
         [](Bytes& b) {
             // No byte can survive this unchanged: x * 31 + 7 equals x modulo 256 only if 30x + 7
             // is a multiple of 256, and that sum is odd.
             for (auto& x : b) x = static_cast<std::uint8_t>(x * 31 + 7);
         },
         "no end record"},
        {"newer version", [](Bytes& b) { b.back() = 2; }, "unsupported format version 2"},
        {"entry count too big",
         [](Bytes& b) {
             // Both entry counts, at 8 and at 10, are raised to 65535, so they still agree with
             // each other and the refusal comes from comparing the count with the directory's
             // size.
             poke_plain(b, trailer_at(b) + 8, 0xffff, 2);
             poke_plain(b, trailer_at(b) + 10, 0xffff, 2);
         },
         "shorter than its entry count"},
        {"directory offset moved",
         [](Bytes& b) { poke_plain(b, trailer_at(b) + 16, dir_at(b) + 1, 4); },
         "central directory outside"},
        {"directory record signature", [](Bytes& b) { poke(b, dir_at(b), 0x12345678, 4); },
         "bad central directory record"},
        {"name longer than the directory", [](Bytes& b) { poke(b, dir_at(b) + 28, 0xffff, 2); },
         "truncated central directory"},
    };
    for (const Case& c : cases) {
        // Every case starts from an undamaged copy, so the damage does not add up.
        Bytes b = good;
        c.damage(b);
        auto r = layout::read_directory(layout::MemorySource(b), "x.pex");
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().kind, engine::ErrorKind::InvalidData) << c.what;
        // rfind with start position 0 can match only at the beginning, so this tests a prefix.
        EXPECT_EQ(r.error().text.rfind("pex: x.pex: ", 0), 0u) << r.error().text;
        EXPECT_NE(r.error().text.find(c.reason), std::string::npos)
            << c.what << ": " << r.error().text;
    }
}

TEST(PexArchive, OpenNamesTheBrokenArchiveFile) {
    TempGame game;
    game.archive("good.pex", {{"a.txt", bytes_of("a")}});
    Bytes broken = sample_archive();
    // Three bytes off the end leave the end record incomplete.
    broken.resize(broken.size() - 3);
    const auto file = game.write("sub/broken.pex", broken);
    auto index = open(game.root());
    // One broken archive makes the whole open fail, although good.pex beside it could be mounted.
    ASSERT_FALSE(index.ok());
    EXPECT_EQ(index.error().text.rfind("pex: " + file.string() + ": ", 0), 0u)
        << index.error().text;
}

TEST(PexArchive, BrokenEntryFailsOnlyItsOwnRead) {
    const Bytes good = sample_archive();
    const std::size_t first_data = layout::kLocalSize + 7;  // after "bad.bin"'s local header
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    // Apart from the data byte and the two pokes into the local header, the damage goes into the
    // first directory record, at the field offsets of a ZIP central directory. The true size is
    // 4000, so 4001 misses by one. The local name case turns "bad.bin" into "Bad.bin", which shows
    // that the two stored names are compared with case.
    const Case cases[] = {
        {"data byte", [&](Bytes& b) { b[first_data + 3] ^= 0x55; }, ""},
        {"crc", [](Bytes& b) { poke(b, dir_at(b) + 16, 0xdeadbeef, 4); }, "CRC-32 mismatch"},
        {"size one more", [](Bytes& b) { poke(b, dir_at(b) + 24, 4001, 4); },
         "inflated size does not match"},
        {"size a lie", [](Bytes& b) { poke(b, dir_at(b) + 24, 0xffffffff, 4); },
         "recorded size does not fit"},
        {"packed size past the data", [](Bytes& b) { poke(b, dir_at(b) + 20, 0x7fffffff, 4); },
         "outside the archive"},
        {"method", [](Bytes& b) { poke(b, dir_at(b) + 10, 12, 2); },
         "unsupported compression method"},
        {"encrypted", [](Bytes& b) { poke(b, dir_at(b) + 8, 1, 2); }, "encrypted"},
        {"local signature", [](Bytes& b) { poke(b, 0, 0, 4); }, "bad local header signature"},
        {"local name", [](Bytes& b) { poke(b, layout::kLocalSize, 'B', 1); }, "name differs"},
        {"header offset", [](Bytes& b) { poke(b, dir_at(b) + 42, 0x00ffffff, 4); },
         "local header outside"},
    };
    for (const Case& c : cases) {
        TempGame game;
        Bytes b = good;
        c.damage(b);
        const auto file = game.write("system.pex", b);
        auto index = open(game.root());
        // Mounting reads the directory but does not check an entry against its data or local
        // header, so every one of these archives opens and the fault appears only on the read.
        ASSERT_TRUE(index.ok()) << c.what << ": " << index.error().text;

        auto bad = read(*index, "system/bad.bin");
        ASSERT_FALSE(bad.ok()) << c.what;
        EXPECT_EQ(bad.error().kind, engine::ErrorKind::InvalidData) << c.what;
        const std::string& text = bad.error().text;
        EXPECT_EQ(text.rfind("pex: system/bad.bin: ", 0), 0u) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
        // The message carries both the key that was asked for and the archive on disk that holds
        // it.
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;

        // Read through the same index after the failure, so a failed read must leave the index
        // usable.
        auto fine = read(*index, "system/good.txt");
        ASSERT_TRUE(fine.ok()) << c.what << ": " << fine.error().text;
        EXPECT_EQ(test::text_of(*fine), "fine");
    }
}

// Every single-byte change of a small archive is either refused or read without a fault
// (the sanitizers watch the reads).
TEST(PexArchive, SurvivesEveryByteFlip) {
    const Bytes good = sample_archive();
    for (std::size_t at = 0; at < good.size(); ++at) {
        // Flips the lowest bit, the highest bit and then all eight bits of the byte.
        for (std::uint8_t x : {0x01, 0x80, 0xff}) {
            Bytes b = good;
            b[at] ^= x;
            const layout::MemorySource source(b);
            auto dir = layout::read_directory(source, "x.pex");
            // A refused directory is a valid outcome here. If it is accepted, all its entries are
            // read and the results dropped: nothing is asserted, and only a crash or a sanitizer
            // report fails the test.
            if (!dir) continue;
            for (const auto& d : *dir) (void)layout::read_entry(source, d.entry, d.name);
        }
    }
}

TEST(PexArchive, WriterRefusesWhatTheLayoutCannotHold) {
    EXPECT_FALSE(write_archive(std::vector<ArchiveFile>{{"", bytes_of("x")}}).ok());
    // The name length is a 16-bit field, so 70000 characters cannot be recorded.
    EXPECT_FALSE(write_archive(std::vector<ArchiveFile>{{std::string(70000, 'a'), {}}}).ok());
    // The entry count is 16 bits wide as well, and 65536 is one more than it can hold.
    EXPECT_FALSE(write_archive(std::vector<ArchiveFile>(65536, {"a", {}})).ok());
    // An archive without entries is valid.
    EXPECT_TRUE(write_archive(std::vector<ArchiveFile>{}).ok());
}

}  // namespace
}  // namespace vorl::pex
