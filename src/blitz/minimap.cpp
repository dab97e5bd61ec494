// The minimap picture: bounds, a height grid filled by the floor triangles seen from above with
// columns running from the greatest x down, and colours by height. Geometry without extent gives
// one empty pixel and no map.
#include "blitz/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorl::blitz {

namespace {

// Marks a cell no triangle has covered. It is the lowest finite float, so the max in the fill lets
// a real height replace it.
constexpr float kEmpty = std::numeric_limits<float>::lowest();

// The clamp comes before the cast because turning a float outside 0 to 255 into a byte is
// undefined. The cast drops the fraction.
void push_pixel(std::vector<std::uint8_t>& out, float r, float g, float b, std::uint8_t a) {
    for (float c : {r, g, b}) out.push_back(static_cast<std::uint8_t>(std::clamp(c, 0.0f, 255.0f)));
    out.push_back(a);
}

}  // namespace

MapPicture minimap_picture(const std::vector<std::array<float, 3>>& vertices,
                           const std::vector<MapPolygon>& polygons) {
    MapPicture pic;
    float lx = std::numeric_limits<float>::infinity(), ly = lx;
    float gx = -lx, gy = -lx;
    for (const auto& v : vertices) {
        lx = std::min(lx, v[0] * 0.01f);
        ly = std::min(ly, v[1] * 0.01f);
        gx = std::max(gx, v[0] * 0.01f);
        gy = std::max(gy, v[1] * 0.01f);
    }
    const float ex = gx - lx, ey = gy - ly;
    // The negated comparisons also catch NaN. Without vertices the extents are minus infinity and
    // end here too, with bounds left at zero.
    if (!(ex > 0.0f) || !(ey > 0.0f) || !std::isfinite(ex) || !std::isfinite(ey)) {
        if (!vertices.empty()) pic.bounds = {lx, ly, gx, gy};
        push_pixel(pic.rgba, 10, 14, 18, 150);
        return pic;
    }
    pic.bounds = {lx, ly, gx, gy};
    pic.usable = true;
    // One scale serves both axes, so the map keeps its proportions: 128 by 64 m gives s = 2 and a
    // picture of 257 by 129 pixels.
    const float s = 256.0f / std::max(ex, ey);
    pic.width = static_cast<std::uint32_t>(std::ceil(ex * s)) + 1;
    pic.height = static_cast<std::uint32_t>(std::ceil(ey * s)) + 1;
    std::vector<float> grid(std::size_t{pic.width} * pic.height, kEmpty);

    for (const MapPolygon& poly : polygons) {
        const auto& idx = poly.vertices;
        // A NaN normal fails the negated test and is skipped like a steep one.
        if (idx.size() < 3 || !(poly.normal_up > 0.5f)) continue;
        // One index out of range drops the whole polygon, since the lambda below reads vertices
        // unchecked.
        if (std::any_of(idx.begin(), idx.end(),
                        [&](std::uint32_t i) { return i >= vertices.size(); }))
            continue;
        const auto at = [&](std::uint32_t i) {
            const auto& v = vertices[i];
            return std::array<float, 3>{(gx - v[0] * 0.01f) * s, (v[1] * 0.01f - ly) * s,
                                        v[2] * 0.01f};
        };
        // A fan around the first vertex: five vertices give the triangles 0 1 2, 0 2 3 and 0 3 4.
        for (std::size_t j = 1; j + 1 < idx.size(); ++j) {
            const auto a = at(idx[0]), b = at(idx[j]), c = at(idx[j + 1]);
            // Twice the signed area. Dividing u and w by it cancels the sign, so both windings
            // fill; a sliver near zero would spoil the division.
            const float area = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
            if (std::fabs(area) < 0.0001f) continue;
            const float x0 = std::max(0.0f, std::floor(std::min({a[0], b[0], c[0]})));
            const float x1 =
                std::min(float(pic.width - 1), std::ceil(std::max({a[0], b[0], c[0]})));
            const float y0 = std::max(0.0f, std::floor(std::min({a[1], b[1], c[1]})));
            const float y1 =
                std::min(float(pic.height - 1), std::ceil(std::max({a[1], b[1], c[1]})));
            for (float row = y0; row <= y1; ++row)
                for (float col = x0; col <= x1; ++col) {
                    const float px = col + 0.5f, py = row + 0.5f;
                    const float u =
                        ((px - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (py - a[1])) / area;
                    const float w =
                        ((b[0] - a[0]) * (py - a[1]) - (px - a[0]) * (b[1] - a[1])) / area;
                    // u and w are the weights of b and c at the pixel's centre. Points on an edge
                    // count as inside, so neighbouring triangles leave no seam.
                    if (u < 0.0f || w < 0.0f || u + w > 1.0f) continue;
                    const float h = a[2] + u * (b[2] - a[2]) + w * (c[2] - a[2]);
                    float& cell = grid[std::size_t(row) * pic.width + std::size_t(col)];
                    // Where floors overlap the highest wins, whatever the polygon order.
                    cell = std::max(cell, h);
                }
        }
    }

    float least = std::numeric_limits<float>::infinity(), greatest = -least;
    for (float h : grid)
        if (h != kEmpty) {
            least = std::min(least, h);
            greatest = std::max(greatest, h);
        }
    pic.rgba.reserve(grid.size() * 4);
    for (float h : grid) {
        if (h == kEmpty) {
            push_pixel(pic.rgba, 10, 14, 18, 150);
            continue;
        }
        // The divisor is at least 1 m, so a flat level does not divide by zero. With heights from
        // 2 to 6, a cell at 4 gets t = 0.5 and the colour 122, 147, 145.
        const float t = std::clamp((h - least) / std::max(greatest - least, 1.0f), 0.0f, 1.0f);
        push_pixel(pic.rgba, 55 + 135 * t, 90 + 115 * t, 100 + 90 * t, 235);
    }
    return pic;
}

}  // namespace vorl::blitz
