/*
 * Plays clips through a fixed pool of OpenAL sources, on a device, into memory through a loopback
 * device, or with no device by keeping time alone. Output::play claims a free Slot and returns its
 * index and generation as a VoiceId; the other calls look the voice up by that id and do nothing
 * once it has ended. Short clips and raw samples share cached buffers, while longer clips are
 * decoded piece by piece into a small queue per voice. Output::update has to run regularly,
 * because it advances fades and clip time, refills the queues, frees ended voices and drops unused
 * buffers.
 */
#include "engine/audio/output.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/log.hpp"

namespace engine::audio {

// Decibels convert as 10^(dB/20), so -20 dB gives 0.1 and 0 dB gives 1. Non-finite values and
// negative linear ones become silence; the upper limit is applied later by sane_volume.
float Volume::as_linear() const {
    if (!std::isfinite(value)) return 0.0f;
    if (scale == VolumeScale::Decibels) return std::pow(10.0f, value / 20.0f);
    return std::max(value, 0.0f);
}

namespace {

// Four buffers of 8192 frames hold 32768 frames, about 0.74 seconds at 44100 Hz and normal speed.
// A longer gap between updates lets the queue run dry.
constexpr uint32_t kStreamBuffers = 4;
constexpr size_t kStreamFrames = 8192;
// Encoded clips up to this length are decoded once and shared; longer ones are streamed.
constexpr float kWholeClipSeconds = 10.0f;
// OpenAL clamps a source's gain to its maximum, 1 by default; louder-than-recorded is allowed.
constexpr float kMaxGain = 16.0f;
// These counts are requests made when the context is created; init_context finds out how many
// sources can really be had.
constexpr ALCint kMonoSources = 112;
constexpr ALCint kStereoSources = 16;

float sane_volume(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, kMaxGain) : 0.0f;
}
// OpenAL requires a positive pitch, so a speed of 0 becomes 1/64 and does not pause the voice.
// Non-finite input falls back to normal speed.
float sane_speed(float s) {
    return std::isfinite(s) ? std::clamp(s, 1.0f / 64.0f, 64.0f) : 1.0f;
}
// Negative and non-finite times become 0, which the callers treat as no fade, no offset or no
// duration limit.
float sane_seconds(float s) {
    return std::isfinite(s) ? std::max(s, 0.0f) : 0.0f;
}

// OpenAL takes mono and stereo 16-bit data; wider layouts are folded to stereo, even channels
// to the left and odd ones to the right.
ALenum al_samples(std::span<const int16_t> in, uint16_t channels, std::vector<int16_t>& folded,
                  std::span<const int16_t>& out) {
    // Mono and stereo pass through without a copy, so the result points at the input. For wider
    // layouts it points into the fold buffer and is valid only until that buffer is next changed.
    if (channels == 1 || channels == 2) {
        out = in;
        return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    }
    // The channel count is not zero here: start rejects such samples and Decoder::open rejects
    // such files.
    const size_t frames = in.size() / channels;
    folded.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        int sum[2] = {0, 0};
        int count[2] = {0, 0};
        for (uint16_t c = 0; c < channels; ++c) {
            sum[c & 1] += in[f * channels + c];
            ++count[c & 1];
        }
        // Averaging instead of summing keeps the result within 16 bits. With six channels the left
        // side is the mean of channels 0, 2 and 4, so 300, 600 and 0 give 300.
        folded[f * 2] = static_cast<int16_t>(sum[0] / std::max(count[0], 1));
        folded[f * 2 + 1] = static_cast<int16_t>(sum[1] / std::max(count[1], 1));
    }
    out = folded;
    return AL_FORMAT_STEREO16;
}

// A decoded clip in an OpenAL buffer, shared by every voice that plays it.
struct Buffer {
    std::shared_ptr<const void> owner;  // keeps the clip's data identity alive while cached
    ALuint id = 0;
    // Counts the voices that have this buffer attached. start raises it, release lowers it, and
    // update deletes the buffer only at zero.
    uint32_t users = 0;
    uint32_t sample_rate = 0;
    uint64_t frames = 0;
};

// One reusable voice. The source and the stream buffers stay with the slot from one sound to the
// next, while start sets up the playback state afresh.
struct Slot {
    // Raised by each release, so ids handed out for an earlier sound no longer match.
    uint32_t generation = 0;
    bool used = false;
    ALuint source = 0;
    VoiceSettings settings;

    const void* buffer = nullptr;  // cache key of a whole-clip voice
    // Holds a value only for a streamed voice; update relies on this to choose between refilling
    // the queue and asking the source whether it has stopped.
    std::optional<Decoder> stream;
    // A first entry of 0 means that the buffers have not been generated yet.
    std::array<ALuint, kStreamBuffers> stream_buffers{};
    // Set when the decoder has nothing more to give. Buffers already queued still play out before
    // the voice ends.
    bool stream_end = false;
    uint64_t start_frame = 0;

    bool started = false;  // playback was issued at least once
    float volume = 1.0f;
    // A fade is running while fade_total is above zero.
    float fade_from = 1.0f, fade_to = 1.0f, fade_total = 0.0f, fade_done = 0.0f;
    float played = 0.0f;  // seconds of clip time since the start
    float length = 0.0f;  // clip seconds, for silent voices
};

std::vector<std::string> split_names(const ALCchar* list) {
    std::vector<std::string> names;
    if (!list) return names;
    // The list is a run of zero-terminated names closed by an empty one, so stepping over a name
    // and its terminator lands on the next name or on the end.
    while (*list) {
        std::string name(list);
        list += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

std::vector<std::string> output_devices() {
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        return split_names(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER));
    return split_names(alcGetString(nullptr, ALC_DEVICE_SPECIFIER));
}

// Owns the device, the context, the sources and the buffers. A null context marks silent mode, in
// which slots have no source and OpenAL is not asked to play.
struct Output::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool is_loopback = false;
    uint16_t out_channels = 2;
    std::string name;
    LPALCRENDERSAMPLESSOFT render_samples = nullptr;
    bool spatialize = false;  // AL_SOFT_source_spatialize: stereo clips can be positioned

    std::vector<Slot> slots;
    std::unordered_map<const void*, Buffer> buffers;
    glm::vec3 ears{0.0f};  // listener position as given to OpenAL
    // Kept between calls so that refilling a stream need not allocate each time. Their contents
    // must be uploaded before the next fill reuses them.
    std::vector<int16_t> scratch, folded;

    // The order matters: OpenAL refuses to delete a buffer that is still attached to a source, so
    // the sources go first. The context must be released before it is destroyed, and the device
    // can close only after its context is gone.
    ~Impl() {
        if (context) {
            make_current();
            for (Slot& s : slots) {
                if (s.source) alDeleteSources(1, &s.source);
                if (s.stream_buffers[0]) alDeleteBuffers(kStreamBuffers, s.stream_buffers.data());
            }
            for (auto& [key, b] : buffers) alDeleteBuffers(1, &b.id);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }

    // OpenAL calls act on whichever context is current, so with several outputs alive this has to
    // come before them. In silent mode it does nothing.
    void make_current() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    bool silent() const { return context == nullptr; }

    // Creates the voices; OpenAL may offer fewer sources than asked for.
    void init_context() {
        make_current();
        // Clears an older error so that the checks in the loop see only failures of source
        // creation.
        alGetError();
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        spatialize = alIsExtensionPresent("AL_SOFT_source_spatialize");
        slots.resize(max_voices);
        uint32_t made = 0;
        for (Slot& s : slots) {
            alGenSources(1, &s.source);
            if (alGetError() != AL_NO_ERROR) {
                s.source = 0;
                break;
            }
            ++made;
        }
        // Drops the slots that got no source. The vector is not resized after this, so slot
        // indices and Slot references stay valid.
        slots.resize(made);
        if (made < 64) warn("audio", "only ", made, " voices available");
    }

    // Returns null for an id that is out of range, free or outdated. After the voice with slot 3
    // and generation 7 is released, the slot is at generation 8 and the old id finds nothing.
    Slot* slot(VoiceId v) {
        if (v.slot >= slots.size()) return nullptr;
        Slot& s = slots[v.slot];
        return s.used && s.generation == v.generation ? &s : nullptr;
    }
    const Slot* slot(VoiceId v) const { return const_cast<Impl*>(this)->slot(v); }

    // Muting sends a gain of 0 but leaves the stored volume alone, so a fade carries on unheard
    // and unmuting resumes at the level reached by then.
    void apply_gain(Slot& s) {
        if (!s.source) return;
        alSourcef(s.source, AL_GAIN, s.settings.muted ? 0.0f : s.volume);
    }

    void apply_position(Slot& s) {
        if (!s.source) return;
        // A flat sound sits at the listener's own position, so neither distance nor direction
        // affects it.
        if (!s.settings.spatial) {
            alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            return;
        }
        const float scale =
            std::isfinite(s.settings.spatial_scale) ? s.settings.spatial_scale : 1.0f;
        // Stretches the offset from the listener, not the world position. With the ears at the
        // origin, a sound 10 metres away and a scale of 0.5 is placed at 5 metres; a scale of 0
        // puts it at the ears.
        const glm::vec3 p = ears + (s.settings.position - ears) * scale;
        alSourcei(s.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(s.source, AL_POSITION, p.x, p.y, p.z);
    }

    // Stops the sound and returns the slot to the pool. Setting the source's buffer to 0 also
    // clears a stream's queue, which leaves the stream buffers free for the next sound and lets a
    // shared buffer be deleted later.
    void release(Slot& s) {
        if (s.source) {
            alSourceStop(s.source);
            alSourcei(s.source, AL_BUFFER, 0);
        }
        if (s.buffer) {
            auto it = buffers.find(s.buffer);
            if (it != buffers.end() && it->second.users > 0) --it->second.users;
        }
        s.buffer = nullptr;
        s.stream.reset();
        s.used = false;
        ++s.generation;
    }

    // The shared whole-clip buffer of `clip`, made on first use.
    Result<Buffer*> whole_buffer(const AudioClip& clip, const Pcm& pcm) {
        std::span<const int16_t> data;
        const ALenum format = al_samples(pcm.samples, pcm.channels, folded, data);
        Buffer b;
        if (clip.bytes)
            b.owner = clip.bytes;
        else
            b.owner = clip.pcm;
        b.sample_rate = pcm.sample_rate;
        b.frames = pcm.frames();
        alGetError();
        alGenBuffers(1, &b.id);
        alBufferData(b.id, format, data.data(), static_cast<ALsizei>(data.size_bytes()),
                     static_cast<ALsizei>(pcm.sample_rate));
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b.id);
            return Error(ErrorKind::Io, "the output refused the clip's samples");
        }
        // start searches the cache first, so the key is new here. The returned pointer survives
        // later insertions, because unordered_map does not move its elements.
        auto [it, fresh] = buffers.emplace(clip.key(), std::move(b));
        return &it->second;
    }

    // Queues the next part of a stream; false when it has nothing more.
    bool fill(Slot& s, ALuint buffer) {
        if (s.stream_end) return false;
        const uint16_t channels = s.stream->format().channels;
        scratch.resize(kStreamFrames * channels);
        auto got = s.stream->read(scratch);
        // A loop goes round to the clip's start, as a whole-clip loop does.
        if (got && *got == 0 && s.settings.loop && s.stream->seek(0)) got = s.stream->read(scratch);
        if (!got) debug("audio", got.error().text);
        // A decoding error ends the stream in the same way as the end of the clip: what is queued
        // still plays, and the voice then finishes.
        if (!got || *got == 0) {
            s.stream_end = true;
            return false;
        }
        std::span<const int16_t> data;
        const ALenum format = al_samples(std::span(scratch).first(*got), channels, folded, data);
        // OpenAL copies the samples, so scratch and folded can be reused at once.
        alBufferData(buffer, format, data.data(), static_cast<ALsizei>(data.size_bytes()),
                     static_cast<ALsizei>(s.stream->format().sample_rate));
        alSourceQueueBuffers(s.source, 1, &buffer);
        return true;
    }

    // Refills a streamed voice; false when it has played out.
    bool pump(Slot& s) {
        ALint processed = 0;
        alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
        for (ALint i = 0; i < processed; ++i) {
            ALuint b = 0;
            alSourceUnqueueBuffers(s.source, 1, &b);
            // A buffer that gets no new data stays off the queue, so the queue shrinks to nothing
            // once the stream has ended.
            fill(s, b);
        }
        ALint queued = 0, state = 0;
        alGetSourcei(s.source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (queued == 0) return false;
        // Ran dry between two updates: carry on with what is queued now.
        if (state == AL_STOPPED && s.started && !s.settings.paused) alSourcePlay(s.source);
        return true;
    }

    Result<VoiceId> start(const AudioClip& clip, const VoiceSettings& settings);
};

Output::Output(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Output::Output(Output&&) noexcept = default;
Output& Output::operator=(Output&&) noexcept = default;
Output::~Output() = default;

// The slots exist without sources, so voices still receive ids and update can end them by elapsed
// time.
Output Output::silent_output() {
    auto impl = std::make_unique<Impl>();
    impl->slots.resize(max_voices);
    return Output(std::move(impl));
}

Output Output::open(std::string_view device) {
    ALCdevice* dev = nullptr;
    if (!device.empty()) {
        dev = alcOpenDevice(std::string(device).c_str());
        if (!dev)
            warn("audio", "output device \"", device, "\" is not available; using the default");
    }
    // Reached both when no name was given and when the named device failed to open.
    if (!dev) dev = alcOpenDevice(nullptr);
    const ALCint attrs[] = {ALC_MONO_SOURCES,
                            kMonoSources,
                            ALC_STEREO_SOURCES,
                            kStereoSources,
                            ALC_HRTF_SOFT,
                            ALC_FALSE,
                            0};
    ALCcontext* ctx = dev ? alcCreateContext(dev, attrs) : nullptr;
    if (!ctx) {
        if (dev) alcCloseDevice(dev);
        info("audio", "no output device; running silent");
        return silent_output();
    }
    auto impl = std::make_unique<Impl>();
    impl->device = dev;
    impl->context = ctx;
    // Asks the opened device for its name, which differs from the requested one after falling back
    // to the default.
    const ALCchar* name = alcIsExtensionPresent(dev, "ALC_ENUMERATE_ALL_EXT")
                              ? alcGetString(dev, ALC_ALL_DEVICES_SPECIFIER)
                              : alcGetString(dev, ALC_DEVICE_SPECIFIER);
    impl->name = name ? name : "";
    impl->init_context();
    debug("audio", "output on \"", impl->name, "\"");
    return Output(std::move(impl));
}

Result<Output> Output::open_loopback(uint32_t sample_rate, uint16_t channels) {
    if (channels != 1 && channels != 2)
        return Error(ErrorKind::InvalidInput, "loopback renders mono or stereo only");
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return Error(ErrorKind::Unsupported, "no loopback rendering");
    // Extension functions are looked up at run time; either pointer can be null, which is checked
    // before the device is used.
    auto open_fn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render_fn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* dev = open_fn ? open_fn(nullptr) : nullptr;
    if (!dev || !render_fn) {
        if (dev) alcCloseDevice(dev);
        return Error(ErrorKind::Unsupported, "loopback device did not open");
    }
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                            channels == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                            // Float output is not dithered, so silence renders as zeros.
                            ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY,
                            static_cast<ALCint>(sample_rate), ALC_MONO_SOURCES, kMonoSources,
                            ALC_STEREO_SOURCES, kStereoSources, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    if (!ctx) {
        alcCloseDevice(dev);
        return Error(ErrorKind::Unsupported, "loopback format not supported");
    }
    auto impl = std::make_unique<Impl>();
    impl->device = dev;
    impl->context = ctx;
    impl->is_loopback = true;
    impl->out_channels = channels;
    impl->render_samples = render_fn;
    impl->name = "loopback";
    impl->init_context();
    return Output(std::move(impl));
}

bool Output::silent() const {
    return impl_->silent();
}
bool Output::loopback() const {
    return impl_->is_loopback;
}
const std::string& Output::device() const {
    return impl_->name;
}
uint16_t Output::channels() const {
    return impl_->out_channels;
}

void Output::render(std::span<float> out) {
    // Only a loopback output can be rendered on request; the others fill the span with silence.
    if (!impl_->is_loopback) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    impl_->make_current();
    // The size is passed in frames, so 1024 floats of stereo ask for 512.
    impl_->render_samples(impl_->device, out.data(),
                          static_cast<ALCsizei>(out.size() / impl_->out_channels));
}

Result<VoiceId> Output::Impl::start(const AudioClip& clip, const VoiceSettings& settings) {
    if (clip.empty()) return invalid_data("empty clip");
    make_current();
    auto free_slot =
        std::find_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.used; });
    if (free_slot == slots.end())
        return Error(ErrorKind::Other, str("all ", slots.size(), " voices are busy"));
    Slot& s = *free_slot;
    // The slot is not marked used until the clip is ready, so the error returns before that point
    // leave it free, and the next start overwrites these values.
    s.settings = settings;
    s.settings.speed = sane_speed(settings.speed);
    s.settings.start = sane_seconds(settings.start);
    s.settings.duration = sane_seconds(settings.duration);
    s.volume = sane_volume(settings.volume);
    s.fade_total = 0.0f;
    s.played = 0.0f;
    s.started = false;
    s.stream_end = false;
    s.buffer = nullptr;

    // Whole clip from the cache, from samples, or decoded now when short; else a stream.
    Buffer* whole = nullptr;
    std::optional<Decoder> stream;
    // A cached clip needs no decoding. In silent mode nothing is put into the cache, so its length
    // comes from the samples or the file header.
    if (auto it = buffers.find(clip.key()); it != buffers.end()) {
        whole = &it->second;
    } else if (clip.pcm) {
        if (clip.pcm->channels == 0 || clip.pcm->sample_rate == 0 || clip.pcm->frames() == 0)
            return invalid_data("clip holds no samples");
        if (!silent()) {
            auto made = whole_buffer(clip, *clip.pcm);
            if (!made) return made.error();
            whole = *made;
        }
        s.length = static_cast<float>(clip.pcm->frames()) / clip.pcm->sample_rate;
    } else {
        auto decoder = Decoder::open(clip.bytes);
        if (!decoder) return decoder.error();
        const ClipFormat f = decoder->format();
        s.length = static_cast<float>(f.frames) / static_cast<float>(f.sample_rate);
        // An undeclared length reads as 0 frames and would look short, so it is excluded and the
        // clip is streamed.
        const bool short_clip = f.frames != 0 && s.length <= kWholeClipSeconds;
        if (short_clip && !silent()) {
            // One second beyond the declared length is tolerated: a 5 second clip at 44100 Hz may
            // decode to 264600 frames.
            auto pcm = decode(clip.bytes, f.frames + f.sample_rate);
            if (!pcm) return pcm.error();
            auto made = whole_buffer(clip, *pcm);
            if (!made) return made.error();
            whole = *made;
        } else if (!silent()) {
            stream = std::move(*decoder);
        }
    }
    // The decoded frame count replaces the length declared by the header.
    if (whole) s.length = static_cast<float>(whole->frames) / whole->sample_rate;
    s.used = true;
    const VoiceId id{static_cast<uint32_t>(&s - slots.data()), s.generation};
    if (silent()) {
        s.started = !s.settings.paused;
        return id;
    }

    alGetError();
    const ALuint src = s.source;
    // Rewinding puts a reused source back into its initial state. Without this, a voice that
    // starts paused could still read as stopped and be released by the next update.
    alSourceRewind(src);
    alSourcei(src, AL_BUFFER, 0);
    alSourcef(src, AL_MAX_GAIN, kMaxGain);
    alSourcef(src, AL_PITCH, s.settings.speed);
    // Up to the reference distance a spatial sound keeps its full gain. With a rolloff of 1, the
    // inverse model halves it at twice that distance.
    alSourcef(src, AL_REFERENCE_DISTANCE, reference_distance);
    alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
    // OpenAL normally positions only mono sounds; with the extension, spatial stereo clips are
    // positioned too and flat ones are not.
    if (spatialize)
        alSourcei(src, AL_SOURCE_SPATIALIZE_SOFT, s.settings.spatial ? AL_TRUE : AL_FALSE);
    apply_gain(s);
    apply_position(s);

    if (whole) {
        ++whole->users;
        s.buffer = clip.key();
        alSourcei(src, AL_LOOPING, s.settings.loop ? AL_TRUE : AL_FALSE);
        alSourcei(src, AL_BUFFER, static_cast<ALint>(whole->id));
        // A start of 1.5 seconds at 44100 Hz gives frame 66150. A start at or past the end gets a
        // tiny duration instead, since 0 would mean no limit, and update then releases the voice.
        const double offset = std::floor(double{s.settings.start} * whole->sample_rate);
        if (offset > 0 && offset < static_cast<double>(whole->frames))
            alSourcei(src, AL_SAMPLE_OFFSET, static_cast<ALint>(offset));
        else if (offset > 0)
            s.settings.duration = 1e-6f;  // starts past its end: plays nothing
    } else {
        s.stream = std::move(stream);
        // Looping has to stay off for a queue, because a looping source does not mark buffers as
        // processed and they could not be refilled. fill loops by seeking the decoder.
        alSourcei(src, AL_LOOPING, AL_FALSE);
        // Generated on the slot's first stream and kept for later ones.
        if (!s.stream_buffers[0]) alGenBuffers(kStreamBuffers, s.stream_buffers.data());
        s.start_frame = static_cast<uint64_t>(
            std::floor(double{s.settings.start} * s.stream->format().sample_rate));
        // If the decoder cannot reach the start frame, nothing is queued and the next update ends
        // the voice.
        if (s.start_frame > 0 && !s.stream->seek(s.start_frame)) s.stream_end = true;
        for (ALuint b : s.stream_buffers) fill(s, b);
    }
    // OpenAL remembers an error until it is read, so this one check covers the setup calls above.
    // release also takes back the buffer's user count.
    if (alGetError() != AL_NO_ERROR) {
        release(s);
        return Error(ErrorKind::Io, "the output refused the voice");
    }
    if (!s.settings.paused) {
        alSourcePlay(src);
        s.started = true;
    }
    return id;
}

Result<VoiceId> Output::play(const AudioClip& clip, const VoiceSettings& settings) {
    return impl_->start(clip, settings);
}

void Output::stop(VoiceId voice) {
    impl_->make_current();
    if (Slot* s = impl_->slot(voice)) impl_->release(*s);
}

bool Output::active(VoiceId voice) const {
    return impl_->slot(voice) != nullptr;
}

uint32_t Output::active_voices() const {
    return static_cast<uint32_t>(std::count_if(impl_->slots.begin(), impl_->slots.end(),
                                               [](const Slot& s) { return s.used; }));
}

uint32_t Output::voice_limit() const {
    return static_cast<uint32_t>(impl_->slots.size());
}

// With a fade time the change is left to update; without one, a running fade is cancelled and the
// new level applies at once.
void Output::set_volume(VoiceId voice, float linear, float fade_seconds) {
    Slot* s = impl_->slot(voice);
    if (!s) return;
    impl_->make_current();
    const float target = sane_volume(linear);
    const float fade = sane_seconds(fade_seconds);
    if (fade > 0.0f) {
        // Starting from the present level avoids a jump when a fade is interrupted: a fade from 1
        // to 0 over 2 seconds, replaced after 1 second, goes on from 0.5.
        s->fade_from = s->volume;
        s->fade_to = target;
        s->fade_total = fade;
        s->fade_done = 0.0f;
        return;
    }
    s->fade_total = 0.0f;
    s->volume = target;
    impl_->apply_gain(*s);
}

// Reports the level reached so far during a fade and ignores muting; an ended voice reads 0.
float Output::volume(VoiceId voice) const {
    const Slot* s = impl_->slot(voice);
    return s ? s->volume : 0.0f;
}

void Output::set_speed(VoiceId voice, float speed) {
    Slot* s = impl_->slot(voice);
    if (!s) return;
    impl_->make_current();
    // Stored as well as sent to the source, because update scales clip time by it, also in silent
    // mode.
    s->settings.speed = sane_speed(speed);
    if (s->source) alSourcef(s->source, AL_PITCH, s->settings.speed);
}

void Output::set_paused(VoiceId voice, bool paused) {
    Slot* s = impl_->slot(voice);
    // Repeated calls have to be dropped, since alSourcePlay on a playing source would restart it
    // from the beginning.
    if (!s || s->settings.paused == paused) return;
    impl_->make_current();
    s->settings.paused = paused;
    if (paused) {
        if (s->source) alSourcePause(s->source);
        return;
    }
    if (s->source) alSourcePlay(s->source);
    // A voice created paused is first played here, and update counts its clip time only from then
    // on.
    s->started = true;
}

void Output::set_muted(VoiceId voice, bool muted) {
    Slot* s = impl_->slot(voice);
    if (!s) return;
    impl_->make_current();
    s->settings.muted = muted;
    impl_->apply_gain(*s);
}

void Output::set_position(VoiceId voice, glm::vec3 position) {
    Slot* s = impl_->slot(voice);
    if (!s) return;
    impl_->make_current();
    // A flat voice stores the position too, but apply_position keeps it at the listener.
    s->settings.position = position;
    impl_->apply_position(*s);
}

void Output::set_listener(const Listener& l) {
    Impl& im = *impl_;
    glm::vec3 right = l.rotation * (l.right_ear - l.left_ear);
    // The line between the ears gives the right direction; when they coincide, the listener's own
    // x axis is used.
    right = glm::length(right) > 1e-6f ? glm::normalize(right) : l.rotation * glm::vec3(1, 0, 0);
    glm::vec3 up = l.rotation * glm::vec3(0, 1, 0);
    // Removing the part of up that lies along right makes the two perpendicular. If nothing
    // remains because the ears lie along up, world up takes its place.
    up = up - right * glm::dot(up, right);
    up = glm::length(up) > 1e-6f ? glm::normalize(up) : glm::vec3(0, 1, 0);
    // With up (0, 1, 0) and right (1, 0, 0) this gives (0, 0, -1), the viewing direction along -z.
    const glm::vec3 at = glm::cross(up, right);
    // The midpoint between the ears is stored even in silent mode and is the centre for scaled
    // distances.
    im.ears = l.position + l.rotation * ((l.left_ear + l.right_ear) * 0.5f);
    if (im.silent()) return;
    im.make_current();
    const float orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, im.ears.x, im.ears.y, im.ears.z);
    alListenerfv(AL_ORIENTATION, orientation);
    // Stretched distances are measured from the listener, so they follow it.
    for (Slot& s : im.slots)
        if (s.used && s.settings.spatial && s.settings.spatial_scale != 1.0f) im.apply_position(s);
}

void Output::update(float seconds) {
    Impl& im = *impl_;
    const float dt = sane_seconds(seconds);
    im.make_current();
    for (Slot& s : im.slots) {
        if (!s.used) continue;
        if (s.fade_total > 0.0f) {
            s.fade_done += dt;
            const float t = std::min(s.fade_done / s.fade_total, 1.0f);
            // Half a second into a 2 second fade from 1 to 0, t is 0.25 and the volume 0.75. Fades
            // advance while a voice is paused as well.
            s.volume = s.fade_from + (s.fade_to - s.fade_from) * t;
            if (t >= 1.0f) s.fade_total = 0.0f;
            im.apply_gain(s);
        }
        // Counts clip time, not real time: at speed 2, half a second adds one second. It keeps
        // growing through loops, so a duration also limits a looping voice.
        if (s.started && !s.settings.paused) s.played += dt * s.settings.speed;
        const float duration = s.settings.duration;
        if (duration > 0.0f && s.played >= duration) {
            im.release(s);
            continue;
        }
        if (im.silent()) {
            // With no source to ask, the end is worked out: a 10 second clip started at 4 ends
            // after 6 seconds of clip time.
            if (!s.settings.loop && s.played >= s.length - s.settings.start) im.release(s);
            continue;
        }
        if (s.stream) {
            if (!im.pump(s)) im.release(s);
            continue;
        }
        ALint state = 0;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        // A paused source or one not yet played reports another state, so only a sound that has
        // reached its end is released here.
        if (state == AL_STOPPED) im.release(s);
    }
    // Whole-clip buffers nobody plays and nobody else holds go.
    for (auto it = im.buffers.begin(); it != im.buffers.end();) {
        // A use count of 1 means that only the cache still holds the clip's data. While a clip
        // elsewhere shares it, the buffer stays and can be played again without decoding.
        if (it->second.users == 0 && it->second.owner.use_count() == 1) {
            alDeleteBuffers(1, &it->second.id);
            it = im.buffers.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::audio
