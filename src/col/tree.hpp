#pragma once
// The collision module's own room: the tree layout and the shape sweep the queries share.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "col/col.hpp"

namespace vorl::col {

// A face as the queries want it: corners and unit normal, in tree order.
struct Tri {
    glm::vec3 a, b, c;
    glm::vec3 n;
    // The edges side by side for the closest-point test that runs the three at once: per axis,
    // lanes 0-2 hold the starts a, b, c and the edges b - a, c - b, a - c; lane 3 is unused.
    alignas(16) float edge_from[3][4];
    float edge_along[3][4];
    float edge_length2[4];  // dot(edge, edge), as the test would work it out
    // Per axis, the unit normals in the face's plane pointing out of the face across its edges,
    // lanes as above: the face lies where dot(edge_out, x - edge_from) <= 0 for all three. A zero
    // normal (an edge too short to give one) and lane 3 hold 0, which nothing is outside of.
    float edge_out[3][4];
};

inline Tri make_tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n) {
    Tri t{a, b, c, n, {}, {}, {}, {}};
    const glm::vec3 from[3] = {a, b, c};
    const glm::vec3 along[3] = {b - a, c - b, a - c};
    for (int e = 0; e < 3; ++e) {
        glm::vec3 out = glm::cross(along[e], n);
        const float length = glm::length(out);
        out = length > 0.0f && std::isfinite(length) ? out / length : glm::vec3(0.0f);
        // Away from the corner across the edge, whichever way round the corners go.
        if (glm::dot(out, from[(e + 2) % 3] - from[e]) > 0.0f) out = -out;
        for (int axis = 0; axis < 3; ++axis) {
            t.edge_from[axis][e] = from[e][axis];
            t.edge_along[axis][e] = along[e][axis];
            t.edge_out[axis][e] = out[axis];
        }
        t.edge_length2[e] = glm::dot(along[e], along[e]);
    }
    return t;
}

// A binary tree node, only used while building. count > 0: a leaf over
// tris[first .. first + count); count == 0: children at first and first + 1.
struct Node {
    glm::vec3 min;
    std::uint32_t first;
    glm::vec3 max;
    std::uint32_t count;
};

// The queried tree is four-wide: one node holds the boxes of up to four children side by side,
// so one visit tests four boxes at once. Unused lanes hold an empty box that nothing enters.
struct alignas(64) Node4 {
    // plane[0][axis]: the four boxes' minimum on that axis, plane[1][axis] their maximum, so a
    // walk picks the side it meets first by index instead of by a test at every node.
    float plane[2][3][4];
    std::uint32_t child[4];  // a Node4 index, or a leaf's first tri
    std::uint32_t count[4];  // 0: child is a node; > 0: a leaf over `count` tris
};

template <class T>
struct LineAllocator {
    using value_type = T;
    LineAllocator() = default;
    template <class U>
    LineAllocator(const LineAllocator<U>&) {}  // NOLINT
    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(64)));
    }
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(64)); }
    bool operator==(const LineAllocator&) const { return true; }
};

struct Tree {
    std::vector<Node4, LineAllocator<Node4>> nodes;  // nodes[0] is the root when there are faces
    std::vector<Tri> tris;
};

// The build keeps the depth below this, so traversal stacks sized from it never overflow.
inline constexpr int max_depth = 120;

namespace detail {

// The walk of traverse(). Padded false: the pad is zero and not added, which changes a box
// plane only from -0 to +0 and so a slab distance only in the sign of a zero; the walk only
// compares those distances, and comparisons do not see that sign.
template <bool Padded, class LeafFn>
void walk(const Tree& tree, glm::vec3 origin, glm::vec3 dir, glm::vec3 pad, float& best,
          LeafFn&& leaf) {
    // Per axis: 1 / dir (a zero component would give 0 * inf, a tiny one gives the same answer
    // without NaN) and origin / dir. Boxes are grown by the pad on the side met first.
    float inv[3], org[3], pad_near[3], pad_far[3];
    int near[3], far[3];  // the planes met first and last: plane[side][axis] as side * 3 + axis
    for (int i = 0; i < 3; ++i) {
        const float d = std::fabs(dir[i]) < 1e-20f ? (dir[i] < 0.0f ? -1e-20f : 1e-20f) : dir[i];
        inv[i] = 1.0f / d;
        org[i] = origin[i] * inv[i];
        const bool neg = d < 0.0f;
        pad_near[i] = neg ? pad[i] : -pad[i];
        pad_far[i] = -pad_near[i];
        near[i] = (neg ? 3 : 0) + i;
        far[i] = (neg ? 0 : 3) + i;
    }
#if defined(__SSE__)
    __m128 inv4[3], org4[3], pad_near4[3], pad_far4[3];
    for (int i = 0; i < 3; ++i) {
        inv4[i] = _mm_set1_ps(inv[i]);
        org4[i] = _mm_set1_ps(org[i]);
        pad_near4[i] = _mm_set1_ps(pad_near[i]);
        pad_far4[i] = _mm_set1_ps(pad_far[i]);
    }
#endif

    struct Entry {
        std::uint32_t index;
        std::uint32_t count;  // > 0: a leaf
        float t;
    };
    Entry stack[3 * max_depth + 8];
    int top = 0;
    Entry e{0, 0, 0.0f};
    // The nearest child met goes on at once instead of through the stack; nothing lowers `best`
    // between its push and its pop, so the order of visits is the same.
    bool have = true;
    while (have || top > 0) {
        if (!have) {
            e = stack[--top];
            if (e.t > best) continue;
        }
        have = false;
        if (e.count > 0) {
            leaf(e.index, e.count);
            continue;
        }
        const Node4& n = tree.nodes[e.index];
        const float(*plane)[4] = n.plane[0];  // the six planes, min x y z then max x y z
        alignas(16) float t0[4];
        unsigned met = 0;  // bit l: the ray meets lane l's box within [0, best]
#if defined(__SSE__)
        // The four lanes at once, each the same operations in the same order as one lane alone:
        // std::max(a, b) is _mm_max_ps(b, a) and std::min(a, b) is _mm_min_ps(b, a), NaN too.
        const auto slab = [&](int p, int i, __m128 pad_i) {
            const __m128 at = _mm_load_ps(plane[p]);
            return _mm_sub_ps(_mm_mul_ps(Padded ? _mm_add_ps(at, pad_i) : at, inv4[i]), org4[i]);
        };
        const __m128 ax = slab(near[0], 0, pad_near4[0]);
        const __m128 ay = slab(near[1], 1, pad_near4[1]);
        const __m128 az = slab(near[2], 2, pad_near4[2]);
        const __m128 bx = slab(far[0], 0, pad_far4[0]);
        const __m128 by = slab(far[1], 1, pad_far4[1]);
        const __m128 bz = slab(far[2], 2, pad_far4[2]);
        const __m128 enter = _mm_max_ps(_mm_max_ps(_mm_setzero_ps(), az), _mm_max_ps(ay, ax));
        const __m128 leave = _mm_min_ps(_mm_min_ps(_mm_set1_ps(best), bz), _mm_min_ps(by, bx));
        // a <= b is false for NaN, as below.
        met = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(enter, leave)));
        if (met == 0) continue;
        _mm_store_ps(t0, enter);
#else
        const auto slab = [&](int p, int i, float pad_i, int l) {
            return ((Padded ? plane[p][l] + pad_i : plane[p][l]) * inv[i]) - org[i];
        };
        for (int l = 0; l < 4; ++l) {
            const float ax = slab(near[0], 0, pad_near[0], l);
            const float ay = slab(near[1], 1, pad_near[1], l);
            const float az = slab(near[2], 2, pad_near[2], l);
            const float bx = slab(far[0], 0, pad_far[0], l);
            const float by = slab(far[1], 1, pad_far[1], l);
            const float bz = slab(far[2], 2, pad_far[2], l);
            t0[l] = std::max(std::max(ax, ay), std::max(az, 0.0f));
            const float t1 = std::min(std::min(bx, by), std::min(bz, best));
            if (t0[l] <= t1) met |= 1u << l;
        }
        if (met == 0) continue;
#endif
        // One or two children met, the usual case on the way down: what the ordering below
        // gives them, without it (of two at the same distance, the later lane goes first).
        const int first = std::countr_zero(met);
        const unsigned rest = met & (met - 1);
        if (rest == 0) {
            e = {n.child[first], n.count[first], t0[first]};
            have = true;
            continue;
        }
        if ((rest & (rest - 1)) == 0) {
            const int second = std::countr_zero(rest);
            const bool swap = t0[first] < t0[second];
            const int near_lane = swap ? first : second, far_lane = swap ? second : first;
            stack[top++] = {n.child[far_lane], n.count[far_lane], t0[far_lane]};
            e = {n.child[near_lane], n.count[near_lane], t0[near_lane]};
            have = true;
            continue;
        }
        // Children met, in lane order, kept far to near so that the nearest is popped first.
        Entry hits[4];
        int hit_count = 0;
        for (; met != 0; met &= met - 1) {
            const int l = std::countr_zero(met);
            int k = hit_count++;
            while (k > 0 && hits[k - 1].t < t0[l]) {
                hits[k] = hits[k - 1];
                --k;
            }
            hits[k] = {n.child[l], n.count[l], t0[l]};
        }
        // All but the nearest go on the stack, far first (as a switch: a loop becomes a call).
        switch (hit_count) {
            case 4:
                stack[top++] = hits[0];
                [[fallthrough]];
            case 3:
                stack[top++] = hits[hit_count - 3];
                [[fallthrough]];
            case 2:
                stack[top++] = hits[hit_count - 2];
                break;
            default:
                break;
        }
        e = hits[hit_count - 1];
        have = true;
    }
}

}  // namespace detail

// Visits, nearest first, every leaf whose box grown by `pad` the ray origin + dir * t meets for
// some t in [0, best]; `leaf(first, count)` may lower `best`, which prunes the rest.
template <class LeafFn>
void traverse(const Tree& tree, glm::vec3 origin, glm::vec3 dir, glm::vec3 pad, float& best,
              LeafFn&& leaf) {
    if (tree.nodes.empty()) return;
    if (pad == glm::vec3(0.0f))
        detail::walk<false>(tree, origin, dir, pad, best, leaf);
    else
        detail::walk<true>(tree, origin, dir, pad, best, leaf);
}

// A swept shape: a sphere of `radius` around a vertical segment centre +- (0, half, 0); a
// sphere when half is 0, an upright capsule otherwise.
struct Shape {
    glm::vec3 centre;
    float half = 0.0f;
    float radius = 0.0f;
};

struct Contact {
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};  // from the face towards the shape's axis
    // Whether a face touched at this distance has a walkable side facing the shape; a rounded
    // bottom resting on a step's edge touches the step top and its riser at once.
    bool walkable_face = false;
};

// Whether the shape moved along the unit direction by at most `limit` stays, all the way, so far
// outside one of the face's edges that sweep_face() would find no contact with it.
bool outside_edge(const Tri& tri, const Shape& shape, glm::vec3 dir, float limit);

// The first contact of the shape with one face within `limit`, as sweep_shape() meets each face.
// Without `cull` the rejections by the face's edges and box ahead of the exact steps, and the
// steps' shortcuts past candidates that cannot be the nearest, are left out, which only costs
// time: the answer is the same.
bool sweep_face(const Tri& tri, const Shape& shape, glm::vec3 dir, float limit, Contact& out,
                bool cull = true);

// The earliest contact of the shape moved along the unit direction by at most `length`.
bool sweep_shape(const Tree& tree, const Shape& shape, glm::vec3 dir, float length, Contact& out);

}  // namespace vorl::col
