// The geometry file: polygons, each followed by its own vertices.
#include "engine/log.hpp"
#include "map/layout.hpp"
#include "map/map.hpp"

namespace vorl::map {

namespace {

// Converts between the bytes of a geometry file and flat arrays of vertices and polygons. The
// reader checks magic, version and total size first, then takes the polygon records in turn and
// appends their vertices to one shared array, where a polygon is a start index and a count. The
// first error ends the parse, so no partial geometry is returned. The writer goes the other way
// from a whole map, and turns the in-memory mark for no material back into the -1 of the file.
template <class... A>
engine::Error kt_error(std::string_view label, const A&... a) {
    if (label.empty()) return engine::invalid_data(engine::str("kt: ", a...));
    return engine::invalid_data(engine::str("kt: ", label, ": ", a...));
}

}  // namespace

engine::Result<Geometry> parse_kt(std::span<const std::uint8_t> bytes, std::uint32_t material_count,
                                  std::string_view label) {
    // Uses a throwaway reader, so the main one still starts at byte 0 and kt_header can consume
    // the magic itself. A foreign file thus gets its own error instead of "truncated header".
    if (!layout::ByteReader(bytes).magic(layout::kt_magic))
        return kt_error(label, "not a geometry file");
    layout::ByteReader in(bytes);
    layout::KtHeader header;
    if (!layout::kt_header(in, header)) return kt_error(label, "truncated header");
    if (header.version != layout::kt_version)
        return kt_error(label, "unsupported version ", header.version);

    // Both counts are checked against the bytes that follow before anything is reserved.
    const std::size_t body = in.remaining();
    // The sum must match exactly, so surplus bytes are refused like missing ones. 2 polygons and 7
    // vertices need 2 * 8 + 7 * 32 = 240 bytes.
    if (header.polygon_count > body / layout::kt_polygon_size ||
        header.vertex_count > body / layout::kt_vertex_size ||
        std::uint64_t(header.polygon_count) * layout::kt_polygon_size +
                std::uint64_t(header.vertex_count) * layout::kt_vertex_size !=
            body)
        return kt_error(label, header.polygon_count, " polygons and ", header.vertex_count,
                        " vertices do not fill the ", body, " bytes after the header");

    Geometry g;
    g.polygons.reserve(header.polygon_count);
    g.vertices.reserve(header.vertex_count);
    for (std::uint32_t p = 0; p < header.polygon_count; ++p) {
        std::int32_t material = 0;
        std::uint32_t count = 0;
        if (!layout::kt_polygon(in, material, count))
            return kt_error(label, "polygon ", p, " truncated");
        if (count < 3)
            return kt_error(label, "polygon ", p, " has ", count, " vertices, fewer than 3");
        // The subtraction cannot wrap, because earlier polygons passed this same test. With 7
        // vertices in the header and 4 read, a count of 4 fails against the 3 left.
        if (count > header.vertex_count - g.vertices.size())
            return kt_error(label, "polygon ", p, " has ", count, " vertices, more than remain");
        // The sign is tested before the cast, so -2 is refused and never seen as a huge index.
        // With 3 materials, -1 to 2 pass.
        if (material < -1 || (material >= 0 && std::uint32_t(material) >= material_count))
            return kt_error(label, "polygon ", p, " names material ", material, " of ",
                            material_count);

        Polygon poly;
        poly.material = material < 0 ? material_count : std::uint32_t(material);
        // Must be taken before the loop below appends this polygon's vertices.
        poly.first_vertex = std::uint32_t(g.vertices.size());
        poly.vertex_count = count;
        for (std::uint32_t v = 0; v < count; ++v) {
            Vertex vertex;
            if (!layout::kt_vertex(in, vertex)) return kt_error(label, "polygon ", p, " truncated");
            g.vertices.push_back(vertex);
        }
        g.polygons.push_back(poly);
    }
    // The checks above only stop polygons from claiming too many vertices. A header with 0
    // polygons and 1 vertex fills its 32 bytes exactly and is caught here.
    if (g.vertices.size() != header.vertex_count)
        return kt_error(label, "polygons hold ", g.vertices.size(), " vertices, the header says ",
                        header.vertex_count);
    return g;
}

pex::Bytes write_kt(const Map& map) {
    layout::ByteWriter out;
    layout::KtHeader header;
    header.polygon_count = std::uint32_t(map.polygons.size());
    header.vertex_count = 0;
    // Summed over the polygons, not taken from map.vertices, because the loop below writes
    // vertices per polygon; one shared by two polygons is written twice.
    for (const Polygon& p : map.polygons) header.vertex_count += p.vertex_count;
    out.out.reserve(layout::kt_header_size + map.polygons.size() * layout::kt_polygon_size +
                    std::size_t(header.vertex_count) * layout::kt_vertex_size);
    layout::kt_header(out, header);
    const auto material_count = std::uint32_t(map.materials.size());
    for (const Polygon& p : map.polygons) {
        std::int32_t material = p.material >= material_count ? -1 : std::int32_t(p.material);
        std::uint32_t count = p.vertex_count;
        layout::kt_polygon(out, material, count);
        for (std::uint32_t v = 0; v < count; ++v) {
            // A copy, since the shared layout functions take non-const references. at() throws if
            // a polygon's range leaves the array.
            Vertex vertex = map.vertices.at(std::size_t(p.first_vertex) + v);
            layout::kt_vertex(out, vertex);
        }
    }
    // The move is needed to avoid a copy: out.out is a member, which a plain return would not
    // move.
    return std::move(out.out);
}

}  // namespace vorl::map
