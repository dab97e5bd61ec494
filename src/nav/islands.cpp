// The graph's islands for the route search: its strongly connected parts under the links a
// search takes (with kicks or without, never the blocked ones) and which parts each part reaches
// in one link.
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>

#include "nav/detail/parts.hpp"
#include "nav/nav.hpp"

namespace vorl::nav {

namespace {

// Costs above this would let a long route's cost reach infinity, which the search never takes.
constexpr float max_cost = 1e6f;

Parts parts_of(const Nav& nav, bool allow_kick) {
    const std::size_t n = nav.nodes.size();
    const std::uint32_t* const first = nav.index.first.data();
    const Arc* const arcs = nav.index.arcs.data();
    // The search's own test: off the graph, or a kick link it does not take, is above every node.
    const std::uint32_t kick_mask = allow_kick ? ~kick_arc : ~0u;
    const auto target = [&](std::uint32_t v, std::size_t i) {
        const std::uint32_t to = arcs[first[v] + i].target & kick_mask;
        if (to >= n) return detail::no_node;
        if (nav.has_blocked[v] && nav.blocked.contains({v, to})) return detail::no_node;
        return to;
    };
    const auto degree = [&](std::uint32_t v) { return std::size_t(first[v + 1] - first[v]); };

    Parts parts;
    std::uint32_t count = 0;
    parts.of = detail::components(n, degree, target, count);

    // The members, part by part: a counting sort keeps each part's nodes in ascending order.
    parts.first.assign(count + 1, 0);
    for (const std::uint32_t p : parts.of) ++parts.first[p + 1];
    for (std::uint32_t p = 0; p < count; ++p) parts.first[p + 1] += parts.first[p];
    parts.members.resize(n);
    std::vector<std::uint32_t> at(parts.first.begin(), parts.first.end() - 1);
    for (std::uint32_t v = 0; v < n; ++v) parts.members[at[parts.of[v]]++] = v;

    // The parts one link away, each once.
    std::vector<std::uint32_t> listed(count, detail::no_node);
    parts.next_first.reserve(count + 1);
    for (std::uint32_t p = 0; p < count; ++p) {
        parts.next_first.push_back(std::uint32_t(parts.next.size()));
        listed[p] = p;
        for (std::uint32_t k = parts.first[p]; k < parts.first[p + 1]; ++k) {
            const std::uint32_t v = parts.members[k];
            for (std::size_t i = 0; i < degree(v); ++i) {
                const std::uint32_t to = target(v, i);
                if (to == detail::no_node || listed[parts.of[to]] == p) continue;
                listed[parts.of[to]] = p;
                parts.next.push_back(parts.of[to]);
            }
        }
    }
    parts.next_first.push_back(std::uint32_t(parts.next.size()));
    return parts;
}

bool finite(glm::vec3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void find_islands(Nav& nav) {
    nav.islands = {};
    const std::size_t n = nav.nodes.size();
    // Only over an index that covers the graph: the search walks the lists otherwise.
    if (nav.index.first.size() != n + 1 || n >= kick_arc ||
        nav.index.first.back() != nav.index.arcs.size() || nav.has_blocked.size() != n)
        return;

    float shortfall = 0.0f;
    for (std::uint32_t v = 0; v < n; ++v) {
        if (!finite(nav.nodes[v])) return;
        for (std::uint32_t k = nav.index.first[v]; k < nav.index.first[v + 1]; ++k) {
            const Arc arc = nav.index.arcs[k];
            const std::uint32_t to = arc.target & ~kick_arc;
            if (to >= n) continue;
            if (!(arc.cost >= 0.0f && arc.cost <= max_cost)) return;
            shortfall = std::fmax(shortfall, glm::distance(nav.nodes[v], nav.nodes[to]) - arc.cost);
        }
    }
    nav.islands.walk = parts_of(nav, false);
    nav.islands.kick = parts_of(nav, true);
    nav.islands.blocked = nav.blocked.size();
    nav.islands.shortfall = shortfall;
    nav.islands.usable = true;
}

}  // namespace vorl::nav
