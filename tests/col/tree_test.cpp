#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "col/col.hpp"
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

}  // namespace
}  // namespace vorl::col
