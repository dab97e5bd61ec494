// Cue playback: the playable test, the clip cache, names and variants, the hearing distance, the
// cap of live sounds, the expiry, and the surface under a point.
#include <gtest/gtest.h>

#include "audio/audio.hpp"
#include "music/voice/voice.hpp"
#include "sound_world.hpp"

namespace vorl::audio {
namespace {

using sound_test::clip;
using sound_test::cue_files;
using sound_test::SoundWorld;
using test_support::add_system;

std::vector<std::uint8_t> riff(std::vector<std::uint8_t> chunks) {
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

TEST(PlayableClip, OggOrIntegerPcmWaveOnly) {
    std::vector<std::uint8_t> float_wav = clip();
    float_wav[20] = 3;  // format tag 3: IEEE float
    const std::vector<std::uint8_t> fmt_pcm = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    // An odd-sized chunk is padded to an even length before the next one.
    std::vector<std::uint8_t> padded = {'j', 'u', 'n', 'k', 1, 0, 0, 0, 'x', 0};
    padded.insert(padded.end(), fmt_pcm.begin(), fmt_pcm.end());
    // A chunk size near 4 GiB must end the walk, not wrap it round into the file.
    std::vector<std::uint8_t> huge = {'j', 'u', 'n', 'k', 0xF4, 0xFF, 0xFF, 0xFF};
    huge.insert(huge.end(), fmt_pcm.begin(), fmt_pcm.end());
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool playable;
    } cases[] = {
        {"pcm wav", clip(), true},
        {"float wav", float_wav, false},
        {"bare OggS", {'O', 'g', 'g', 'S'}, true},
        {"three bytes", {'O', 'g', 'g'}, false},
        {"mp3", {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0, 0, 0, 0, 0, 0, 0}, false},
        {"padded chunk", riff(padded), true},
        {"wrapping chunk size", riff(huge), false},
        {"fmt tag past the end", riff({'f', 'm', 't', ' ', 16, 0, 0, 0, 1}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(playable_header(c.bytes), c.playable) << c.what;
}

// Every cue request of one run, through the playback entry point.
struct Request {
    std::string name;
    bool flat = false;
    glm::vec3 at{0.0f};
};
test_support::Sys requester(SoundWorld& s, std::vector<Request>& requests) {
    return add_system(s.w, [&requests](Sfx sfx) {
        for (const Request& r : requests) play_named(sfx, r.name, r.flat, r.at);
        requests.clear();
    });
}

// Probing a clip tells its channels, its rate and its length.
TEST(PlayableClip, ProbingTellsChannelsRateAndLength) {
    const auto bytes = fixtures::shared(fixtures::wav(fixtures::tone(0.5f, 440.0f, 2, 22050)));
    const ClipFacts facts = decode_clip(bytes, bytes->size(), false);
    EXPECT_TRUE(facts.valid);
    EXPECT_EQ(facts.channels, 2u);
    EXPECT_EQ(facts.sample_rate, 22050u);
    EXPECT_NEAR(facts.duration, 0.5f, 1e-3f);
}

TEST(CuePlayback, NamesVariantsDistanceAndScreenshotLines) {
    SoundWorld s(cue_files({"man_fs_l", "x", "x_2d", "far", "near", "flatcue", "nar05", "nar123"}));
    s.sounds().cues["near"] = {10.0f, false};
    s.sounds().cues["flatcue"] = {10.0f, true};
    s.shot();
    s.camera({0, 0, 0});
    std::vector<Request> requests = {
        {"Sound/Effect/Man_FS_L", false, {1, 0, 0}},
        {"x", true},
        {"x", false, {1, 0, 0}},
        {"far", false, {40, 0, 0}},
        {"far", false, {40.01f, 0, 0}},
        {"near", false, {0, 10, 0}},
        {"near", false, {0, 0, 10.01f}},
        {"flatcue", false, {100, 0, 0}},
        {"sound/", false},
    };
    auto sys = requester(s, requests);
    auto lines = sound_test::run_logged(sys);
    EXPECT_EQ(
        sound_test::cues_of(lines),
        (std::vector<std::string>{"man_fs_l", "x_2d (2D)", "x", "far", "near", "flatcue (2D)"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "no playable sound "), 1);

    // The empty key is reported once; narration lines are flat with two digits at least.
    auto narrate_sys = add_system(s.w, [](Sfx sfx) {
        play_named(sfx, "x/", false, glm::vec3(0.0f));
        narrate(sfx, 5);
        narrate(sfx, 123);
    });
    lines = sound_test::run_logged(narrate_sys);
    EXPECT_EQ(lines, (std::vector<std::string>{"sfx nar05 (2D)", "sfx nar123 (2D)"}));
}

TEST(CuePlayback, WithoutOneCameraNothingIsCulled) {
    SoundWorld s(cue_files({"far"}));
    s.shot();
    std::vector<Request> requests = {{"far", false, {500, 0, 0}}};
    auto sys = requester(s, requests);
    EXPECT_EQ(sound_test::cues_of(sound_test::run_logged(sys)).size(), 1u);
    s.camera({0, 0, 0});
    s.camera({1, 0, 0});
    requests = {{"far", false, {500, 0, 0}}};
    EXPECT_EQ(sound_test::cues_of(sound_test::run_logged(sys)).size(), 1u);
}

TEST(ClipCache, AClipThatPassesTheHeaderButDoesNotDecodeIsReportedOnce) {
    std::vector<std::uint8_t> broken = clip();
    broken[22] = 0;  // no channels: the header test passes, the decoder refuses it
    SoundWorld s({{"sound/effect/broken.wav", broken}, {"sound/effect/good.wav", clip(0.25f)}});
    auto& assets = *s.w.resource_mut<engine::Assets<engine::audio::AudioClip>>();
    const pex::Index data = s.w.resource<level::Level>()->data;
    engine::set_log_level(engine::LogLevel::Info);
    engine::LogCapture cap;
    engine::capture_log_lines(&cap);
    EXPECT_FALSE(sound_handle(s.sounds(), data, assets, "broken"));
    EXPECT_FALSE(sound_handle(s.sounds(), data, assets, "broken"));
    const auto good = sound_handle(s.sounds(), data, assets, "good");
    engine::capture_log_lines(nullptr);
    EXPECT_EQ(cap.err, "audio: no playable sound broken\n");
    ASSERT_TRUE(s.sounds().clips.count("broken"));
    EXPECT_FALSE(s.sounds().clips.at("broken"));
    ASSERT_TRUE(good);
    EXPECT_EQ(sound_handle(s.sounds(), data, assets, "good"), good);  // cached
    EXPECT_NEAR(s.sounds().lengths.at("good"), 0.25f, 0.001f);
}

TEST(LiveSounds, ABurstKeepsToTheCap) {
    SoundWorld s(cue_files({"c"}));
    for (int i = 0; i < 47; ++i) s.w.spawn(Expires{100.0f});
    std::vector<Request> requests = {{"c"}, {"c"}, {"c"}};
    auto sys = requester(s, requests);
    sys.run();
    EXPECT_EQ(s.count_live(), 48u);  // the queued spawns of the run count as well
    requests = {{"c"}};
    sys.run();
    EXPECT_EQ(s.count_live(), 48u);
    for (auto e : s.w.entities())
        if (s.w.get<Expires>(e)) {
            s.w.despawn(e);
            break;
        }
    requests = {{"c"}, {"c"}};
    sys.run();
    EXPECT_EQ(s.count_live(), 48u);
}

TEST(LiveSounds, ASoundLastsAsLongAsItsClipAndNarrationIsMarked) {
    SoundWorld s({{"sound/effect/long.wav", clip(12.0f)}, {"sound/effect/nar07.wav", clip(0.5f)}});
    s.at(3.0);
    std::vector<Request> requests = {{"long", false, {1, 2, 3}}, {"nar07", true}};
    auto sys = requester(s, requests);
    sys.run();
    std::vector<std::pair<float, bool>> spawned;  // expiry, narration
    for (auto e : s.w.entities()) {
        const auto* x = s.w.get<Expires>(e);
        if (!x) continue;
        spawned.emplace_back(x->at, s.w.get<music::Narration>(e) != nullptr);
        const auto* settings = s.w.get<engine::audio::PlaybackSettings>(e);
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->mode, engine::audio::PlaybackMode::Despawn);
        EXPECT_EQ(settings->spatial, !spawned.back().second);
    }
    std::sort(spawned.begin(), spawned.end());
    ASSERT_EQ(spawned.size(), 2u);
    EXPECT_NEAR(spawned[0].first, 3.0f + 0.5f + 0.5f, 0.01f);
    EXPECT_TRUE(spawned[0].second);
    EXPECT_NEAR(spawned[1].first, 3.0f + 12.0f + 0.5f, 0.01f);  // not cut off after 10 s
    EXPECT_FALSE(spawned[1].second);
}

// A metal floor 4 x 4 m at height 0 and a wooden wall at x = 1, in the map's centimetres.
map::Map floor_and_wall() {
    map::Map m;
    m.materials = {{"floor_mt_met"}, {"wall_mt_wod"}};
    const glm::vec3 cm[] = {{-200, -200, 0},  {200, -200, 0},  {200, 200, 0},   {-200, 200, 0},
                            {100, -200, -50}, {100, 200, -50}, {100, 200, 300}, {100, -200, 300}};
    for (glm::vec3 p : cm) m.vertices.push_back({{}, {}, p, {}});
    m.polygons = {{0, 0, 4, 0}, {1, 4, 4, 0}};
    return m;
}

TEST(Surfaces, TheNearestPlaneUnderThePoint) {
    SoundWorld s({}, floor_and_wall());
    index_surfaces(s.w.resource<level::Level>()->map, s.sounds().polys, s.sounds().grid);
    const Sounds& t = s.sounds();
    EXPECT_EQ(surface_at(t, {0, 0.15f, 0}), 0);
    EXPECT_EQ(surface_at(t, {0, 0.1f, 0}), 2);
    EXPECT_EQ(surface_at(t, {0, -0.1f, 0}), 2);
    EXPECT_EQ(surface_at(t, {0.95f, 0.5f, 0}), 3);   // the wall beside the point
    EXPECT_EQ(surface_at(t, {0.97f, 0.05f, 0}), 3);  // the wall is nearer than the floor
    EXPECT_EQ(surface_at(t, {0.97f, 0.05f, 0}, glm::vec3(0, -1, 0)), 2);  // looking down
    EXPECT_EQ(surface_at(t, {3, 0.05f, 0}), 0);                           // beside the floor
    EXPECT_EQ(surface_at(t, {-2.05f, 0.05f, 0}), 0);  // just past its edge, in its cells
    EXPECT_EQ(surface_at(t, {-1.95f, 0.05f, 1.95f}), 2);
}

// A glass tile of 0.5 x 0.5 m: the normal of a small polygon is a unit vector too, so a point
// 0.3 m above the tile is not on it.
TEST(Surfaces, ASmallTileIsOnlyUnderAPointNearItsPlane) {
    map::Map m;
    m.materials = {{"tile_mt_gls"}};
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(50, 0, 0), glm::vec3(50, 50, 0)})
        m.vertices.push_back({{}, {}, p, {}});
    m.polygons = {{0, 0, 3, 0}};
    SoundWorld s({}, m);
    index_surfaces(s.w.resource<level::Level>()->map, s.sounds().polys, s.sounds().grid);
    const Sounds& t = s.sounds();
    EXPECT_EQ(surface_at(t, {0.4f, 0.05f, 0.1f}), 8);
    EXPECT_EQ(surface_at(t, {0.4f, -0.1f, 0.1f}), 8);
    EXPECT_EQ(surface_at(t, {0.4f, 0.3f, 0.1f}), 0);
    EXPECT_EQ(surface_at(t, {0.4f, 0.13f, 0.1f}), 0);
}

TEST(Surfaces, VariantKeysFallBack) {
    SoundWorld s;
    auto& files = s.sounds().files;
    EXPECT_EQ(surface_key(s.sounds(), "man_fs_r", 6), "man_fs_r_mt_con");  // none indexed
    files["man_fs_r_mt_con"] = "a";
    files["man_fs_r_mt_snd"] = "b";
    EXPECT_EQ(surface_key(s.sounds(), "man_fs_r", 6), "man_fs_r_mt_snd");
    EXPECT_EQ(surface_key(s.sounds(), "man_fs_r", 8), "man_fs_r_mt_con");  // gls -> met -> con
    files["man_fs_r_mt_snw"] = "c";
    EXPECT_EQ(surface_key(s.sounds(), "man_fs_r", 6), "man_fs_r_mt_snw");
}

}  // namespace
}  // namespace vorl::audio
