// Mounting a game folder: keys, override order, loose files, overlay, misses and the read trace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "pex/index.hpp"
#include "pex/pex.hpp"
#include "support/permissions.hpp"
#include "temp_game.hpp"

namespace vorl::pex {
namespace {

using test::bytes_of;
using test::TempGame;
using test::text_of;

// The standard fixes the output of mt19937, so a seed gives the same bytes on every platform. The
// cast keeps the low 8 bits of each number.
Bytes noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(PexOpen, RoundTripsEveryKindOfEntry) {
    TempGame game;
    Bytes repetitive;
    // i % 5 stays within 0..4, so the literal's closing NUL at index 5 is never taken.
    for (int i = 0; i < 5000; ++i) repetitive.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
    const Bytes random = noise(3000, 7);  // does not deflate: stored
    game.archive("system.pex", {{"text.xml", bytes_of("<a/>")},
                                {"big.bin", repetitive},
                                {"noise.bin", random},
                                {"empty.txt", {}}});

    auto index = open(game.root());
    ASSERT_TRUE(index.ok()) << index.error().text;
    EXPECT_EQ(text_of(*read(*index, "system/text.xml")), "<a/>");
    EXPECT_EQ(*read(*index, "system/big.bin"), repetitive);
    EXPECT_EQ(*read(*index, "system/noise.bin"), random);
    EXPECT_TRUE(read(*index, "system/empty.txt")->empty());
    // The entries were packed in another order, so this also shows that keys come out sorted.
    EXPECT_EQ(keys(*index), (std::vector<std::string>{"system/big.bin", "system/empty.txt",
                                                      "system/noise.bin", "system/text.xml"}));

    // Looks behind the public calls to see how the writer stored each entry, because the reads
    // above would pass with either method. As in ZIP, 8 is deflate and 0 is stored.
    const auto& entries = index->data->entries;
    EXPECT_EQ(entries.at("system/big.bin").method, 8);
    EXPECT_LT(entries.at("system/big.bin").packed_size, 200u);
    EXPECT_EQ(entries.at("system/noise.bin").method, 0);
}

// A key is the archive's relative path without its extension, a slash and the entry name, all
// normalised. Sub/Dir/Pack.PEX with the entry Tex\A.DDS gives sub/dir/pack/tex/a.dds, and the
// leading slash of /lead.txt is dropped so that no double slash appears. The extension is
// recognised in upper case too.
TEST(PexOpen, KeysComeFromArchivePathAndEntryName) {
    TempGame game;
    game.archive("Sub/Dir/Pack.PEX", {{"Tex\\A.DDS", bytes_of("x")}, {"/lead.txt", bytes_of("y")}});
    auto index = open(game.root());
    ASSERT_TRUE(index.ok()) << index.error().text;
    EXPECT_EQ(keys(*index),
              (std::vector<std::string>{"sub/dir/pack/lead.txt", "sub/dir/pack/tex/a.dds"}));
    // The prefix is kept without a closing slash.
    EXPECT_EQ(index->data->archives.at(0).key_prefix, "sub/dir/pack");
}

TEST(PexOpen, LaterArchiveWinsWhereKeysMeet) {
    TempGame game;
    // "model.pex" mounts before "model/woman.pex": both give the key model/woman/a.txt.
    game.archive("model.pex", {{"woman/a.txt", bytes_of("old")}, {"b.txt", bytes_of("only")}});
    game.archive("model/woman.pex", {{"a.txt", bytes_of("new")}});
    auto index = open(game.root());
    ASSERT_TRUE(index.ok()) << index.error().text;
    EXPECT_EQ(text_of(*read(*index, "model/woman/a.txt")), "new");
    // Overriding works key by key: the earlier archive loses only the key that both provide and
    // still serves its other entries.
    EXPECT_EQ(text_of(*read(*index, "model/b.txt")), "only");
    EXPECT_EQ(index->data->archives.size(), 2u);
}

TEST(PexOpen, LooseFilesAreMountedByRelativePathAndWin) {
    TempGame game;
    game.archive("system.pex", {{"a.txt", bytes_of("packed")}, {"b.txt", bytes_of("packed b")}});
    // Normalises to system/a.txt, the same key as the packed entry, so the two compete although
    // their spelling differs.
    game.write("System/A.txt", bytes_of("loose"));
    game.write("readme.txt", bytes_of("top"));
    auto index = open(game.root());
    ASSERT_TRUE(index.ok()) << index.error().text;

    EXPECT_EQ(text_of(*read(*index, "system/a.txt")), "loose");
    // The path passed to read is normalised in the same way as the keys, so callers may use any
    // letter case and either slash.
    EXPECT_EQ(text_of(*read(*index, "SYSTEM\\B.TXT")), "packed b");
    EXPECT_EQ(text_of(*read(*index, "readme.txt")), "top");
    EXPECT_TRUE(index_contains(*index, "ReadMe.txt"));
    EXPECT_FALSE(index_contains(*index, "system.pex"));  // archives are not loose files
    // The key system/a.txt is listed once, though both an archive and a loose file provide it.
    EXPECT_EQ(keys(*index),
              (std::vector<std::string>{"readme.txt", "system/a.txt", "system/b.txt"}));
}

TEST(PexOpen, UnreadableSubFolderIsNamedAndTheRestMounted) {
    TempGame game;
    game.archive("system.pex", {{"a.txt", bytes_of("a")}});
    game.archive("locked/model.pex", {{"m.txt", bytes_of("m")}});
    const auto locked = game.root() / "locked";
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    // Lives outside the block so that it outlasts the guard, and starts as an error so that only a
    // successful open can satisfy the assertion below.
    engine::Result<Index> index = engine::Error{};
    std::string err;
    {
        // On POSIX systems root ignores permission bits and would list the folder anyway, so the
        // guard is held around the open and released at the end of the block.
        test_support::NoPermissionOverride guard;
        testing::internal::CaptureStderr();
        index = open(game.root());
        err = testing::internal::GetCapturedStderr();
    }
    // Restored before the first ASSERT, which leaves the test when it fails. Otherwise the
    // destructor of TempGame could not list the folder and would leave it on disk.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
    ASSERT_TRUE(index.ok()) << index.error().text;
    EXPECT_NE(err.find("pex: " + locked.string() + ": cannot read the folder (Permission denied)"),
              std::string::npos)
        << err;
    // An unreadable folder costs only what lies below it: the open succeeds, and the problem is
    // reported on stderr instead of in the result.
    EXPECT_TRUE(index_contains(*index, "system/a.txt"));
    EXPECT_FALSE(index_contains(*index, "locked/model/m.txt"));
}

TEST(PexRead, LooseFileMustStayARegularFileWithinTheCap) {
    TempGame game;
    game.archive("system.pex", {{"a.txt", bytes_of("a")}});
    const auto big = game.write("big.bin", bytes_of(""));
    // One byte more than the cap, the smallest size that must be refused.
    std::filesystem::resize_file(big, kMaxLooseBytes + 1);  // sparse: costs no disk
    const auto swapped = game.write("swapped.txt", bytes_of("file"));
    // The oversized file does not stop the mount. Its size is judged when it is read.
    auto index = open(game.root());
    ASSERT_TRUE(index.ok()) << index.error().text;

    // After the mount the file is replaced by a pipe: refused at once, not waited on.
    std::filesystem::remove(swapped);
    // Nobody has the pipe open for writing, so an ordinary blocking open for reading would hang
    // the test here.
    ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0);
    auto piped = read(*index, "swapped.txt");
    ASSERT_FALSE(piped.ok());
    // The whole text is compared: first the key, then the path on disk, then the reason.
    EXPECT_EQ(piped.error().text,
              "pex: swapped.txt: cannot read " + swapped.string() + ": not a regular file");
    auto huge = read(*index, "big.bin");
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().text,
              "pex: big.bin: cannot read " + big.string() + ": larger than 256 MiB");
}

TEST(PexOpen, RefusesMissingFolderAndFolderWithoutArchives) {
    TempGame game;
    auto missing = open(game.root() / "nope");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, engine::ErrorKind::NotFound);
    EXPECT_EQ(missing.error().text.rfind("pex: ", 0), 0u);

    // Loose files alone do not make a game folder: without a single archive the open is refused.
    game.write("readme.txt", bytes_of("no archive here"));
    auto empty = open(game.root());
    ASSERT_FALSE(empty.ok());
    EXPECT_NE(empty.error().text.find("no .pex archive"), std::string::npos);
}

// Backslashes become slashes and A to Z become lower case. The third case begins with the two
// UTF-8 bytes of a capital A with diaeresis, C3 84. They stay as they are, and only the Z after
// them changes.
TEST(PexPath, Normalises) {
    const std::pair<const char*, const char*> cases[] = {
        {"Maps\\Arena\\Arena.KT", "maps/arena/arena.kt"},
        {"already/fine.txt", "already/fine.txt"},
        {"\xC3\x84Z", "\xC3\x84z"},  // only ASCII letters change
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_path(in), out) << in;
}

TEST(PexRead, MissIsNotFoundWithTheNormalisedPath) {
    TempGame game;
    game.archive("system.pex", {{"a.txt", bytes_of("a")}});
    auto index = open(game.root());
    ASSERT_TRUE(index.ok());
    auto r = read(*index, "System\\Missing.TXT");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, engine::ErrorKind::NotFound);
    // A plain miss carries just the normalised key, without the "pex: " prefix that the failures
    // of broken entries and loose files have.
    EXPECT_EQ(r.error().text, "system/missing.txt");
    EXPECT_FALSE(index_contains(*index, "system/missing.txt"));
    EXPECT_TRUE(index_contains(*index, "SYSTEM/A.TXT"));
}

TEST(PexRead, OverlayContentsAndMarkers) {
    TempGame game;
    game.archive("maps.pex", {{"a/a.kt", bytes_of("packed")}});
    auto base = open(game.root());
    ASSERT_TRUE(base.ok());
    EXPECT_TRUE(base->data->overlay.empty());

    const auto contents = std::make_shared<const Bytes>(bytes_of("overlaid"));
    // with_overlay returns a new index and normalises the overlay's keys, so Maps/A/A.kt hides the
    // packed maps/a/a.kt. Markers hold no contents, hence the null pointers; they only choose the
    // message that a read gives.
    const Index index =
        with_overlay(*base, {{"Maps/A/A.kt", {OverlayKind::Contents, contents}},
                             {"maps/far/far.kt", {OverlayKind::NotInPacks, nullptr}},
                             {"maps/web/web.kt", {OverlayKind::BrowserOnly, nullptr}}});

    EXPECT_EQ(text_of(*read(index, "maps/a/a.kt")), "overlaid");
    EXPECT_EQ(text_of(*read(*base, "maps/a/a.kt")), "packed");  // the original is unchanged

    auto far = read(index, "Maps/Far/Far.kt");
    ASSERT_FALSE(far.ok());
    EXPECT_EQ(far.error().text, "maps/far/far.kt is not in the downloaded packs");
    auto web = read(index, "maps/web/web.kt");
    ASSERT_FALSE(web.ok());
    EXPECT_EQ(web.error().text, "maps/web/web.kt is downloaded only by the browser build");

    EXPECT_TRUE(index_contains(index, "maps/a/a.kt"));
    // A marker counts as absent here although keys() lists it, so a listed key is no promise that
    // a read succeeds.
    EXPECT_FALSE(index_contains(index, "maps/far/far.kt"));
    // Archive keys first, then the overlay's, markers included.
    EXPECT_EQ(keys(index), (std::vector<std::string>{"maps/a/a.kt", "maps/a/a.kt",
                                                     "maps/far/far.kt", "maps/web/web.kt"}));
}

TEST(PexRead, TraceGetsOneWholeLinePerReadFromManyThreads) {
    TempGame game;
    game.archive("system.pex", {{"a.txt", bytes_of("a")}});
    auto index = open(game.root());
    ASSERT_TRUE(index.ok());
    // Named after the mount, so the trace file is not among the loose files of the index. The
    // variable is set before the threads start because changing the environment is not safe while
    // other threads read it.
    const auto trace_file = game.root() / "trace.txt";
    ::setenv("VORL_TRACE", trace_file.c_str(), 1);

    constexpr int kThreads = 4, kReads = 200;
    std::vector<std::thread> threads;
    // Odd threads read a key that exists and even threads one that does not. Misses are traced
    // too, so each spelling gives 2 * 200 = 400 lines, 800 in all.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kReads; ++i) {
                (void)read(*index, t % 2 ? "System\\A.txt" : "Missing/Thing.BIN");
            }
        });
    }
    // All readers must have finished before the variable is removed, for the same reason.
    for (auto& th : threads) th.join();
    ::unsetenv("VORL_TRACE");
    (void)read(*index, "system/a.txt");  // not traced any more

    std::ifstream in(trace_file);
    // A multiset keeps duplicates so that they can be counted. If two threads mixed their output
    // within a line, it would match neither key and the counts would fall short.
    std::multiset<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.insert(line);
    EXPECT_EQ(lines.size(), std::size_t{kThreads * kReads});
    EXPECT_EQ(lines.count("system/a.txt"), std::size_t{kThreads / 2 * kReads});
    EXPECT_EQ(lines.count("missing/thing.bin"), std::size_t{kThreads / 2 * kReads});
}

TEST(PexRead, ManyThreadsReadOneIndex) {
    TempGame game;
    std::vector<ArchiveFile> files;
    // Each file has its own seed, so a read that returned another entry's bytes would not compare
    // equal.
    for (int i = 0; i < 64; ++i) files.push_back({"f" + std::to_string(i), noise(1000, i)});
    game.archive("data.pex", files);
    auto index = open(game.root());
    ASSERT_TRUE(index.ok());

    // The threads only count their successes, and the single check follows after the join. The
    // counter is atomic because all four raise it; files and the index are only read meanwhile.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 64; ++i) {
                auto r = read(*index, "data/f" + std::to_string(i));
                if (r.ok() && *r == files[static_cast<std::size_t>(i)].data) ++good;
            }
        });
    }
    for (auto& th : threads) th.join();
    // Each of the 4 threads must get all 64 files right, 256 reads in all.
    EXPECT_EQ(good.load(), 4 * 64);
}

}  // namespace
}  // namespace vorl::pex
