// Cue playback: name to key, flat variants, the clip cache, hearing distance, the cap of live
// sounds, and the surface under a point.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "audio/audio.hpp"
#include "engine/log.hpp"
#include "game/random.hpp"
#include "music/voice/voice.hpp"

namespace vorl::audio {

namespace ea = engine::audio;

// The returned number is also the new state, so each call continues the sequence from the caller's
// variable.
std::uint32_t step_rng(std::uint32_t& state) {
    state = game::xorshift(state);
    return state;
}

// Accepts Ogg by its first four bytes, and WAV only when its "fmt " chunk carries format tag 1,
// integer PCM. This is a cheap filter; sound_handle still probes the clip afterwards.
bool playable_header(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4) return false;
    if (std::memcmp(b.data(), "OggS", 4) == 0) return true;
    if (b.size() < 20 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return false;
    const std::uint64_t size = b.size();
    // Reads a little-endian number from its highest byte down: the bytes 10 02 (hex) give 0x0210.
    auto le = [&](std::uint64_t at, int bytes) {
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[std::size_t(at) + std::size_t(i)];
        return v;
    };
    // 64-bit offsets: a chunk size near 4 GiB cannot wrap the walk back into the file.
    std::uint64_t at = 12;
    // Each turn moves at least 8 bytes on, so the walk ends at a "fmt " chunk or past the end of
    // the data.
    for (;;) {
        if (at + 8 > size) return false;
        const std::uint64_t chunk = le(at + 4, 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0)
            return at + 10 <= size && le(at + 8, 2) == 1;
        // Chunks are padded to an even length: a chunk of 5 bytes moves the walk by 8 + 5 + 1 =
        // 14.
        at += 8 + chunk + (chunk & 1);
    }
}

// Returns default facts when the bytes are absent, their count differs from length, or the probe
// reports no channels or no rate. A clip of zero duration still gets its rate and channels, but
// valid stays false.
ClipFacts decode_clip(const ea::Bytes& bytes, std::uint64_t length, bool probe) {
    ClipFacts facts;
    if (!bytes || length != bytes->size()) return facts;
    auto report = ea::probe(bytes, probe ? 96000 : 0);
    if (!report || report->channels == 0 || report->sample_rate == 0) return facts;
    facts.sample_rate = report->sample_rate;
    facts.channels = report->channels;
    facts.duration = report->duration;
    facts.valid = report->duration > 0.0f;
    return facts;
}

// Looks the key up in the table's cache first and reads the file only on a miss. Success stores
// the handle and the length together, since spawn_sound takes the expiry from that length.
std::optional<ClipHandle> sound_handle(Sounds& sounds, const pex::Index& data,
                                       engine::Assets<ea::AudioClip>& assets,
                                       const std::string& key) {
    if (auto it = sounds.clips.find(key); it != sounds.clips.end()) return it->second;
    std::string why = "not in the sound files";
    if (auto file = sounds.files.find(key); file != sounds.files.end()) {
        auto bytes = pex::read(data, file->second);
        if (!bytes) {
            why = bytes.error().text;
        } else if (!playable_header(*bytes)) {
            why = file->second + " is neither Ogg nor integer PCM WAV";
        } else {
            // The header alone does not prove the clip decodes: decode it now, once.
            ea::Bytes shared = ea::share_bytes(std::move(*bytes));
            auto report = ea::probe(shared, 0);
            if (report) {
                const ClipHandle h = assets.add(ea::AudioClip::from_bytes(std::move(shared)));
                sounds.clips[key] = h;
                sounds.lengths[key] = report->duration;
                return h;
            }
            why = file->second + ": " + report.error().text;
        }
    }
    engine::warn("audio", "no playable sound ", key);
    engine::debug("audio", key, ": ", why);
    // Failure is cached too, so a missing or broken cue is read and warned about once per table,
    // not at every play.
    sounds.clips[key] = std::nullopt;
    return std::nullopt;
}

// Reduces a name to its table key by dropping the folders and lowering ASCII capitals: "Fx/Hit_A"
// becomes "hit_a".
void play_named(Sfx& sfx, std::string_view name, bool flat, glm::vec3 position) {
    const auto slash = name.rfind('/');
    std::string key(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (flat) {
        std::string flat_key = key + "_2d";
        // A flat request prefers the "_2d" file when one is indexed. The cue settings and the
        // length are then looked up under that longer key as well.
        if (sfx.sounds.get().files.count(flat_key)) key = std::move(flat_key);
    }
    auto clip = sound_handle(*sfx.sounds, sfx.level->data, *sfx.assets, key);
    if (!clip) return;
    spawn_sound(sfx, key, *clip, flat, position);
}

// Passes the sound through its gates in order: hearing distance, screenshot mode, then the cap. A
// key without a cue entry uses the defaults of Cue, and a cue marked flat overrides a positional
// request.
void spawn_sound(Sfx& sfx, const std::string& key, ClipHandle clip, bool flat, glm::vec3 position) {
    const Sounds& sounds = sfx.sounds.get();
    Cue cue;
    if (auto it = sounds.cues.find(key); it != sounds.cues.end()) cue = it->second;
    const bool positional = !flat && !cue.flat;
    if (positional) {
        if (auto camera = sfx.cameras.single()) {
            // Sounds out of earshot leave before the cap is counted, so they take no slot. Without
            // a single camera there is no distance test.
            if (glm::distance((*camera).translation(), position) > cue.distance) return;
        }
    }
    if (sfx.shot) {
        engine::info("audio", "sfx ", key, positional ? "" : " (2D)");
        return;
    }
    // The cap, and never more than the output's voices leave beside the loops and the music.
    std::size_t cap = kMaxLiveSounds;
    if (sfx.output) {
        const std::uint32_t voices = sfx.output->output.voice_limit();
        // The comparison guards an unsigned subtraction: with too few voices the cap becomes 0 and
        // nothing plays, where a plain difference would wrap to a huge number.
        cap = std::min<std::size_t>(cap, voices > kReservedVoices ? voices - kReservedVoices : 0);
    }
    // Spawns take effect when the queue is applied: the ones queued in this frame count too.
    std::size_t* queued = &sfx.queued;
    // With a frame counter, the queued count lives in the table and is shared by all systems
    // playing in that frame; the first sound of a new frame resets it. Without one, only this
    // Sfx's own count is used.
    if (sfx.frame) {
        Sounds& table = sfx.sounds.get_mut();
        if (table.queued_frame != sfx.frame->value) {
            table.queued_frame = sfx.frame->value;
            table.queued = 0;
        }
        queued = &table.queued;
    }
    if (!sfx.live_count) sfx.live_count = sfx.live.count();  // once per run: spawns are queued
    // Live and queued sounds add up: with a cap of 20, 18 live and 2 queued, the next one is
    // dropped. Nothing already playing is stopped to make room.
    if (*sfx.live_count + *queued >= cap) return;
    ++*queued;

    ea::PlaybackSettings settings = ea::PlaybackSettings::despawn();
    settings.spatial = positional;
    // The entity goes when its clip ends; the expiry only catches a voice that never reports.
    float seconds = 10.0f;
    // Half a second of slack after the clip's end: a 2 s clip expires after 2.5 s. An unknown or
    // non-finite length keeps the 10 s default.
    if (auto it = sounds.lengths.find(key); it != sounds.lengths.end() && std::isfinite(it->second))
        seconds = it->second + 0.5f;
    const engine::Transform at = engine::Transform::from_translation(position);
    const engine::GlobalTransform global{glm::translate(glm::mat4(1.0f), position)};
    const Expires expires{sfx.now() + seconds};
    engine::debug("audio", "play ", key, positional ? "" : " (2D)", " at t=", sfx.now());
    // In one spawn, so that the volume observer sees the narration marker.
    if (key.size() >= 3 && key.compare(0, 3, "nar") == 0)
        sfx.commands.spawn(ea::AudioPlayer{clip}, settings, at, global, expires,
                           music::Narration{});
    else
        sfx.commands.spawn(ea::AudioPlayer{clip}, settings, at, global, expires);
}

// Pads to two digits: 7 gives "nar07", 12 gives "nar12" and 123 gives "nar123". spawn_sound
// recognises narration by the "nar" prefix, so the two must agree.
std::string narration_key(std::uint32_t line) {
    std::string digits = std::to_string(line);
    if (digits.size() < 2) digits.insert(0, "0");
    return "nar" + digits;
}

void narrate(Sfx& sfx, std::uint32_t line) {
    play_named(sfx, narration_key(line), true, glm::vec3(0.0f));
}

// Returns the material of the indexed polygon whose plane is nearest to p, within 0.12 m, and 0
// when none qualifies. With a direction, only polygons roughly facing along it count.
std::uint8_t surface_at(const Sounds& sounds, glm::vec3 p, std::optional<glm::vec3> direction) {
    constexpr float kHalf = 0.12f;
    float best = kHalf;
    std::uint8_t result = 0;
    // Cells are 2 m wide, the same scale index_surfaces uses; the two must change together. The
    // floor matters below zero: 3.9 falls in cell 1 and -0.1 in cell -1.
    auto cell = [](float c) { return std::int32_t(std::floor(c * 0.5f)); };
    for (std::int32_t x = cell(p.x - kHalf); x <= cell(p.x + kHalf); ++x)
        for (std::int32_t y = cell(p.y - kHalf); y <= cell(p.y + kHalf); ++y)
            for (std::int32_t z = cell(p.z - kHalf); z <= cell(p.z + kHalf); ++z) {
                auto it = sounds.grid.find(Cell{x, y, z});
                if (it == sounds.grid.end()) continue;
                for (std::uint32_t index : it->second) {
                    if (index >= sounds.polys.size()) continue;
                    const SurfacePoly& poly = sounds.polys[index];
                    const auto& P = poly.points;
                    glm::vec3 n = glm::cross(P[1] - P[0], P[2] - P[0]);
                    const float len = glm::length(n);
                    n = len > 0.0f && std::isfinite(len) ? n / len : glm::vec3(0.0f);
                    const float d = glm::dot(p - P[0], n);
                    // Written as a negation so that a NaN distance is skipped too. Being strict,
                    // it keeps the first polygon on a tie, and one listed in several cells changes
                    // nothing when met again.
                    if (!(std::fabs(d) < best)) continue;
                    // Expects a unit direction; 0.7 is the cosine of about 45 degrees. The
                    // absolute value makes the polygon's winding irrelevant.
                    if (direction && std::fabs(glm::dot(n, *direction)) < 0.7f) continue;
                    const glm::vec3 q = p - d * n;
                    // Treats the polygon as a fan around its first point: four points give the
                    // triangles 0-1-2 and 0-2-3. For each, u and v locate the projected point q
                    // along the two edges.
                    for (std::size_t k = 1; k + 1 < P.size(); ++k) {
                        const glm::vec3 e1 = P[k] - P[0], e2 = P[k + 1] - P[0], w = q - P[0];
                        const float a = glm::dot(e1, e1), b = glm::dot(e1, e2),
                                    c = glm::dot(e2, e2);
                        const float D = a * c - b * b;
                        if (std::fabs(D) < 1e-12f) continue;
                        const float u = (c * glm::dot(w, e1) - b * glm::dot(w, e2)) / D;
                        const float v = (a * glm::dot(w, e2) - b * glm::dot(w, e1)) / D;
                        // The small slack keeps a point on an edge shared by two triangles from
                        // falling between them.
                        if (u >= -0.001f && v >= -0.001f && u + v <= 1.001f) {
                            result = poly.material;
                            best = std::fabs(d);
                            break;
                        }
                    }
                }
            }
    return result;
}

// Tries the surface's own name, then its fallback, then the name for code 0, and returns the first
// key with a file. Codes from 10 up count as 0, which keeps both table lookups in range.
std::string surface_key(const Sounds& sounds, std::string_view base, std::uint8_t code) {
    const std::uint8_t m = code < 10 ? code : 0;
    for (std::uint8_t c : {m, kSurfaceFallback[m], std::uint8_t(0)}) {
        std::string key = std::string(base) + "_mt_" + std::string(kSurfaceNames[c]);
        if (sounds.files.count(key)) return key;
    }
    // Returned without a file check, so the caller may get a key that sound_handle cannot resolve.
    return std::string(base) + "_mt_con";
}

}  // namespace vorl::audio
