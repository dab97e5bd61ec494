/*
 * Checks that encoded sound is measured by probe and turned into samples by decode, and that
 * unusable bytes are refused. The inputs are made in memory by the fixtures, so the right length,
 * layout and loudness are known beforehand. Raw float samples take a path of their own, through
 * AudioClip::from_samples.
 */
#include "engine/audio/clip.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>

#include "fixtures.hpp"

using namespace engine::audio;

namespace {

struct Encoded {
    const char* name;
    // Zero selects the fixtures' own WAV writer; any other value is passed to libsndfile.
    int format;
    uint16_t channels;
    uint32_t rate;
};

class Decodes : public testing::TestWithParam<Encoded> {};

TEST_P(Decodes, ReportsLayoutAndYieldsTheTone) {
    const Encoded e = GetParam();
    const Pcm tone = fixtures::tone(0.5f, 440.0f, e.channels, e.rate);
    const Bytes bytes =
        fixtures::shared(e.format == 0 ? fixtures::wav(tone) : fixtures::encode(tone, e.format));
    ASSERT_FALSE(bytes->empty());

    auto report = probe(bytes, 0);
    ASSERT_TRUE(report) << report.error().text;
    EXPECT_EQ(report->channels, e.channels);
    EXPECT_EQ(report->sample_rate, e.rate);
    // Lossy coders pad the start and the end by a frame or so.
    EXPECT_NEAR(report->duration, 0.5f, 0.06f);

    auto pcm = decode(bytes);
    ASSERT_TRUE(pcm) << pcm.error().text;
    // The tone has amplitude 0.5, so its peak is near 32767 / 2, or 16384. The wide tolerance
    // leaves room for lossy coding and for 8-bit samples, whose steps are 256 apart on this scale.
    int16_t peak = 0;
    for (const int16_t s : pcm->samples) peak = std::max<int16_t>(peak, std::abs(s));
    EXPECT_NEAR(peak, 16384, 2500);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Decodes,
    testing::Values(Encoded{"wav_mono", 0, 1, 44100}, Encoded{"wav_stereo", 0, 2, 22050},
                    Encoded{"wav_u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000},
                    Encoded{"ogg_vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
                    Encoded{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit counts samples over all channels, not frames. In stereo at 48000 Hz, 96000 samples are
// 48000 frames, so the reported duration is 1 s of the 2 s clip. A limit of 0 means none: all 2 *
// 48000 * 2 = 192000 are counted.
TEST(Probe, StopsAtItsLimitAndCountsInterleavedSamples) {
    const Bytes bytes = fixtures::shared(fixtures::wav(fixtures::tone(2.0f, 440.0f, 2, 48000)));
    auto limited = probe(bytes, 96000);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->samples, 96000u);
    EXPECT_FLOAT_EQ(limited->duration, 1.0f);

    auto whole = probe(bytes, 0);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->samples, 192000u);
}

TEST(Probe, RefusesBytesThatAreNotAPlayableClip) {
    const std::vector<uint8_t> wav = fixtures::wav(fixtures::tone(0.2f));
    const std::vector<uint8_t> ogg =
        fixtures::encode(fixtures::tone(0.5f), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    const std::string text = "<effects><sound name=\"x\"/></effects>";
    std::vector<uint8_t> silent_header = wav;
    // The writer's header is exactly 44 bytes long, so this keeps all of it and no samples.
    silent_header.resize(44);  // header claims samples, none follow

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", {text.begin(), text.end()}},
        {"four zero bytes", {0, 0, 0, 0}},
        {"OggS alone", {'O', 'g', 'g', 'S'}},
        {"wav header cut", {wav.begin(), wav.begin() + 30}},
        {"wav data cut", {wav.begin(), wav.begin() + static_cast<long>(wav.size() / 2)}},
        {"wav without samples", silent_header},
        {"ogg cut in its headers", {ogg.begin(), ogg.begin() + 80}},
    };
    for (const Case& c : cases) EXPECT_FALSE(probe(fixtures::shared(c.bytes))) << c.name;
    EXPECT_FALSE(probe(nullptr));
}

TEST(Probe, SurvivesGarbageAfterAValidHeader) {
    // Damaged bytes must give a value, never a crash or a hang.
    std::vector<uint8_t> ogg =
        fixtures::encode(fixtures::tone(1.0f), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::vector<uint8_t> mp3 =
        fixtures::encode(fixtures::tone(1.0f), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    // A fixed start makes the same garbage on every run, so a failure can be repeated. It must not
    // be 0, a state that xorshift never leaves.
    uint32_t x = 0x2545F491;
    for (std::vector<uint8_t>* b : {&ogg, &mp3}) {
        // Damage starts a third of the way in, which leaves the headers whole and lets the coders
        // get as far as the broken data.
        for (size_t i = b->size() / 3; i < b->size(); ++i) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            (*b)[i] = static_cast<uint8_t>(x);
        }
        (void)probe(fixtures::shared(*b), 0);
        (void)decode(fixtures::shared(*b));
    }
}

// The limit is inclusive, and a longer clip is refused rather than cut: one second at 8000 Hz has
// 8000 samples, which pass at 8000 and fail at 7999.
TEST(Decode, RefusesClipsLongerThanTheLimit) {
    const Bytes bytes = fixtures::shared(fixtures::wav(fixtures::tone(1.0f, 440.0f, 1, 8000)));
    EXPECT_TRUE(decode(bytes, 8000));
    EXPECT_FALSE(decode(bytes, 7999));
}

TEST(Clip, FromSamplesClampsToTheSixteenBitRange) {
    const float in[] = {0.0f, 0.5f, -1.0f, 2.0f, -7.0f, std::nanf("")};
    const AudioClip clip = AudioClip::from_samples(in, 1, 44100);
    ASSERT_TRUE(clip.pcm);
    // The scale is 32767 in both directions, so -1 gives -32767 and -32768 never appears. 0.5
    // gives 16383.5, rounded to 16384, and NaN becomes silence.
    const std::vector<int16_t> want = {0, 16384, -32767, 32767, -32767, 0};
    EXPECT_EQ(clip.pcm->samples, want);
    // A copied clip keeps the key of its source.
    EXPECT_EQ(clip.key(), AudioClip(clip).key());
}

}  // namespace
