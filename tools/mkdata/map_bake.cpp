// Geometry builder, lightmap baker and image writers of the sample maps.
#include "map_bake.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

// stb's encoders, private to this file so no other copy in the program can clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "col/col.hpp"

namespace mkdata::maps {

using vorl::map::Material;
using vorl::map::Polygon;
using vorl::map::Vertex;

// The returned index addresses both map.materials and `solid`, so materials have to be added
// through here to keep the two in step.
std::uint32_t Builder::material(const Material& m, bool collides) {
    map.materials.push_back(m);
    solid.push_back(collides);
    return std::uint32_t(map.materials.size() - 1);
}

void Builder::polygon(std::uint32_t mat, const std::vector<glm::vec3>& points, float uv_size) {
    // The first three points alone decide the normal, so they must not lie on one line. Every
    // vertex gets this one flat normal.
    const glm::vec3 n = glm::normalize(glm::cross(points[1] - points[0], points[2] - points[0]));
    // Planar texture axes from the dominant normal axis, so walls tile seamlessly.
    const glm::vec3 a = glm::abs(n);
    glm::vec3 tu, tv;
    // Ties go to Z first, then X. On walls v runs down and the sign of u follows the side the wall
    // faces, so the texture is not mirrored: a wall facing +x has u along +y, to the right of
    // someone looking at it.
    if (a.z >= a.x && a.z >= a.y) {
        tu = {1, 0, 0};
        tv = {0, -1, 0};
    } else if (a.x >= a.y) {
        tu = {0, n.x > 0 ? 1.0f : -1.0f, 0};
        tv = {0, 0, -1};
    } else {
        tu = {n.y > 0 ? -1.0f : 1.0f, 0, 0};
        tv = {0, 0, -1};
    }
    Polygon p;
    p.material = mat;
    p.first_vertex = std::uint32_t(map.vertices.size());
    p.vertex_count = std::uint32_t(points.size());
    // Stored clockwise seen from the front: counter-clockwise once Y and Z are swapped.
    for (std::size_t i = points.size(); i-- > 0;) {
        Vertex v;
        v.position = points[i];
        v.normal = n;
        // Measured from the map's origin, not from the polygon, so the pattern carries on across
        // neighbours. With uv_size 200, an edge at x = 300 has u = 1.5 in both floor tiles that
        // share it.
        v.uv = {glm::dot(points[i], tu) / uv_size, glm::dot(points[i], tv) / uv_size};
        map.vertices.push_back(v);
    }
    map.polygons.push_back(p);
}

void Builder::box(std::uint32_t side, std::uint32_t top, glm::vec3 lo, glm::vec3 hi, float uv_size,
                  bool bottom) {
    // Corners 0 to 3 run counter-clockwise round the bottom as seen from above, and corner i + 4
    // lies above corner i. `lo` must be below `hi` on each axis, or faces turn inside out.
    const glm::vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                            {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                            {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    polygon(top, {c[4], c[5], c[6], c[7]}, uv_size);
    polygon(side, {c[0], c[1], c[5], c[4]}, uv_size);  // -y
    polygon(side, {c[1], c[2], c[6], c[5]}, uv_size);  // +x
    polygon(side, {c[2], c[3], c[7], c[6]}, uv_size);  // +y
    polygon(side, {c[3], c[0], c[4], c[7]}, uv_size);  // -x
    if (bottom) polygon(side, {c[0], c[3], c[2], c[1]}, uv_size);
}

void Builder::floor(std::uint32_t mat, float x0, float y0, float x1, float y1, float z, float tile,
                    float uv_size) {
    // Rounding up keeps tiles within the limit: 1100 cm at 500 gives three tiles of about 367 cm,
    // not two of 500 and a remainder. A zero extent still yields one tile.
    const int nx = std::max(1, int(std::ceil((x1 - x0) / tile)));
    const int ny = std::max(1, int(std::ceil((y1 - y0) / tile)));
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            // Each edge is computed from its index instead of by adding up a step, so one tile's
            // end equals the next one's start exactly and no crack opens.
            const float ax = x0 + (x1 - x0) * float(i) / float(nx);
            const float bx = x0 + (x1 - x0) * float(i + 1) / float(nx);
            const float ay = y0 + (y1 - y0) * float(j) / float(ny);
            const float by = y0 + (y1 - y0) * float(j + 1) / float(ny);
            polygon(mat, {{ax, ay, z}, {bx, ay, z}, {bx, by, z}, {ax, by, z}}, uv_size);
        }
    }
}

namespace {

std::vector<vorl::col::Face> solid_faces(const Builder& b) {
    std::vector<vorl::col::Face> faces;
    for (const Polygon& p : b.map.polygons) {
        // Skips polygons of non-colliding materials; a material number beyond the `solid` list
        // counts as solid.
        if (p.material < b.solid.size() && !b.solid[p.material]) continue;
        const Vertex* v = &b.map.vertices[p.first_vertex];
        // Fans out from the first vertex, which is correct only for convex polygons: a quad gives
        // (0, 1, 2) and (0, 2, 3).
        for (std::uint32_t k = 1; k + 1 < p.vertex_count; ++k)
            faces.push_back({v[0].position, v[k].position, v[k + 1].position});
    }
    return faces;
}

// Where a polygon's texels go: its plane axes and its place on a page.
struct Chart {
    glm::vec3 origin{0.0f}, su{0.0f}, sv{0.0f};
    float s0 = 0, t0 = 0, texel = 1;
    int w = 0, h = 0;  // texels, one of padding on every side included
    int page = 0, x = 0, y = 0;
};

Chart make_chart(const Builder& b, const Polygon& p, float texel) {
    const Vertex* v = &b.map.vertices[p.first_vertex];
    Chart c;
    c.origin = v[0].position;
    const glm::vec3 n = glm::normalize(v[0].normal);
    // The first stored edge sets the chart's s axis, so the first two vertices must not coincide.
    c.su = glm::normalize(v[1].position - v[0].position);
    c.sv = glm::cross(n, c.su);
    float s1 = -1e30f, t1 = -1e30f;
    c.s0 = c.t0 = 1e30f;
    for (std::uint32_t i = 0; i < p.vertex_count; ++i) {
        const glm::vec3 d = v[i].position - c.origin;
        const float s = glm::dot(d, c.su), t = glm::dot(d, c.sv);
        c.s0 = std::min(c.s0, s);
        c.t0 = std::min(c.t0, t);
        s1 = std::max(s1, s);
        t1 = std::max(t1, t);
    }
    // Large polygons get coarser texels so that no chart outgrows a quarter page.
    constexpr int max_cells = 126;
    // A strip 5800 cm long at 20 cm per texel would need 290 cells, so its texel grows to about 46
    // cm. With padding a chart is at most 128 texels a side, and pack() needs a page at least that
    // large.
    c.texel = std::max({texel, (s1 - c.s0) / max_cells, (t1 - c.t0) / max_cells});
    // The small subtraction absorbs rounding, so a length of 25.0001 texels takes 25 cells, not
    // 26. The 2 is the padding, one texel on each side.
    c.w = std::max(1, int(std::ceil((s1 - c.s0) / c.texel - 1e-3f))) + 2;
    c.h = std::max(1, int(std::ceil((t1 - c.t0) / c.texel - 1e-3f))) + 2;
    return c;
}

// Shelf packing, tallest charts first; a new page when one is full.
int pack(std::vector<Chart>& charts, int page_size) {
    std::vector<std::size_t> order(charts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices and leaves the charts in place, because the baker pairs chart i with polygon
    // i. The stable sort keeps equal heights in polygon order, which makes the layout repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return charts[a].h > charts[b].h; });
    int page = 0, x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        Chart& c = charts[i];
        if (x + c.w > page_size) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Heights never grow along a shelf, so this can trigger only for the first chart of one.
        // On a 256 page, charts of 27 x 27 fit nine to a shelf and nine shelves to a page, 81 in
        // all.
        if (y + c.h > page_size) {
            ++page;
            x = y = shelf = 0;
        }
        c.page = page;
        c.x = x;
        c.y = y;
        x += c.w;
        shelf = std::max(shelf, c.h);
    }
    return charts.empty() ? 0 : page + 1;
}

bool lit_from(const vorl::col::MapCollision& col, glm::vec3 from_cm, glm::vec3 to_cm) {
    const glm::vec3 a = vorl::col::to_world(from_cm), b = vorl::col::to_world(to_cm);
    // The ray stops 0.02 world units short of its target, so a surface right at the far end does
    // not count as a blocker.
    const float d = glm::length(b - a);
    return !vorl::col::raycast(col, a, b - a, d - 0.02f).has_value();
}

glm::vec3 light_at(const vorl::col::MapCollision& col, const Lighting& l, glm::vec3 p,
                   glm::vec3 n) {
    const glm::vec3 from = p + n * 2.0f;  // off the surface, so it does not shadow itself
    // Sky light is not shadowed, only scaled by the facing: 1.0 for a floor, 0.7 for a wall and
    // 0.4 for a ceiling.
    glm::vec3 sum = l.sky_colour * (0.7f + 0.3f * n.z);
    const float sun = glm::dot(n, l.sun_towards);
    if (sun > 0 && lit_from(col, from, from + l.sun_towards * 20000.0f)) sum += l.sun_colour * sun;
    for (const PointLight& light : l.lights) {
        const glm::vec3 d = light.position - p;
        const float dist = glm::length(d);
        // Beyond the radius the fall-off would grow again once squared, and a point at the lamp
        // itself has no direction to divide out.
        if (dist >= light.radius || dist < 1e-3f) continue;
        const float facing = glm::dot(n, d / dist);
        if (facing <= 0) continue;
        // Falls with the square of the remaining distance: halfway to the radius, a lamp of
        // intensity 1.6 adds 1.6 * 0.25 = 0.4 of its colour to a surface facing it.
        const float fall = 1.0f - dist / light.radius;
        if (!lit_from(col, from, light.position)) continue;
        sum += light.colour * (light.intensity * fall * fall * facing);
    }
    return sum;
}

}  // namespace

void bake_lightmaps(Builder& b, const Lighting& l) {
    // Shadows use the same faces as collision_file(), here converted to world space for the ray
    // tests. Non-solid materials therefore receive light but cast no shadow.
    const auto faces = solid_faces(b);
    std::vector<vorl::col::Face> world;
    world.reserve(faces.size());
    for (const auto& f : faces)
        world.push_back(
            {vorl::col::to_world(f.a), vorl::col::to_world(f.b), vorl::col::to_world(f.c)});
    const vorl::col::MapCollision col = vorl::col::build(world);

    std::vector<Chart> charts;
    for (const Polygon& p : b.map.polygons) charts.push_back(make_chart(b, p, l.texel));
    const int pages = pack(charts, l.page_size);
    std::vector<Image> images(static_cast<std::size_t>(pages));
    for (Image& im : images) {
        im.width = im.height = l.page_size;
        im.pixels.assign(std::size_t(l.page_size) * std::size_t(l.page_size) * 3, 0);
    }

    const float size = float(l.page_size);
    for (std::size_t i = 0; i < b.map.polygons.size(); ++i) {
        Polygon& p = b.map.polygons[i];
        const Chart& c = charts[i];
        p.lightmap = std::uint32_t(c.page);
        const glm::vec3 n = glm::normalize(b.map.vertices[p.first_vertex].normal);
        for (std::uint32_t k = 0; k < p.vertex_count; ++k) {
            Vertex& v = b.map.vertices[p.first_vertex + k];
            const glm::vec3 d = v.position - c.origin;
            // The extra 1 skips the padding texel: on a 256 page, a vertex at the low edge of a
            // chart placed at x = 27 gets u = 28 / 256.
            v.lightmap_uv = {(float(c.x) + 1.0f + (glm::dot(d, c.su) - c.s0) / c.texel) / size,
                             (float(c.y) + 1.0f + (glm::dot(d, c.sv) - c.t0) / c.texel) / size};
        }
        // The end of the inner texels, which can lie a little past the polygon's own edge because
        // the cell count was rounded up.
        const float s_max = c.s0 + float(c.w - 2) * c.texel;
        const float t_max = c.t0 + float(c.h - 2) * c.texel;
        for (int ty = 0; ty < c.h; ++ty) {
            for (int tx = 0; tx < c.w; ++tx) {
                // Padding texels repeat the edge, so filtering never reaches a neighbour.
                const float s = std::clamp(c.s0 + (float(tx) - 0.5f) * c.texel, c.s0, s_max);
                // Texels are sampled at their centres: number 1 lies half a texel inside the
                // chart, and number 0 would lie half a texel outside, so it is clamped to the
                // edge.
                const float t = std::clamp(c.t0 + (float(ty) - 0.5f) * c.texel, c.t0, t_max);
                const glm::vec3 point = c.origin + c.su * s + c.sv * t;
                const glm::vec3 light = light_at(col, l, point, n);
                // The map shader multiplies by 4: byte 64 shows the texture unchanged.
                std::uint8_t* px = &images[std::size_t(c.page)]
                                        .pixels[(std::size_t(c.y + ty) * std::size_t(l.page_size) +
                                                 std::size_t(c.x + tx)) *
                                                3];
                // Light 1.0 becomes byte 64, 0.5 becomes 32, and from about 4.0 upwards the
                // channel stays at 255.
                for (int ch = 0; ch < 3; ++ch)
                    px[ch] = std::uint8_t(std::clamp(light[ch] * 64.0f + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    // Clearing first lets a second bake replace the pages. Their order must match the page numbers
    // stored in the polygons.
    b.map.lightmaps.clear();
    for (const Image& im : images) b.map.lightmaps.push_back(encode_bmp(im));
}

Bytes collision_file(const Builder& b) {
    // These faces are passed on in the map's centimetres, without the conversion that the baker
    // applies for its rays.
    const auto faces = solid_faces(b);
    return vorl::col::write(faces);
}

std::string lights_xml(const Lighting& l) {
    std::string out = "  <LIGHTLIST>\n";
    char buf[256];
    for (const PointLight& light : l.lights) {
        std::snprintf(buf, sizeof buf,
                      "    <LIGHT name=\"%s\">\n      <POSITION>%g %g %g</POSITION>\n"
                      "      <COLOR>%g %g %g</COLOR>\n      <INTENSITY>%g</INTENSITY>\n"
                      "      <RADIUS>%g</RADIUS>\n    </LIGHT>\n",
                      light.name.c_str(), light.position.x, light.position.y, light.position.z,
                      light.colour.x, light.colour.y, light.colour.z, light.intensity,
                      light.radius);
        out += buf;
    }
    out += "  </LIGHTLIST>\n";
    return out;
}

namespace {

// Callback for the stb writers, which may deliver an image in several pieces; `context` is the
// byte vector to extend.
void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

Bytes encode_bmp(const Image& im) {
    Bytes out;
    stbi_write_bmp_to_func(append, &out, im.width, im.height, im.channels, im.pixels.data());
    return out;
}
Bytes encode_png(const Image& im) {
    Bytes out;
    // The last argument is the row stride in bytes; rows are tightly packed, with no alignment
    // padding.
    stbi_write_png_to_func(append, &out, im.width, im.height, im.channels, im.pixels.data(),
                           im.width * im.channels);
    return out;
}
Bytes encode_tga(const Image& im) {
    Bytes out;
    stbi_write_tga_to_func(append, &out, im.width, im.height, im.channels, im.pixels.data());
    return out;
}
Bytes encode_jpg(const Image& im, int quality) {
    Bytes out;
    stbi_write_jpg_to_func(append, &out, im.width, im.height, im.channels, im.pixels.data(),
                           quality);
    return out;
}

}  // namespace mkdata::maps
