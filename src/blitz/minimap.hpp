#pragma once
// The blitzkrieg minimap's picture, painted from above out of the level's floor polygons.
#include <array>
#include <cstdint>
#include <vector>

namespace vorl::blitz {

// Vertices in data-set units (centimetres, z up); a polygon lists vertex indices and the up
// component of its first vertex normal.
struct MapPolygon {
    std::vector<std::uint32_t> vertices;
    float normal_up = 0;
};

struct MapPicture {
    std::array<float, 4> bounds{};  // metres: least x, least z, greatest x, greatest z
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::vector<std::uint8_t> rgba;  // rows in order, 4 bytes a pixel
    bool usable = false;  // false: no geometry, or no extent on an axis; the map is not shown
};

MapPicture minimap_picture(const std::vector<std::array<float, 3>>& vertices,
                           const std::vector<MapPolygon>& polygons);

}  // namespace vorl::blitz
