// The minimap picture: its size from the bounds, the floor seen from above with mirrored
// columns, walls left out, and geometry without extent giving one pixel and no map.
#include <gtest/gtest.h>

#include <cmath>

#include "blitz/minimap.hpp"

namespace vorl::blitz {
namespace {

TEST(BlitzMinimap, AFloorSquareFillsThePictureAndWallsDoNot) {
    // 10 m x 5 m floor at height 0, a raised 1 m strip at the greatest x, a steep polygon high
    // over the least x, a polygon naming a vertex that does not exist.
    const std::vector<std::array<float, 3>> v = {{0, 0, 0},        {1000, 0, 0},    {1000, 500, 0},
                                                 {0, 500, 0},      {900, 0, 200},   {1000, 0, 200},
                                                 {1000, 500, 200}, {900, 500, 200}, {0, 0, 500},
                                                 {100, 0, 500},    {100, 500, 500}, {0, 500, 500}};
    const std::vector<MapPolygon> floor = {
        {{0, 1, 2, 3}, 1.0f}, {{4, 5, 6, 7}, 1.0f}, {{0, 2, 12}, 1.0f}, {{8, 9, 10, 11}, 0.2f}};
    const MapPicture p = minimap_picture(v, floor);
    ASSERT_TRUE(p.usable);
    EXPECT_EQ(p.bounds, (std::array<float, 4>{0, 0, 10, 5}));
    EXPECT_EQ(p.width, 257u);   // 256 / 10 pixels a metre
    EXPECT_EQ(p.height, 129u);  // ceil(5 x 25.6) + 1
    ASSERT_EQ(p.rgba.size(), std::size_t{257} * 129 * 4);
    const auto pixel = [&](std::size_t col, std::size_t row) {
        const std::size_t i = (row * p.width + col) * 4;
        return std::array<int, 4>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2], p.rgba[i + 3]};
    };
    EXPECT_EQ(pixel(5, 60), (std::array<int, 4>{190, 205, 190, 235}));  // greatest x: raised
    EXPECT_EQ(pixel(200, 60), (std::array<int, 4>{55, 90, 100, 235}));  // floor
    EXPECT_EQ(pixel(250, 60), (std::array<int, 4>{55, 90, 100, 235}));  // under the steep one
    EXPECT_EQ(pixel(256, 128), (std::array<int, 4>{10, 14, 18, 150}));  // the extra pixel
}

TEST(BlitzMinimap, GeometryWithoutExtentGivesOnePixelAndNoMap) {
    const std::vector<std::vector<std::array<float, 3>>> cases = {
        {}, {{100, 100, 0}}, {{0, 0, 0}, {1000, 0, 0}, {500, 0, 10}}};
    for (const auto& v : cases) {
        const MapPicture p = minimap_picture(v, {{{0, 1, 2}, 1.0f}});
        EXPECT_FALSE(p.usable) << v.size();
        EXPECT_EQ(p.width, 1u);
        EXPECT_EQ(p.height, 1u);
        EXPECT_EQ(p.rgba, (std::vector<std::uint8_t>{10, 14, 18, 150}));
        for (float b : p.bounds) EXPECT_TRUE(std::isfinite(b));
    }
}

}  // namespace
}  // namespace vorl::blitz
