// Finding files named by other files, and the base-name index.
#include <gtest/gtest.h>

#include <optional>

#include "glue/glue.hpp"
#include "pex/temp_game.hpp"
#include "view/file_name_index.hpp"

namespace vorl::glue {
namespace {

using pex::OverlayEntry;
using pex::OverlayKind;

// An index that holds exactly these keys (as overlay contents, no archive needed).
pex::Index index_of(std::initializer_list<const char*> keys) {
    std::vector<std::pair<std::string, OverlayEntry>> entries;
    for (const char* k : keys) {
        entries.push_back({k, {OverlayKind::Contents, std::make_shared<const pex::Bytes>()}});
    }
    return pex::with_overlay(pex::Index{}, std::move(entries));
}

TEST(GlueResolve, TryOrder) {
    const pex::Index index = index_of({
        "maps/arena/wall.bmp",
        "maps/other/wall2.bmp",
        "maps/arena/stone.dds",
        "maps/other/moss.dds",
        "maps/shared/rock.bmp",
        "maps/arena/sub/x.bmp",
        "up.bmp",
        "maps/arena/dup.bmp",
        "maps/other/dup.bmp",
        "maps/other/pri.bmp",
        "maps/arena/pri.dds",
        "maps/arena/noext.dds",
        "maps/arena/v1.dds",
    });
    const view::FileNameIndex names = view::file_name_index(index, "maps/");
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Wall.BMP", "maps/arena/wall.bmp"},    // the path itself
        {"wall2.bmp", "maps/other/wall2.bmp"},  // by its file name
        {"stone.tga", "maps/arena/stone.dds"},  // the path as .dds
        {"moss.tga", "maps/other/moss.dds"},    // the file name as .dds
        {"..\\shared\\.\\rock.bmp", "maps/shared/rock.bmp"},
        {"sub//x.bmp", "maps/arena/sub/x.bmp"},
        {"../../../../up.bmp", "up.bmp"},   // ".." stops at the top
        {"dup.bmp", "maps/arena/dup.bmp"},  // the path beats the file name
        {"pri.bmp", "maps/other/pri.bmp"},  // the file name beats the .dds path
        {"noext", std::nullopt},            // no "." -> no .dds tries
        {"v1.0/tex", std::nullopt},         // a "." in a folder is no extension
        {"nothing.bmp", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, want] : cases) {
        EXPECT_EQ(resolve_archive_path(index, names, "maps/arena/", name), want) << name;
    }
}

TEST(GlueImage, TryOrder) {
    const pex::Index index = index_of({"sfx/fire01.bmp", "sfx/fire01.dds", "sfx/smoke.dds",
                                       "ef/spark.bmp", "sfx/ef/glow.tga", "glow.tga"});
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"Fire01.BMP", "sfx/fire01.bmp"},  // the path before its .dds
        {"smoke.tga", "sfx/smoke.dds"},
        {"ef/spark.bmp", "ef/spark.bmp"},  // the name without the folder
        {"ef\\glow.tga", "sfx/ef/glow.tga"},
        {"../sfx/./smoke.bmp", "sfx/smoke.dds"},
        {"x.bmp", std::nullopt},
    };
    for (const auto& [name, want] : cases) {
        EXPECT_EQ(read_archive_image(index, "sfx/", name), want) << name;
    }
}

TEST(FileNameIndex, PrefixedKeysWinWhateverTheOrder) {
    // Archive keys are visited before overlay keys: put the preferred key in either group.
    for (bool prefixed_in_archive : {true, false}) {
        pex::test::TempGame game;
        const std::string archived = prefixed_in_archive ? "man/a.dds" : "a.dds";
        game.archive(prefixed_in_archive ? "model.pex" : "sfx.pex", {{archived, {}}});
        auto mounted = pex::open(game.root());
        ASSERT_TRUE(mounted.ok());
        const pex::Index index = pex::with_overlay(
            *mounted, {{prefixed_in_archive ? "sfx/a.dds" : "model/man/a.dds",
                        {OverlayKind::Contents, std::make_shared<const pex::Bytes>()}}});
        auto names = view::file_name_index(index, "model/");
        EXPECT_EQ(names.at("a.dds"), "model/man/a.dds");
    }
    const pex::Index index =
        index_of({"model/man/a.dds", "sfx/a.dds", "interface/b.dds", "top.txt", "x/b.dds"});
    auto names = view::file_name_index(index, "model/");
    EXPECT_EQ(names.at("a.dds"), "model/man/a.dds");
    EXPECT_EQ(names.at("b.dds"), "interface/b.dds");  // outside the prefix: first visited wins
    EXPECT_EQ(names.at("top.txt"), "top.txt");
    EXPECT_EQ(names.size(), 3u);
}

TEST(FileNameIndex, SkipsOverlayMarkers) {
    const pex::Index index = pex::with_overlay(
        index_of({"sfx/a.dds"}), {{"model/a.dds", {OverlayKind::NotInPacks, nullptr}}});
    auto names = view::file_name_index(index, "model/");
    EXPECT_EQ(names.at("a.dds"), "sfx/a.dds");
}

}  // namespace
}  // namespace vorl::glue
