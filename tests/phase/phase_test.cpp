/*
 * Runs an App frame by frame over a one-map archive written to a temporary folder and checks how
 * it moves between loading, match and menu. The fixture mounts the folder and sets Launch, and for
 * a screenshot run view::Shot, before it adds the plugin; the tests then update the App and poll
 * its state. Results are read from the world's resources, the exit code or stderr. The preview
 * image test stands apart and reads PNG files from a profile folder without an App.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <tuple>

#include "col/col.hpp"
#include "level/level.hpp"
#include "map/map.hpp"
#include "pex/writer.hpp"
#include "phase/phase.hpp"
#include "view/shot.hpp"

namespace fs = std::filesystem;
using namespace vorl;
using namespace engine;

namespace vorl::phase_test {
struct Score {
    int kills = 0;
};
// Serves twice: as a resource registered with the match, and as a component on an entity that has
// no Persist and so must go with the match.
struct AddedByMatch {};
struct KeptForTheRun {};
}  // namespace vorl::phase_test

namespace {

// A game folder with one map, "tiny": a 10 m floor, its XML and its collision.
fs::path make_game() {
    // The name depends on the process id alone, so a second fixture in the same process would wipe
    // the first one's folder. Fixtures must live one after another.
    fs::path dir = fs::temp_directory_path() / ("vorl-phase-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    map::Map m;
    m.path = "maps/tiny/tiny.kt";
    m.folder = "maps/tiny/";
    m.materials.push_back({"floor", std::nullopt});
    // Coordinates are centimetres: -500 to 500 on x and y gives the 10 m.
    for (auto [x, y] :
         {std::pair{-500.f, -500.f}, {500.f, -500.f}, {500.f, 500.f}, {-500.f, 500.f}})
        m.vertices.push_back({{0, 0}, {0, 0}, {x, y, 0}, {0, 0, 1}});
    m.polygons.push_back({0, 0, 4, 0});
    m.dummies.push_back({"spawn_solo_01", {0, 0, 10}, {1, 0, 0}});
    // The same square as two triangles, split along the diagonal from (-500, -500) to (500, 500)
    // and both wound the same way.
    std::vector<col::Face> faces = {{{-500, -500, 0}, {500, -500, 0}, {500, 500, 0}},
                                    {{-500, -500, 0}, {500, 500, 0}, {-500, 500, 0}}};
    auto kt = map::write_kt(m);
    auto xml = map::write_map_xml(m);
    auto col_bytes = col::write(faces);
    // Entries start at tiny/ because the archive itself is named maps.pex; together they answer to
    // maps/tiny/, the path a loose file has to use to replace one of them.
    std::vector<pex::ArchiveFile> files = {
        {"tiny/tiny.kt", kt},
        {"tiny/tiny.kt.xml", pex::Bytes(xml.begin(), xml.end())},
        {"tiny/tiny.kt.col", col_bytes},
    };
    auto archive = pex::write_archive(files);
    EXPECT_TRUE(archive);
    std::ofstream(dir / "maps.pex", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive->data()),
               static_cast<std::streamsize>(archive->size()));
    return dir;
}

struct Fixture {
    App app;
    fs::path dir = make_game();
    // `spoil` may change the game folder before it is opened.
    Fixture(std::optional<std::string> map_name, bool screenshot,
            const std::function<void(const fs::path&)>& spoil = {}) {
        if (spoil) spoil(dir);
        auto index = pex::open(dir);
        EXPECT_TRUE(index) << (index ? "" : index.error().text);
        // A sixtieth of a second in nanoseconds, so game time advances evenly whatever the sleeps
        // in the loops below really take.
        app.insert_resource(TimeUpdateStrategy{16'666'667});
        app.insert_resource(phase::Mount{*index, dir});
        phase::Launch launch;
        launch.setup.map = map_name;
        app.insert_resource(launch);
        // The presence of view::Shot is what makes this a screenshot run: a failed load then ends
        // in an exit code instead of the menu.
        if (screenshot) app.insert_resource(view::Shot{"x.png"});
        app.add_plugins(phase::PhasePlugin{});
        phase::MatchApp::init_match_resource<phase_test::Score>(app);
        // Registered twice on purpose; the teardown must still list the type once, which the count
        // of 3 in MatchScope::removed checks.
        phase::MatchApp::match_resource<phase_test::AddedByMatch>(app);
        phase::MatchApp::match_resource<phase_test::AddedByMatch>(app);  // once is enough
    }
    ~Fixture() { fs::remove_all(dir); }
    phase::Screen screen() { return app.world().resource<State<phase::Screen>>()->get(); }
    // Runs frames until the state is reached (or gives up).
    bool run_until(phase::Screen s, int frames = 600) {
        // The state is tested before each update, so no extra frame runs once it is reached. At
        // the fixed step 600 frames are 10 s of game time, while the sleep lets at least 0.6 s of
        // real time pass for the loading.
        for (int i = 0; i < frames; ++i) {
            if (screen() == s) return true;
            app.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Catches a state that was reached by the very last update.
        return screen() == s;
    }
};

}  // namespace

TEST(Phases, LoadingEntersTheMatchAndLeavingResetsAndTearsDown) {
    Fixture f("tiny", false);
    ASSERT_TRUE(f.run_until(phase::Screen::Match));
    World& w = f.app.world();
    EXPECT_TRUE(w.contains_resource<level::Level>());
    EXPECT_TRUE(w.contains_resource<col::MapCollision>());
    EXPECT_EQ(w.resource<level::Level>()->map.dummies.size(), 1u);

    w.resource_mut<phase_test::Score>()->kills = 5;
    w.insert_resource(phase_test::AddedByMatch{});
    w.insert_resource(phase_test::KeptForTheRun{});
    Entity thing = w.spawn(phase_test::AddedByMatch{});
    Entity kept = w.spawn(phase::Persist{});
    w.resource_mut<Messages<phase::Leave>>()->write({false});
    ASSERT_TRUE(f.run_until(phase::Screen::Menu));
    EXPECT_EQ(w.resource<phase_test::Score>()->kills, 0);            // reset to its default
    EXPECT_FALSE(w.contains_resource<phase_test::AddedByMatch>());   // removed by the teardown
    EXPECT_TRUE(w.contains_resource<phase_test::KeptForTheRun>());   // not the match's
    EXPECT_EQ(w.resource<phase::MatchScope>()->removed.size(), 3u);  // the map, its collision, ours
    EXPECT_FALSE(w.contains_resource<level::Level>());
    EXPECT_FALSE(w.alive(thing));
    EXPECT_TRUE(w.alive(kept));

    // Menu -> loading -> match again.
    w.resource_mut<phase::Launch>()->setup.map = "tiny";
    // Launch is filled in before this request because loading takes the map name from it.
    w.resource_mut<NextState<phase::Screen>>()->set(phase::Screen::Loading);
    ASSERT_TRUE(f.run_until(phase::Screen::Match));
    EXPECT_TRUE(w.contains_resource<level::Level>());
}

// A map the command line names that is not there ends a screenshot run with 2; a map that is
// there but damaged (here its collision, a loose file over the archive's) with 1.
TEST(Phases, LoadingFailureInScreenshotModeExitsWithTwoOrOneForDamagedData) {
    const auto damaged_collision = [](const fs::path& dir) {
        fs::create_directories(dir / "maps/tiny");
        std::ofstream(dir / "maps/tiny/tiny.kt.col") << "not a collision file";
    };
    // The tuple type is spelled out because a braced list needs one common type, and a bare {} or
    // a lambda gives none. The empty function leaves the game folder as it was made.
    for (const auto& [map, spoil, expected] :
         {std::tuple<const char*, std::function<void(const fs::path&)>, int>{"nowhere", {}, 2},
          {"tiny", damaged_collision, 1}}) {
        Fixture f(map, true, spoil);
        std::optional<int> code;
        for (int i = 0; i < 600 && !code; ++i) {
            f.app.update();
            code = f.app.should_exit();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // If no exit code arrives in 600 frames, code stays empty, which equals no int, so a hang
        // fails here too.
        EXPECT_EQ(code, expected) << map;
    }
}

TEST(Phases, LoadingFailureOtherwiseClearsTheMapAndOpensTheMenu) {
    Fixture f("nowhere", false);
    ASSERT_TRUE(f.run_until(phase::Screen::Menu));
    EXPECT_FALSE(f.app.world().resource<phase::Launch>()->setup.map);
    // The reason waits for the menu to show it.
    const auto* failed = f.app.world().resource<phase::LoadFailed>();
    // Checked before use, since the pointer is null when the resource is absent.
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->reason, "no map named nowhere; the game folder has the maps tiny");
}

TEST(Phases, ShotFrameIsUndecidedWhileLoadingAndTimedOnEntry) {
    Fixture f("tiny", true);
    ASSERT_TRUE(f.run_until(phase::Screen::Loading));
    EXPECT_EQ(f.app.world().resource<view::Shot>()->shot_frame, view::kUndecided);
    ASSERT_TRUE(f.run_until(phase::Screen::Match));
    const auto* shot = f.app.world().resource<view::Shot>();
    // 60 * 2.0 s is 120 frames after entry. This holds because run_until returns without another
    // update, so frame still has its value from the entry.
    EXPECT_EQ(shot->shot_frame, shot->frame + 120u);  // round(60 * (0.5 + 1.5))
}

TEST(PreviewImage, ReadFromTheProfileFolderOnly) {
    fs::path dir = fs::temp_directory_path() / ("vorl-preview-" + std::to_string(::getpid()));
    fs::create_directories(dir / "previews");
    auto png = engine::image::encode_png_rgb(engine::image::solid(4, 2, 10, 20, 30));
    ASSERT_TRUE(png);
    std::ofstream(dir / "previews" / "arena.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    // A valid picture one level above previews, so the refusal of "../secret" below comes from its
    // name and not from a missing or broken file.
    std::ofstream(dir / "secret.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    std::ofstream(dir / "previews" / "broken.png") << "not a picture";
    Assets<engine::image::Image> images;
    // This file is not created; the loader only needs the folder that would hold it.
    fs::path profile = dir / "profile.txt";
    auto h = phase::load_preview_image(profile, "arena", images);
    ASSERT_TRUE(h);
    EXPECT_EQ(images.get(*h)->width, 4u);
    EXPECT_FALSE(phase::load_preview_image(std::nullopt, "arena", images));
    EXPECT_FALSE(phase::load_preview_image(profile, "missing", images));
    EXPECT_FALSE(phase::load_preview_image(profile, "broken", images));
    EXPECT_FALSE(phase::load_preview_image(profile, "../secret", images));
    fs::remove_all(dir);
}

// The job's step after the map sees the level and its collision, before the characters' step;
// what it inserts reaches the match, and its failure is the loading's.
TEST(Phases, TheMapStepFollowsTheMapWithItsLevelAndCollision) {
    {  // one game folder at a time
        Fixture f("tiny", false);
        // Shared ownership, because the steps are stored in the App and append to the string while
        // frames run.
        auto order = std::make_shared<std::string>();
        auto& steps = f.app.world().init_resource<phase::LoadSteps>();
        // The step records "?" instead of "map " if the level or collision is absent or the dummy
        // was lost, so one string comparison checks both order and content.
        steps.map = [order](phase::LoadContext& ctx, phase::LoadResult& out) -> Result<> {
            *order +=
                ctx.level && ctx.collision && ctx.level->map.dummies.size() == 1 ? "map " : "?";
            // A step is handed no World. It queues a function here, which is run with the World
            // later and makes the resource visible to the match.
            out.inserts.push_back([](World& w, const phase::Launch&) {
                w.insert_resource(phase_test::AddedByMatch{});
            });
            return {};
        };
        steps.characters = [order](phase::LoadContext&, phase::LoadResult&) -> Result<> {
            *order += "characters";
            return {};
        };
        ASSERT_TRUE(f.run_until(phase::Screen::Match));
        EXPECT_EQ(*order, "map characters");
        EXPECT_TRUE(f.app.world().contains_resource<phase_test::AddedByMatch>());
    }
    Fixture failing("tiny", false);
    failing.app.world().init_resource<phase::LoadSteps>().map = [](phase::LoadContext&,
                                                                   phase::LoadResult&) -> Result<> {
        // The step's text comes out behind the map's name, and the run ends in the menu just as it
        // does for a map that does not exist.
        return Error(ErrorKind::InvalidData, "no graph");
    };
    testing::internal::CaptureStderr();
    ASSERT_TRUE(failing.run_until(phase::Screen::Menu));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("tiny: no graph"), std::string::npos);
}
