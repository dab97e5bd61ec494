#pragma once
// The collision module's own room: the tree layout and the shape sweep the queries share.
#include <algorithm>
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
};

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
    float min_x[4], min_y[4], min_z[4];
    float max_x[4], max_y[4], max_z[4];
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

// Visits, nearest first, every leaf whose box grown by `pad` the ray origin + dir * t meets for
// some t in [0, best]; `leaf(first, count)` may lower `best`, which prunes the rest.
template <class LeafFn>
void traverse(const Tree& tree, glm::vec3 origin, glm::vec3 dir, glm::vec3 pad, float& best,
              LeafFn&& leaf) {
    if (tree.nodes.empty()) return;
    // Per axis: 1 / dir (a zero component would give 0 * inf, a tiny one gives the same answer
    // without NaN) and origin / dir. Boxes are grown by the pad on the side met first.
    float inv[3], org[3], pad_near[3], pad_far[3];
    bool neg[3];
    for (int i = 0; i < 3; ++i) {
        const float d = std::fabs(dir[i]) < 1e-20f ? (dir[i] < 0.0f ? -1e-20f : 1e-20f) : dir[i];
        inv[i] = 1.0f / d;
        org[i] = origin[i] * inv[i];
        neg[i] = d < 0.0f;
        pad_near[i] = neg[i] ? pad[i] : -pad[i];
        pad_far[i] = -pad_near[i];
    }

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
        const float* near_x = neg[0] ? n.max_x : n.min_x;
        const float* far_x = neg[0] ? n.min_x : n.max_x;
        const float* near_y = neg[1] ? n.max_y : n.min_y;
        const float* far_y = neg[1] ? n.min_y : n.max_y;
        const float* near_z = neg[2] ? n.max_z : n.min_z;
        const float* far_z = neg[2] ? n.min_z : n.max_z;
#if defined(__SSE__)
        // The four lanes at once, each the same operations in the same order as one lane alone:
        // std::max(a, b) is _mm_max_ps(b, a) and std::min(a, b) is _mm_min_ps(b, a), NaN too.
        const auto slab = [](const float* plane, float pad_i, float inv_i, float org_i) {
            return _mm_sub_ps(
                _mm_mul_ps(_mm_add_ps(_mm_load_ps(plane), _mm_set1_ps(pad_i)), _mm_set1_ps(inv_i)),
                _mm_set1_ps(org_i));
        };
        const __m128 ax = slab(near_x, pad_near[0], inv[0], org[0]);
        const __m128 ay = slab(near_y, pad_near[1], inv[1], org[1]);
        const __m128 az = slab(near_z, pad_near[2], inv[2], org[2]);
        const __m128 bx = slab(far_x, pad_far[0], inv[0], org[0]);
        const __m128 by = slab(far_y, pad_far[1], inv[1], org[1]);
        const __m128 bz = slab(far_z, pad_far[2], inv[2], org[2]);
        alignas(16) float t0[4], t1[4];
        _mm_store_ps(t0, _mm_max_ps(_mm_max_ps(_mm_setzero_ps(), az), _mm_max_ps(ay, ax)));
        _mm_store_ps(t1, _mm_min_ps(_mm_min_ps(_mm_set1_ps(best), bz), _mm_min_ps(by, bx)));
#else
        float t0[4], t1[4];
        for (int l = 0; l < 4; ++l) {
            const float ax = (near_x[l] + pad_near[0]) * inv[0] - org[0];
            const float ay = (near_y[l] + pad_near[1]) * inv[1] - org[1];
            const float az = (near_z[l] + pad_near[2]) * inv[2] - org[2];
            const float bx = (far_x[l] + pad_far[0]) * inv[0] - org[0];
            const float by = (far_y[l] + pad_far[1]) * inv[1] - org[1];
            const float bz = (far_z[l] + pad_far[2]) * inv[2] - org[2];
            t0[l] = std::max(std::max(ax, ay), std::max(az, 0.0f));
            t1[l] = std::min(std::min(bx, by), std::min(bz, best));
        }
#endif
        // Children met, pushed far to near so that the nearest is popped first.
        Entry hits[4];
        int hit_count = 0;
        for (int l = 0; l < 4; ++l) {
            if (!(t0[l] <= t1[l])) continue;
            int k = hit_count++;
            while (k > 0 && hits[k - 1].t < t0[l]) {
                hits[k] = hits[k - 1];
                --k;
            }
            hits[k] = {n.child[l], n.count[l], t0[l]};
        }
        if (hit_count == 0) continue;
        for (int k = 0; k + 1 < hit_count; ++k) stack[top++] = hits[k];
        e = hits[hit_count - 1];
        have = true;
    }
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

// The earliest contact of the shape moved along the unit direction by at most `length`.
bool sweep_shape(const Tree& tree, const Shape& shape, glm::vec3 dir, float length, Contact& out);

}  // namespace vorl::col
