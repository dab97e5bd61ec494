// Route search: snapping points to nodes, and an A* that can stop when its budget is spent and
// go on in a later frame.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "nav/detail/geometry.hpp"
#include "nav/nav.hpp"

namespace vorl::nav {

using detail::total_less;

namespace {

// The heap's order: the smallest f on top.
struct HeapAfter {
    bool operator()(const OpenEntry& a, const OpenEntry& b) const { return total_less(b.f, a.f); }
};
constexpr HeapAfter heap_after;

std::optional<std::uint32_t> nearest_within(const Nav& nav, glm::vec3 p, float up, int r) {
    std::optional<std::uint32_t> best;
    float best_key = 0.0f;
    detail::for_nodes_near(nav, cell_of(nav, p), r, [&](std::uint32_t i) {
        const glm::vec3 q = nav.nodes[i];
        if (!(p.y - 2.0f <= q.y && q.y <= p.y + up)) return;
        // Height counts twice: a node on the same floor beats a nearer one above.
        const float key = 2.0f * std::fabs(q.y - p.y) + detail::horizontal_distance(q, p);
        if (!best || total_less(key, best_key)) {
            best = i;
            best_key = key;
        }
    });
    return best;
}

Step step_of(std::uint32_t node, const Link& link) {
    return {link.plan, node, link.point, link.aim, link.kind};
}

}  // namespace

std::optional<std::uint32_t> nearest_node(const Nav& nav, glm::vec3 p, float up) {
    if (auto near = nearest_within(nav, p, up, 1)) return near;
    return nearest_within(nav, p, up, 2);
}

std::optional<Search> find_path(const Nav& nav, glm::vec3 start, glm::vec3 goal, bool allow_kick) {
    std::optional<std::uint32_t> from = nearest_node(nav, start, 0.35f);
    if (!from) from = nearest_node(nav, start, 1.5f);
    const std::optional<std::uint32_t> to = nearest_node(nav, goal, 1.5f);
    if (!from || !to) return std::nullopt;

    const std::size_t n = nav.nodes.size();
    Search s;
    s.g.assign(n, std::numeric_limits<float>::infinity());
    s.came_from.assign(n, CameFrom{*from, 0});
    s.closed.assign(n, 0);
    s.start = *from;
    s.goal = *to;
    s.goal_pos = nav.nodes[*to];
    s.allow_kick = allow_kick;
    s.g[*from] = 0.0f;
    s.best = *from;
    s.best_h = glm::distance(nav.nodes[*from], s.goal_pos);
    s.open.push_back({s.best_h, *from});
    return s;
}

std::optional<std::vector<Step>> astar(const Nav& nav, Search& s, std::uint64_t& budget) {
    const std::size_t n = nav.nodes.size();
    // A search made for another graph: nothing of it can be trusted against this one.
    const Step start_step{std::nullopt, s.start, glm::vec3(0.0f), Aim{}, LinkKind::Walk};
    // A search made for another graph, or a graph whose lists do not match its nodes: nothing
    // of it can be trusted, and the route stays where it is.
    if (s.g.size() != n || s.came_from.size() != n || s.closed.size() != n || s.start >= n ||
        s.goal >= n || nav.links.size() != n || nav.has_blocked.size() != n)
        return std::vector<Step>{start_step};

    // The index is walked when it covers every node and all its links (see index_links).
    const bool indexed = nav.index.first.size() == n + 1 && n < kick_arc &&
                         nav.index.first.back() == nav.index.arcs.size();
    const std::uint32_t kick_mask = s.allow_kick ? ~kick_arc : ~0u;

    while (!s.open.empty()) {
        if (s.open.front().node == s.goal) {
            s.best = s.goal;
            break;
        }
        if (budget == 0) return std::nullopt;
        std::pop_heap(s.open.begin(), s.open.end(), heap_after);
        const std::uint32_t node = s.open.back().node;
        s.open.pop_back();
        if (s.closed[node]) continue;  // a stale entry costs no budget
        s.closed[node] = 1;
        --budget;

        const float h = glm::distance(nav.nodes[node], s.goal_pos);
        if (h < s.best_h) {
            s.best = node;
            s.best_h = h;
        }
        const bool some_blocked = nav.has_blocked[node] != 0;
        const float g_node = s.g[node];
        float* const g = s.g.data();
        auto reach = [&](std::uint32_t to, float cost, std::uint32_t i) {
            if (some_blocked && nav.blocked.contains({node, to})) return;
            const float t = g_node + cost;
            if (t < g[to]) {
                g[to] = t;
                s.came_from[to] = {node, i};
                s.open.push_back({t + glm::distance(nav.nodes[to], s.goal_pos), to});
                std::push_heap(s.open.begin(), s.open.end(), heap_after);
            }
        };
        if (indexed) {
            const std::uint32_t first = nav.index.first[node];
            const std::uint32_t count = nav.index.first[node + 1] - first;
            const Arc* const arcs = nav.index.arcs.data() + first;
            for (std::uint32_t i = 0; i < count; ++i) {
                // Off the graph, or a kick link that this search does not take: above every node.
                const std::uint32_t to = arcs[i].target & kick_mask;
                if (to < n) reach(to, arcs[i].cost, i);
            }
        } else {
            const std::vector<Link>& links = nav.links[node];
            for (std::size_t i = 0; i < links.size(); ++i) {
                const Link& link = links[i];
                if (link.target >= n) continue;
                if (link.kind == LinkKind::Kick && !s.allow_kick) continue;
                reach(link.target, link.cost, std::uint32_t(i));
            }
        }
    }

    // Back from the best node to the start. A route never has more steps than the graph has
    // nodes: a loop in came_from, which only negative costs could make, gives no route.
    std::vector<Step> path;
    std::uint32_t at = s.best;
    while (at != s.start && path.size() < n) {
        const CameFrom from = s.came_from[at];
        // An index made before its lists changed may name a link they no longer hold.
        if (from.node >= n || from.link >= nav.links[from.node].size()) break;
        path.push_back(step_of(at, nav.links[from.node][from.link]));
        at = from.node;
    }
    if (at != s.start) path.clear();
    path.push_back(start_step);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace vorl::nav
