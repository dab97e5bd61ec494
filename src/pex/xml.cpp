/*
 * Parses XML text into an XmlDoc and finds elements in its tree. parse_xml refuses text without a
 * root element, malformed text and trees nested too deep, in that order. The depth limit also
 * bounds the recursion of collect on the documents it returns.
 */
#include <pugixml.hpp>

#include "engine/log.hpp"
#include "pex/pex.hpp"

namespace vorl::pex {

pugi::xml_node XmlDoc::root() const {
    return doc ? doc->document_element() : pugi::xml_node();
}

engine::Result<XmlDoc> parse_xml(std::string_view text, std::string_view label) {
    auto doc = std::make_shared<pugi::xml_document>();
    // pugixml never loads a DTD or an external entity; only the predefined and numeric
    // character references are expanded.
    const pugi::xml_parse_result r =
        doc->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    // Catches both ways of having no root, a failed parse and a successful one without an element,
    // so they give the same message.
    if (r.status == pugi::status_no_document_element || (r && !doc->document_element())) {
        return engine::invalid_data(
            engine::str(label, ": XML documents must contain a root element"));
    }
    if (!r) {
        return engine::invalid_data(
            engine::str(label, ": ", r.description(), " at byte ", r.offset));
    }
    if (auto depth = check_xml_depth(*doc, label); !depth) return depth.error();
    return XmlDoc{std::move(doc)};
}

engine::Result<> check_xml_depth(const pugi::xml_node& document, std::string_view label) {
    // pugixml parses and walks a tree without recursion; some readers of the tables recurse.
    struct Walker : pugi::xml_tree_walker {
        bool too_deep = false;
        bool for_each(pugi::xml_node& n) override {
            // depth() is 0 for the root element.
            too_deep = n.type() == pugi::node_element && depth() >= int(kMaxXmlDepth);
            // Returning false ends the walk, so a later node cannot reset too_deep. With a limit
            // of 3, depths 0 to 2 pass and depth 3 stops it.
            return !too_deep;
        }
    } walker;
    pugi::xml_node walked = document;
    walked.traverse(walker);
    if (walker.too_deep)
        return engine::invalid_data(
            engine::str(label, ": elements nested more than ", kMaxXmlDepth, " deep"));
    return {};
}

namespace {
// Gives document order, a match before its descendants. The search goes on inside a match, and the
// starting node itself is not tested.
void collect(const pugi::xml_node& node, std::string_view name, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (name == c.name()) out.push_back(c);
        collect(c, name, out);
    }
}
}  // namespace

std::vector<pugi::xml_node> elements_named(const pugi::xml_node& node, std::string_view name) {
    std::vector<pugi::xml_node> out;
    collect(node, name, out);
    return out;
}

// Looks at direct children only; without a match the result is a null node.
pugi::xml_node first_child_named(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && name == c.name()) return c;
    return {};
}

}  // namespace vorl::pex
