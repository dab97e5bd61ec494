/*
 * Makes the sound files for the audio tests without touching the disk. A sine tone is computed as
 * samples, then wrapped either in a WAV header written by hand or in a format encoded by
 * libsndfile. For the latter, a set of callbacks lets the library treat a growing byte vector as
 * its file.
 */
#include "fixtures.hpp"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace fixtures {

engine::audio::Pcm tone(float seconds, float hz, uint16_t channels, uint32_t rate) {
    engine::audio::Pcm pcm;
    pcm.channels = channels;
    pcm.sample_rate = rate;
    // Counts frames, not samples: 0.5 s at 44100 Hz is 22050 frames, and with two channels 44100
    // samples, since each frame's value is repeated for every channel.
    const auto frames = static_cast<size_t>(seconds * static_cast<float>(rate));
    for (size_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * std::numbers::pi * hz * double(i) / rate);
        for (uint16_t c = 0; c < channels; ++c)
            pcm.samples.push_back(static_cast<int16_t>(std::lround(v * 32767.0)));
    }
    return pcm;
}

namespace {
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Low half first, which together with put16 gives the little-endian order that RIFF needs.
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the text must have at least four.
void tag(std::vector<uint8_t>& b, const char* t) {
    b.insert(b.end(), t, t + 4);
}
}  // namespace

std::vector<uint8_t> wav(const engine::audio::Pcm& pcm) {
    const uint32_t data = uint32_t(pcm.samples.size() * 2);
    std::vector<uint8_t> b;
    tag(b, "RIFF");
    // The RIFF size leaves out the 8 bytes of its own tag and size field: 44 bytes of header less
    // 8 is 36.
    put32(b, 36 + data);
    tag(b, "WAVE");
    tag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, pcm.channels);
    put32(b, pcm.sample_rate);
    put32(b, pcm.sample_rate * pcm.channels * 2);
    put16(b, pcm.channels * 2);
    put16(b, 16);
    tag(b, "data");
    put32(b, data);
    for (const int16_t s : pcm.samples) put16(b, uint16_t(s));
    return b;
}

namespace {
struct Sink {
    std::vector<uint8_t> bytes;
    sf_count_t at = 0;
};
sf_count_t len(void* u) {
    return sf_count_t(static_cast<Sink*>(u)->bytes.size());
}
sf_count_t seek(sf_count_t off, int whence, void* u) {
    auto* s = static_cast<Sink*>(u);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : len(u);
    s->at = base + off;
    return s->at;
}
sf_count_t read(void* out, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    // A position beyond the end would make the remainder negative; it then counts as 0 bytes read.
    const sf_count_t k = std::max<sf_count_t>(0, std::min(n, len(u) - s->at));
    std::memcpy(out, s->bytes.data() + s->at, size_t(k));
    s->at += k;
    return k;
}
sf_count_t write(const void* in, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    // Grows only when the write passes the end, so a coder can seek back and overwrite its header
    // without losing what follows.
    if (size_t(s->at + n) > s->bytes.size()) s->bytes.resize(size_t(s->at + n));
    std::memcpy(s->bytes.data() + s->at, in, size_t(n));
    s->at += n;
    return n;
}
sf_count_t tell(void* u) {
    return static_cast<Sink*>(u)->at;
}
}  // namespace

std::vector<uint8_t> encode(const engine::audio::Pcm& pcm, int format) {
    SF_VIRTUAL_IO io{len, seek, read, write, tell};
    Sink sink;
    SF_INFO info{};
    info.channels = pcm.channels;
    info.samplerate = int(pcm.sample_rate);
    info.format = format;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    // An empty result tells the caller that libsndfile would not open the format.
    if (!f) return {};
    sf_writef_short(f, pcm.samples.data(), sf_count_t(pcm.frames()));
    // Must come before the bytes are taken, because closing writes out what the coder still holds.
    sf_close(f);
    return sink.bytes;
}

}  // namespace fixtures

// libsndfile 1.2.0 leaks the Vorbis set-up (about 6 kB) when an Ogg file's headers are damaged;
// the probe tests feed it such files on purpose.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name, hence the C linkage.
    return "leak:vorbis_info_init\n";
}
