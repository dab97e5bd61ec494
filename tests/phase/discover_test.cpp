#include <gtest/gtest.h>

#include <fstream>

#include "phase/discover.hpp"

namespace fs = std::filesystem;
using namespace vorl::phase;

namespace {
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
    write(other_lib / "steamapps/appmanifest_20.acf",
          "\"AppState\"\n{\n \"InstallDir\" \"Vorl Arena\"\n}\n");
    write(other_lib / "steamapps/common/Vorl Arena/data/model.pex", "x");

    auto found = steam_game_folders({home});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], other_lib / "steamapps/common/Vorl Arena");
    EXPECT_TRUE(steam_game_folders({home / "nowhere"}).empty());
    fs::remove_all(home);
}

TEST(Discovery, CommandLineThenEnvironment) {
    EXPECT_EQ(find_game_folder(fs::path("/given")), fs::path("/given"));
    ::setenv("VORL_GAME", "/from/env", 1);
    EXPECT_EQ(find_game_folder(std::nullopt), fs::path("/from/env"));
    ::unsetenv("VORL_GAME");
}
