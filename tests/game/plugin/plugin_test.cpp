/*
 * Starts whole programs with the game plugin, steps them a few frames and looks at the profile
 * they read and write. Environment variables decide where that profile lies, so each test sets
 * them before the program is built, and the guards put them back afterwards. The last test leaves
 * the app out: it has a separate executable write sample data, then reads ranks and gear from it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "game/plugin/plugin.hpp"
#include "phase/phase.hpp"
#include "profile/profile.hpp"
#include "session/session.hpp"
#include "view/shot.hpp"

using namespace vorl;
namespace fs = std::filesystem;

namespace {

// An empty folder for one test, removed at the end of its scope. The name depends only on the
// process id, so two of these alive at once in one process would delete each other's files.
struct TempDir {
    fs::path path = fs::temp_directory_path() / ("vorl-game-" + std::to_string(::getpid()));
    TempDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Sets or clears an environment variable for one scope.
struct EnvVar {
    std::string name;
    std::optional<std::string> old;
    EnvVar(const char* n, std::optional<std::string> value) : name(n) {
        // The old value is copied at once, since the pointer from getenv may not survive the
        // setenv that follows.
        if (const char* v = std::getenv(n)) old = v;
        value ? ::setenv(n, value->c_str(), 1) : ::unsetenv(n);
    }
    ~EnvVar() { old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str()); }
};

// The shot goes in before the game plugin is added, so it is there from the moment that plugin is
// built.
std::unique_ptr<engine::App> run_program(bool screenshot, int frames) {
    auto app = std::make_unique<engine::App>();
    app->add_plugins(engine::CorePlugin{});
    if (screenshot) app->insert_resource(view::Shot{"x.png"});
    app->add_plugins(phase::PhasePlugin{}, game::GamePlugin{});
    app->finish_plugins();
    for (int i = 0; i < frames; ++i) app->update();
    return app;
}

TEST(GamePlugin, AProfileWrittenByOneRunIsReadBackByTheNext) {
    TempDir dir;
    // The folder "deep" does not exist yet, so saving has to create it too.
    const fs::path file = dir.path / "deep" / "profile.txt";
    EnvVar profile("VORL_PROFILE", file.string());
    {
        auto first = run_program(false, 3);
        ASSERT_TRUE(fs::exists(file));  // written once right after start
        first->world().resource_mut<profile::Profile>()->bounty = 777;
        first->update();
    }
    // Kept as text so that the second run can be compared over the whole file, not just the
    // bounty.
    const std::string written = [&] {
        std::ifstream in(file);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    auto second = run_program(false, 2);
    const profile::Profile& p = *second->world().resource<profile::Profile>();
    EXPECT_EQ(p.bounty, 777u);
    EXPECT_EQ(p.path, file);
    EXPECT_EQ(profile::serialize(p), written);
    EXPECT_TRUE(second->world().contains_resource<session::Clock>());
    EXPECT_TRUE(second->world().contains_resource<game::Routes>());
}

TEST(GamePlugin, ScreenshotModeLeavesTheUserFolderAlone) {
    TempDir dir;
    // With the other variables cleared, HOME alone leads to the profile folder.
    EnvVar profile("VORL_PROFILE", std::nullopt);
    EnvVar appdata("APPDATA", std::nullopt);
    EnvVar xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvVar home("HOME", dir.path.string());
    fs::create_directories(dir.path / ".config" / "vorlnet");
    std::ofstream(dir.path / ".config" / "vorlnet" / "profile.txt") << "bounty=5\n";
    auto app = run_program(true, 3);
    // 20000 is the bounty of a profile that was not read from the file, which says 5.
    EXPECT_EQ(app->world().resource<profile::Profile>()->bounty, 20000u);
    EXPECT_FALSE(app->world().resource<profile::Profile>()->path);
    std::ifstream in(dir.path / ".config" / "vorlnet" / "profile.txt");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "bounty=5\n");

    auto user = run_program(false, 1);  // without the screenshot the same folder is the profile's
    EXPECT_EQ(user->world().resource<profile::Profile>()->bounty, 5u);
}

TEST(GamePlugin, SampleDataServesRanksAndGear) {
    TempDir dir;
    const std::string cmd =
        std::string(VORL_MKDATA_EXE) + " " + (dir.path / "game").string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto data = pex::open(dir.path / "game");
    ASSERT_TRUE(data) << data.error().text;
    auto ranks = profile::read_ranks(*data);
    ASSERT_TRUE(ranks) << ranks.error().text;
    EXPECT_EQ(ranks->front(), "Recruit");
    auto gear = profile::read_gear_table(*data);
    ASSERT_TRUE(gear) << gear.error().text;
    for (std::uint32_t starter : profile::kStarterItems)
        EXPECT_TRUE(gear->count(starter)) << starter;

    // Nine equipment slots, where 0 is an empty one. The totals below rest on the bonuses in the
    // generated gear table.
    std::array<std::uint32_t, 9> equipped{2010000, 2050000, 2100001, 0, 3000001, 3000002, 0, 0, 0};
    game::Vitals v;
    ASSERT_TRUE(profile::apply_gear_bonus(equipped, &*data, false, {&v}));
    EXPECT_EQ(v.max_hp, 115.0f);
    EXPECT_EQ(v.max_ap, 61.0f);
}

}  // namespace
