/*
 * Turns encoded bytes or raw samples into clips and decodes them through libsndfile into
 * interleaved 16-bit samples. Decoder::open hands libsndfile a heap-held State, and the virtual
 * I/O callbacks serve its reads and seeks from the shared bytes in that State. probe and decode
 * both open a Decoder of their own and call read until it returns 0; probe counts the samples and
 * checks them against the declared length, while decode collects them up to a frame limit. Errors
 * travel back as Result values.
 */
#include "engine/audio/clip.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/log.hpp"

namespace engine::audio {

AudioClip AudioClip::from_bytes(Bytes bytes) {
    AudioClip clip;
    clip.bytes = std::move(bytes);
    return clip;
}

AudioClip AudioClip::from_pcm(Pcm pcm) {
    AudioClip clip;
    clip.pcm = std::make_shared<const Pcm>(std::move(pcm));
    return clip;
}

AudioClip AudioClip::from_samples(std::span<const float> samples, uint16_t channels,
                                  uint32_t sample_rate) {
    Pcm pcm;
    pcm.channels = channels;
    pcm.sample_rate = sample_rate;
    pcm.samples.reserve(samples.size());
    for (const float s : samples) {
        // NaN and infinities become silence. Scaling by 32767 keeps the range symmetric: 1.0 gives
        // 32767, -1.0 gives -32767 and 0.5 gives 16384 after rounding.
        const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        pcm.samples.push_back(static_cast<int16_t>(std::lround(c * 32767.0f)));
    }
    return from_pcm(std::move(pcm));
}

// The address of the shared data serves as the identity, so it is unique only while something
// keeps that data alive. Encoded bytes take precedence over samples, and an empty clip yields
// null.
const void* AudioClip::key() const {
    if (bytes) return bytes.get();
    return pcm.get();
}

// libsndfile reads through these callbacks straight out of the shared buffer.
struct Decoder::State {
    // Holding a reference keeps the buffer alive for as long as libsndfile may call back.
    Bytes bytes;
    sf_count_t position = 0;
    SNDFILE* file = nullptr;

    // The body runs before the members are destroyed, so the callbacks still find the bytes during
    // sf_close. The file is null when opening failed.
    ~State() {
        if (file) sf_close(file);
    }
};

namespace {

sf_count_t vio_length(void* user) {
    return static_cast<sf_count_t>(static_cast<Decoder::State*>(user)->bytes->size());
}

// A target past the end is clamped to the size, and one before the start fails without moving the
// position. SEEK_SET leaves the base at 0.
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
    auto* s = static_cast<Decoder::State*>(user);
    const auto size = static_cast<sf_count_t>(s->bytes->size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = s->position;
    if (whence == SEEK_END) base = size;
    const sf_count_t target = base + offset;
    if (target < 0) return -1;
    s->position = std::min(target, size);
    return s->position;
}

sf_count_t vio_read(void* out, sf_count_t count, void* user) {
    auto* s = static_cast<Decoder::State*>(user);
    const auto size = static_cast<sf_count_t>(s->bytes->size());
    // Near the end the read comes up short: with 10 bytes left, a request for 4096 copies 10, and
    // the next one returns 0.
    const sf_count_t n =
        std::clamp<sf_count_t>(size - s->position, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(out, s->bytes->data() + s->position, static_cast<size_t>(n));
    s->position += n;
    return n;
}

sf_count_t vio_write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t vio_tell(void* user) {
    return static_cast<Decoder::State*>(user)->position;
}

SF_VIRTUAL_IO g_vio{vio_length, vio_seek, vio_read, vio_write, vio_tell};

// The caller must make sure that four bytes exist from this offset on.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// A RIFF WAVE file whose data chunk claims more bytes than the file holds was cut short.
// Writers that did not know the length store 0 or 0xFFFFFFFF; those are accepted.
bool wave_truncated(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    uint64_t at = 12;
    // A chunk header takes 8 bytes, so a shorter tail ends the walk. The 64-bit offset cannot wrap
    // when a 32-bit chunk size is added.
    while (at + 8 <= b.size()) {
        const uint64_t size = le32(b, static_cast<size_t>(at) + 4);
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (size == 0 || size == 0xFFFFFFFFu) return false;
            // With the data header at 36 and a size of 1000, the file would need 1044 bytes; a
            // 500-byte file is reported as cut short.
            return at + 8 + size > b.size();
        }
        // RIFF pads odd chunks to an even length, so a size of 5 advances 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace

// These are defaulted here because unique_ptr needs the complete State to destroy it.
Decoder::Decoder(Decoder&&) noexcept = default;
Decoder& Decoder::operator=(Decoder&&) noexcept = default;
Decoder::~Decoder() = default;

Result<Decoder> Decoder::open(Bytes bytes) {
    if (!bytes || bytes->empty()) return invalid_data("no bytes to decode");
    Decoder d;
    d.state_ = std::make_unique<State>();
    d.state_->bytes = std::move(bytes);
    SF_INFO info{};
    // libsndfile keeps this State pointer. It stays valid when the Decoder is moved, since only
    // the unique_ptr changes hands.
    d.state_->file = sf_open_virtual(&g_vio, SFM_READ, &info, d.state_.get());
    if (!d.state_->file)
        return invalid_data(str("not a playable clip (", sf_strerror(nullptr), ")"));
    if (info.channels <= 0 || info.channels > 16 || info.samplerate <= 0 ||
        info.samplerate > 384000)
        return invalid_data(str("unsupported clip layout (", info.channels, " channels, ",
                                info.samplerate, " Hz)"));
    d.format_.channels = static_cast<uint16_t>(info.channels);
    d.format_.sample_rate = static_cast<uint32_t>(info.samplerate);
    // libsndfile reports an unknown length as its largest count.
    if (info.frames > 0 && info.frames < SF_COUNT_MAX / 2)
        d.format_.frames = static_cast<uint64_t>(info.frames);
    return d;
}

Result<size_t> Decoder::read(std::span<int16_t> out) {
    const size_t channels = format_.channels;
    // A trailing partial frame is left unfilled: 4097 stereo slots hold 2048 frames. A span
    // smaller than one frame returns 0, just like the end of the clip.
    const size_t frames = out.size() / channels;
    if (frames == 0) return size_t{0};
    const sf_count_t got =
        sf_readf_short(state_->file, out.data(), static_cast<sf_count_t>(frames));
    if (got < 0 || sf_error(state_->file) != SF_ERR_NO_ERROR)
        return invalid_data(str("damaged clip data (", sf_strerror(state_->file), ")"));
    return static_cast<size_t>(got) * channels;
}

bool Decoder::seek(uint64_t frame) {
    if (frame > static_cast<uint64_t>(SF_COUNT_MAX / 2)) return false;
    return sf_seek(state_->file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}

Result<ProbeReport> probe(const Bytes& bytes, uint64_t max_samples) {
    if (bytes && wave_truncated(*bytes)) return invalid_data("clip is truncated");
    auto decoder = Decoder::open(bytes);
    if (!decoder) return decoder.error();
    ProbeReport report;
    report.channels = decoder->format().channels;
    report.sample_rate = decoder->format().sample_rate;

    std::vector<int16_t> chunk(size_t{4096} * report.channels);
    // The limit is tested between chunks, so the count can overshoot: with 96000 allowed, stereo
    // chunks of 8192 reach 98304, which is trimmed after the loop.
    while (max_samples == 0 || report.samples < max_samples) {
        auto got = decoder->read(chunk);
        if (!got) return got.error();
        if (*got == 0) break;
        report.samples += *got;
    }
    if (max_samples != 0) report.samples = std::min(report.samples, max_samples);
    if (report.samples == 0) return invalid_data("clip holds no samples");

    // A file that stops well before the length its header declares was cut short. MP3 lengths
    // without a seek table are estimates, so a shortfall of a few coder frames is allowed.
    const uint64_t declared = decoder->format().frames * report.channels;
    const uint64_t wanted = max_samples == 0 ? declared : std::min(declared, max_samples);
    // The allowance is one percent or 4608 frames, whichever is larger. For 96000 wanted stereo
    // samples it is 9216, so 86784 decoded samples still pass.
    const uint64_t slack = std::max<uint64_t>(wanted / 100, uint64_t{4608} * report.channels);
    if (declared != 0 && report.samples + slack < wanted) return invalid_data("clip is truncated");

    report.duration = static_cast<float>(report.samples) /
                      (static_cast<float>(report.sample_rate) * report.channels);
    return report;
}

Result<Pcm> decode(const Bytes& bytes, uint64_t max_frames) {
    auto decoder = Decoder::open(bytes);
    if (!decoder) return decoder.error();
    Pcm pcm;
    pcm.channels = decoder->format().channels;
    pcm.sample_rate = decoder->format().sample_rate;
    // The declared length only guides the first allocation; a PCM frame takes at least a byte.
    const uint64_t guess =
        std::min({decoder->format().frames, max_frames, uint64_t{bytes->size()}});
    pcm.samples.reserve(static_cast<size_t>(guess * pcm.channels));

    std::vector<int16_t> chunk(size_t{4096} * pcm.channels);
    for (;;) {
        auto got = decoder->read(chunk);
        if (!got) return got.error();
        if (*got == 0) break;
        // Checking before the append keeps the collected samples within the limit even if the
        // header understated the length.
        if (pcm.samples.size() + *got > max_frames * pcm.channels)
            return invalid_data(str("clip longer than ", max_frames, " frames"));
        pcm.samples.insert(pcm.samples.end(), chunk.begin(),
                           chunk.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    if (pcm.samples.empty()) return invalid_data("clip holds no samples");
    return pcm;
}

}  // namespace engine::audio
