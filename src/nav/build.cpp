// The graph build: floor samples merged into nodes, links from every node, and kick links into
// the large stranded clusters, the three searching phases spread over worker threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "col/col.hpp"
#include "engine/log.hpp"
#include "nav/detail/build.hpp"
#include "nav/detail/geometry.hpp"

namespace vorl::nav {

namespace detail {

std::size_t small_chunk(std::size_t total, unsigned workers) {
    const std::size_t per = 8 * std::size_t(std::max(workers, 1u));
    if (total < per) return 1;
    return std::min<std::size_t>(total / per, 16);
}

void worker_failed() {
    engine::error("", "nav worker");
    std::abort();
}

}  // namespace detail

unsigned worker_count() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 4 : n;
}

namespace {

using detail::KickAttempt;
using detail::Sample;

// The first and one past the last grid line (columns or rows, 0.5 m from `origin`) whose centre
// lies within `lo - slack .. hi + slack`: only those can meet a face of the collision.
std::pair<std::int64_t, std::int64_t> lines_over(float origin, float lo, float hi,
                                                 std::int64_t count) {
    if (!(lo <= hi) || count <= 0) return {0, 0};
    constexpr double slack = 0.05;
    const double first = std::ceil((double(lo) - slack - origin) * 2.0 - 0.5);
    const double last = std::floor((double(hi) + slack - origin) * 2.0 - 0.5);
    const double b = std::clamp(first, 0.0, double(count));
    const double e = std::clamp(last + 1.0, 0.0, double(count));
    return {std::int64_t(b), std::int64_t(std::max(b, e))};
}

// Phase 3: every cluster makes its tries in node order, up to its limit, and keeps the link of
// its first try that succeeds. A one-worker search that stops at its first success finds the
// same link, so the graph does not depend on the number of workers or on their timing. Nodes
// are probed a wave at a time and their tries run at once; a cluster stops probing once it is
// full or has a success, since later tries cannot come first.
void add_kick_links(Nav& nav, const col::MapCollision& collision, const detail::Stranded& s,
                    unsigned workers) {
    if (s.clusters == 0) return;
    std::vector<std::uint32_t> searched;
    for (std::uint32_t i = 0; i < nav.nodes.size(); ++i)
        if (s.cluster[i] >= 0) searched.push_back(i);

    constexpr std::uint32_t no_success = ~std::uint32_t(0);
    struct Cluster {
        std::uint32_t tries = 0;
        std::uint32_t first_success = no_success;
        std::optional<Link> link;
        std::uint32_t from = 0;
        std::uint32_t searched_by = 0;
    };
    std::vector<Cluster> clusters(s.clusters);
    auto open = [&](std::int32_t c) {
        return clusters[c].tries < detail::attempts_per_cluster &&
               clusters[c].first_success == no_success;
    };

    struct Try {
        std::uint32_t cluster;
        std::uint32_t order;  // within the cluster
        KickAttempt attempt;
    };
    const std::size_t wave = 128 * std::size_t(workers);
    std::size_t next = 0;
    while (next < searched.size()) {
        std::vector<std::uint32_t> nodes;
        for (; next < searched.size() && nodes.size() < wave; ++next)
            if (open(s.cluster[searched[next]])) nodes.push_back(searched[next]);

        const auto probed = detail::par_map<std::vector<KickAttempt>>(
            nodes.size(), detail::small_chunk(nodes.size(), workers), workers,
            [&](std::uint64_t begin, std::uint64_t end) {
                std::vector<std::vector<KickAttempt>> out;
                for (std::uint64_t k = begin; k < end; ++k)
                    out.push_back(detail::kick_attempts(nav, collision, s.mask, nodes[k]));
                return out;
            });
        std::vector<Try> tries;
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const std::int32_t c = s.cluster[nodes[k]];
            for (const KickAttempt& a : probed[k]) {
                if (clusters[c].tries >= detail::attempts_per_cluster) break;
                tries.push_back({std::uint32_t(c), clusters[c].tries++, a});
            }
        }

        // A try later than a success already found in its cluster cannot win: it is skipped.
        std::vector<std::atomic<std::uint32_t>> first(s.clusters);
        for (std::size_t c = 0; c < clusters.size(); ++c) first[c] = no_success;
        const auto found = detail::par_map<std::optional<Link>>(
            tries.size(), 1, workers, [&](std::uint64_t begin, std::uint64_t end) {
                std::vector<std::optional<Link>> out;
                for (std::uint64_t k = begin; k < end; ++k) {
                    const Try& t = tries[k];
                    std::atomic<std::uint32_t>& best = first[t.cluster];
                    if (best.load(std::memory_order_relaxed) < t.order) {
                        out.emplace_back();
                        continue;
                    }
                    out.push_back(detail::try_kick(nav, collision, s.mask, t.attempt));
                    if (!out.back()) continue;
                    std::uint32_t seen = best.load(std::memory_order_relaxed);
                    while (t.order < seen && !best.compare_exchange_weak(seen, t.order)) {
                    }
                }
                return out;
            });
        for (std::size_t k = 0; k < tries.size(); ++k) {
            Cluster& c = clusters[tries[k].cluster];
            if (!found[k] || tries[k].order >= c.first_success) continue;
            c.first_success = tries[k].order;
            c.link = found[k];
            c.from = tries[k].attempt.from;
            c.searched_by = tries[k].attempt.node;
        }
    }

    // Appended in the order of the nodes whose search found them.
    std::vector<const Cluster*> done;
    for (const Cluster& c : clusters)
        if (c.link) done.push_back(&c);
    std::sort(done.begin(), done.end(),
              [](const Cluster* a, const Cluster* b) { return a->searched_by < b->searched_by; });
    for (const Cluster* c : done) nav.links[c->from].push_back(*c->link);
}

}  // namespace

double grid_cells(const col::MapCollision& collision, glm::vec3 min, glm::vec3 max) {
    const std::uint64_t nx = detail::saturate_u64(std::ceil((double(max.x) - min.x) * 2.0));
    const std::int32_t nz = detail::saturate_i32(std::ceil((double(max.z) - min.z) * 2.0));
    if (nx == 0 || nz <= 0) return 0.0;
    const auto [c0, c1] = lines_over(min.x, collision.box_min.x, collision.box_max.x,
                                     std::int64_t(std::min<std::uint64_t>(nx, INT64_MAX)));
    const auto [r0, r1] = lines_over(min.z, collision.box_min.z, collision.box_max.z, nz);
    return double(c1 - c0) * double(r1 - r0);
}

Nav build_graph(const col::MapCollision& collision, glm::vec3 min, glm::vec3 max,
                unsigned workers) {
    workers = std::max(workers, 1u);
    Nav nav;
    nav.origin_x = min.x;
    nav.origin_z = min.z;

    const std::uint64_t nx = detail::saturate_u64(std::ceil((double(max.x) - min.x) * 2.0));
    const std::int32_t nz = detail::saturate_i32(std::ceil((double(max.z) - min.z) * 2.0));
    if (nx == 0 || nz <= 0) return nav;

    // Columns and rows beyond the collision's own box hold no floor: they are skipped, which
    // changes nothing but the time.
    const auto [c0, c1] = lines_over(min.x, collision.box_min.x, collision.box_max.x,
                                     std::int64_t(std::min<std::uint64_t>(nx, INT64_MAX)));
    const auto [r0, r1] = lines_over(min.z, collision.box_min.z, collision.box_max.z, nz);
    if (double(c1 - c0) * double(r1 - r0) > max_grid_cells) return nav;

    detail::Grid grid;
    grid.nz = nz;
    grid.min = min;
    grid.max_y = max.y;
    grid.row_begin = std::int32_t(r0);
    grid.row_end = std::int32_t(r1);
    const std::uint64_t columns = std::uint64_t(c1 - c0);

    // Phase 1: floor samples, column by column.
    const auto samples = detail::par_map<std::vector<Sample>>(
        columns, detail::small_chunk(columns, workers), workers,
        [&](std::uint64_t begin, std::uint64_t end) {
            std::vector<std::vector<Sample>> out;
            for (std::uint64_t c = begin; c < end; ++c)
                out.push_back(detail::sample_column(collision, grid, std::uint64_t(c0) + c));
            return out;
        });

    // Merge: a node's cell is the cell its sample ray ran down.
    for (std::uint64_t k = 0; k < samples.size(); ++k) {
        const std::int32_t cx = detail::saturate_i32(double(std::uint64_t(c0) + k));
        for (const Sample& s : samples[k]) {
            const auto index = std::uint32_t(nav.nodes.size());
            nav.nodes.push_back(s.point);
            nav.buckets[{cx, std::int32_t(s.row)}].push_back(index);
        }
    }
    const std::size_t n = nav.nodes.size();
    nav.has_blocked.assign(n, 0);

    // Phase 2: the links of every node.
    nav.links = detail::par_map<std::vector<Link>>(
        n, detail::small_chunk(n, workers), workers, [&](std::uint64_t begin, std::uint64_t end) {
            std::vector<std::vector<Link>> out;
            for (std::uint64_t i = begin; i < end; ++i)
                out.push_back(detail::link_node(nav, collision, std::uint32_t(i)));
            return out;
        });

    // Phase 3: kick links into what the links of phase 2 leave stranded.
    add_kick_links(nav, collision, detail::find_stranded(nav), workers);
    index_links(nav);
    return nav;
}

}  // namespace vorl::nav
