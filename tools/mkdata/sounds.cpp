// The match's sound cues, effect list and music: short synthesised clips, each with a pitch or a
// rhythm of its own so that a mix shows which cue played. Most are 16-bit PCM WAV; the narrator's
// lines are Ogg Vorbis, and the music tracks are Ogg (one of them also MP3).
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mkdata.hpp"

namespace {

constexpr std::uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979;

using Samples = std::vector<float>;

// A repeatable noise source (the sample must come out the same on every run).
struct Noise {
    std::uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state) / 2147483648.0f - 1.0f;
    }
};

std::uint32_t name_hash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h;
}

// A pitch between lo and hi Hz picked by the name, so that every cue sounds different.
double pitch_of(std::string_view name, double lo, double hi) {
    return lo * std::pow(hi / lo, double(name_hash(name) % 1000) / 1000.0);
}

Samples tone(double seconds, double hz, double glide, double decay, double level = 0.5) {
    const auto n = std::size_t(seconds * kRate);
    Samples out(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        phase += 2 * kPi * hz * std::pow(glide, t) / kRate;
        const double env = std::min(1.0, double(i) / 40.0) * std::exp(-decay * t);
        out[i] = float(level * env * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
    }
    return out;
}

// A noise burst through a one-pole low-pass: steps, shots and impacts.
Samples burst(double seconds, double brightness, double decay, std::uint32_t seed, double body_hz,
              double level = 0.7) {
    const auto n = std::size_t(seconds * kRate);
    Samples out(n);
    Noise noise{seed | 1u};
    double low = 0, phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        low += brightness * (noise.next() - low);
        phase += 2 * kPi * body_hz / kRate;
        const double env = std::min(1.0, double(i) / 12.0) * std::exp(-decay * t);
        out[i] = float(level * env * (0.7 * low + 0.5 * std::sin(phase)));
    }
    return out;
}

// Two short syllables with a vowel-like buzz: the characters' voices.
Samples voice(double hz, int syllables, double seconds) {
    const auto n = std::size_t(seconds * kRate);
    Samples out(n);
    double phase = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n);
        phase += 2 * kPi * hz * (1.0 + 0.1 * std::sin(2 * kPi * t)) / kRate;
        const double syl = std::sin(kPi * std::fmod(t * syllables, 1.0));
        double s = 0;
        for (int k = 1; k <= 5; ++k) s += std::sin(k * phase) / k;
        out[i] = float(0.35 * syl * s);
    }
    return out;
}

// The announcer: a rising pair of notes whose pitch and count follow the line's number.
Samples narration(int line) {
    const double base = 220.0 * std::pow(2.0, double(line % 12) / 12.0);
    Samples out;
    for (int k = 0; k < 2 + line % 3; ++k) {
        Samples note = tone(0.16, base * (1.0 + 0.25 * k), 1.0, 2.0, 0.45);
        out.insert(out.end(), note.begin(), note.end());
    }
    return out;
}

void put16(mkdata::Bytes& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void put32(mkdata::Bytes& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

mkdata::Bytes wav(const Samples& s, std::uint16_t channels = 1) {
    const auto bytes = std::uint32_t(s.size() * 2);
    mkdata::Bytes out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, kRate);
    put32(out, kRate * 2 * channels);
    put16(out, std::uint16_t(2 * channels));
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, bytes);
    for (float v : s)
        put16(out, std::uint16_t(std::int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32000))));
    return out;
}

// ---- encoding through libsndfile into memory ----

struct Sink {
    mkdata::Bytes bytes;
    sf_count_t at = 0;
};
sf_count_t sink_len(void* u) {
    return sf_count_t(static_cast<Sink*>(u)->bytes.size());
}
sf_count_t sink_seek(sf_count_t off, int whence, void* u) {
    auto* s = static_cast<Sink*>(u);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->at : sink_len(u);
    s->at = std::max<sf_count_t>(0, base + off);
    return s->at;
}
sf_count_t sink_read(void* out, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    const sf_count_t k = std::max<sf_count_t>(0, std::min(n, sink_len(u) - s->at));
    if (k > 0) std::memcpy(out, s->bytes.data() + s->at, std::size_t(k));
    s->at += k;
    return k;
}
sf_count_t sink_write(const void* in, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    if (std::size_t(s->at + n) > s->bytes.size()) s->bytes.resize(std::size_t(s->at + n));
    std::memcpy(s->bytes.data() + s->at, in, std::size_t(n));
    s->at += n;
    return n;
}
sf_count_t sink_tell(void* u) {
    return static_cast<Sink*>(u)->at;
}

// Ogg pages carry a random stream serial: a fixed one (and fresh page checksums) keeps the
// sample the same from run to run.
std::uint32_t ogg_crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= std::uint32_t(p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}
void fix_ogg_serial(mkdata::Bytes& b, std::uint32_t serial) {
    std::size_t at = 0;
    while (at + 27 <= b.size() && std::memcmp(b.data() + at, "OggS", 4) == 0) {
        const std::size_t segments = b[at + 26];
        if (at + 27 + segments > b.size()) return;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
        const std::size_t size = 27 + segments + body;
        if (at + size > b.size()) return;
        for (int i = 0; i < 4; ++i) b[at + 14 + std::size_t(i)] = std::uint8_t(serial >> (8 * i));
        std::memset(b.data() + at + 22, 0, 4);
        const std::uint32_t crc = ogg_crc(b.data() + at, size);
        for (int i = 0; i < 4; ++i) b[at + 22 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
        at += size;
    }
}

mkdata::Bytes encode(mkdata::Tree& tree, const Samples& s, std::uint16_t channels, int format,
                     std::string_view what) {
    SF_VIRTUAL_IO io{sink_len, sink_seek, sink_read, sink_write, sink_tell};
    Sink sink;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = int(kRate);
    info.format = format;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!f) {
        tree.fail(std::string(what) + ": the encoder did not open (" + sf_strerror(nullptr) + ")");
        return {};
    }
    double quality = 0.3;
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    sf_writef_float(f, s.data(), sf_count_t(s.size() / channels));
    sf_close(f);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) fix_ogg_serial(sink.bytes, 0x564F524Cu);
    return sink.bytes;
}

// ---- music: arpeggios over a bass, each track with its own key, tempo and pattern ----

struct Track {
    const char* name;
    double root;  // Hz
    double bpm;
    std::array<int, 4> steps;  // semitones of the arpeggio
    double seconds;
    bool stereo;
};

constexpr Track kTracks[] = {
    {"vorlmatching", 196.0, 96, {0, 7, 12, 7}, 12, true},
    {"leagueloop", 220.0, 132, {0, 3, 7, 10}, 11, false},
    {"trance mission_tmix", 174.6, 140, {0, 5, 7, 12}, 11, false},
    {"fin", 261.6, 80, {12, 7, 4, 0}, 4, false},
    {"stomp", 146.8, 120, {0, 0, 7, 3}, 11, false},
    {"drift", 246.9, 72, {0, 4, 9, 4}, 11, false},
};

Samples music(const Track& t) {
    const std::uint16_t ch = t.stereo ? 2 : 1;
    const auto n = std::size_t(t.seconds * kRate);
    Samples out(n * ch);
    const double beat = 60.0 / t.bpm / 2;  // eighth notes
    double phase = 0, bass = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double time = double(i) / kRate;
        const auto step = std::size_t(time / beat);
        const double in_note = std::fmod(time, beat) / beat;
        const double hz = t.root * 2 * std::pow(2.0, t.steps[step % 4] / 12.0);
        phase += 2 * kPi * hz / kRate;
        bass += 2 * kPi * t.root / 2 / kRate;
        const double lead = std::sin(phase) * std::exp(-3 * in_note) * 0.35;
        const double low = std::sin(bass) * 0.25;
        // Fade in and out at the ends, so that a loop does not click.
        const double edge = std::min({1.0, time / 0.05, (t.seconds - time) / 0.05});
        if (ch == 1) {
            out[i] = float((lead + low) * edge);
        } else {
            out[i * 2] = float((lead * 0.8 + low) * edge);
            out[i * 2 + 1] = float((lead * 1.2 + low) * edge);
        }
    }
    return out;
}

// ---- the cue list ----

void add(mkdata::Tree& tree, std::string_view name, const Samples& s) {
    tree.add("sound/effect/" + std::string(name) + ".wav", wav(s));
}

void add_sounds(mkdata::Tree& tree) {
    // Steps, jumps, bullet hits and shell drops on each surface: a body pitch per surface.
    constexpr std::string_view surfaces[] = {"con", "drt", "met", "wod", "pnt",
                                             "snd", "snw", "wat", "gls", "fsh"};
    for (std::size_t k = 0; k < 10; ++k) {
        const std::string mt = "_mt_" + std::string(surfaces[k]);
        const double body = 80.0 + 45.0 * double(k);
        const double bright = 0.15 + 0.08 * double(k);
        add(tree, "man_fs_l" + mt, burst(0.12, bright, 9, 11u + k, body));
        add(tree, "man_fs_r" + mt, burst(0.12, bright, 9, 31u + k, body * 1.12));
        add(tree, "man_jump" + mt, burst(0.22, bright * 0.7, 6, 51u + k, body * 0.8));
        add(tree, "fx_bullethit" + mt,
            burst(0.18, std::min(0.95, bright * 2), 8, 71u + k, body * 2));
        add(tree, "fx_slugdrop" + mt, tone(0.1, 2400.0 + 150.0 * double(k), 0.9, 10, 0.3));
    }
    // Flat variants for the local player's own steps, shots and hit beeps.
    add(tree, "man_fs_l_mt_con_2d", burst(0.12, 0.15, 9, 91, 80));
    add(tree, "man_fs_r_mt_con_2d", burst(0.12, 0.15, 9, 93, 90));

    // Voices: pain, swings' shouts, death, emotes, grunts.
    for (const char* v : {"mal", "fem"}) {
        const double hz = v[0] == 'm' ? 130.0 : 240.0;
        for (int d = 1; d <= 4; ++d)
            add(tree, std::string(v) + "_shot_0" + std::to_string(d),
                voice(hz * (1.0 + 0.08 * d), 1, 0.18 + 0.05 * d));
        for (const char* n : {"01", "02", "06", "07", "10", "11", "12", "13"})
            add(tree, std::string(v) + n, voice(hz * (1.0 + 0.03 * std::atoi(n)), 2, 0.35));
    }
    add(tree, "death01_a_male", voice(110, 1, 0.7));
    add(tree, "man_tumble", burst(0.3, 0.3, 5, 17, 120));
    add(tree, "man_walljump", burst(0.25, 0.4, 6, 19, 160));
    add(tree, "we_reload", burst(0.3, 0.8, 10, 23, 700, 0.4));
    add(tree, "ooh_male", voice(120, 1, 0.25));
    add(tree, "ooh_female", voice(230, 1, 0.25));

    // Blades, guards, movement, pick-ups and the rest.
    for (const char* n : {"blade_swing", "fx_whoosh01", "fx_dash"})
        add(tree, n, burst(0.2, 0.6, 5, name_hash(n), pitch_of(n, 200, 500), 0.5));
    for (const char* n : {"blade_damage", "blade_concrete", "fx_bladeon_concrete", "fx_guard",
                          "rubber_damage", "rubber_concrete", "we_rubber_smash", "uppercut"})
        add(tree, n, tone(0.2, pitch_of(n, 700, 2200), 0.8, 7, 0.45));
    for (const char* n :
         {"hangonwall", "rubber_hangonwall", "fx_blade_sheath", "fx_dagger_sheath",
          "fx_rubber_sheath", "we_weapon_rdy", "fx_itemget", "fx_respawn", "fx_chargecomplete",
          "fx_rubber_chargecomplete", "we_enfire", "we_enice", "we_enlight", "bind_a_male"})
        add(tree, n, tone(0.25, pitch_of(n, 300, 1500), 1.4, 4, 0.4));
    add(tree, "hitbody00", burst(0.12, 0.3, 10, 7, 150));
    add(tree, "fx_myhit", tone(0.08, 1760, 1.0, 8, 0.35));
    for (const char* n : {"fx_explosion01", "we_grenade_explosion", "we_flashbang_explosion",
                          "we_gasgrenade_explosion", "we_trap_explosion"})
        add(tree, n, burst(0.9, 0.35, 4, name_hash(n), pitch_of(n, 40, 70), 0.9));
    add(tree, "we_trap_fire", tone(0.15, 900, 0.5, 6, 0.4));
    // The ring of a flash bang: a steady high tone that loops cleanly (a whole number of cycles).
    add(tree, "fx_flashbang", tone(1.0, 3150.0, 1.0, 0.0, 0.25));

    // The blitzkrieg's cues: honour gains by size, good and bad news, help.
    add(tree, "Blitzkrieg/lessgainhonor", tone(0.15, 880, 1.1, 6, 0.35));
    add(tree, "Blitzkrieg/regulargainhonor", tone(0.2, 1175, 1.15, 5, 0.35));
    add(tree, "Blitzkrieg/moregainhonor", tone(0.3, 1568, 1.2, 4, 0.4));
    add(tree, "Blitzkrieg/benefit", tone(0.4, 660, 1.5, 3, 0.4));
    add(tree, "Blitzkrieg/loss", tone(0.5, 440, 0.6, 3, 0.4));
    add(tree, "Blitzkrieg/help", tone(0.25, 990, 1.0, 5, 0.3));

    // Hit beeps.
    add(tree, "hit1", tone(0.07, 1568, 1.0, 6, 0.35));
    add(tree, "hit2", tone(0.12, 1976, 1.0, 5, 0.35));
    add(tree, "hit3", tone(0.16, 2637, 1.0, 4, 0.35));
    add(tree, "hit1_2d", tone(0.07, 1568, 1.0, 6, 0.35));

    // The weapons' shots, reloads and dry fire: louder, each gun its own body and length.
    struct Gun {
        const char* name;
        double body, seconds;
    };
    for (const Gun& g : {Gun{"we_pistol_fire", 180, 0.25}, Gun{"we_smg_fire", 240, 0.15},
                         Gun{"we_shotgun_fire", 110, 0.45}, Gun{"we_rifle_fire", 150, 0.4}}) {
        add(tree, g.name, burst(g.seconds, 0.55, 7, name_hash(g.name), g.body, 0.85));
        add(tree, std::string(g.name) + "_2d",
            burst(g.seconds, 0.55, 7, name_hash(g.name), g.body, 0.85));
    }
    for (const char* n : {"we_pistol_reload", "we_rifle_reload"})
        add(tree, n, burst(0.3, 0.9, 12, name_hash(n), pitch_of(n, 600, 900), 0.4));
    for (const char* n : {"we_pistol_dryfire", "we_rifle_dryfire"})
        add(tree, n, tone(0.05, pitch_of(n, 2000, 3000), 0.7, 12, 0.3));

    // The announcer's lines, as Ogg Vorbis.
    for (int line = 1; line <= 32; ++line) {
        char key[16];
        std::snprintf(key, sizeof key, "nar%02d", line);
        tree.add("sound/effect/" + std::string(key) + ".ogg",
                 encode(tree, narration(line), 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, key));
    }

    // Ambient loops of the arena's zones.
    tree.add("sound/ambient/amb_wind.wav", wav(burst(2.0, 0.05, 0.0, 5, 60, 0.06)));
    tree.add("sound/ambient/amb_water.wav", wav(burst(2.0, 0.4, 0.0, 9, 300, 0.08)));

    // Hearing distances (centimetres) and the cues that are always flat.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML>\n";
    auto effect = [&](const char* name, int distance, const char* type) {
        xml += std::string("  <EFFECT NAME=\"sound/effect/") + name + "\" MAXDISTANCE=\"" +
               std::to_string(distance) + "\" type=\"" + type + "\"/>\n";
    };
    effect("we_pistol_fire", 6000, "0");
    effect("we_smg_fire", 6000, "0");
    effect("we_shotgun_fire", 7000, "0");
    effect("we_rifle_fire", 9000, "0");
    effect("fx_explosion01", 9000, "0");
    effect("we_grenade_explosion", 9000, "0");
    effect("man_fs_l_mt_con", 2000, "0");
    effect("man_fs_r_mt_con", 2000, "0");
    effect("fx_flashbang", 1000, "1");
    effect("amb_wind", 10000, "1");
    for (const char* n : {"hit1", "hit2", "hit3"}) effect(n, 4000, "1");
    xml += "</XML>\n";
    tree.add_text("sound/effect/effect.xml", xml);

    // Music.
    for (const Track& t : kTracks) {
        const Samples s = music(t);
        const std::uint16_t ch = t.stereo ? 2 : 1;
        tree.add("sound/bgm/" + std::string(t.name) + ".ogg",
                 encode(tree, s, ch, SF_FORMAT_OGG | SF_FORMAT_VORBIS, t.name));
    }
    const Track& both = kTracks[4];
    tree.add("sound/bgm/" + std::string(both.name) + ".mp3",
             encode(tree, music(both), 1, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, both.name));
}

mkdata::Register r("sounds", add_sounds);

}  // namespace
