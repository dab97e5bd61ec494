#pragma once
// Render probes (installed by the frame-time probes): the phases of every rendered frame timed,
// asset changes and GPU pass times gathered, the scene and what changes in it counted, and a
// report printed in the frame the application is asked to exit.
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/app.hpp"
#include "perf/perf.hpp"

namespace vorl::perf::render {

// The render phases' labels, in the order of engine::render::RenderSet.
inline constexpr std::array<const char*, 12> kPhases = {
    "extract_cmds", "prep_assets", "prep_meshes", "create_views", "specialize", "prep_views",
    "queue",        "phase_sort",  "prepare",     "render",       "cleanup",    "post_cleanup"};

// One record shared by the main world and the renderer's phases, behind its lock.
struct StampRecord {
    std::vector<std::array<float, 13>> frames;  // 12 phase durations (ms), then their sum
    std::optional<Clock::time_point> last;
    std::array<float, 13> current{};
};
struct Stamps {
    struct Shared {
        std::mutex lock;
        StampRecord record;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

// Installs the render probes; nothing without a renderer.
void build(engine::App& app);

}  // namespace vorl::perf::render
