#pragma once
// Tarjan's strongly connected components over a graph given by two functions, iteratively: the
// stranded-node analysis of the build and the route search's islands share it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorl::nav::detail {

inline constexpr std::uint32_t no_node = ~std::uint32_t(0);

// Each node's component. degree(v) is the number of v's links and target(v, i) the node link i
// leads to, or no_node for a link left out. Roots in ascending order, links in their order;
// components are numbered in the order they are completed, so a component only reaches
// components of lower numbers.
template <class Degree, class Target>
std::vector<std::uint32_t> components(std::size_t n, const Degree& degree, const Target& target,
                                      std::uint32_t& count) {
    std::vector<std::uint32_t> visit(n, no_node), low(n, no_node), comp(n, no_node);
    std::vector<std::uint32_t> stack;
    struct Frame {
        std::uint32_t node;
        std::size_t next_link;
    };
    std::vector<Frame> calls;
    std::uint32_t counter = 0;
    count = 0;
    for (std::uint32_t root = 0; root < n; ++root) {
        if (visit[root] != no_node) continue;
        visit[root] = low[root] = counter++;
        stack.push_back(root);
        calls.push_back({root, 0});
        while (!calls.empty()) {
            Frame& f = calls.back();
            const std::uint32_t v = f.node;
            if (f.next_link < degree(v)) {
                const std::uint32_t w = target(v, f.next_link++);
                if (w == no_node) continue;
                if (visit[w] == no_node) {
                    visit[w] = low[w] = counter++;
                    stack.push_back(w);
                    calls.push_back({w, 0});
                } else if (comp[w] == no_node) {  // still on the stack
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

}  // namespace vorl::nav::detail
