// The map XML: MATERIAL, OBJECT and DUMMY elements, found at any depth in document order.
#include <charconv>
#include <cmath>

#include <pugixml.hpp>

#include "map/map.hpp"

namespace vorl::map {

namespace {

// Turns map XML into materials, object names and dummies, and writes such XML from a map. The
// reader walks the parsed tree and hands each element to one function that picks by element name,
// whatever the parent is. Text that does not parse as XML is an error, but an object without a
// name or an incomplete dummy is skipped silently. The writer escapes names and prints finite
// numbers in a form that the number parser here reads back.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The first three blank-separated fields as finite numbers; further fields are ignored.
std::optional<glm::vec3> three_numbers(std::string_view text) {
    glm::vec3 v{0.0f};
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        while (at < text.size() && is_blank(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !is_blank(text[end])) ++end;
        // An empty field means the text ran out early, so "1 2" fails at the third number.
        if (end == at) return std::nullopt;
        float f = 0.0f;
        const auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, f);
        // The parse must reach the end of the field, which refuses "1.5x". The finite test is
        // needed because from_chars also accepts "inf" and "nan".
        if (ec != std::errc() || ptr != text.data() + end || !std::isfinite(f)) return std::nullopt;
        v[i] = f;
        at = end;
    }
    return v;
}

// A missing child and one with unusable text both give nullopt, so the caller has a single case to
// handle.
std::optional<glm::vec3> child_numbers(const pugi::xml_node& node, const char* name) {
    const pugi::xml_node child = node.child(name);
    if (!child) return std::nullopt;
    return three_numbers(child.text().get());
}

Material read_material(const pugi::xml_node& node) {
    Material m;
    m.name = node.attribute("name").value();
    const std::string_view diffuse = node.child("DIFFUSEMAP").text().get();
    // Copied because the view points into the XML document, which the material outlives. A missing
    // DIFFUSEMAP reads as empty text, so it leaves the map unset just as an empty one does.
    if (!diffuse.empty()) m.diffuse_map = std::string(diffuse);
    // Presence alone sets these flags; the content is not read, so an element holding "0" still
    // counts as true.
    m.use_opacity = bool(node.child("USEOPACITY"));
    m.use_alpha_test = bool(node.child("USEALPHATEST"));
    m.additive = bool(node.child("ADDITIVE"));
    m.two_sided = bool(node.child("TWOSIDED"));
    return m;
}

void visit(MapXml& out, const pugi::xml_node& node) {
    const std::string_view name = node.name();
    if (name == "MATERIAL") {
        // Kept even without a name: polygons address materials by position.
        out.materials.push_back(read_material(node));
    } else if (name == "OBJECT") {
        const pugi::xml_attribute object = node.attribute("name");
        // Tests for the attribute, not its text: an object whose name is present but empty is
        // kept.
        if (object) out.objects.emplace_back(object.value());
    } else if (name == "DUMMY") {
        const pugi::xml_attribute dummy = node.attribute("name");
        const auto position = child_numbers(node, "POSITION");
        const auto direction = child_numbers(node, "DIRECTION");
        if (dummy && position && direction)
            out.dummies.push_back(Dummy{dummy.value(), *position, *direction});
    }
}

// Looks at each input character once, so the ampersand of an entity it has just added is not
// escaped again. The quote matters for attribute values; the same function serves element text.
// Bytes of multi-byte UTF-8 characters pass through unchanged.
void escape_into(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

void numbers_into(std::string& out, const glm::vec3& v) {
    for (int i = 0; i < 3; ++i) {
        char buf[32];
        // Without a precision argument, to_chars gives the shortest text that from_chars turns
        // back into the same float, such as "0.1".
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v[i]);
        if (i > 0) out += ' ';
        out.append(buf, ec == std::errc() ? end : buf);
    }
}

}  // namespace

engine::Result<MapXml> parse_map_xml(std::string_view text, std::string_view label) {
    auto doc = pex::parse_xml(text, label);
    if (!doc) return doc.error();

    // Pre-order walk without recursion, so deep nesting cannot exhaust the stack.
    MapXml out;
    const pugi::xml_node top = doc->doc->document_element();
    pugi::xml_node node = top;
    // If the root holds a and c, and a holds b, the order is root, a, b, c: after b the walk
    // climbs to a, which has a sibling, and after c it climbs to the root and stops. The nodes
    // belong to doc, which must live until the loop ends.
    while (node) {
        // Text nodes are part of the tree too and are passed over here.
        if (node.type() == pugi::node_element) visit(out, node);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && node != top && !node.next_sibling()) node = node.parent();
        if (!node || node == top) break;
        node = node.next_sibling();
    }
    return out;
}

std::string write_map_xml(const Map& map, std::string_view extra) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MAP version=\"1\">\n";
    out += "  <MATERIALLIST>\n";
    // Array order must be kept, because polygons refer to materials by position.
    for (const Material& m : map.materials) {
        out += "    <MATERIAL name=\"";
        escape_into(out, m.name);
        out += "\">\n";
        if (m.diffuse_map) {
            out += "      <DIFFUSEMAP>";
            escape_into(out, *m.diffuse_map);
            out += "</DIFFUSEMAP>\n";
        }
        // A false flag is written as no element at all, since the reader would take any element of
        // that name as true.
        if (m.use_opacity) out += "      <USEOPACITY/>\n";
        if (m.use_alpha_test) out += "      <USEALPHATEST/>\n";
        if (m.additive) out += "      <ADDITIVE/>\n";
        if (m.two_sided) out += "      <TWOSIDED/>\n";
        out += "    </MATERIAL>\n";
    }
    out += "  </MATERIALLIST>\n  <OBJECTLIST>\n";
    for (const std::string& o : map.objects) {
        out += "    <OBJECT name=\"";
        escape_into(out, o);
        out += "\"/>\n";
    }
    out += "  </OBJECTLIST>\n  <DUMMYLIST>\n";
    // Both child elements are always written, because the reader drops a dummy that lacks either.
    for (const Dummy& d : map.dummies) {
        out += "    <DUMMY name=\"";
        escape_into(out, d.name);
        out += "\">\n      <POSITION>";
        numbers_into(out, d.position);
        out += "</POSITION>\n      <DIRECTION>";
        numbers_into(out, d.direction);
        out += "</DIRECTION>\n    </DUMMY>\n";
    }
    out += "  </DUMMYLIST>\n";
    // Comes after the lists, so a MATERIAL element in it would be read back behind the map's own
    // and leave their indices as they are.
    out += extra;
    out += "</MAP>\n";
    return out;
}

}  // namespace vorl::map
