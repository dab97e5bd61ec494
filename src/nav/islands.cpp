// The graph's islands for the route search: its strongly connected parts under the links a
// search takes (with kicks or without, never the blocked ones) and which parts each part reaches
// in one link.
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/geometric.hpp>

#include "nav/detail/islands.hpp"
#include "nav/detail/parts.hpp"
#include "nav/nav.hpp"

namespace vorl::nav {

namespace {

// Costs above this would let a long route's cost reach infinity, which the search never takes.
constexpr float max_cost = 1e6f;

// The node link i of v leads to in the search's sense: off the graph, a kick link it does not
// take (above every node under kick_mask) and a blocked link lead nowhere.
std::uint32_t target_of(const Nav& nav, std::uint32_t kick_mask, std::uint32_t v, std::size_t i) {
    const std::size_t n = nav.nodes.size();
    const std::uint32_t to = nav.index.arcs[nav.index.first[v] + i].target & kick_mask;
    if (to >= n) return detail::no_node;
    if (nav.has_blocked[v] && nav.blocked.contains({v, to})) return detail::no_node;
    return to;
}
std::size_t degree_of(const Nav& nav, std::uint32_t v) {
    return nav.index.first[v + 1] - nav.index.first[v];
}
std::uint32_t kick_mask_of(bool allow_kick) {
    return allow_kick ? ~kick_arc : ~0u;
}

// The parts one link away from part p, each once, in the order its members' links meet them.
// `listed` holds a number other than p for every part.
void list_next(const Nav& nav, const Parts& parts, std::uint32_t kick_mask, std::uint32_t p,
               std::vector<std::uint32_t>& listed, std::vector<std::uint32_t>& out) {
    listed[p] = p;
    for (std::uint32_t k = parts.first[p]; k < parts.first[p + 1]; ++k) {
        const std::uint32_t v = parts.members[k];
        for (std::size_t i = 0; i < degree_of(nav, v); ++i) {
            const std::uint32_t to = target_of(nav, kick_mask, v, i);
            if (to == detail::no_node || listed[parts.of[to]] == p) continue;
            listed[parts.of[to]] = p;
            out.push_back(parts.of[to]);
        }
    }
}

Parts parts_of(const Nav& nav, bool allow_kick) {
    const std::size_t n = nav.nodes.size();
    const std::uint32_t kick_mask = kick_mask_of(allow_kick);
    const auto target = [&](std::uint32_t v, std::size_t i) {
        return target_of(nav, kick_mask, v, i);
    };
    const auto degree = [&](std::uint32_t v) { return degree_of(nav, v); };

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

    std::vector<std::uint32_t> listed(count, detail::no_node);
    parts.next_first.reserve(count + 1);
    for (std::uint32_t p = 0; p < count; ++p) {
        parts.next_first.push_back(std::uint32_t(parts.next.size()));
        list_next(nav, parts, kick_mask, p, listed, parts.next);
    }
    parts.next_first.push_back(std::uint32_t(parts.next.size()));
    return parts;
}

// Brings one set of parts up to date for the blocked link from -> to; false when a part may have
// split, which only making them again can tell. A link between two parts lies on no cycle: the
// parts stay, and only the first one's list of parts one link away may lose the second. A link
// inside a part leaves the part whole exactly when `from` still reaches `to` without it, and
// inside the part: a way out of it never comes back.
bool parts_after_block(const Nav& nav, Parts& parts, bool allow_kick, std::uint32_t from,
                       std::uint32_t to) {
    const std::uint32_t kick_mask = kick_mask_of(allow_kick);
    bool taken = false;  // whether this set's links hold the blocked one
    for (std::uint32_t k = nav.index.first[from]; k < nav.index.first[from + 1]; ++k)
        taken = taken || (nav.index.arcs[k].target & kick_mask) == to;
    if (!taken) return true;
    const std::uint32_t p = parts.of[from];
    if (p != parts.of[to]) {
        std::vector<std::uint32_t> listed(parts.first.size() - 1, detail::no_node), list;
        list_next(nav, parts, kick_mask, p, listed, list);
        const auto begin = parts.next.begin() + parts.next_first[p];
        const std::uint32_t old_size = parts.next_first[p + 1] - parts.next_first[p];
        parts.next.erase(begin, begin + old_size);
        parts.next.insert(parts.next.begin() + parts.next_first[p], list.begin(), list.end());
        for (std::size_t q = p + 1; q < parts.next_first.size(); ++q)
            parts.next_first[q] = parts.next_first[q] - old_size + std::uint32_t(list.size());
        return true;
    }
    std::vector<std::uint8_t> seen(nav.nodes.size(), 0);
    std::vector<std::uint32_t> reached{from};
    seen[from] = 1;
    for (std::size_t k = 0; k < reached.size(); ++k) {
        const std::uint32_t v = reached[k];
        if (v == to) return true;
        for (std::size_t i = 0; i < degree_of(nav, v); ++i) {
            const std::uint32_t w = target_of(nav, kick_mask, v, i);
            if (w == detail::no_node || seen[w] || parts.of[w] != p) continue;
            seen[w] = 1;
            reached.push_back(w);
        }
    }
    return false;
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

namespace vorl::nav::detail {

void islands_after_block(Nav& nav, std::uint32_t from, std::uint32_t to) {
    Islands& islands = nav.islands;
    // Islands that left out other blocked links too are made again with them all.
    if (islands.blocked + 1 != nav.blocked.size() ||
        !parts_after_block(nav, islands.walk, false, from, to) ||
        !parts_after_block(nav, islands.kick, true, from, to)) {
        find_islands(nav);
        return;
    }
    islands.blocked = nav.blocked.size();
}

}  // namespace vorl::nav::detail
