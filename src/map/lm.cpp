// The lightmap container: BMP pages, a page index per polygon and a lightmap UV per vertex.
#include "engine/log.hpp"
#include "map/layout.hpp"
#include "map/map.hpp"

namespace vorl::map {

namespace {

// Reads lightmap bytes into a record of their own, joins that record to a map, and writes a map's
// lightmap data back to bytes. Images vary in length, so the reader can check the polygon and
// vertex counts against the size only after the last image. It checks page indices against the
// image count but does not know the geometry; the joining step compares the counts, so it must run
// once the map has its polygons and vertices.
template <class... A>
engine::Error lm_error(std::string_view label, const A&... a) {
    if (label.empty()) return engine::invalid_data(engine::str("lm: ", a...));
    return engine::invalid_data(engine::str("lm: ", label, ": ", a...));
}

}  // namespace

engine::Result<Lightmaps> parse_lm(std::span<const std::uint8_t> bytes, std::string_view label) {
    if (!layout::ByteReader(bytes).magic(layout::lm_magic))
        return lm_error(label, "not a lightmap file");
    layout::ByteReader in(bytes);
    layout::LmHeader header;
    if (!layout::lm_header(in, header)) return lm_error(label, "truncated header");
    if (header.version != layout::lm_version)
        return lm_error(label, "unsupported version ", header.version);
    // An image takes at least its 4-byte size field, which bounds the count before the resize
    // below. With 10 bytes left, 3 images are refused.
    if (header.image_count > in.remaining() / layout::lm_image_head_size)
        return lm_error(label, header.image_count, " images do not fit in ", in.remaining(),
                        " bytes");

    Lightmaps lm;
    lm.images.resize(header.image_count);
    for (std::uint32_t i = 0; i < header.image_count; ++i) {
        // The size field is read over the initial 0, and ByteReader::bytes compares it with what
        // remains before it copies, so an oversized value fails without a large allocation.
        if (!layout::lm_image(in, lm.images[i])) return lm_error(label, "image ", i, " truncated");
    }

    const std::size_t rest = in.remaining();
    // Both arrays must fill the rest exactly: 2 polygons and 7 vertices need 2 * 4 + 7 * 8 = 64
    // bytes.
    if (header.polygon_count > rest / layout::lm_polygon_size ||
        header.vertex_count > rest / layout::lm_vertex_size ||
        std::uint64_t(header.polygon_count) * layout::lm_polygon_size +
                std::uint64_t(header.vertex_count) * layout::lm_vertex_size !=
            rest)
        return lm_error(label, header.polygon_count, " polygons and ", header.vertex_count,
                        " vertices do not fill the ", rest, " bytes after the images");

    lm.polygon_lightmaps.resize(header.polygon_count);
    for (std::uint32_t p = 0; p < header.polygon_count; ++p) {
        std::uint32_t& page = lm.polygon_lightmaps[p];
        // The result can be ignored here and for the UVs below, because the exact size check
        // already guarantees the bytes.
        layout::lm_page(in, page);
        // With no images every index is out of range, so such a file is accepted only if it has no
        // polygons.
        if (page >= header.image_count)
            return lm_error(label, "polygon ", p, " names lightmap ", page, " of ",
                            header.image_count);
    }
    lm.uvs.resize(header.vertex_count);
    for (glm::vec2& uv : lm.uvs) layout::lm_uv(in, uv);
    return lm;
}

engine::Result<> apply_lightmaps(Lightmaps lightmaps, Map& map, std::string_view label) {
    // Compared before anything is assigned, so a mismatch leaves the map unchanged.
    if (lightmaps.polygon_lightmaps.size() != map.polygons.size() ||
        lightmaps.uvs.size() != map.vertices.size())
        return lm_error(label, lightmaps.polygon_lightmaps.size(), " polygons and ",
                        lightmaps.uvs.size(), " vertices, the geometry has ", map.polygons.size(),
                        " and ", map.vertices.size());
    // Entries pair up by position alone, so polygons and vertices must still be in the order of
    // the geometry file.
    for (std::size_t p = 0; p < map.polygons.size(); ++p)
        map.polygons[p].lightmap = lightmaps.polygon_lightmaps[p];
    for (std::size_t v = 0; v < map.vertices.size(); ++v)
        map.vertices[v].lightmap_uv = lightmaps.uvs[v];
    map.lightmaps = std::move(lightmaps.images);
    return {};
}

pex::Bytes write_lm(const Map& map) {
    if (map.lightmaps.empty()) return {};
    layout::ByteWriter out;
    layout::LmHeader header;
    header.image_count = std::uint32_t(map.lightmaps.size());
    header.polygon_count = std::uint32_t(map.polygons.size());
    header.vertex_count = std::uint32_t(map.vertices.size());
    layout::lm_header(out, header);
    for (const pex::Bytes& image : map.lightmaps) layout::lm_image(out, image);
    for (const Polygon& p : map.polygons) {
        std::uint32_t page = p.lightmap;
        layout::lm_page(out, page);
    }
    // UVs go out in array order, while write_kt goes polygon by polygon. The two files agree when
    // the polygon ranges cover the array in order without gaps, as parse_kt builds them.
    for (const Vertex& v : map.vertices) {
        glm::vec2 uv = v.lightmap_uv;
        layout::lm_uv(out, uv);
    }
    return std::move(out.out);
}

}  // namespace vorl::map
