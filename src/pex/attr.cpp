#include "pex/attr.hpp"

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "engine/number.hpp"

namespace vorl::pex {

engine::Result<std::uint32_t> xml_int_attr(const pugi::xml_node& element, std::string_view name,
                                           std::string_view text) {
    if (auto n = engine::parse_u32(text)) return *n;
    return engine::invalid_data(
        engine::str("<", element.name(), "> ", name, "=", text, " is not a number"));
}

engine::Result<std::string> xml_text_attr(const pugi::xml_node& element, std::string_view name) {
    const pugi::xml_attribute a = element.attribute(std::string(name).c_str());
    if (!a) return engine::invalid_data(engine::str("<", element.name(), "> missing ", name));
    return std::string(a.value());
}

}  // namespace vorl::pex
