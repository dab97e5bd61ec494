// The music: the track list, the choice of a match's track, the cross-fade and the volume
// settings of every sound.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/audio.hpp"
#include "engine/audio/fixtures.hpp"
#include "gfx/settings/settings.hpp"
#include "music/detail/systems.hpp"
#include "support/systems.hpp"

namespace vorl::music {
namespace {

namespace ea = engine::audio;
using test_support::add_system;

// Starts from an empty index, so the overlay entries are the whole data set a test sees.
pex::Index index_of(std::vector<std::pair<std::string, pex::OverlayEntry>> entries) {
    return pex::with_overlay(pex::Index{}, std::move(entries));
}
pex::OverlayEntry bytes(std::vector<std::uint8_t> b) {
    return {pex::OverlayKind::Contents, std::make_shared<const pex::Bytes>(std::move(b))};
}
// The data is WAV whatever extension the entry is given: the .ogg entries below carry it too.
std::vector<std::uint8_t> track_file(float seconds = 0.5f) {
    return fixtures::wav(fixtures::tone(seconds));
}

TEST(Tracks, EntryNames) {
    // A name is the path below sound/bgm/ with just the last extension cut off, so "a/b.c.mp3"
    // gives "a/b.c" and a bare ".ogg" gives an empty name that still counts as a track. Extensions
    // match by case, and .wav is not one of them.
    const struct {
        const char* entry;
        const char* name;  // nullptr: no track
    } cases[] = {{"sound/bgm/intro.ogg", "intro"}, {"sound/bgm/a/b.c.mp3", "a/b.c"},
                 {"sound/bgm/.ogg", ""},           {"sound/bgm/x.OGG", nullptr},
                 {"sound/bgm/x.wav", nullptr},     {"sound/bgm/x", nullptr},
                 {"sound/effect/x.ogg", nullptr},  {"sound/bgm/", nullptr}};
    for (const auto& c : cases) {
        const auto t = track_of_entry(c.entry);
        EXPECT_EQ(t.has_value(), c.name != nullptr) << c.entry;
        // A case where only one side has a name has already failed above; this guard keeps it from
        // dereferencing an empty optional or a null name.
        if (t && c.name) {
            EXPECT_EQ(t->name, c.name) << c.entry;
        }
    }
}

TEST(Tracks, SortedByNameThenPathWithoutMissingPacks) {
    // Four entries give three tracks: NotInPacks drops "a", while BrowserOnly keeps "b" though it
    // has no contents. The two records named "x" both stay, and the path decides their order.
    const auto data = index_of({{"sound/bgm/x.ogg", bytes(track_file())},
                                {"sound/bgm/x.mp3", bytes({1, 2, 3})},
                                {"sound/bgm/a.ogg", {pex::OverlayKind::NotInPacks, nullptr}},
                                {"sound/bgm/b.ogg", {pex::OverlayKind::BrowserOnly, nullptr}}});
    const auto tracks = collect_tracks(data);
    // An assertion that ends the test, because the lines below index the vector.
    ASSERT_EQ(tracks.size(), 3u);
    EXPECT_EQ(tracks[0].name, "b");
    EXPECT_EQ(tracks[1].path, "sound/bgm/x.mp3");
    EXPECT_EQ(tracks[2].path, "sound/bgm/x.ogg");
    // The first record of the name is the one read: the .mp3 here, which does not decode.
    const Want x = list_tracks(data, "x", false);
    EXPECT_EQ(x.track, "x");
    EXPECT_FALSE(x.bytes);
    // An unknown name still gives a Want: it has no bytes, but the once flag is passed through.
    const Want missing = list_tracks(data, "nothing", true);
    EXPECT_FALSE(missing.bytes);
    EXPECT_TRUE(missing.once);
}

TEST(Tracks, ProbingDecodesAndRejectsSilence) {
    // Three seconds are 132,300 samples at 44,100 Hz, more than the probe reads, so the probed and
    // the full duration must differ: about 2.18 s against 3 s.
    const ea::Bytes good = fixtures::shared(track_file(3.0f));
    const audio::ClipFacts facts = audio::decode_clip(good, good->size(), true);
    EXPECT_TRUE(facts.valid);
    EXPECT_EQ(facts.channels, 1);
    EXPECT_EQ(facts.sample_rate, 44100u);
    EXPECT_NEAR(facts.duration, 96000.0f / 44100.0f, 1e-3f);  // the probe stops at 96,000
    EXPECT_NEAR(audio::decode_clip(good, good->size(), false).duration, 3.0f, 1e-3f);
    // A well-formed file with no samples in it: decoding must report it as invalid rather than as
    // a clip of zero length.
    const ea::Bytes empty = fixtures::shared(track_file(0.0f));
    EXPECT_FALSE(audio::decode_clip(empty, empty->size(), true).valid);
    EXPECT_FALSE(audio::decode_clip(good, good->size() - 1, true).valid);  // wrong length
}

// A world with just what the choice of a track needs: a level, made of a map folder and the index
// of its tracks, and an empty Want to write to. There are no rules and no clock until a test
// inserts them, so the first run falls to the hash of the folder.
struct Chooser {
    engine::World w;
    test_support::Sys sys;
    explicit Chooser(std::vector<std::string> names, std::string folder = "maps/a/") {
        std::vector<std::pair<std::string, pex::OverlayEntry>> entries;
        for (const auto& n : names)
            entries.push_back({"sound/bgm/" + n + ".ogg", bytes(track_file())});
        map::Map m;
        m.folder = std::move(folder);
        w.insert_resource(level::Level{std::move(m), index_of(std::move(entries))});
        w.insert_resource(Want{});
        sys = add_system(w, &choose);
    }
    std::string wanted() { return w.resource<Want>()->track; }
};

TEST(TrackChoice, HashOfTheMapFolderModesAndTheEnd) {
    // FNV-1a worked out byte by byte: "" is the offset basis, "maps/a/" 0x1417B1C3 (3 mod 4),
    // "maps/mansion/" 0xD6A0F929 (4 mod 5).
    EXPECT_EQ(fnv1a(""), 0x811C9DC5u);
    EXPECT_EQ(fnv1a("maps/a/"), 0x1417B1C3u);
    EXPECT_EQ(fnv1a("maps/mansion/"), 0xD6A0F929u);
    // The hash modulo the number of tracks is the position in the sorted list: 4 of five tracks is
    // "e", and below, 3 of four is "d".
    Chooser five({"a", "b", "c", "d", "e"}, "maps/mansion/");
    five.sys.run();
    EXPECT_EQ(five.wanted(), "e");
    Chooser c({"a", "b", "c", "d"});
    c.sys.run();
    EXPECT_EQ(c.wanted(), "d");
    ASSERT_TRUE(c.w.resource<Want>()->bytes);
    // The same choice again does not touch the resource.
    bool changed = false;
    // Change detection is relative to the watcher's own last run. The first run therefore sees the
    // write made by the choice and sets the baseline; the second one reports only what happened
    // after it.
    auto watch =
        add_system(c.w, [&changed](engine::Res<Want> want) { changed = want.is_changed(); });
    watch.run();
    EXPECT_TRUE(changed);
    c.sys.run();
    watch.run();
    EXPECT_FALSE(changed);

    // The mode takes precedence over the folder's hash, which would still give "d" here.
    session::Rules rules;
    rules.mode = session::Quest;
    c.w.insert_resource(rules);
    c.sys.run();
    EXPECT_EQ(c.wanted(), "trance mission_tmix");  // wanted though the data set lacks it
    EXPECT_FALSE(c.w.resource<Want>()->bytes);
    c.w.resource_mut<session::Rules>()->mode = session::Tournament;
    c.sys.run();
    EXPECT_EQ(c.wanted(), "leagueloop");
    // The mode is still Tournament, so this also shows that a result on the clock outranks the
    // mode.
    session::Clock clock;
    clock.result = "DEFEAT";
    c.w.insert_resource(clock);
    c.sys.run();
    EXPECT_EQ(c.wanted(), "fin");
    EXPECT_TRUE(c.w.resource<Want>()->once);
}

TEST(TrackChoice, NoTracksKeepsTheMenuMusic) {
    // With an empty list there is no count to take the hash modulo, so the choice must leave Want
    // as it stands, on repeated runs too.
    Chooser c({});
    c.w.resource_mut<Want>()->track = "vorlmatching";
    c.sys.run();
    c.sys.run();
    EXPECT_EQ(c.wanted(), "vorlmatching");
}

// A world with the music's playback and fade, its wall clock stepped by hand.
struct Player {
    engine::World w;
    test_support::Sys play_sys, fade_sys;
    Player() {
        w.insert_resource(Want{});
        w.insert_resource(engine::Assets<ea::AudioClip>{});
        w.insert_resource(engine::Time<engine::Real>{});
        play_sys = add_system(w, &play);
        fade_sys = add_system(w, &fade);
    }
    // Replaces the wanted track and runs the playback once, then adds sinks by hand as no audio
    // engine runs here. Voices that already have a sink keep it, and with it the volume the fade
    // has set.
    void want(const char* track) {
        *w.resource_mut<Want>() = Want{track, fixtures::shared(track_file()), false};
        play_sys.run();
        // The engine gives a playing entity its sink.
        for (auto e : w.entities())
            if (w.get<Voice>(e) && !w.get<ea::AudioSink>(e)) w.insert(e, ea::AudioSink{});
    }
    // Advances the clock in steps of 0.1 s, given in nanoseconds, and runs the fade after each
    // one. Rounding keeps a product just under a whole number from losing a step. The playback
    // system does not run here.
    void seconds(float s) {
        for (int i = 0; i < int(std::lround(s * 10)); ++i) {
            w.resource_mut<engine::Time<engine::Real>>()->advance_by(100'000'000);
            fade_sys.run();
        }
    }
    // (level, sink volume) of each music entity, oldest first.
    std::vector<std::pair<float, float>> voices() {
        // Needs a sink on every voice, which want() provides; the volume is read without a null
        // check.
        std::vector<std::pair<float, float>> out;
        for (auto e : w.entities())
            if (const auto* v = w.get<Voice>(e))
                out.emplace_back(v->level, w.get<ea::AudioSink>(e)->volume);
        return out;
    }
};

TEST(MusicFade, CrossFadesOverTwoSecondsOfWallClock) {
    Player p;
    p.want("one");
    p.seconds(2.0f);
    ASSERT_EQ(p.voices().size(), 1u);
    EXPECT_NEAR(p.voices()[0].first, 1.0f, 1e-4f);
    EXPECT_NEAR(p.voices()[0].second, 0.5f, 1e-4f);  // the music setting without a profile
    // The old voice starts down from 1 as the new one starts up from 0, each by 0.5 a second, so
    // they meet at 0.5 after one second.
    p.want("two");
    p.seconds(1.0f);
    auto v = p.voices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0].first, 0.5f, 1e-4f);
    EXPECT_NEAR(v[1].first, 0.5f, 1e-4f);
    // A third track now: the voice fading in turns back from 0.5 and is gone a second later.
    p.want("three");
    // Over this second "one" and "two" both fall from 0.5 to 0 and are removed, while "three"
    // climbs to 0.5, which leaves a single voice.
    p.seconds(0.5f);
    p.seconds(0.5f);
    v = p.voices();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].first, 0.5f, 1e-4f);
    p.seconds(1.0f);
    EXPECT_NEAR(p.voices()[0].first, 1.0f, 1e-4f);
}

// A sink that the engine gives the voice late, at its default full volume, takes level x m at
// once: half-way in at the default 0.5, 0.25.
TEST(MusicFade, ALateSinkTakesTheLevelTimesTheSetting) {
    Player p;
    p.want("one");
    p.seconds(1.0f);
    for (auto e : p.w.entities())
        if (p.w.get<Voice>(e)) p.w.insert(e, ea::AudioSink{});
    // A step of zero length replaces the last 0.1 s step, which would otherwise count again and
    // lift the level to 0.55.
    p.w.resource_mut<engine::Time<engine::Real>>()->advance_by(0);
    p.fade_sys.run();  // no time has passed: the level stays 0.5
    ASSERT_EQ(p.voices().size(), 1u);
    EXPECT_NEAR(p.voices()[0].first, 0.5f, 1e-4f);
    EXPECT_NEAR(p.voices()[0].second, 0.25f, 1e-4f);
}

TEST(MusicFade, EmptyTrackDoesNothingAndScreenshotsSpawnNothing) {
    Player p;
    p.want("one");
    *p.w.resource_mut<Want>() = Want{};
    p.play_sys.run();
    p.seconds(1.0f);
    EXPECT_EQ(p.voices().size(), 1u);
    EXPECT_EQ(p.voices()[0].first, 0.5f);  // still fading in: the old music was not sent away
    // The mere presence of this resource keeps playback from spawning a voice, even for a new
    // track with valid bytes.
    p.w.insert_resource(view::Shot{});
    p.want("two");
    EXPECT_EQ(p.voices().size(), 1u);
}

profile::Profile volumes(float music, float effects, float announcer) {
    profile::Profile p;
    p.graphics.sliders[gfx::kMusic] = music;
    p.graphics.sliders[gfx::kEffects] = effects;
    p.graphics.sliders[gfx::kAnnouncer] = announcer;
    return p;
}

TEST(VolumeLevels, NewSoundsAndProfileChangesKeepEachSoundsOwnVolume) {
    engine::World w;
    w.insert_resource(volumes(0.5f, 0.6f, 0.8f));
    // The observer has to be in place before the spawns, since it acts at the moment the settings
    // are added.
    engine::App::observe<engine::OnAdd<ea::PlaybackSettings>>(w, &level_new);
    ea::PlaybackSettings quiet = ea::PlaybackSettings::despawn();
    quiet.volume = ea::Volume::linear(0.5f);
    ea::PlaybackSettings loud = ea::PlaybackSettings::despawn();
    loud.volume = ea::Volume::decibels(6.0f);
    // Narration selects the announcer slider, Voice exempts an entity from scaling, and a sound
    // with neither follows the effects slider.
    const auto line = w.spawn(ea::PlaybackSettings::despawn(), Narration{});
    const auto effect = w.spawn(ea::PlaybackSettings::despawn());
    const auto half = w.spawn(quiet);
    const auto db = w.spawn(loud);
    const auto music = w.spawn(ea::PlaybackSettings::despawn(), Voice{});
    w.flush_commands();
    EXPECT_FLOAT_EQ(w.get<ea::PlaybackSettings>(line)->volume.value, 0.8f);
    EXPECT_FLOAT_EQ(w.get<ea::PlaybackSettings>(effect)->volume.value, 0.6f);
    // The sound's own volume times the slider: 0.5 x 0.6.
    EXPECT_FLOAT_EQ(w.get<ea::PlaybackSettings>(half)->volume.value, 0.3f);
    // A volume in decibels stays in decibels, so the slider is added as a gain: 6 - 4.44 gives
    // about 1.56 dB.
    EXPECT_NEAR(w.get<ea::PlaybackSettings>(db)->volume.value, 6.0f + 20 * std::log10(0.6f), 1e-3f);
    // Music is left alone here because the fade multiplies in the music setting itself; scaling it
    // here as well would apply the setting twice.
    EXPECT_FLOAT_EQ(w.get<ea::PlaybackSettings>(music)->volume.value, 1.0f);

    // The sinks start at full volume, so the values checked below come from the system. One sound
    // gets a spatial sink to cover both kinds.
    for (auto e : {line, effect, half, music}) w.insert(e, ea::AudioSink{});
    w.insert(db, ea::SpatialAudioSink{});
    auto sys = add_system(w, &levels);
    w.resource_mut<profile::Profile>()->graphics.sliders[gfx::kEffects] = 0.5f;
    sys.run();
    EXPECT_FLOAT_EQ(w.get<ea::AudioSink>(line)->volume, 0.8f);
    EXPECT_FLOAT_EQ(w.get<ea::AudioSink>(effect)->volume, 0.5f);
    // The new slider applies to the sound's own volume, 0.5 x 0.5. Scaling the already scaled 0.3
    // would give 0.15, and the error would grow with each change.
    EXPECT_FLOAT_EQ(w.get<ea::AudioSink>(half)->volume, 0.25f);
    // Sinks hold a linear factor, so the 6 dB are converted first: 10^(6/20) is about 1.995, and
    // half of that about 0.998.
    EXPECT_NEAR(w.get<ea::SpatialAudioSink>(db)->volume, 0.5f * std::pow(10.0f, 0.3f), 1e-4f);
    EXPECT_FLOAT_EQ(w.get<ea::AudioSink>(music)->volume, 1.0f);  // left to the fade

    // Without a profile effects and lines play at their own volume.
    engine::World bare;
    engine::App::observe<engine::OnAdd<ea::PlaybackSettings>>(bare, &level_new);
    const auto plain = bare.spawn(quiet);
    const auto spoken = bare.spawn(ea::PlaybackSettings::despawn(), Narration{});
    bare.flush_commands();
    EXPECT_FLOAT_EQ(bare.get<ea::PlaybackSettings>(plain)->volume.value, 0.5f);
    EXPECT_FLOAT_EQ(bare.get<ea::PlaybackSettings>(spoken)->volume.value, 1.0f);
}

}  // namespace
}  // namespace vorl::music
