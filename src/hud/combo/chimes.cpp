// The combo chimes: four short clips and five stings synthesised sample by sample in single
// precision at 44,100 Hz, packed as 16-bit WAV images, played flat or logged in screenshot runs.
// And the meter's heat colour.
#include <algorithm>
#include <cmath>

#include "audio/audio.hpp"
#include "engine/log.hpp"
#include "game/angles.hpp"
#include "game/random.hpp"
#include "game/trace.hpp"
#include "hud/combo/combo.hpp"

namespace vorl::hud::combo {

namespace {

using game::kTwoPi;

// A linear attack that starts a sound from silence, avoiding a click, and holds at 1 after a
// seconds.
float ramp(float t, float a) {
    return std::min(t / a, 1.0f);
}
// Falls to about 0.37 after tau seconds, so tau sets how long a part rings.
float decay(float t, float tau) {
    return std::exp(-t / tau);
}
// Sample index to seconds at the fixed rate; 22050 gives 0.5 s.
float time_of(std::size_t i) {
    return static_cast<float>(i) / 44100.0f;
}

// The xorshift noise of the chimes: the state steps before each use; 2 x / 2^32 - 1.
struct Noise {
    std::uint32_t x;
    float next() {
        x = game::xorshift(x);
        return static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
    }
};

// Writes the low byte first whatever the host's own byte order. put32 builds on it, low half
// first, so 44100 (0xAC44) comes out as 44 AC 00 00.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
// Copies the characters without the closing zero, since the chunk tags must take up exactly their
// own length.
void put_text(std::vector<std::uint8_t>& out, const char* text) {
    for (const char* c = text; *c; ++c) out.push_back(static_cast<std::uint8_t>(*c));
}

// 0.09 s of two tones an octave apart with a burst of noise. The noise dies ten times faster than
// the main tone, so it is heard as the attack.
std::vector<float> tick() {
    std::vector<float> v(3969, 0.0f);
    Noise noise{0x12345678u};
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float t = time_of(i);
        v[i] += ramp(t, 0.0008f) * (0.7f * decay(t, 0.02f) * std::sin(kTwoPi * 1000.0f * t) +
                                    0.3f * decay(t, 0.01f) * std::sin(kTwoPi * 2000.0f * t) +
                                    0.25f * decay(t, 0.002f) * noise.next());
    }
    return v;
}

// A rising sweep with brightening noise, topped by two bell tones, in 0.5 s.
std::vector<float> step() {
    std::vector<float> v(22050, 0.0f);
    Noise noise{0x0BADF00Du};
    // This is ln(8) / 0.32, the rate that takes the sweep from 220 Hz to 1760 Hz in 0.32 s.
    // Changing either frequency or the time means working it out again.
    constexpr float k = 6.49825478f;
    float lp = 0.0f;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float t = time_of(i);
        // The low-pass opens from 0.02 to 0.32 as the sweep climbs, so the noise grows brighter
        // with it.
        const float c = 0.02f + 0.3f * ramp(t, 0.32f);
        lp = lp + c * (noise.next() - lp);
        const float tc = std::min(t, 0.32f);
        // p is the phase in cycles, the integral of the gliding frequency. Using sin of frequency
        // times time would give wrong pitches during the glide; here the steady 1760 Hz part also
        // joins on without a jump.
        const float p = 220.0f * (std::exp(k * tc) - 1.0f) / k + 1760.0f * (t - tc);
        const float r = ramp(t, 0.3f);
        // The level grows with the square of the ramp until 0.3 s, then the decay takes over, so
        // the sound swells into its end.
        v[i] += (1.2f * lp + 0.8f * std::sin(kTwoPi * p)) * decay(std::max(t - 0.3f, 0.0f), 0.07f) *
                r * r;
    }
    // The bells enter at sample 12348, which is 0.28 s, just before the sweep peaks. Their time is
    // counted from there so that they get their own attack.
    for (std::size_t i = 12348; i < v.size(); ++i) {
        const float t = time_of(i - 12348);
        v[i] += 0.25f * ramp(t, 0.002f) * decay(t, 0.07f) *
                (std::sin(kTwoPi * 2093.0f * t) + 0.6f * std::sin(kTwoPi * 3136.0f * t));
    }
    return v;
}

// Layers a falling thump, a short noise crack and a four-note chord in 0.6 s. The loop bounds are
// fixed sample indices, so each must stay below the buffer's 26460.
std::vector<float> kill() {
    std::vector<float> v(26460, 0.0f);
    // This is ln(190 / 45) / 0.14, which drops the thump from 190 Hz to 45 Hz in 0.14 s. As in
    // step, p is the integrated phase.
    constexpr float k = 10.2882967f;
    for (std::size_t i = 0; i <= 13229; ++i) {
        const float t = time_of(i);
        const float tc = std::min(t, 0.14f);
        const float p = 190.0f * (1.0f - std::exp(-k * tc)) / k + 45.0f * (t - tc);
        v[i] += 1.2f * ramp(t, 0.001f) * decay(t, 0.08f) * std::sin(kTwoPi * p);
    }
    Noise noise{0x2545F491u};
    for (std::size_t i = 0; i <= 3527; ++i) v[i] += 0.6f * decay(time_of(i), 0.012f) * noise.next();
    constexpr float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};
    // The chord starts about 0.025 s in, letting the thump and crack land first, and lasts 0.55 s.
    for (std::size_t i = 1102; i <= 25356; ++i) {
        const float t = time_of(i - 1102);
        for (float f : notes)
            v[i] += 0.2f * ramp(t, 0.002f) * decay(t, 0.17f) *
                    (std::sin(kTwoPi * f * t) + 0.3f * std::sin(kTwoPi * 2.0f * f * t) +
                     0.12f * std::sin(kTwoPi * 3.0f * f * t));
    }
    return v;
}

std::vector<float> ping() {
    std::vector<float> v(17640, 0.0f);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float t = time_of(i);
        // The tones at 2637 and 2650 Hz beat 13 times a second, which gives the ping its shimmer.
        v[i] += ramp(t, 0.001f) * decay(t, 0.1f) *
                (std::sin(kTwoPi * 2637.0f * t) + 0.5f * std::sin(kTwoPi * 2650.0f * t) +
                 0.8f * std::sin(kTwoPi * 3951.0f * t));
    }
    return v;
}

}  // namespace

// Scales the clip so that its loudest sample sits at the given peak, then writes a 44-byte header
// and mono 16-bit samples. The synthesis functions can therefore add layers without keeping them
// below 1. An empty clip yields the header alone.
std::vector<std::uint8_t> encode_wav(const std::vector<float>& samples, float peak) {
    // The small floor keeps the division finite for a silent clip, which then stays silent.
    float m = 0.000001f;
    for (float s : samples)
        if (std::abs(s) > m) m = std::abs(s);  // a NaN compares false and is passed over
    const float gain = peak / m;
    const std::uint32_t n = static_cast<std::uint32_t>(samples.size());
    std::vector<std::uint8_t> out;
    out.reserve(44 + 2 * samples.size());
    put_text(out, "RIFF");
    // The size that follows the tag leaves out the first 8 bytes: 44 - 8 = 36, plus two bytes a
    // sample.
    put32(out, 36 + 2 * n);
    put_text(out, "WAVEfmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    // The clips are computed with 44100 written out, so kRate must agree with it or they would
    // play at the wrong pitch and length.
    put32(out, kRate);
    put32(out, 2 * kRate);
    put16(out, 2);
    put16(out, 16);
    put_text(out, "data");
    put32(out, 2 * n);
    for (std::uint32_t j = 0; j < n; ++j) {
        // Brings the last 220 samples, about 5 ms, down to exactly 0, so a clip cut off while
        // still ringing does not click. j is below n, so the unsigned subtraction cannot wrap.
        const float fade = static_cast<float>(std::min(n - 1 - j, 220u)) / 220.0f;
        const float value = samples[j] * (gain * 32767.0f) * fade;
        // NaN and values outside the range are dealt with before the cast, where they would be
        // undefined.
        float r = std::isnan(value) ? 0.0f : std::round(value);
        r = std::clamp(r, -32768.0f, 32767.0f);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(r)));
    }
    return out;
}

// Indices 0 to 3 are the short clips; from 4 on they are stings, so index 6 is sting 2. chime_peak
// splits the range the same way and must stay in step.
std::vector<float> chime_samples(std::size_t index) {
    switch (index) {
        case 0:
            return tick();
        case 1:
            return step();
        case 2:
            return kill();
        case 3:
            return ping();
        default:
            return sting_samples(static_cast<std::uint32_t>(index - 4));
    }
}

float chime_peak(std::size_t index) {
    constexpr float peaks[4] = {0.45f, 0.6f, 0.85f, 0.5f};
    if (index < 4) return peaks[index];
    // Later stings are louder: index 4 peaks at 0.6 and index 8 at 0.9.
    return 0.6f + 0.075f * static_cast<float>(index - 4);
}

// Adds up a falling bass, a noise burst, an arpeggio and a shimmer. A larger k raises the pitch by
// two semitones a step, adds a note and lengthens the sound: k = 0 lasts 1.2 s on 110 Hz, k = 4
// lasts 1.9 s on about 175 Hz.
std::vector<float> sting_samples(std::uint32_t k) {
    const float K = static_cast<float>(k);
    const float S = static_cast<float>(k + 4) * 0.075f + 0.1f;
    const float U = 0.1f * K;
    const float D = (0.8f + S) + U;
    const std::size_t N = static_cast<std::size_t>(D * 44100.0f);
    const float f = 110.0f * std::pow(2.0f, 2.0f * K / 12.0f);
    std::vector<float> v(N, 0.0f);

    // The drop: from 3f down to 0.5f in 0.35 s, then held.
    const float a = std::log((0.5f * f) / (3.0f * f)) / 0.35f;
    for (std::size_t i = 0; i < std::min<std::size_t>(N, 44100); ++i) {
        const float t = time_of(i);
        const float tc = std::min(t, 0.35f);
        // The integrated phase again; a is negative here because the pitch falls.
        const float p = 3.0f * f * (std::exp(a * tc) - 1.0f) / a + (t - tc) * 0.5f * f;
        v[i] += (std::sin(kTwoPi * p) + 0.4f * std::sin(2.0f * kTwoPi * p)) * decay(t, 0.28f) *
                ramp(t, 0.002f);
    }
    // The noise burst through a one-pole low-pass.
    std::uint32_t x = 0x9E3779B9u;
    float y = 0.0f;
    for (std::size_t i = 0; i < std::min<std::size_t>(N, 13230); ++i) {
        x = game::xorshift(x);
        const float u = static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
        y = y + 0.25f * (u - y);
        v[i] += 2.5f * y * decay(time_of(i), 0.06f);
    }
    // The arpeggio: k + 4 notes every 0.075 s from 0.1 s.
    constexpr float offsets[8] = {0, 4, 7, 12, 16, 19, 24, 28};
    // The offsets are semitones above 4f. k = 4 plays all eight, and the second condition keeps
    // larger values inside the table.
    for (std::uint32_t n = 0; n < k + 4 && n < 8; ++n) {
        const std::size_t start =
            static_cast<std::size_t>((0.1f + 0.075f * static_cast<float>(n)) * 44100.0f);
        const float g = 4.0f * f * std::pow(2.0f, offsets[n] / 12.0f);
        // The closing note rings almost three times as long as the ones before it.
        const float tau = n == k + 3 ? 0.35f : 0.12f;
        for (std::size_t i = start; i < std::min(N, start + 44100); ++i) {
            const float t = time_of(i - start);
            v[i] +=
                0.18f *
                (std::sin(kTwoPi * g * t) + 0.5f * std::sin(kTwoPi * 2.0f * g * t) +
                 std::sin(kTwoPi * 3.0f * g * t) / 3.0f + 0.25f * std::sin(kTwoPi * 4.0f * g * t)) *
                decay(t, tau) * ramp(t, 0.003f);
        }
    }
    // The shimmer from the last note's start, computed from S.
    const std::size_t o = static_cast<std::size_t>((S - 0.075f) * 44100.0f);
    // Also protects N - o below, which is unsigned and would wrap if the shimmer began past the
    // end.
    if (o < N) {
        // The decay grows with k, from 0.45 s to 0.85 s at k = 4, in step with the longer buffer.
        const float tau_s = U + 0.45f;
        const std::size_t len = std::min<std::size_t>(66150, N - o);
        for (std::size_t i = 0; i < len; ++i) {
            const float t = time_of(i);
            for (float mult : {8.0f, 12.0f, 16.0f, 24.0f})
                v[o + i] += 0.05f *
                            std::sin(kTwoPi * mult * f * t + 0.6f * std::sin(kTwoPi * 5.5f * t)) *
                            ramp(t, 0.08f) * decay(t, tau_s);
        }
    }
    return v;
}

// The peak repeats the formula in chime_peak for index k + 4, so a change to one belongs in the
// other too.
std::vector<std::uint8_t> synth_stings(std::uint32_t k) {
    return encode_wav(sting_samples(k), 0.6f + 0.075f * static_cast<float>(k));
}

void play_chime(const std::vector<engine::Handle<engine::audio::AudioClip>>& chimes,
                engine::Commands& commands, float now, bool screenshot, std::size_t index,
                float speed) {
    if (index >= kChimeKeys.size()) return;
    // Decided before the clip list is looked at, so a screenshot run logs the chime even when no
    // clips are loaded, and never spawns a sound.
    if (screenshot) {
        if (engine::log_level() > engine::LogLevel::Info) return;
        engine::info("hud::combo", "sfx combo ", kChimeKeys[index], " x", game::fixed(speed, 2));
        return;
    }
    if (index >= chimes.size()) return;
    engine::audio::PlaybackSettings settings = engine::audio::PlaybackSettings::despawn();
    settings.speed = speed;
    // Despawned when its clip ends, and at the latest ten seconds on; a live sound for the cap.
    commands.spawn(engine::audio::AudioPlayer{chimes[index]}, settings,
                   audio::Expires{now + 10.0f});
}

// Runs from light at 0 through orange at 0.5 to red at 1, mixing in linear light. At x = 0.75, w
// is 0.5, half way from orange to red; at 0.5 the upper half starts with w = 0, so both halves
// meet at orange.
engine::ui::Color heat_color(float x) {
    x = std::clamp(x, 0.0f, 1.0f);  // NaN stays NaN; the light end is taken for it below
    if (std::isnan(x)) x = 0.0f;
    const engine::ui::Color light = engine::ui::Color::srgb(0.914f, 0.906f, 0.886f);
    const engine::ui::Color orange = engine::ui::Color::srgb(1.0f, 0.416f, 0.122f);
    const engine::ui::Color red = engine::ui::Color::srgb(1.0f, 0.302f, 0.239f);
    const bool low = x < 0.5f;
    const glm::vec4 a = (low ? light : orange).to_linear();
    const glm::vec4 b = (low ? orange : red).to_linear();
    const float w = low ? 2.0f * x : 2.0f * x - 1.0f;
    const glm::vec4 c = (1.0f - w) * a + w * b;
    return engine::ui::Color::linear(c.r, c.g, c.b, 1.0f);
}

}  // namespace vorl::hud::combo
