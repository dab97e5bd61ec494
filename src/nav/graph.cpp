// The graph's own look-ups: cells, the node at a point, blocked links, and its link index.
#include <cmath>
#include <cstdint>

#include "nav/detail/geometry.hpp"
#include "nav/detail/islands.hpp"
#include "nav/nav.hpp"

namespace vorl::nav {

using detail::horizontal_distance;
using detail::total_less;

Cell cell_of(float origin_x, float origin_z, glm::vec3 p) {
    return {detail::saturate_i32(std::floor((p.x - origin_x) * 2.0f)),
            detail::saturate_i32(std::floor((p.z - origin_z) * 2.0f))};
}

Cell cell_of(const Nav& nav, glm::vec3 p) {
    return cell_of(nav.origin_x, nav.origin_z, p);
}

std::optional<std::uint32_t> node_at(const Nav& nav, glm::vec3 p) {
    std::optional<std::uint32_t> best;
    float best_d2 = 0.0f;
    detail::for_nodes_near(nav, cell_of(nav, p), 1, [&](std::uint32_t i) {
        const glm::vec3 q = nav.nodes[i];
        if (!(std::fabs(q.y - p.y) < 0.6f) || !(horizontal_distance(q, p) < 0.8f)) return;
        const glm::vec3 d = q - p;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (!best || total_less(d2, best_d2)) {
            best = i;
            best_d2 = d2;
        }
    });
    return best;
}

void index_links(Nav& nav) {
    nav.index = {};
    nav.islands = {};
    const std::size_t n = nav.nodes.size();
    std::size_t total = 0;
    for (const std::vector<Link>& list : nav.links) total += list.size();
    // A graph whose node numbers would reach the kick mark, or whose lists do not match its
    // nodes, keeps no index and is searched over its lists.
    if (nav.links.size() != n || n >= kick_arc || total >= no_arc) return;
    nav.index.first.reserve(n + 1);
    nav.index.arcs.reserve(total);
    for (const std::vector<Link>& list : nav.links) {
        nav.index.first.push_back(std::uint32_t(nav.index.arcs.size()));
        for (const Link& l : list) {
            std::uint32_t target = l.target < n ? l.target : no_arc;
            if (target != no_arc && l.kind == LinkKind::Kick) target |= kick_arc;
            nav.index.arcs.push_back({target, l.cost});
        }
    }
    nav.index.first.push_back(std::uint32_t(nav.index.arcs.size()));
    find_islands(nav);
}

void Nav::block(std::uint32_t from, std::uint32_t to) {
    if (from >= has_blocked.size()) return;  // not a node: nothing to block
    has_blocked[from] = 1;
    if (!blocked.insert({from, to}).second || !islands.usable) return;
    // Only a link that is there can split an island.
    bool linked = false;
    if (from + 1 < index.first.size())
        for (std::uint32_t k = index.first[from]; k < index.first[from + 1]; ++k)
            linked = linked || (index.arcs[k].target & ~kick_arc) == to;
    if (linked)
        detail::islands_after_block(*this, from, to);
    else
        islands.blocked = blocked.size();
}

bool Nav::is_blocked(std::uint32_t from, std::uint32_t to) const {
    return from < has_blocked.size() && has_blocked[from] && blocked.contains({from, to});
}

}  // namespace vorl::nav
