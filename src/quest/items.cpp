// What killed quest NPCs can drop: the quest's view of the world-item table (kind and amount of
// each named item) and the drop table of system/droptable.xml, and the roll of one drop.
#include <iterator>

#include <pugixml.hpp>

#include "engine/number.hpp"
#include "quest/quest.hpp"

namespace vorl::quest {

namespace {

// Reads item and drop data from XML into lookup maps, and picks at most one entry from a drop set.
// Incomplete world items are skipped without an error, while a drop table that fails to parse
// returns one. The roll takes its random number from the caller and keeps no state, so equal
// arguments give equal drops.
bool named(const pugi::xml_node& n, const char* name) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == name;
}

}  // namespace

std::optional<std::string> xml_child_text(const pugi::xml_node& element, const char* tag) {
    const pugi::xml_node child = pex::first_child_named(element, tag);
    const pugi::xml_node text = child ? child.first_child() : pugi::xml_node();
    // Only the child's first node counts, so an empty element gives none, the same as a missing
    // one.
    if (!text || (text.type() != pugi::node_pcdata && text.type() != pugi::node_cdata))
        return std::nullopt;
    return std::string(text.value());
}

void read_world_items(const pex::XmlDoc& doc, WorldItems& out) {
    for (const pugi::xml_node& e : pex::elements_named(*doc.doc, "WORLDITEM")) {
        const auto type = xml_child_text(e, "TYPE");
        if (!type) continue;
        std::uint8_t kind = 0;
        if (*type == "hp")
            kind = 0;
        else if (*type == "ap")
            kind = 1;
        else if (*type == "bullet")
            kind = 2;
        else
            continue;
        const pugi::xml_attribute name = e.attribute("name");
        if (!name) continue;
        const auto amount_text = xml_child_text(e, "AMOUNT");
        const auto amount = amount_text ? engine::parse_u32(*amount_text) : std::nullopt;
        if (!amount) continue;
        out[name.value()] = WorldItemInfo{kind, *amount};
    }
}

engine::Result<DropTable> read_drop_table(std::string_view text) {
    auto doc = read_quest_data(text, "system/droptable.xml");
    if (!doc) return doc.error();
    DropTable out;
    for (const pugi::xml_node& set : pex::elements_named(*doc->doc, "DROPSET")) {
        // Indexing creates or reuses the entry, so sets sharing a name merge and lists of the same
        // level are appended. A list without a QL goes to level 0.
        DropSet& drops = out[xml_attr_string(set, "name")];
        for (const pugi::xml_node& list : set.children()) {
            if (!named(list, "ITEMSET")) continue;
            std::vector<DropEntry>& entries = drops[xml_attr_u32(list, "QL")];
            for (const pugi::xml_node& item : list.children()) {
                if (!named(item, "ITEM")) continue;
                const pugi::xml_attribute rate = item.attribute("rate");
                // A missing or unreadable rate becomes 0, which adds nothing to the running sum in
                // roll_drop.
                entries.push_back({xml_attr_string(item, "id"),
                                   rate ? engine::parse_f32(rate.value()).value_or(0.0f) : 0.0f,
                                   xml_attr_u32(item, "rent_period")});
            }
        }
    }
    return out;
}

std::optional<Dropped> roll_drop(const DropSet& set, std::uint32_t level, float r) {
    if (set.empty()) return std::nullopt;
    // The greatest level from `level` down to 1 that has a list, then 0; else the first list.
    const auto above = set.upper_bound(level);
    const std::vector<DropEntry>* list =
        above != set.begin() ? &std::prev(above)->second : &set.begin()->second;
    float sum = 0.0f;
    for (const DropEntry& e : *list) {
        sum += e.rate;
        // With rates 0.25 and 0.5, r = 0.25 picks the second entry, since the comparison is
        // strict, and r = 0.8 drops nothing.
        if (sum > r) return Dropped{e.id, e.rent_period};
    }
    return std::nullopt;
}

}  // namespace vorl::quest
