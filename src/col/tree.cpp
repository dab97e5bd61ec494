// Building the bounding-volume tree: binned surface-area splits, at most four faces per leaf.
#include <algorithm>
#include <cmath>

#include <glm/common.hpp>

#include "col/tree.hpp"

namespace vorl::col {

namespace {

constexpr int bin_count = 12;
constexpr std::uint32_t leaf_size = 4;
// Deeper than this the build halves ranges by count, which bounds the depth on any input.
constexpr int sah_depth = 64;

struct Box {
    glm::vec3 min{3.4028235e38f};
    glm::vec3 max{-3.4028235e38f};
    void grow(glm::vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void grow(const Box& b) {
        min = glm::min(min, b.min);
        max = glm::max(max, b.max);
    }
    float area() const {
        const glm::vec3 d = max - min;
        if (d.x < 0.0f) return 0.0f;
        return d.x * d.y + d.y * d.z + d.z * d.x;
    }
};

struct Item {
    Box box;
    glm::vec3 centre;
    std::uint32_t tri;
};

struct Work {
    std::uint32_t node;
    std::uint32_t begin, end;
    int depth;
};

// The bin of a centre coordinate. Clamped as a float: a tiny (denormal) extent gives an infinite
// scale and 0 * inf, which must not reach the integer conversion.
int bin_of(float value, float min, float scale) {
    const float f = (value - min) * scale;
    if (!(f >= 0.0f)) return 0;
    return f < float(bin_count) ? static_cast<int>(f) : bin_count - 1;
}

Box box_of(const Item* items, std::uint32_t begin, std::uint32_t end) {
    Box b;
    for (std::uint32_t i = begin; i < end; ++i) b.grow(items[i].box);
    return b;
}

// Where to split [begin, end): the index of the first item of the right half, after
// reordering. Returns begin when a leaf is the better choice.
std::uint32_t split(std::vector<Item>& items, std::uint32_t begin, std::uint32_t end, int depth,
                    const Box& bounds) {
    const std::uint32_t n = end - begin;
    if (n <= 1) return begin;
    Box centres;
    for (std::uint32_t i = begin; i < end; ++i) centres.grow(items[i].centre);
    const glm::vec3 extent = centres.max - centres.min;
    const int widest =
        extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const auto halve = [&](int axis) {
        const std::uint32_t mid = begin + n / 2;
        std::nth_element(
            items.begin() + begin, items.begin() + mid, items.begin() + end,
            [axis](const Item& l, const Item& r) { return l.centre[axis] < r.centre[axis]; });
        return mid;
    };

    // All centres in one point, or too deep: halve by count.
    if (!(extent[widest] > 0.0f) || depth >= sah_depth)
        return n <= leaf_size ? begin : halve(widest);

    struct Bin {
        Box box;
        std::uint32_t count = 0;
    };
    float best_cost = 3.4028235e38f;
    int best_axis = -1, best_k = -1;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(extent[axis] > 0.0f)) continue;
        Bin bins[bin_count];
        const float scale = bin_count / extent[axis];
        for (std::uint32_t i = begin; i < end; ++i) {
            Bin& bin = bins[bin_of(items[i].centre[axis], centres.min[axis], scale)];
            bin.box.grow(items[i].box);
            ++bin.count;
        }
        // Cost of splitting after bin k, from a suffix and a prefix sweep.
        float right_area[bin_count];
        std::uint32_t right_count[bin_count];
        Box acc;
        std::uint32_t cnt = 0;
        for (int k = bin_count - 1; k > 0; --k) {
            acc.grow(bins[k].box);
            cnt += bins[k].count;
            right_area[k] = acc.area();
            right_count[k] = cnt;
        }
        acc = Box{};
        cnt = 0;
        for (int k = 0; k < bin_count - 1; ++k) {
            acc.grow(bins[k].box);
            cnt += bins[k].count;
            if (cnt == 0 || right_count[k + 1] == 0) continue;
            const float cost = acc.area() * cnt + right_area[k + 1] * right_count[k + 1];
            if (cost < best_cost) {
                best_cost = cost;
                best_axis = axis;
                best_k = k;
            }
        }
    }

    const float leaf_cost = bounds.area() * n;
    if (n <= leaf_size && (best_axis < 0 || best_cost >= leaf_cost)) return begin;
    if (best_axis < 0) return halve(widest);
    const float scale = bin_count / extent[best_axis];
    const float min = centres.min[best_axis];
    const auto mid = std::partition(
        items.begin() + begin, items.begin() + end,
        [&](const Item& it) { return bin_of(it.centre[best_axis], min, scale) <= best_k; });
    return static_cast<std::uint32_t>(mid - items.begin());
}

float area(const Node& n) {
    const glm::vec3 d = n.max - n.min;
    return d.x * d.y + d.y * d.z + d.z * d.x;
}

// Turns the binary tree into the four-wide one: each wide node takes a binary node's children
// and opens the largest inner ones until it holds four.
void collapse(const std::vector<Node>& bin, std::vector<Node4, LineAllocator<Node4>>& out) {
    struct Job {
        std::uint32_t bin;   // binary node whose children fill the wide node
        std::uint32_t wide;  // index of that wide node
    };
    const auto empty_node = [] {
        Node4 w{};
        for (int axis = 0; axis < 3; ++axis)
            for (int l = 0; l < 4; ++l) {
                w.plane[0][axis][l] = 3.4028235e38f;
                w.plane[1][axis][l] = -3.4028235e38f;
            }
        return w;
    };
    out.reserve(bin.size() / 2 + 1);
    out.push_back(empty_node());
    std::vector<Job> jobs{{0, 0}};
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        std::uint32_t lanes[4];
        int used = 0;
        if (bin[job.bin].count > 0) {
            lanes[used++] = job.bin;  // a root that is a leaf
        } else {
            lanes[used++] = bin[job.bin].first;
            lanes[used++] = bin[job.bin].first + 1;
        }
        while (used < 4) {
            int open = -1;
            for (int l = 0; l < used; ++l)
                if (bin[lanes[l]].count == 0 &&
                    (open < 0 || area(bin[lanes[l]]) > area(bin[lanes[open]])))
                    open = l;
            if (open < 0) break;
            const std::uint32_t first = bin[lanes[open]].first;
            lanes[open] = first;
            lanes[used++] = first + 1;
        }
        for (int l = 0; l < used; ++l) {
            const Node& c = bin[lanes[l]];
            Node4& w = out[job.wide];
            for (int axis = 0; axis < 3; ++axis) {
                w.plane[0][axis][l] = c.min[axis];
                w.plane[1][axis][l] = c.max[axis];
            }
            w.count[l] = c.count;
            if (c.count > 0) {
                w.child[l] = c.first;
            } else {
                const auto index = static_cast<std::uint32_t>(out.size());
                out[job.wide].child[l] = index;
                out.push_back(empty_node());
                jobs.push_back({lanes[l], index});
            }
        }
    }
}

}  // namespace

MapCollision build(std::span<const Face> faces) {
    auto tree = std::make_shared<Tree>();
    std::vector<Tri> tris;
    tris.reserve(faces.size());
    for (const Face& f : faces) {
        const glm::vec3 cross = glm::cross(f.b - f.a, f.c - f.a);
        const float len = glm::length(cross);
        // No area, or so large that the normal overflows: nothing can touch it sensibly.
        if (!(len > 1e-10f) || !std::isfinite(len)) continue;
        tris.push_back(make_tri(f.a, f.b, f.c, cross / len));
    }

    MapCollision collision;
    collision.face_count = tris.size();
    if (tris.empty()) return collision;

    std::vector<Item> items(tris.size());
    for (std::uint32_t i = 0; i < tris.size(); ++i) {
        Box b;
        b.grow(tris[i].a);
        b.grow(tris[i].b);
        b.grow(tris[i].c);
        items[i] = Item{b, (b.min + b.max) * 0.5f, i};
    }

    std::vector<Node> nodes;
    nodes.reserve(tris.size() * 2);
    nodes.push_back(Node{});
    std::vector<Work> stack{{0, 0, static_cast<std::uint32_t>(items.size()), 0}};
    while (!stack.empty()) {
        const Work w = stack.back();
        stack.pop_back();
        const Box bounds = box_of(items.data(), w.begin, w.end);
        nodes[w.node].min = bounds.min;
        nodes[w.node].max = bounds.max;
        const std::uint32_t mid = split(items, w.begin, w.end, w.depth, bounds);
        if (mid == w.begin || mid == w.end) {
            nodes[w.node].first = w.begin;
            nodes[w.node].count = w.end - w.begin;
            continue;
        }
        const auto left = static_cast<std::uint32_t>(nodes.size());
        nodes[w.node].first = left;
        nodes[w.node].count = 0;
        nodes.push_back(Node{});
        nodes.push_back(Node{});
        stack.push_back({left, w.begin, mid, w.depth + 1});
        stack.push_back({left + 1, mid, w.end, w.depth + 1});
    }
    collapse(nodes, tree->nodes);

    tree->tris.reserve(tris.size());
    for (const Item& it : items) tree->tris.push_back(tris[it.tri]);
    for (const Tri& t : tree->tris) {
        collision.box_min = glm::min(collision.box_min, glm::min(t.a, glm::min(t.b, t.c)));
        collision.box_max = glm::max(collision.box_max, glm::max(t.a, glm::max(t.b, t.c)));
    }
    collision.tree = std::move(tree);
    return collision;
}

}  // namespace vorl::col
