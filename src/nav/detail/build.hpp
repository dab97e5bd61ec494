#pragma once
// The graph build's own room: the chunked parallel map, floor sampling, link probes, the
// connectivity analysis and the kick-link search.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "nav/nav.hpp"

namespace vorl::col {
struct MapCollision;
}

namespace vorl::nav::detail {

// The capsule every navigation move uses: the characters' own.
inline constexpr float body_radius = 0.35f;
inline constexpr float body_height = 1.75f;

// ---- the parallel map ----

// Phases over columns and nodes: small chunks, total / (8 * workers) capped at 16, and 1 when
// there are fewer items than 8 per worker.
std::size_t small_chunk(std::size_t total, unsigned workers);

// Logs "nav worker" and ends the program: a worker that died leaves a graph nobody can trust.
[[noreturn]] void worker_failed();

// item(begin, end) for chunks of `chunk` indices handed out through one shared counter to
// `workers` threads; the results come back as one list in index order, whichever worker made
// them and whenever it finished.
template <class R, class Item>
std::vector<R> par_map(std::uint64_t total, std::uint64_t chunk, unsigned workers, Item&& item) {
    chunk = std::max<std::uint64_t>(chunk, 1);
    workers = std::max(workers, 1u);
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::vector<std::pair<std::uint64_t, std::vector<R>>>> done(workers);
    auto work = [&](unsigned w) {
        try {
            for (;;) {
                const std::uint64_t start = next.fetch_add(chunk);
                if (start >= total) break;
                const std::uint64_t end = start + std::min(chunk, total - start);
                done[w].emplace_back(start, item(start, end));
            }
        } catch (...) {
            failed = true;
            next = total;  // the others stop at their next chunk
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    try {
        for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work, w);
    } catch (...) {
        failed = true;
        next = total;
    }
    for (std::thread& t : threads) t.join();
    if (failed) worker_failed();

    std::vector<std::pair<std::uint64_t, std::vector<R>>> chunks;
    for (auto& list : done)
        for (auto& c : list) chunks.push_back(std::move(c));
    std::sort(chunks.begin(), chunks.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t count = 0;
    for (const auto& c : chunks) count += c.second.size();
    std::vector<R> out;
    out.reserve(count);
    for (auto& c : chunks)
        for (R& r : c.second) out.push_back(std::move(r));
    return out;
}

// ---- floor sampling ----

struct Sample {
    std::uint32_t row = 0;
    glm::vec3 point{0.0f};  // where the test capsule came to rest
};

// What every column shares: the rows, the box and the rows that can hold a floor at all.
struct Grid {
    std::int32_t nz = 0;
    glm::vec3 min{0.0f};
    float max_y = 0.0f;
    // Rows outside [row_begin, row_end) lie beyond every collision face: no ray there can hit.
    std::int32_t row_begin = 0;
    std::int32_t row_end = 0;
};

// Every floor of the column where a standing character fits, by ascending row, highest first
// within a row.
std::vector<Sample> sample_column(const col::MapCollision& collision, const Grid& grid,
                                  std::uint64_t column);

// ---- walk and jump links ----

struct ProbeInput {
    glm::vec3 start{0.0f};
    glm::vec3 direction{0.0f};  // horizontal, unit
    bool jump = false;
    float wall_reach = 0.0f;  // jumps: above 0, the run-up stops at a wall this near
    float min_distance = 0.0f;
    float max_distance = 0.0f;
    glm::vec3 flight{0.0f};  // jumps: where to steer in the air; zero is the run direction
};

enum class Outcome : std::uint8_t { Landed = 0, WallRan = 1, Failed = 2 };

struct Probe {
    glm::vec3 landing{0.0f};
    glm::vec3 takeoff{0.0f};
    float time = 0.0f;         // landing step / 30
    bool left_ground = false;  // a walk that went off an edge
    Outcome outcome = Outcome::Failed;
};

// A simplified character run from the start at 30 Hz: it succeeds when it stands again at least
// the minimum distance away.
Probe probe_move(const col::MapCollision& collision, const ProbeInput& in);

// The outgoing links of one node, by direction and, within a direction, drop before jump.
std::vector<Link> link_node(const Nav& nav, const col::MapCollision& collision, std::uint32_t n);

// ---- connectivity ----

struct Stranded {
    std::vector<std::uint8_t> mask;     // 1: not reached from the main area
    std::vector<std::int32_t> cluster;  // -1, or the number of a stranded cluster of 40 or more
    std::uint32_t clusters = 0;
};

// The main area is the largest strongly connected component (the later one on a tie) and all it
// reaches; the rest is stranded, grouped by links in either direction.
Stranded find_stranded(const Nav& nav);

// ---- kick links ----

// The wall probe is exported for the bots (nav.hpp).
using nav::probe_ring;
using nav::WallProbe;

// One try of a kick jump from main-area node `from` toward a wall, to land near stranded `node`.
struct KickAttempt {
    std::uint32_t node = 0;
    std::uint32_t from = 0;
    WallProbe probe;
};

// The tries that node `node` of a stranded cluster makes, in order: per wall probe, its best
// four candidates.
std::vector<KickAttempt> kick_attempts(const Nav& nav, const col::MapCollision& collision,
                                       std::span<const std::uint8_t> stranded, std::uint32_t node);

// The kick link from `attempt.from` that the try finds, if any: it must land on a stranded node
// from the exact start and from eight points 2.5 cm around it.
std::optional<Link> try_kick(const Nav& nav, const col::MapCollision& collision,
                             std::span<const std::uint8_t> stranded, const KickAttempt& attempt);

// At most this many tries per cluster.
inline constexpr std::size_t attempts_per_cluster = 60;

}  // namespace vorl::nav::detail
