/*
 * Builds throwaway Steam trees under the temporary directory and checks which folders the search
 * returns, which names it accepts and what it prints to stderr. Directory names carry the process
 * id so that parallel runs do not collide, and a tree is removed before it is built because an
 * aborted run can leave one behind. The last test touches no files and covers the choice between a
 * given path and the VORL_GAME variable.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "phase/discover.hpp"

namespace fs = std::filesystem;
using namespace vorl::phase;

namespace {
// The parents are created first because ofstream does not do it; the temporary stream closes at
// the end of its statement, so the search reads a complete file.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}
}  // namespace

TEST(Discovery, FindsTheGameInASteamLibraryByItsArchives) {
    fs::path home = fs::temp_directory_path() / ("vorl-steam-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::path steam = home / ".local/share/Steam";
    fs::path other_lib = home / "games/library";
    write(steam / "steamapps/libraryfolders.vdf",
          "\"libraryfolders\"\n{\n \"0\"\n {\n  \"path\" \"" + steam.string() +
              "\"\n }\n \"1\"\n {\n  \"path\"  \"" + other_lib.string() + "\"\n }\n}\n");
    // A game without archives in the first library, ours in the second.
    write(steam / "steamapps/appmanifest_10.acf",
          "\"AppState\"\n{\n \"installdir\" \"Other Game\"\n}\n");
    write(steam / "steamapps/common/Other Game/readme.txt", "hi");
    // The key is spelled InstallDir here and installdir above, so the lookup has to ignore case.
    write(other_lib / "steamapps/appmanifest_20.acf",
          "\"AppState\"\n{\n \"InstallDir\" \"Vorl Arena\"\n}\n");
    write(other_lib / "steamapps/common/Vorl Arena/data/model.pex", "x");

    auto found = steam_game_folders({home});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], other_lib / "steamapps/common/Vorl Arena");
    EXPECT_TRUE(steam_game_folders({home / "nowhere"}).empty());
    fs::remove_all(home);
}

TEST(Discovery, InstallDirIsOnePlainFolderName) {
    const struct {
        std::string name;
        bool plain;
    } cases[] = {
        {"Vorl Arena", true}, {"vorl.arena", true}, {"..x", true},  {"", false},
        {".", false},         {"..", false},        {"/", false},   {"../../../../../base", false},
        {"a/b", false},       {"a\\b", false},      {"C:x", false}, {std::string("a\0b", 3), false},
    };
    // The NUL case is built with an explicit length of 3, since a plain literal would end at "a"
    // and count as a good name.
    for (const auto& c : cases) EXPECT_EQ(plain_folder_name(c.name), c.plain) << c.name;
}

TEST(Discovery, ManifestThatLeadsOutOfTheLibraryIsSkippedWithAWarning) {
    fs::path home = fs::temp_directory_path() / ("vorl-steam-out-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::path steam = home / ".steam/steam";
    // An archive outside the library that "../../.." would reach, and one the root would.
    write(home / "base/data.pex", "x");
    // From steamapps/common, four steps up pass steamapps, steam and .steam and end at home, where
    // base lies.
    write(steam / "steamapps/appmanifest_1.acf",
          "\"AppState\" { \"installdir\" \"../../../../base\" }");
    write(steam / "steamapps/appmanifest_2.acf", "\"AppState\" { \"installdir\" \"/\" }");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(steam_game_folders({home}).empty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find((steam / "steamapps/appmanifest_1.acf").string() +
                       ": installdir \"../../../../base\" is not one folder name"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("appmanifest_2.acf: installdir \"/\""), std::string::npos) << err;
    fs::remove_all(home);
}

TEST(Discovery, CommandLineThenEnvironment) {
    EXPECT_EQ(find_game_folder(fs::path("/given")), fs::path("/given"));
    ::setenv("VORL_GAME", "/from/env", 1);
    // The variable is unset right after, because the environment belongs to the whole process and
    // would reach later tests.
    EXPECT_EQ(find_game_folder(std::nullopt), fs::path("/from/env"));
    ::unsetenv("VORL_GAME");
}
