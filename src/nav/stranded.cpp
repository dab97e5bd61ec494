// The connectivity analysis of the linked graph: the main area, the stranded nodes and their
// clusters. Dense per-node arrays and explicit stacks: maps have hundreds of thousands of nodes.
#include <cstdint>
#include <vector>

#include "nav/detail/build.hpp"
#include "nav/detail/parts.hpp"

namespace vorl::nav::detail {

namespace {

// Union-find root with path halving: every node passed is pointed at its grandparent.
std::uint32_t find(std::vector<std::uint32_t>& parent, std::uint32_t x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

Stranded find_stranded(const Nav& nav) {
    const std::size_t n = nav.nodes.size();
    Stranded out;
    out.mask.assign(n, 0);
    out.cluster.assign(n, -1);
    if (n == 0) return out;

    // The main component: the most nodes, the later component on a tie.
    std::uint32_t count = 0;
    const std::vector<std::uint32_t> comp = components(
        n, [&](std::uint32_t v) { return nav.links[v].size(); },
        [&](std::uint32_t v, std::size_t i) { return nav.links[v][i].target; }, count);
    std::vector<std::uint32_t> sizes(count, 0);
    for (const std::uint32_t c : comp) ++sizes[c];
    std::uint32_t main = 0;
    for (std::uint32_t c = 1; c < count; ++c)
        if (sizes[c] >= sizes[main]) main = c;

    // Everything the main component reaches belongs to the main area.
    std::vector<std::uint8_t> reached(n, 0);
    std::vector<std::uint32_t> todo;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (comp[i] == main) {
            reached[i] = 1;
            todo.push_back(i);
        }
    }
    while (!todo.empty()) {
        const std::uint32_t v = todo.back();
        todo.pop_back();
        for (const Link& l : nav.links[v]) {
            if (reached[l.target]) continue;
            reached[l.target] = 1;
            todo.push_back(l.target);
        }
    }
    for (std::size_t i = 0; i < n; ++i) out.mask[i] = reached[i] ? 0 : 1;

    // Clusters: stranded nodes joined by links in either direction.
    std::vector<std::uint32_t> parent(n);
    for (std::uint32_t i = 0; i < n; ++i) parent[i] = i;
    for (std::uint32_t l = 0; l < n; ++l) {
        if (!out.mask[l]) continue;
        for (const Link& link : nav.links[l]) {
            if (!out.mask[link.target]) continue;
            const std::uint32_t a = find(parent, l);
            const std::uint32_t b = find(parent, link.target);
            parent[a] = b;
        }
    }
    std::vector<std::uint32_t> root(n);
    std::vector<std::uint32_t> members(n, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        root[i] = find(parent, i);
        if (out.mask[i]) ++members[root[i]];
    }
    // Only clusters of 40 nodes or more are worth a search.
    std::vector<std::int32_t> number(n, -1);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!out.mask[i] || members[root[i]] < 40) continue;
        if (number[root[i]] < 0) number[root[i]] = std::int32_t(out.clusters++);
        out.cluster[i] = number[root[i]];
    }
    return out;
}

}  // namespace vorl::nav::detail
