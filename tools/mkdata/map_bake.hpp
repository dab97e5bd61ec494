#pragma once
// Tools for the sample maps: a geometry builder (centimetres, Z up), a CPU lightmap baker and
// the image writers. Used only by the sample data generator.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "map/map.hpp"

namespace mkdata::maps {

using Bytes = std::vector<std::uint8_t>;

struct Builder {
    vorl::map::Map map;
    std::vector<bool> solid;  // per material: whether its polygons go into the collision

    std::uint32_t material(const vorl::map::Material& m, bool collides = true);
    // A convex planar polygon whose points run counter-clockwise seen from its front. Diffuse
    // UVs are planar, one texture repeat per `uv_size` centimetres.
    void polygon(std::uint32_t mat, const std::vector<glm::vec3>& points, float uv_size);
    // Axis-aligned box; faces point outwards. The bottom face only when `bottom`.
    void box(std::uint32_t side, std::uint32_t top, glm::vec3 lo, glm::vec3 hi, float uv_size,
             bool bottom = false);
    // A horizontal rectangle facing up, cut into tiles of at most `tile` centimetres.
    void floor(std::uint32_t mat, float x0, float y0, float x1, float y1, float z, float tile,
               float uv_size);
};

struct PointLight {
    std::string name;
    glm::vec3 position{0.0f};  // centimetres, Z up
    glm::vec3 colour{1.0f};
    float intensity = 1.0f;  // light value at the source, 1.0 shows the texture unchanged
    float radius = 1000.0f;  // centimetres; nothing beyond
};

struct Lighting {
    glm::vec3 sun_towards{0.0f, 0.0f, 1.0f};  // unit vector to the sun, Z up
    glm::vec3 sun_colour{1.0f};
    glm::vec3 sky_colour{0.4f};
    std::vector<PointLight> lights;
    float texel = 25.0f;  // centimetres per lightmap texel
    int page_size = 512;
};

// Fills map.lightmaps (24-bit BMP pages), every polygon's page and every vertex's lightmap UV.
// Shadows are cast by ray against the solid polygons.
void bake_lightmaps(Builder& builder, const Lighting& lighting);

// Faces for the collision file: the polygons of solid materials, as triangle fans.
Bytes collision_file(const Builder& builder);

// The XML of the bake's lights, for the map XML.
std::string lights_xml(const Lighting& lighting);

// Images, 8-bit channels, rows top first.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;
};
Bytes encode_bmp(const Image& image);
Bytes encode_png(const Image& image);
Bytes encode_tga(const Image& image);
Bytes encode_jpg(const Image& image, int quality = 90);

}  // namespace mkdata::maps
