// The sound table's sources: the effect list, the map's ambient zones, the surface index and the
// cue file index.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <pugixml.hpp>

#include "audio/audio.hpp"
#include "engine/log.hpp"
#include "pex/index.hpp"

namespace vorl::audio {

namespace {

// Changes only A to Z, whatever the locale, and leaves the bytes of UTF-8 characters alone.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Text without a slash comes back whole, and text ending in a slash gives an empty name. The
// result is a view into the argument.
std::string_view after_last_slash(std::string_view text) {
    const auto slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

// A whole decimal number (sign, digits, fraction, exponent); anything around it fails.
std::optional<float> parse_number(std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);  // from_chars takes no '+'
    std::string_view digits = body;
    // A minus is skipped only if no plus was removed before it, so "+-5" fails. The sign is
    // skipped just for the check below; the conversion still reads it from body.
    if (!digits.empty() && digits.front() == '-' && body.data() == text.data())
        digits.remove_prefix(1);
    // Digits or a point first: no second sign, no "inf" or "nan".
    if (digits.empty() ||
        !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.'))
        return std::nullopt;
    float value = 0.0f;
    const auto [end, ec] =
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The conversion must use up the whole text: "12px" stops at the p and fails, and so does a
    // number out of range.
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return value;
}

bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Splits at white space: ASCII white space and the multi-byte Unicode spaces in UTF-8.
std::vector<std::string_view> split_spaces(std::string_view text) {
    // The pieces are views into text, so the text must outlive them.
    std::vector<std::string_view> pieces;
    std::size_t start = std::string_view::npos;
    // Gives the byte length of the white space at i, or 0 when there is none, so the loop can step
    // over a whole multi-byte space.
    auto space_at = [&](std::size_t i) -> std::size_t {
        const auto c = static_cast<unsigned char>(text[i]);
        if (is_space(c)) return 1;
        // Reads as 0 past the end, so a sequence cut short is taken as ordinary text and nothing
        // beyond the view is touched.
        auto b = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
        if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
        if (c == 0xE2 && b(1) == 0x80 &&
            ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
            return 3;
        if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
        if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
        return 0;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = space_at(i);
        if (n > 0) {
            if (start != std::string_view::npos) pieces.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
            i += n;
            continue;
        }
        if (start == std::string_view::npos) start = i;
        ++i;
    }
    if (start != std::string_view::npos) pieces.push_back(text.substr(start));
    return pieces;
}

// Spans from the start of the first piece to the end of the last, so inner spaces stay: " 1 2 "
// gives "1 2".
std::string_view trim(std::string_view text) {
    const auto pieces = split_spaces(text);
    if (pieces.empty()) return {};
    const char* first = pieces.front().data();
    const char* last = pieces.back().data() + pieces.back().size();
    return {first, std::size_t(last - first)};
}

// Floors to a cell coordinate, saturating; NaN gives 0.
std::int32_t cell_of(float scaled) {
    const double f = std::floor(double(scaled));
    if (std::isnan(f)) return 0;
    // The limits are compared as doubles, which hold both 32-bit ends exactly. Converting a float
    // beyond them straight to an integer would be undefined.
    if (f <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (f >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(f);
}

}  // namespace

// Fills the cue settings from the EFFECT elements, keyed in lower case without folders, the same
// form play_named looks up. An element without a NAME is skipped, and a repeated name takes the
// later element's settings.
void read_effect_xml(const pugi::xml_node& document, std::unordered_map<std::string, Cue>& cues) {
    for (const pugi::xml_node& e : pex::elements_named(document, "EFFECT")) {
        Cue cue;
        // Hundredths of a metre: 2500 gives 25 m. A missing or malformed value keeps the default
        // distance of Cue.
        if (const pugi::xml_attribute d = e.attribute("MAXDISTANCE"))
            if (auto v = parse_number(d.value())) cue.distance = *v * 0.01f;
        if (const pugi::xml_attribute t = e.attribute("type")) {
            const std::string_view type = t.value();
            cue.flat = type == "1" || type == "3" || type == "4" || type == "5";
        }
        const pugi::xml_attribute name = e.attribute("NAME");
        if (!name) continue;
        cues[lower_ascii(after_last_slash(name.value()))] = cue;
    }
}

// Returns the text of the named child. Only that child's first node counts: if it is empty or
// begins with another element, there is no value.
std::optional<std::string> read_ambient_entry(const pugi::xml_node& element,
                                              std::string_view child) {
    const pugi::xml_node c = pex::first_child_named(element, child);
    if (!c) return std::nullopt;
    const pugi::xml_node text = c.first_child();
    if (!text || (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata))
        return std::nullopt;
    return std::string(text.value());
}

// Needs at least three numbers and ignores further pieces; one malformed number among the three
// rejects the whole vector.
std::optional<glm::vec3> parse_vec3(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto pieces = split_spaces(*text);
    if (pieces.size() < 3) return std::nullopt;
    float v[3];
    for (int i = 0; i < 3; ++i) {
        auto n = parse_number(pieces[std::size_t(i)]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    // Centimetres with Z up to metres with Y up.
    return glm::vec3(v[0], v[2], v[1]) * 0.01f;
}

// Reads a sphere from CENTER and RADIUS, or else a box from two corners. A missing file name or
// incomplete geometry gives no zone.
std::optional<AmbientZone> read_ambient(const pugi::xml_node& element) {
    const pugi::xml_attribute filename = element.attribute("filename");
    if (!filename) return std::nullopt;
    AmbientZone zone;
    zone.file = lower_ascii(filename.value());
    const auto center = parse_vec3(read_ambient_entry(element, "CENTER"));
    const auto radius = read_ambient_entry(element, "RADIUS");
    if (center && radius) {
        const auto r = parse_number(trim(*radius));
        // A radius that is not a number drops the zone, even if box corners are present. A CENTER
        // that does not parse falls through to the box instead.
        if (!r) return std::nullopt;
        zone.center = *center;
        zone.half = glm::vec3(*r * 0.01f);
        zone.sphere = true;
        return zone;
    }
    const auto a = parse_vec3(read_ambient_entry(element, "MIN_POSITION"));
    const auto b = parse_vec3(read_ambient_entry(element, "MAX_POSITION"));
    if (!a || !b) return std::nullopt;
    zone.center = (*a + *b) * 0.5f;
    // The absolute value lets the corners come in either order: 2 and 6, or 6 and 2, give centre 4
    // and half size 2.
    zone.half = glm::abs(*b - *a) * 0.5f;
    zone.sphere = false;
    return zone;
}

// Takes the first key under the folder that ends in ".kt.xml" and reads its zones. No such file,
// or one that cannot be read or parsed, gives an empty list.
std::vector<AmbientZone> read_map_ambients(const pex::Index& data, std::string_view folder) {
    std::vector<AmbientZone> zones;
    // pex::keys lists the archive keys before the overlay's.
    std::optional<std::string> path;
    for (const std::string& key : pex::keys(data)) {
        // 7 is the length of ".kt.xml"; the size check keeps the folder and the ending from
        // overlapping within a short key.
        if (key.size() >= folder.size() + 7 && key.starts_with(folder) &&
            key.ends_with(".kt.xml")) {
            path = key;
            break;
        }
    }
    if (!path) return zones;
    auto text = pex::read_to_string(data, *path);
    if (!text) return zones;
    auto doc = pex::parse_xml(*text, *path);
    if (!doc) return zones;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "AMBIENTSOUND"))
        if (auto zone = read_ambient(e)) zones.push_back(std::move(*zone));
    return zones;
}

// Takes the three letters after the last "_mt_" and finds their code. Trailing digits and signs
// are cut first, so "Floor_MT_abc_01" is looked up as "abc". Anything unrecognised gives 0.
std::uint8_t surface_of_material(std::string_view name) {
    const std::string lower = lower_ascii(name);
    const auto at = lower.rfind("_mt_");
    if (at == std::string::npos) return 0;
    std::string_view suffix = std::string_view(lower).substr(at + 4);
    while (!suffix.empty() && !((suffix.back() >= 'a' && suffix.back() <= 'z')))
        suffix.remove_suffix(1);
    if (suffix.size() != 3) return 0;
    // This suffix is settled as code 1 before the name table is consulted.
    if (suffix == "clo") return 1;
    for (std::uint8_t code = 1; code < 10; ++code)
        if (suffix == kSurfaceNames[code]) return code;
    return 0;
}

// Appends the polygons that have a known surface and lists each one's index in every grid cell its
// padded bounding box touches, so surface_at needs to test only the cells around a point.
void index_surfaces(const map::Map& map, std::vector<SurfacePoly>& polys, SurfaceGrid& grid,
                    std::size_t* dropped) {
    std::uint64_t entries = 0;
    for (const map::Polygon& p : map.polygons) {
        if (p.material >= map.materials.size()) continue;
        const std::uint8_t code = surface_of_material(map.materials[p.material].name);
        // Code 0 is also what surface_at returns when it finds nothing, so these polygons need no
        // entry.
        if (code == 0) continue;
        // The sum is taken in 64 bits, so a huge first_vertex cannot wrap around and pass the
        // check.
        if (std::uint64_t{p.first_vertex} + p.vertex_count > map.vertices.size()) continue;
        SurfacePoly poly;
        poly.material = code;
        for (std::uint32_t i = 0; i < p.vertex_count; ++i) {
            const glm::vec3 v = map.vertices[p.first_vertex + i].position;
            poly.points.push_back(glm::vec3(v.x, v.z, v.y) * 0.01f);
        }
        if (poly.points.size() < 3) continue;
        glm::vec3 lo = poly.points[0], hi = poly.points[0];
        for (const glm::vec3& q : poly.points) {
            lo = glm::min(lo, q);
            hi = glm::max(hi, q);
        }
        // The 0.12 m margin equals the reach of surface_at. A level floor at height 0 spans -0.06
        // to 0.06 after scaling, so it is listed in cells -1 and 0.
        const Cell first{cell_of((lo.x - 0.12f) * 0.5f), cell_of((lo.y - 0.12f) * 0.5f),
                         cell_of((lo.z - 0.12f) * 0.5f)};
        const Cell last{cell_of((hi.x + 0.12f) * 0.5f), cell_of((hi.y + 0.12f) * 0.5f),
                        cell_of((hi.z + 0.12f) * 0.5f)};
        // 64-bit spans: a polygon from one end of the 32-bit range to the other does not wrap.
        auto span = [](std::int32_t a, std::int32_t b) {
            return b < a ? 0 : std::uint64_t(std::int64_t(b) - std::int64_t(a)) + 1;
        };
        const std::uint64_t nx = span(first.x, last.x), ny = span(first.y, last.y),
                            nz = span(first.z, last.z);
        // Each axis is tested before the product, so only spans within the limit are multiplied.
        // The last test bounds the total entries added by this call.
        const bool too_many = nx > kMaxPolygonCells || ny > kMaxPolygonCells ||
                              nz > kMaxPolygonCells || nx * ny * nz > kMaxPolygonCells ||
                              entries + nx * ny * nz > kMaxGridEntries;
        if (too_many) {
            if (dropped) ++*dropped;
            continue;
        }
        entries += nx * ny * nz;
        // The index is taken before the polygon is appended below. The grid refers to polygons by
        // position, so the list must not be reordered afterwards.
        const auto n = std::uint32_t(polys.size());
        // 64-bit counters let the loops pass a last cell at the top of the 32-bit range, where a
        // 32-bit counter would overflow.
        for (std::int64_t x = first.x; x <= last.x; ++x)
            for (std::int64_t y = first.y; y <= last.y; ++y)
                for (std::int64_t z = first.z; z <= last.z; ++z)
                    grid[Cell{std::int32_t(x), std::int32_t(y), std::int32_t(z)}].push_back(n);
        polys.push_back(std::move(poly));
    }
}

std::unordered_map<std::string, std::string> index_cue_files(const std::vector<std::string>& keys) {
    std::unordered_map<std::string, std::string> files;
    for (const std::string& path : keys) {
        if (!path.starts_with("sound/")) continue;
        const std::string_view name = after_last_slash(path);
        const auto dot = name.rfind('.');
        if (dot == std::string_view::npos) continue;
        const std::string_view ext = name.substr(dot + 1);
        if (ext != "wav" && ext != "ogg") continue;
        const std::string key(name.substr(0, dot));
        auto [it, fresh] = files.try_emplace(key, path);
        // For a repeated key the first path stays, unless a later one lies under "sound/effect/";
        // among several of those the last wins.
        if (!fresh && path.starts_with("sound/effect/")) it->second = path;
    }
    // When "blade_swing" exists, "swing" plays the same file, even if it had one of its own.
    if (auto it = files.find("blade_swing"); it != files.end()) files["swing"] = it->second;
    return files;
}

}  // namespace vorl::audio
