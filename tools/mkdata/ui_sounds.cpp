// The interface sound cues under sound/effect/: short synthesised 16-bit PCM WAV files, one for
// every cue the interface plays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "mkdata.hpp"

namespace {

// One row of the table below: synth() turns the numbers into samples, and add_ui_sounds() turns
// the name into the file name, so two rows must not share a name.
struct Cue {
    std::string_view name;
    float hz;     // start pitch
    float glide;  // end pitch / start pitch
    float seconds;
};

constexpr Cue kCues[] = {
    {"mouse_over", 1800, 1.0f, 0.03f},
    {"mouse_click", 900, 0.7f, 0.05f},
    {"if_error", 220, 0.8f, 0.25f},
    {"pop_up", 660, 1.5f, 0.12f},
    {"mail", 880, 1.25f, 0.3f},
    {"mail_close", 880, 0.8f, 0.2f},
    {"item", 1200, 1.1f, 0.08f},
    {"item_off", 1100, 0.8f, 0.08f},
    {"item_buy", 990, 1.5f, 0.35f},
    {"match_enter", 330, 2.0f, 0.8f},
    {"match_countdown", 1000, 1.0f, 0.15f},
    {"result_mark_win", 523, 1.5f, 0.6f},
    {"result_mark_lose", 392, 0.75f, 0.6f},
    {"result_mark_draw", 440, 1.0f, 0.5f},
    {"tier_up", 587, 2.0f, 0.7f},
    {"match_accept", 740, 1.33f, 0.3f},
    {"if_score_get", 1320, 1.2f, 0.2f},
    {"result_bar", 600, 1.6f, 0.4f},
    {"trash", 280, 0.5f, 0.25f},
};

constexpr std::uint32_t kRate = 22050;

// Low byte first, as WAV requires whatever the host's byte order; bits above 16 are dropped.
void put16(mkdata::Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(mkdata::Bytes& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A sine gliding from hz to hz × glide under a short attack and an exponential decay.
mkdata::Bytes synth(const Cue& cue) {
    // Truncates: 0.03 s gives 661 frames, hence 1322 data bytes and a RIFF size of 1358.
    const auto frames = std::uint32_t(cue.seconds * kRate);
    mkdata::Bytes out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own eight-byte chunk header, so 36 covers the remaining header
    // bytes.
    put32(out, 36 + frames * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, frames * 2);
    double phase = 0;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double t = double(i) / frames;
        // Interpolates by ratio, not by hertz: pop_up starts at 660, passes about 808 halfway and
        // nears 990.
        const double hz = cue.hz * std::pow(double(cue.glide), t);
        // Summing per-sample steps keeps the wave continuous while the pitch moves.
        phase += 2 * 3.14159265358979 * hz / kRate;
        // The 64-sample ramp starts from silence to avoid a click; the decay falls to about 2% by
        // the end.
        const double envelope = std::min(1.0, double(i) / 64) * std::exp(-4 * t);
        put16(out, std::uint16_t(std::int16_t(std::lround(9000 * envelope * std::sin(phase)))));
    }
    return out;
}

void add_ui_sounds(mkdata::Tree& tree) {
    for (const Cue& cue : kCues)
        tree.add("sound/effect/" + std::string(cue.name) + ".wav", synth(cue));
}

// Constructed during static initialisation, which hands over the function; nothing here calls it
// directly.
mkdata::Register r("ui_sounds", add_ui_sounds);

}  // namespace
