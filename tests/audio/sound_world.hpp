#pragma once
// A bare match world for the sound systems: a data set of cue files held in memory, the map, the
// clock, the clip collection and the sound table, with the played cues read from the log of a
// screenshot run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "audio/audio.hpp"
#include "engine/audio/fixtures.hpp"
#include "engine/log.hpp"
#include "support/systems.hpp"

namespace sound_test {

using Files = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

// A short playable WAV clip, `seconds` long.
inline std::vector<std::uint8_t> clip(float seconds = 0.1f, float hz = 440.0f) {
    return fixtures::wav(fixtures::tone(seconds, hz));
}

// One playable clip under sound/effect/ for each key.
inline Files cue_files(std::initializer_list<const char*> keys) {
    Files files;
    for (const char* k : keys)
        files.emplace_back(std::string("sound/effect/") + k + ".wav", clip());
    return files;
}

inline vorl::pex::Index index_of(const Files& files) {
    std::vector<std::pair<std::string, vorl::pex::OverlayEntry>> entries;
    for (const auto& [path, bytes] : files)
        entries.push_back(
            {path,
             {vorl::pex::OverlayKind::Contents, std::make_shared<const vorl::pex::Bytes>(bytes)}});
    return vorl::pex::with_overlay(vorl::pex::Index{}, std::move(entries));
}

struct SoundWorld {
    engine::World w;

    explicit SoundWorld(const Files& files = {}, vorl::map::Map map = {}) {
        vorl::pex::Index data = index_of(files);
        vorl::audio::Sounds sounds;
        sounds.files = vorl::audio::index_cue_files(vorl::pex::keys(data));
        sounds.serial = 1;
        w.insert_resource(vorl::level::Level{std::move(map), std::move(data)});
        w.insert_resource(engine::Time<>{});
        w.insert_resource(engine::Assets<engine::audio::AudioClip>{});
        w.insert_resource(std::move(sounds));
    }

    vorl::audio::Sounds& sounds() { return *w.resource_mut<vorl::audio::Sounds>(); }
    void at(double seconds) {
        w.resource_mut<engine::Time<>>()->elapsed_ns = std::int64_t(seconds * 1e9);
    }
    void shot() { w.insert_resource(vorl::view::Shot{}); }
    engine::Entity camera(glm::vec3 at) {
        return w.spawn(engine::render::Camera3d{},
                       engine::GlobalTransform{glm::translate(glm::mat4(1.0f), at)});
    }
    template <class M>
    void send(M message) {
        if (!w.resource<engine::Messages<M>>()) w.insert_resource(engine::Messages<M>{});
        w.resource_mut<engine::Messages<M>>()->write(std::move(message));
    }
    template <class M>
    void channel() {
        if (!w.resource<engine::Messages<M>>()) w.insert_resource(engine::Messages<M>{});
    }
    std::size_t count_live() {
        std::size_t n = 0;
        for (auto e : w.entities())
            if (w.get<vorl::audio::Expires>(e)) ++n;
        return n;
    }
};

// Runs the system once and returns the log lines it wrote, without the module prefix; in a
// screenshot run each played cue is a line "sfx KEY" or "sfx KEY (2D)".
inline std::vector<std::string> run_logged(const test_support::Sys& sys) {
    engine::set_log_level(engine::LogLevel::Info);
    engine::LogCapture cap;
    engine::capture_log_lines(&cap);
    sys.run();
    engine::capture_log_lines(nullptr);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < cap.err.size()) {
        const auto end = cap.err.find('\n', at);
        std::string line = cap.err.substr(at, end - at);
        if (line.rfind("audio: ", 0) == 0) line = line.substr(7);
        lines.push_back(std::move(line));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

// Only the "sfx" lines: the cues a screenshot run would have played.
inline std::vector<std::string> cues_of(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("sfx ", 0) == 0) out.push_back(l.substr(4));
    return out;
}

}  // namespace sound_test
