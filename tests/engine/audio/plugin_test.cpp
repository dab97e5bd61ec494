/*
 * Drives the audio plugin from spawned entities through to rendered samples, and checks what can
 * be heard. Tests spawn players with playback settings, then call frames(), which steps the app
 * and pulls one block from the output per step, so that game time and sound time advance together.
 * Results are read from the summed energy of each ear, from the sink components found on the
 * entities, and from the output's own voices. A change made in the world can only be heard once a
 * later frames() call has run the app.
 */
#include "engine/audio/audio.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/ecs.hpp"
#include "fixtures.hpp"

using namespace engine;
using namespace engine::audio;

namespace {

// Rounded up to a whole nanosecond: 60 frames come to 1,000,000,020 ns, just over a second.
constexpr int64_t kFrameNs = 16'666'667;
// 48000 / 60 = 800 samples per ear, the same span as kFrameNs; if one is changed without the
// other, sound and app time drift apart.
constexpr size_t kFrameSamples = 800;  // at the loopback's 48 kHz

struct Heard {
    double left = 0.0, right = 0.0;  // sums of squares
    // The comparison is exact, so one nonzero sample is enough, and "not any" means true digital
    // silence.
    bool any() const { return left + right > 0.0; }
};

// An app with the audio plugin on the loopback output, stepping 1/60 s per frame.
class AudioApp : public testing::Test {
protected:
    void SetUp() override { make(OutputKind::Loopback); }

    void make(OutputKind output) {
        app = std::make_unique<App>();
        // A fixed step keeps the tests independent of how fast the machine runs them.
        app->insert_resource(TimeUpdateStrategy{kFrameNs});
        AudioPlugin plugin;
        plugin.output = output;
        app->add_plugins(plugin);
    }

    World& world() { return app->world(); }

    Handle<AudioClip> clip(float seconds) {
        return world().resource_mut<Assets<AudioClip>>()->add(
            AudioClip::from_bytes(fixtures::shared(fixtures::wav(fixtures::tone(seconds)))));
    }

    // Runs frames and renders the sound of each; the first frame's block is skipped as the
    // mixer ramps changes over it.
    Heard frames(int n) {
        // Since the first block is left out, n must be at least 2 for anything to be heard; a call
        // with 1 gives zero sums.
        Heard h;
        // Left and right samples alternate, so 800 per ear need 1600 floats.
        std::vector<float> buf(kFrameSamples * 2);
        for (int i = 0; i < n; ++i) {
            app->update();
            // Rendering follows the update, so the block already reflects what the app did in this
            // frame.
            world().resource_mut<AudioOutput>()->output.render(buf);
            if (i == 0) continue;
            for (size_t k = 0; k < kFrameSamples; ++k) {
                h.left += double(buf[k * 2]) * buf[k * 2];
                h.right += double(buf[k * 2 + 1]) * buf[k * 2 + 1];
            }
        }
        return h;
    }

    std::unique_ptr<App> app;
};

TEST_F(AudioApp, PlaybackModesEndAsTheySay) {
    const Handle<AudioClip> tone = clip(0.2f);
    const Entity once = world().spawn(AudioPlayer{tone}, PlaybackSettings::once());
    const Entity loop = world().spawn(AudioPlayer{tone}, PlaybackSettings::loop());
    const Entity gone = world().spawn(AudioPlayer{tone}, PlaybackSettings::despawn());

    // Three frames are 50 ms, well inside the 0.2 s clip, so all three players are still going.
    EXPECT_TRUE(frames(3).any());
    ASSERT_NE(world().get<AudioSink>(once), nullptr);
    EXPECT_FALSE(world().get<AudioSink>(once)->finished);

    frames(20);  // a third of a second: the 0.2 s clip is over
    EXPECT_FALSE(world().alive(gone));
    ASSERT_TRUE(world().alive(once));
    EXPECT_TRUE(world().get<AudioSink>(once)->finished);
    ASSERT_NE(world().get<AudioSink>(loop), nullptr);
    EXPECT_FALSE(world().get<AudioSink>(loop)->finished);
    EXPECT_TRUE(frames(10).any());  // the loop alone
    EXPECT_EQ(world().resource<AudioOutput>()->output.active_voices(), 1u);
}

TEST_F(AudioApp, SinkChangesReachThePlayingVoice) {
    const Entity e = world().spawn(AudioPlayer{clip(1.0f)}, PlaybackSettings::loop());
    EXPECT_TRUE(frames(3).any());
    world().get_mut<AudioSink>(e)->muted = true;
    EXPECT_FALSE(frames(3).any());
    world().get_mut<AudioSink>(e)->muted = false;
    world().get_mut<AudioSink>(e)->volume = 0.0f;
    EXPECT_FALSE(frames(3).any());
    world().get_mut<AudioSink>(e)->volume = 0.5f;
    EXPECT_TRUE(frames(3).any());

    // A cross-fade step: the voice moves to the new volume over the sink's fade time.
    AudioSink& sink = *world().get_mut<AudioSink>(e);
    // Both fields are set before the next frame, so the plugin meets the new volume together with
    // its fade time.
    sink.volume = 1.0f;
    sink.fade = 1.0f;
    frames(31);  // the change reaches the voice in the first, then half a second passes
    const Output& output = world().resource<AudioOutput>()->output;
    const VoiceId voice = world().resource<AudioOutput>()->playing.at(e).voice;
    // Halfway from 0.5 to 1.0 is 0.75. One frame moves the volume by 0.5 / 60, about 0.008, so the
    // tolerance allows about two frames of slack.
    EXPECT_NEAR(output.volume(voice), 0.75f, 0.02f);
    frames(31);
    EXPECT_FLOAT_EQ(output.volume(voice), 1.0f);
}

TEST_F(AudioApp, DespawningOrRemovingThePlayerSilencesIt) {
    const Handle<AudioClip> tone = clip(1.0f);
    const Entity a = world().spawn(AudioPlayer{tone}, PlaybackSettings::loop());
    const Entity b = world().spawn(AudioPlayer{tone}, PlaybackSettings::loop());
    frames(2);
    world().despawn(a);
    world().remove<AudioPlayer>(b);
    EXPECT_FALSE(frames(3).any());
    EXPECT_EQ(world().resource<AudioOutput>()->output.active_voices(), 0u);
}

TEST_F(AudioApp, SpatialSoundIsHeardThroughTheListenerEntity) {
    PlaybackSettings spatial = PlaybackSettings::loop();
    spatial.spatial = true;
    const Entity sound = world().spawn(AudioPlayer{clip(1.0f)}, spatial,
                                       Transform::from_xyz(-3.0f, 0.0f, 0.0f), GlobalTransform{});
    const Entity camera = world().spawn(SpatialListener{}, Transform{}, GlobalTransform{});
    Heard h = frames(4);
    EXPECT_NE(world().get<SpatialAudioSink>(sound), nullptr);
    EXPECT_EQ(world().get<AudioSink>(sound), nullptr);
    // The sums are of squares, so a factor of 4 here means about twice the amplitude.
    EXPECT_GT(h.left, 4.0 * h.right);

    // The camera turns round: the sound is now on its right.
    world().get_mut<Transform>(camera)->rotation =
        glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    h = frames(4);
    EXPECT_GT(h.right, 4.0 * h.left);

    // The sound moves to the camera's new left.
    world().get_mut<Transform>(sound)->translation = {3.0f, 0.0f, 0.0f};
    h = frames(4);
    EXPECT_GT(h.left, 4.0 * h.right);
}

TEST_F(AudioApp, ClipsThatDoNotDecodeWarnAndStop) {
    const Handle<AudioClip> bad = world().resource_mut<Assets<AudioClip>>()->add(
        AudioClip::from_bytes(fixtures::shared({'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'})));
    // The same broken clip is played in two modes: the looping entity stays and is marked as
    // failed, while the despawning one goes as if its clip had ended.
    const Entity kept = world().spawn(AudioPlayer{bad}, PlaybackSettings::loop());
    const Entity gone = world().spawn(AudioPlayer{bad}, PlaybackSettings::despawn());
    frames(3);
    EXPECT_TRUE(world().has<PlaybackFailed>(kept));
    EXPECT_FALSE(world().alive(gone));
}

TEST_F(AudioApp, ReopeningTheDeviceRestartsLoops) {
    const Entity e = world().spawn(AudioPlayer{clip(1.0f)}, PlaybackSettings::loop());
    frames(3);
    // The flag is a request: the plugin acts on it in a later frame and clears it, which the last
    // check relies on.
    world().resource_mut<AudioDevice>()->reopen = true;
    frames(2);
    EXPECT_TRUE(frames(4).any());
    EXPECT_NE(world().get<AudioSink>(e), nullptr);
    EXPECT_FALSE(world().resource<AudioDevice>()->reopen);
}

TEST_F(AudioApp, WithoutADeviceEverythingRunsSilently) {
    // The old app is destroyed first; otherwise make() would build the new one while the loopback
    // app still existed.
    app.reset();
    make(OutputKind::Silent);
    EXPECT_TRUE(world().resource<AudioOutput>()->output.silent());
    const Entity gone = world().spawn(AudioPlayer{clip(0.2f)}, PlaybackSettings::despawn());
    const Entity loop = world().spawn(AudioPlayer{clip(0.2f)}, PlaybackSettings::loop());
    frames(3);
    EXPECT_TRUE(world().alive(gone));
    EXPECT_NE(world().get<AudioSink>(gone), nullptr);
    // 23 frames in total are about 0.38 s, past the clip's 0.2 s, so a clip must still run out
    // when nothing is audible.
    frames(20);
    EXPECT_FALSE(world().alive(gone));
    EXPECT_NE(world().get<AudioSink>(loop), nullptr);
}

}  // namespace
