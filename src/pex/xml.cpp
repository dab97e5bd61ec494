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
    if (r.status == pugi::status_no_document_element || (r && !doc->document_element())) {
        return engine::invalid_data(
            engine::str(label, ": XML documents must contain a root element"));
    }
    if (!r) {
        return engine::invalid_data(
            engine::str(label, ": ", r.description(), " at byte ", r.offset));
    }
    return XmlDoc{std::move(doc)};
}

}  // namespace vorl::pex
