// The connectivity analysis of the linked graph: the main area, the stranded nodes and their
// clusters. Dense per-node arrays and explicit stacks: maps have hundreds of thousands of nodes.
#include <cstdint>
#include <vector>

#include "nav/detail/build.hpp"

namespace vorl::nav::detail {

namespace {

constexpr std::uint32_t none = ~std::uint32_t(0);

// Tarjan's strongly connected components, iteratively. Roots in ascending order, links in their
// stored order; components are numbered in the order they are completed.
std::vector<std::uint32_t> components(const Nav& nav, std::uint32_t& count) {
    const std::size_t n = nav.nodes.size();
    std::vector<std::uint32_t> visit(n, none), low(n, none), comp(n, none);
    std::vector<std::uint32_t> stack;
    struct Frame {
        std::uint32_t node;
        std::size_t next_link;
    };
    std::vector<Frame> calls;
    std::uint32_t counter = 0;
    count = 0;
    for (std::uint32_t root = 0; root < n; ++root) {
        if (visit[root] != none) continue;
        visit[root] = low[root] = counter++;
        stack.push_back(root);
        calls.push_back({root, 0});
        while (!calls.empty()) {
            Frame& f = calls.back();
            const std::uint32_t v = f.node;
            const std::vector<Link>& links = nav.links[v];
            if (f.next_link < links.size()) {
                const std::uint32_t w = links[f.next_link++].target;
                if (visit[w] == none) {
                    visit[w] = low[w] = counter++;
                    stack.push_back(w);
                    calls.push_back({w, 0});
                } else if (comp[w] == none) {  // still on the stack
                    low[v] = std::min(low[v], visit[w]);
                }
                continue;
            }
            calls.pop_back();
            if (low[v] == visit[v]) {
                std::uint32_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    comp[w] = count;
                } while (w != v);
                ++count;
            }
            if (!calls.empty()) {
                const std::uint32_t parent = calls.back().node;
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
    return comp;
}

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
    const std::vector<std::uint32_t> comp = components(nav, count);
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
