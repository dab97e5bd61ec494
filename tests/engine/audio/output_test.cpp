/*
 * Plays clips through the audio output and judges the result by the rendered sound and by which
 * voices remain active. Most tests open a loopback output, which hands its mix to the test instead
 * of a device, and drive it with listen. That helper alternates render and update, so time passes
 * only as fast as blocks are asked for. The remaining tests cover an output without a device, the
 * fallback for an unknown device, and volume conversion.
 */
#include "engine/audio/output.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "fixtures.hpp"

using namespace engine::audio;

namespace {

constexpr uint32_t kRate = 48000;

// Loudness of what the output played over a stretch of time, per ear, in 16-bit steps.
struct Heard {
    double left = 0.0;  // root mean square
    double right = 0.0;
    double peak = 0.0;
};

// Renders `seconds` in small blocks, updating the output between them as a frame loop would.
// The first block is not measured: the mixer ramps gain changes and stops over it.
Heard listen(Output& out, float seconds) {
    constexpr size_t block = 1024;
    std::vector<float> buf(block * 2);
    double l = 0.0, r = 0.0, peak = 0.0;
    size_t frames = 0;
    // Time is rounded up to whole blocks: 0.2 s is 9600 frames, which takes ten blocks, or 10240
    // frames, nine of them measured. The stretch must be longer than one block (about 0.021 s), or
    // nothing is measured and the mean divides by zero.
    const auto total = static_cast<size_t>(seconds * kRate);
    for (size_t done = 0; done < total; done += block) {
        out.render(buf);
        // Advances the output by exactly the time just rendered, which keeps its fades and
        // duration limits in step with the sound.
        out.update(float(block) / kRate);
        if (done == 0) continue;
        for (size_t i = 0; i < block; ++i) {
            const double a = buf[i * 2] * 32767.0, b = buf[i * 2 + 1] * 32767.0;
            l += a * a;
            r += b * b;
            peak = std::max({peak, std::abs(a), std::abs(b)});
        }
        frames += block;
    }
    return {std::sqrt(l / double(frames)), std::sqrt(r / double(frames)), peak};
}

class Loopback : public testing::Test {
protected:
    void SetUp() override {
        // A fresh output for each test, so no voice is left over from another. If opening fails,
        // the assertion ends the set-up and the test body does not run.
        auto opened = Output::open_loopback(kRate, 2);
        ASSERT_TRUE(opened) << opened.error().text;
        out = std::make_unique<Output>(std::move(*opened));
    }
    std::unique_ptr<Output> out;
    const AudioClip wav_tone =
        AudioClip::from_bytes(fixtures::shared(fixtures::wav(fixtures::tone(0.5f))));
};

TEST_F(Loopback, SettingsDecideWhetherAToneIsHeard) {
    struct Case {
        const char* name;
        VoiceSettings settings;
        bool audible;
    };
    VoiceSettings muted, quiet, paused, loud;
    muted.muted = true;
    // Equals 10^(-400 / 20), or 1e-20. The check below wants a peak of exactly 0, not merely a
    // very quiet one.
    quiet.volume = Volume::decibels(-400.0f).as_linear();
    paused.paused = true;
    loud.volume = Volume::decibels(6.0f).as_linear();
    const Case cases[] = {
        {"plain", {}, true},       {"muted", muted, false}, {"volume 0", quiet, false},
        {"paused", paused, false}, {"+6 dB", loud, true},
    };
    for (const Case& c : cases) {
        auto voice = out->play(wav_tone, c.settings);
        ASSERT_TRUE(voice) << c.name << ": " << voice.error().text;
        const Heard h = listen(*out, 0.2f);
        EXPECT_EQ(h.peak > 0, c.audible) << c.name << " peak " << h.peak;
        // Without the stop, an audible voice would still be heard in the next case. Its fading
        // tail falls into the first block, which listen leaves out.
        out->stop(*voice);
    }
}

TEST_F(Loopback, LouderSettingsPlayLouder) {
    VoiceSettings half;
    half.volume = 0.5f;
    auto a = out->play(wav_tone, half);
    ASSERT_TRUE(a);
    const Heard soft = listen(*out, 0.2f);
    out->stop(*a);
    VoiceSettings twice;
    // Doubling brings the tone's amplitude of 0.5 just to full scale, so the comparison is not
    // spoilt by clipping.
    twice.volume = Volume::decibels(6.0206f).as_linear();  // x2 of the 0.5 above is x4
    ASSERT_TRUE(out->play(wav_tone, twice));
    const Heard hard = listen(*out, 0.2f);
    EXPECT_NEAR(hard.left / soft.left, 4.0, 0.2);
}

TEST_F(Loopback, AClipPlaysOnceUnlessLooped) {
    VoiceSettings looped;
    looped.loop = true;
    auto once = out->play(wav_tone, {});
    auto loop = out->play(wav_tone, looped);
    ASSERT_TRUE(once && loop);
    listen(*out, 0.7f);  // past the 0.5 s clip
    // An id stays valid as a question after its voice has ended; the answer is simply false.
    EXPECT_FALSE(out->active(*once));
    EXPECT_TRUE(out->active(*loop));
    EXPECT_GT(listen(*out, 1.0f).peak, 0);
    out->stop(*loop);
    EXPECT_FALSE(out->active(*loop));
    EXPECT_EQ(listen(*out, 0.1f).peak, 0);
}

TEST_F(Loopback, SpeedShortensTheClipAndDurationCutsIt) {
    VoiceSettings fast, cut;
    fast.speed = 2.0f;
    cut.loop = true;
    cut.duration = 0.2f;
    auto f = out->play(wav_tone, fast);
    auto c = out->play(wav_tone, cut);
    ASSERT_TRUE(f && c);
    // Rounds up to eight blocks, about 0.171 s, still short of both ends: 0.25 s for the clip at
    // double speed and 0.2 s for the cut. The second stretch reaches about 0.341 s, past both, and
    // the cut wins although that voice loops.
    listen(*out, 0.15f);
    EXPECT_TRUE(out->active(*f));
    EXPECT_TRUE(out->active(*c));
    listen(*out, 0.15f);
    EXPECT_FALSE(out->active(*f));  // 0.5 s at double speed
    EXPECT_FALSE(out->active(*c));
}

TEST_F(Loopback, SpatialVoiceSidesFollowTheListener) {
    VoiceSettings left;
    left.spatial = true;
    left.position = {-3.0f, 0.0f, 0.0f};
    ASSERT_TRUE(out->play(wav_tone, left));
    // The clip is not looped, so both stretches have to fit into its 0.5 s; at about 0.213 s each,
    // they do.
    Heard h = listen(*out, 0.2f);
    EXPECT_GT(h.left, 2.0 * h.right);

    // Turned round (half a turn about y) the same voice is on the right.
    Listener turned;
    turned.rotation = glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    out->set_listener(turned);
    h = listen(*out, 0.2f);
    EXPECT_GT(h.right, 2.0 * h.left);
}

TEST_F(Loopback, FlatVoiceIsTheSameInBothEarsWhereverItIs) {
    VoiceSettings flat;
    flat.position = {-30.0f, 0.0f, 0.0f};
    auto v = out->play(wav_tone, flat);
    ASSERT_TRUE(v);
    const Heard near = listen(*out, 0.2f);
    // Rules out silence, which would also be equal in both ears.
    EXPECT_GT(near.left, 1000.0);
    EXPECT_NEAR(near.left, near.right, near.left * 0.01);
}

TEST_F(Loopback, DistanceAndSpatialScaleSoftenAVoice) {
    VoiceSettings s;
    s.spatial = true;
    s.position = {0.0f, 0.0f, -2.0f};
    auto a = out->play(wav_tone, s);
    const Heard at_reference = listen(*out, 0.2f);
    out->stop(*a);
    // The first voice, 2 m ahead, is the yardstick. Scaled by 4 it counts as 8 m away, and
    // loudness falls with distance, so 2 / 8 = 0.25 of it is left.
    s.spatial_scale = 4.0f;  // heard as if 8 m away
    ASSERT_TRUE(out->play(wav_tone, s));
    const Heard stretched = listen(*out, 0.2f);
    EXPECT_NEAR(stretched.left / at_reference.left, 0.25, 0.03);
}

TEST_F(Loopback, SixtyFourVoicesPlayAtOnce) {
    std::vector<VoiceId> voices;
    VoiceSettings quiet;
    // Sixty-four equal tones at 1/64 add up to a single one at full volume, which keeps the mix
    // from clipping.
    quiet.volume = 1.0f / 64.0f;
    for (int i = 0; i < 64; ++i) {
        auto v = out->play(wav_tone, quiet);
        ASSERT_TRUE(v) << i << ": " << v.error().text;
        voices.push_back(*v);
    }
    listen(*out, 0.1f);
    for (const VoiceId v : voices) EXPECT_TRUE(out->active(v));
    EXPECT_EQ(out->active_voices(), 64u);
}

TEST_F(Loopback, EveryVoiceBusyIsAnErrorNotACrash) {
    // Fills every slot; no time passes in between, so none of the voices can end and make room.
    for (uint32_t i = 0; i < Output::max_voices; ++i) (void)out->play(wav_tone, {});
    EXPECT_FALSE(out->play(wav_tone, {}));
}

TEST_F(Loopback, LongMusicStreamsToItsEndOrLoops) {
    // 12 s of Ogg is streamed through the buffer queue rather than decoded at once.
    const AudioClip music = AudioClip::from_bytes(fixtures::shared(fixtures::encode(
        fixtures::tone(12.0f, 220.0f, 2, 44100), SF_FORMAT_OGG | SF_FORMAT_VORBIS)));
    VoiceSettings looped;
    looped.loop = true;
    // Starts 2 s before the end, so the 3 s stretch below has to cross the loop point.
    looped.start = 10.0f;
    auto once = out->play(music, {});
    auto loop = out->play(music, looped);
    ASSERT_TRUE(once && loop);
    const Heard first = listen(*out, 3.0f);
    EXPECT_GT(first.left, 1000.0);
    EXPECT_TRUE(out->active(*once));
    EXPECT_TRUE(out->active(*loop));  // went past the end of the clip and round again
    // Leaves the unlooped voice alone, so the sound measured next can only be its own. In all
    // about 12.5 s are played, enough to pass its end at 12 s.
    out->stop(*loop);
    const Heard rest = listen(*out, 9.5f);
    EXPECT_GT(rest.left, 1000.0);
    EXPECT_FALSE(out->active(*once));
}

TEST_F(Loopback, VolumeFadesOverTime) {
    VoiceSettings looped;
    // Looped because the fade lasts 1 s and the clip only 0.5 s.
    looped.loop = true;
    auto v = out->play(wav_tone, looped);
    ASSERT_TRUE(v);
    out->set_volume(*v, 0.0f, 1.0f);
    listen(*out, 0.5f);
    // The stretch is really 24 blocks, or 0.512 s, which puts the volume at 0.488, inside the
    // tolerance. After the next one 1.067 s have passed and the fade has come to rest at exactly
    // 0.
    EXPECT_NEAR(out->volume(*v), 0.5f, 0.03f);
    listen(*out, 0.55f);
    EXPECT_EQ(out->volume(*v), 0.0f);
    EXPECT_EQ(listen(*out, 0.1f).peak, 0);
    EXPECT_TRUE(out->active(*v));  // a fade ends nothing by itself
}

TEST_F(Loopback, SynthesisedSamplesPlay) {
    // A tenth of a second of a decaying tone, handed over as floats without any encoded bytes.
    std::vector<float> chime(4410);
    for (size_t i = 0; i < chime.size(); ++i)
        chime[i] = 0.4f * std::sin(float(i) * 0.2f) * std::exp(-float(i) / 2000.0f);
    ASSERT_TRUE(out->play(AudioClip::from_samples(chime, 1, 44100), {}));
    EXPECT_GT(listen(*out, 0.1f).peak, 0);
}

TEST_F(Loopback, ChangesWhilePlayingTakeEffect) {
    VoiceSettings looped;
    looped.loop = true;
    auto v = out->play(wav_tone, looped);
    ASSERT_TRUE(v);
    out->set_muted(*v, true);
    EXPECT_EQ(listen(*out, 0.1f).peak, 0);
    out->set_muted(*v, false);
    // Unmuted and paused at once, so the silence that follows is due to the pause alone.
    out->set_paused(*v, true);
    EXPECT_EQ(listen(*out, 0.1f).peak, 0);
    out->set_paused(*v, false);
    EXPECT_GT(listen(*out, 0.1f).peak, 0);
}

TEST(Silent, VoicesStartAndEndWithoutADevice) {
    Output out = Output::silent_output();
    EXPECT_TRUE(out.silent());
    const AudioClip tone =
        AudioClip::from_bytes(fixtures::shared(fixtures::wav(fixtures::tone(0.5f))));
    VoiceSettings looped;
    looped.loop = true;
    auto once = out.play(tone, {});
    auto loop = out.play(tone, looped);
    ASSERT_TRUE(once && loop);
    // Nothing is rendered here: update alone moves the voices on. 0.4 s is short of the clip's 0.5
    // s, and 0.6 s is past it, which ends only the voice that does not loop.
    out.update(0.4f);
    EXPECT_TRUE(out.active(*once));
    out.update(0.2f);
    EXPECT_FALSE(out.active(*once));
    EXPECT_TRUE(out.active(*loop));
    // Unplayable bytes are refused even when nothing could be heard anyway.
    EXPECT_FALSE(out.play(AudioClip::from_bytes(fixtures::shared({1, 2, 3})), {}));
}

TEST(Devices, ADeviceThatIsNotThereFallsBackOrRunsSilent) {
    Output out = Output::open("no such output device");
    // Which of the two happens depends on the machine, so both are accepted; playing must succeed
    // either way.
    EXPECT_TRUE(out.silent() || !out.device().empty());
    const AudioClip tone =
        AudioClip::from_bytes(fixtures::shared(fixtures::wav(fixtures::tone(0.1f))));
    EXPECT_TRUE(out.play(tone, {}));
    for (const std::string& name : output_devices()) EXPECT_FALSE(name.empty());
}

TEST(Volume, DecibelsAndLinear) {
    EXPECT_FLOAT_EQ(Volume::linear(0.3f).as_linear(), 0.3f);
    // 10^(-6.0206 / 20) is 0.5. Below, a negative linear volume is raised to 0, and minus infinity
    // decibels gives 0 exactly.
    EXPECT_NEAR(Volume::decibels(-6.0206f).as_linear(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Volume::decibels(0.0f).as_linear(), 1.0f);
    EXPECT_EQ(Volume::linear(-1.0f).as_linear(), 0.0f);
    EXPECT_EQ(Volume::decibels(-INFINITY).as_linear(), 0.0f);
}

}  // namespace
