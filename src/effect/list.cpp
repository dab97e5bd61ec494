// The effect list: sfx/effect_list.xml read into effect entries.
#include <pugixml.hpp>

#include "effect/effect.hpp"
#include "engine/log.hpp"

namespace vorl::effect {

namespace {

using engine::Error;
using engine::Result;

constexpr std::string_view kFile = "effect_list.xml";

Result<std::string> attribute(const pugi::xml_node& element, std::string_view name) {
    const pugi::xml_attribute a = element.attribute(std::string(name).c_str());
    if (!a)
        return engine::invalid_data(engine::str(kFile, ": <", element.name(), "> without ", name));
    return std::string(a.value());
}

// "sfx/" and the normalised file name, which the archives must hold. A name that leaves the
// game folder is refused before anything is looked up.
Result<std::string> archive_path(const pex::Index& index, const std::string& filename) {
    if (!stays_inside("sfx/", filename))
        return engine::invalid_data(engine::str(kFile, ": ", filename, " leaves the game folder"));
    std::string path = "sfx/" + pex::normalize_path(filename);
    if (!pex::index_contains(index, path))
        return engine::invalid_data(engine::str(kFile, ": ", filename, " missing"));
    return path;
}

Result<EffectEntry> read_entry(const pex::Index& index, const pugi::xml_node& element) {
    EffectEntry entry;
    auto name = attribute(element, "name");
    if (!name) return name.error();
    entry.name = std::move(*name);
    const pugi::xml_node base = pex::first_child_named(element, "AddBaseModel");
    if (!base)
        return engine::invalid_data(engine::str(kFile, ": ", entry.name, ": no AddBaseModel"));
    if (const pugi::xml_node animation = pex::first_child_named(element, "AddAnimation")) {
        auto file = attribute(animation, "filename");
        if (!file) return file.error();
        auto path = archive_path(index, *file);
        if (!path) return path.error();
        entry.anim = std::move(*path);
        for (pugi::xml_attribute a = animation.first_attribute(); a; a = a.next_attribute()) {
            if (std::string_view(a.name()) != "motion_loop_type") continue;
            entry.looped = std::string_view(a.value()) == "loop";
            break;
        }
    }
    if (const pugi::xml_node particle = pex::first_child_named(element, "AddParticle")) {
        auto pname = attribute(particle, "name");
        if (!pname) return pname.error();
        auto dummy = attribute(particle, "dummy_name");
        if (!dummy) return dummy.error();
        entry.particle = {std::move(*pname), std::move(*dummy)};
    }
    auto file = attribute(base, "filename");
    if (!file) return file.error();
    auto path = archive_path(index, *file);
    if (!path) return path.error();
    entry.model = std::move(*path);
    return entry;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

Result<std::vector<EffectEntry>> read_effect_list(const pex::Index& index,
                                                  const pugi::xml_node& document) {
    std::vector<EffectEntry> out;
    for (const pugi::xml_node& element : pex::elements_named(document, "AddEffectElu")) {
        auto entry = read_entry(index, element);
        if (!entry) return entry.error();
        out.push_back(std::move(*entry));
    }
    return out;
}

Result<std::vector<EffectEntry>> read_effect_list(const pex::Index& index) {
    const std::string path = "sfx/effect_list.xml";
    auto text = pex::read_to_string(index, path);
    if (!text) return text.error();
    auto doc = pex::parse_xml(*text, path);
    if (!doc) return doc.error();
    return read_effect_list(index, *doc->doc);
}

const EffectEntry* find_effect(const std::vector<EffectEntry>& entries, std::string_view name) {
    for (const EffectEntry& e : entries)
        if (same_ignoring_case(e.name, name)) return &e;
    return nullptr;
}

}  // namespace vorl::effect
