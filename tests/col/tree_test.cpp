#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "col/col.hpp"
#include "col/tree.hpp"
#include "shapes.hpp"

namespace vorl::col {
namespace {

using test::V;

// A soup of faces in a 20 m box: slanted triangles of all sizes, and flat floors and walls
// whose boxes have no thickness, some of them on the planes through 0 (where corners are -0).
std::vector<Face> soup() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> at(-10.0f, 10.0f), size(-2.0f, 2.0f);
    std::vector<Face> f;
    for (int i = 0; i < 240; ++i) {
        const V a(at(rng), at(rng), at(rng));
        f.push_back(
            {a, a + V(size(rng), size(rng), size(rng)), a + V(size(rng), size(rng), size(rng))});
    }
    for (int i = 0; i < 30; ++i) {
        const float x = at(rng), y = i < 5 ? -0.0f : at(rng), z = at(rng);
        test::floor_at(f, y, x, z, x + 1.5f, z + 2.0f);
        test::wall_x(f, i < 10 ? 0.0f : x, z, z + 1.0f, y, y + 2.5f);
    }
    return f;
}

// Directions with zero and negative components, as the walk meets them per axis.
V direction(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    static const V axes[] = {V(0, -1, 0), V(0, 1, 0), V(1, 0, 0), V(-1, 0, 0), V(0, 0, -1)};
    const int pick = static_cast<int>(rng() % 8);
    if (pick < 5) return axes[pick];
    V d(u(rng), u(rng), u(rng));
    if (pick == 5) d.y = 0.0f;
    return d;
}

// The tree walk prunes by boxes and by the nearest hit so far; every answer must still be the
// nearest one a face-by-face search finds.
TEST(ColTree, CastsAndSweepsFindWhatAFaceByFaceSearchFinds) {
    const std::vector<Face> faces = soup();
    const MapCollision all = build(faces);
    std::vector<MapCollision> each;
    for (const Face& face : faces) each.push_back(build(std::span<const Face>(&face, 1)));

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-12.0f, 12.0f), unit(0.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 1500; ++i) {
        const V origin(at(rng), at(rng), at(rng));
        const V dir = direction(rng);
        const float reach = 30.0f * unit(rng);
        std::optional<float> nearest;
        for (const MapCollision& one : each)
            if (const auto hit = raycast(one, origin, dir, reach))
                if (!nearest || hit->distance < *nearest) nearest = hit->distance;
        const auto hit = raycast(all, origin, dir, reach);
        ASSERT_EQ(hit.has_value(), nearest.has_value()) << "ray " << i;
        if (hit) {
            EXPECT_EQ(hit->distance, *nearest) << "ray " << i;
        }
        hits += hit.has_value();
    }
    for (int i = 0; i < 600; ++i) {
        const V start(at(rng), at(rng), at(rng));
        const V move = direction(rng) * (8.0f * unit(rng));
        const float radius = 0.05f + 0.6f * unit(rng);
        const float offsets[] = {0.0f, 1.2f};
        std::optional<float> nearest;
        for (const MapCollision& one : each)
            if (const auto hit = sweep_spheres(one, start, move, radius, offsets))
                if (!nearest || hit->distance < *nearest) nearest = hit->distance;
        const auto hit = sweep_spheres(all, start, move, radius, offsets);
        ASSERT_EQ(hit.has_value(), nearest.has_value()) << "sweep " << i;
        if (hit) {
            EXPECT_FLOAT_EQ(hit->distance, *nearest) << "sweep " << i;
        }
        hits += hit.has_value();
    }
    EXPECT_GT(hits, 300);  // the soup is dense enough that the search is tested, not just misses
}

// The walk's order, told plainly: at each node the boxes the ray meets within [0, best], nearest
// entry first and of equal entries the later lane first, each child's whole branch before the
// next, and a child left for later skipped when `best` has dropped below its entry by then.
struct Reference {
    const Tree& tree;
    float inv[3], org[3], pad_near[3], pad_far[3];
    int near[3], far[3];
    bool padded;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> leaves;

    Reference(const Tree& t, V origin, V dir, V pad) : tree(t), padded(pad != V(0.0f)) {
        for (int i = 0; i < 3; ++i) {
            const float d =
                std::fabs(dir[i]) < 1e-20f ? (dir[i] < 0.0f ? -1e-20f : 1e-20f) : dir[i];
            inv[i] = 1.0f / d;
            org[i] = origin[i] * inv[i];
            pad_near[i] = d < 0.0f ? pad[i] : -pad[i];
            pad_far[i] = -pad_near[i];
            near[i] = (d < 0.0f ? 3 : 0) + i;
            far[i] = (d < 0.0f ? 0 : 3) + i;
        }
    }
    float slab(const Node4& n, int p, int i, float pad, int l) const {
        const float at = n.plane[p / 3][p % 3][l];
        return ((padded ? at + pad : at) * inv[i]) - org[i];
    }
    // `lower` is what a visit of a leaf does to best.
    template <class Lower>
    void node(std::uint32_t index, float& best, Lower&& lower) {
        const Node4& n = tree.nodes[index];
        std::vector<std::pair<float, int>> met;
        for (int l = 0; l < 4; ++l) {
            const float enter = std::max(
                std::max(slab(n, near[0], 0, pad_near[0], l), slab(n, near[1], 1, pad_near[1], l)),
                std::max(slab(n, near[2], 2, pad_near[2], l), 0.0f));
            const float leave = std::min(
                std::min(slab(n, far[0], 0, pad_far[0], l), slab(n, far[1], 1, pad_far[1], l)),
                std::min(slab(n, far[2], 2, pad_far[2], l), best));
            if (enter <= leave) met.push_back({enter, l});
        }
        std::stable_sort(met.begin(), met.end(), [](const auto& x, const auto& y) {
            return x.first < y.first || (x.first == y.first && x.second > y.second);
        });
        for (std::size_t k = 0; k < met.size(); ++k) {
            if (k > 0 && met[k].first > best) continue;
            const int l = met[k].second;
            if (n.count[l] > 0) {
                leaves.push_back({n.child[l], n.count[l]});
                lower(best);
            } else {
                node(n.child[l], best, lower);
            }
        }
    }
};

// Which faces a cast or sweep meets first decides ties between faces at the same distance, so
// the walk must visit the leaves in exactly that order, rays and grown boxes alike, while the
// visits lower the bound as a query's hits would.
TEST(ColTree, TheWalkVisitsLeavesNearestFirst) {
    const MapCollision col = build(soup());
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> at(-12.0f, 12.0f), unit(0.0f, 1.0f);
    std::size_t visits = 0;
    for (int i = 0; i < 3000; ++i) {
        const V origin(at(rng), at(rng), at(rng));
        const V dir = glm::normalize(direction(rng) + V(0.0f, i % 2 ? 0.0f : 1e-3f, 0.0f));
        const V pad = i % 3 == 0 ? V(0.0f) : V(0.3f, 1.2f, 0.3f) * unit(rng);
        const float start = 25.0f * unit(rng);
        // Every third visit pulls the bound in, as a hit would.
        const auto lowering = [&]() {
            return [count = 0](float& best) mutable {
                if (++count % 3 == 0) best *= 0.7f;
            };
        };
        Reference ref(*col.tree, origin, dir, pad);
        float ref_best = start;
        ref.node(0, ref_best, lowering());
        std::vector<std::pair<std::uint32_t, std::uint32_t>> walked;
        float best = start;
        auto lower = lowering();
        traverse(*col.tree, origin, dir, pad, best, [&](std::uint32_t first, std::uint32_t count) {
            walked.push_back({first, count});
            lower(best);
        });
        ASSERT_EQ(walked, ref.leaves) << "query " << i;
        visits += walked.size();
    }
    EXPECT_GT(visits, 2000u);
}

}  // namespace
}  // namespace vorl::col
