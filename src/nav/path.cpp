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
    bool operator()(const OpenEntry& a, const OpenEntry& b) const { return b.key < a.key; }
};
constexpr HeapAfter heap_after;

OpenEntry open_entry(float f, std::uint32_t node) {
    return {detail::total_key(f), node};
}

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

namespace {

// Where a refused search's walk may end before its open list is empty: once the node at
// `nearest_h` from the goal (the nearest there is) has been expanded, and every open f lies more
// than a margin above that node's, no later expansion can shorten the route to it.
struct EarlyEnd {
    float nearest_h = 0.0f;
    float shortfall = 0.0f;  // the graph's, see Islands
    bool reached = false;
    float end_f = 0.0f;  // beyond this f the walk ends
};

bool pair_less(NodePair a, NodePair b) {
    return a.from != b.from ? a.from < b.from : a.to < b.to;
}

// Expands the open nodes in order until the goal is on top or the list is empty (true), or the
// budget is spent (false). `skip(node, to)` tells a blocked link, asked only of nodes with one.
template <class Skip>
bool walk_open(const Nav& nav, Search& s, std::uint64_t& budget, bool indexed, const Skip& skip,
               EarlyEnd* early) {
    const std::size_t n = nav.nodes.size();
    const std::uint32_t kick_mask = s.allow_kick ? ~kick_arc : ~0u;
    while (!s.open.empty()) {
        if (s.open.front().node == s.goal) {
            s.best = s.goal;
            break;
        }
        if (early && early->reached && detail::total_key(early->end_f) < s.open.front().key) break;
        if (budget == 0) return false;
        std::pop_heap(s.open.begin(), s.open.end(), heap_after);
        const OpenEntry entry = s.open.back();
        const std::uint32_t node = entry.node;
        s.open.pop_back();
        if (s.closed[node]) continue;  // a stale entry costs no budget
        s.closed[node] = 1;
        --budget;

        const float h = glm::distance(nav.nodes[node], s.goal_pos);
        if (h < s.best_h) {
            s.best = node;
            s.best_h = h;
        }
        if (early && !early->reached && h == early->nearest_h) {
            // Rounding and costs below the straight distance can each take a little off f
            // along a chain of links; no chain is longer than the graph.
            const float f = detail::from_total_key(entry.key);
            const float per_link = early->shortfall + 5e-7f * (std::fabs(f) + 1.0f);
            early->end_f = f + 2.0f * float(n) * per_link + 1e-4f;
            early->reached = true;
        }
        const bool some_blocked = nav.has_blocked[node] != 0;
        const float g_node = s.g[node];
        float* const g = s.g.data();
        auto reach = [&](std::uint32_t to, float cost, std::uint32_t i) {
            if (some_blocked && skip(node, to)) return;
            const float t = g_node + cost;
            if (t < g[to]) {
                g[to] = t;
                s.came_from[to] = {node, i};
                s.open.push_back(open_entry(t + glm::distance(nav.nodes[to], s.goal_pos), to));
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
    return true;
}

// Back from the best node to the start. A route never has more steps than the graph has
// nodes: a loop in came_from, which only negative costs could make, gives no route.
std::vector<Step> route_to_best(const Nav& nav, const Search& s) {
    const std::size_t n = nav.nodes.size();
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
    path.push_back({std::nullopt, s.start, glm::vec3(0.0f), Aim{}, LinkKind::Walk});
    std::reverse(path.begin(), path.end());
    return path;
}

// Refuses a search, before its first expansion, whose goal lies in no island its start reaches:
// counts the nodes of those islands and finds the nearest of them to the goal.
void refuse_if_unreachable(const Nav& nav, Search& s) {
    const Islands& islands = nav.islands;
    if (!islands.usable || islands.blocked != nav.blocked.size()) return;
    const Parts& parts = s.allow_kick ? islands.kick : islands.walk;
    if (parts.of.size() != nav.nodes.size()) return;
    const std::uint32_t from = parts.of[s.start];
    if (from == parts.of[s.goal]) return;

    std::vector<std::uint8_t> seen(parts.first.size() - 1, 0);
    std::vector<std::uint32_t> reached{from};
    seen[from] = 1;
    for (std::size_t k = 0; k < reached.size(); ++k) {
        const std::uint32_t p = reached[k];
        for (std::uint32_t j = parts.next_first[p]; j < parts.next_first[p + 1]; ++j) {
            if (seen[parts.next[j]]) continue;
            seen[parts.next[j]] = 1;
            reached.push_back(parts.next[j]);
        }
    }
    if (seen[parts.of[s.goal]]) return;

    // One root in all: the root is monotonic, so the root of the least square (each as glm's
    // distance makes it) is the least distance. A NaN square is passed over, as fmin passes it.
    std::uint64_t count = 0;
    float nearest_squared = std::numeric_limits<float>::infinity();
    for (const std::uint32_t p : reached) {
        count += parts.first[p + 1] - parts.first[p];
        for (std::uint32_t k = parts.first[p]; k < parts.first[p + 1]; ++k) {
            const glm::vec3 d = s.goal_pos - nav.nodes[parts.members[k]];
            const float squared = glm::dot(d, d);
            if (squared < nearest_squared) nearest_squared = squared;
        }
    }
    s.refused = count;
    s.counted = 0;
    s.nearest_h = std::sqrt(nearest_squared);
    s.seen_blocked.assign(nav.blocked.begin(), nav.blocked.end());
    std::sort(s.seen_blocked.begin(), s.seen_blocked.end(), pair_less);
}

}  // namespace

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
    s.open.push_back(open_entry(s.best_h, *from));
    return s;
}

std::optional<std::vector<Step>> astar(const Nav& nav, Search& s, std::uint64_t& budget) {
    const std::size_t n = nav.nodes.size();
    // A search made for another graph, or a graph whose lists do not match its nodes: nothing
    // of it can be trusted, and the route stays where it is.
    if (s.g.size() != n || s.came_from.size() != n || s.closed.size() != n || s.start >= n ||
        s.goal >= n || nav.links.size() != n || nav.has_blocked.size() != n)
        return std::vector<Step>{{std::nullopt, s.start, glm::vec3(0.0f), Aim{}, LinkKind::Walk}};

    // The index is walked when it covers every node and all its links (see index_links).
    const bool indexed = nav.index.first.size() == n + 1 && n < kick_arc &&
                         nav.index.first.back() == nav.index.arcs.size();
    const auto blocked = [&](std::uint32_t from, std::uint32_t to) {
        return nav.blocked.contains({from, to});
    };
    if (!s.checked && budget > 0 && indexed) {
        s.checked = true;
        refuse_if_unreachable(nav, s);
    }
    if (s.counted == s.refused) {
        if (!walk_open(nav, s, budget, indexed, blocked, nullptr)) return std::nullopt;
        return route_to_best(nav, s);
    }

    // A refused search stands for the full one: it charges the budget what that would expand,
    // and ends in the same call with the same route. It has expanded nothing yet.
    if (nav.blocked.size() != s.seen_blocked.size()) {
        // Links were blocked since: the full search made the expansions counted so far without
        // them and makes the rest with them. Make them again that way and go on in full.
        std::uint64_t counted = s.counted;
        const auto was_blocked = [&](std::uint32_t from, std::uint32_t to) {
            return std::binary_search(s.seen_blocked.begin(), s.seen_blocked.end(),
                                      NodePair{from, to}, pair_less);
        };
        s.counted = s.refused;
        walk_open(nav, s, counted, indexed, was_blocked, nullptr);
        if (!walk_open(nav, s, budget, indexed, blocked, nullptr)) return std::nullopt;
        return route_to_best(nav, s);
    }
    const std::uint64_t owed = s.refused - s.counted;
    if (budget < owed) {
        s.counted += budget;
        budget = 0;
        return std::nullopt;
    }
    if (budget == owed) {
        // The last expansion spends the budget: the full search ends now only if no stale entry
        // is left on its heap, else in its next call. Only the full walk can tell.
        std::uint64_t all = s.refused;
        budget = 0;
        s.counted = s.refused;
        if (!walk_open(nav, s, all, indexed, blocked, nullptr)) return std::nullopt;
        return route_to_best(nav, s);
    }
    budget -= owed;
    EarlyEnd early{s.nearest_h, nav.islands.shortfall};
    s.counted = s.refused;
    std::uint64_t unlimited = unlimited_budget;
    walk_open(nav, s, unlimited, indexed, blocked, &early);
    // The full search ends with nothing open: a later call gives the same route at no cost.
    s.open.clear();
    return route_to_best(nav, s);
}

}  // namespace vorl::nav
