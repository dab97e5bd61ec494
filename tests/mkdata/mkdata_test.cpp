// The sample data generator: tree rules, packing, and the program itself.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mkdata.hpp"
#include "pex/pex.hpp"
#include "pex/temp_game.hpp"

namespace {

using vorl::pex::test::bytes_of;
using vorl::pex::test::TempGame;
using vorl::pex::test::text_of;

// Binary mode keeps the bytes as they are on disk, so two archives can be compared exactly. A file
// that cannot be opened reads as an empty string, so it shows up as a difference against an
// archive with content.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MkdataTree, RefusesWhatCannotBePacked) {
    struct Case {
        const char* what;
        void (*fill)(mkdata::Tree&);
        const char* error;
    };
    // The fill functions capture nothing, so they convert to plain function pointers. The expected
    // texts start with "t: " because the loop names the tree's content "t".
    const Case cases[] = {
        {"twice",
         [](mkdata::Tree& t) {
             // The two spellings differ in case and in slash, yet count as one path. The error
             // names it in the folded form, a/b.
             t.add_text("a/b", "1");
             t.add_text("A\\B", "2");
         },
         "t: a/b: added twice"},
        {"archive not a folder", [](mkdata::Tree& t) { t.add_text("a/b", "1", "c"); },
         "t: a/b: archive \"c\" is not one of its folders"},
        {"archive is the file", [](mkdata::Tree& t) { t.add_text("a/b", "1", "a/b"); },
         "t: a/b: archive \"a/b\" is not one of its folders"},
        {"no folder", [](mkdata::Tree& t) { t.add_text("top.txt", "1"); },
         "t: top.txt: archive \"top.txt\" is not one of its folders"},
        {"dot dot", [](mkdata::Tree& t) { t.add_text("a/../../x", "1", mkdata::kLoose); },
         "t: bad path \"a/../../x\""},
        {"loose archive", [](mkdata::Tree& t) { t.add_text("a/x.pex", "1", mkdata::kLoose); },
         "t: a/x.pex: a loose file cannot end in .pex (it would mount as an archive)"},
        {"empty segment", [](mkdata::Tree& t) { t.add_text("a//x", "1"); }, "t: bad path \"a//x\""},
        {"override earlier",
         [](mkdata::Tree& t) {
             // The file sits in the archive of the deeper folder, a/b. An override placed in "a"
             // would not mount after it and so could not replace it, hence the refusal.
             t.add_text("a/b/c", "1", "a/b");
             t.override_in("a", "a/b/c", bytes_of("2"));
         },
         "t: a/b/c: archive \"a\" does not mount after \"a/b\""},
        {"override missing", [](mkdata::Tree& t) { t.override_in("a/b", "a/b/c", {}); },
         "t: a/b/c: nothing to override"},
    };
    for (const Case& c : cases) {
        // A new tree per case keeps the errors apart, so exactly one error must come from the fill
        // under test.
        mkdata::Tree tree;
        tree.content = "t";
        c.fill(tree);
        ASSERT_EQ(tree.errors.size(), 1u) << c.what;
        EXPECT_EQ(tree.errors[0], c.error) << c.what;
    }
}

TEST(MkdataPack, MountsAsTheTreeSays) {
    mkdata::Tree tree;
    tree.add_text("maps/arena/arena.kt", "geometry", "maps/arena");
    tree.add_text("system/a.xml", "<a/>");
    tree.add_text("system/b.txt", "old");
    tree.override_in("system/b.txt", "system/b.txt", bytes_of("x"));  // refused: not a folder
    // This replaces the text that a reader of the mounted data sees: system.pex still gets packed,
    // but the loose file beside it wins, so the read below gives "loose" and not "old".
    tree.override_in(mkdata::kLoose, "system/b.txt", bytes_of("loose"));
    tree.add_text("top.txt", "top", mkdata::kLoose);
    ASSERT_EQ(tree.errors.size(), 1u);

    TempGame out;
    // The refused override left an error in the tree, but packing still goes ahead with the
    // entries that were accepted.
    auto written = mkdata::pack(tree, out.root());
    ASSERT_TRUE(written.ok()) << written.error().text;
    EXPECT_EQ(*written, (std::vector<std::string>{"maps/arena.pex", "system.pex", "system/b.txt",
                                                  "top.txt"}));

    auto index = vorl::pex::open(out.root());
    ASSERT_TRUE(index.ok()) << index.error().text;
    EXPECT_EQ(text_of(*vorl::pex::read(*index, "maps/arena/arena.kt")), "geometry");
    EXPECT_EQ(text_of(*vorl::pex::read(*index, "system/a.xml")), "<a/>");
    EXPECT_EQ(text_of(*vorl::pex::read(*index, "system/b.txt")), "loose");
    EXPECT_EQ(text_of(*vorl::pex::read(*index, "top.txt")), "top");

    // A second run that no longer writes an archive removes it.
    mkdata::Tree smaller;
    smaller.add_text("system/a.xml", "<a/>");
    ASSERT_TRUE(mkdata::pack(smaller, out.root()).ok());
    EXPECT_FALSE(std::filesystem::exists(out.root() / "maps/arena.pex"));
    EXPECT_FALSE(std::filesystem::exists(out.root() / "top.txt"));
    EXPECT_TRUE(std::filesystem::exists(out.root() / "system.pex"));
}

TEST(MkdataProgram, BuildsTheSameMountableDataSet) {
    TempGame a, b;
    const auto start = std::chrono::steady_clock::now();
    const std::string exe = VORL_MKDATA_EXE;
    ASSERT_EQ(std::system((exe + " " + a.root().string() + " >/dev/null").c_str()), 0);
    // A hang guard only, far above any load; the benchmarks hold the speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(2));
    // The second run fills another folder from the same program, so the loop below can compare the
    // two outputs byte for byte.
    ASSERT_EQ(std::system((exe + " " + b.root().string() + " >/dev/null").c_str()), 0);

    auto index = vorl::pex::open(a.root());
    ASSERT_TRUE(index.ok()) << index.error().text;
    EXPECT_EQ(text_of(*vorl::pex::read(*index, "system/patch/notes.txt")), "patched\n");
    EXPECT_TRUE(vorl::pex::index_contains(*index, "system/mkdata.xml"));

    std::size_t archives = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(a.root())) {
        if (e.path().extension() != ".pex") continue;
        ++archives;
        // The path relative to the first root finds the matching archive under the second one.
        const auto rel = std::filesystem::relative(e.path(), a.root());
        EXPECT_EQ(read_text(e.path()), read_text(b.root() / rel)) << rel;
    }
    // Without this floor the comparison loop would pass on a run that wrote no archives.
    EXPECT_GE(archives, 2u);

    // Run without an output folder, the program must report failure through its exit status.
    EXPECT_NE(std::system((exe + " 2>/dev/null").c_str()), 0);
}

}  // namespace
