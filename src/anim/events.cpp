// NPC animation sound events: system/animationevent.xml (docs/formats/animationevent.md).
#include <algorithm>
#include <charconv>
#include <functional>

#include <pugixml.hpp>

#include "anim/anim.hpp"
#include "pex/pex.hpp"

namespace vorl::anim {

namespace {

constexpr float kEventFramesPerSecond = 4800.0f;

// Decimal digits only, no sign, no blanks, within 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // pugixml reads an absent attribute as an empty string, so a missing id or beginframe ends
    // here as none, just like a malformed one.
    if (text.empty()) return std::nullopt;
    std::uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it can't use, so "12a" parses as 12 with ptr short
    // of the end and is refused. A value past 32 bits, such as 4294967296, is refused through ec.
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

engine::Error bad(std::string text) {
    return engine::invalid_data(std::move(text));
}

// Every NPC element at any depth, in document order (the walker does not recurse).
struct NpcWalker : pugi::xml_tree_walker {
    std::vector<pugi::xml_node> found;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_element && std::string_view(node.name()) == "NPC")
            found.push_back(node);
        // Returning false would stop the whole traversal at this node, so true is returned for
        // matches and non-matches alike.
        return true;
    }
};

}  // namespace

std::size_t EventKeyHash::operator()(const EventKey& k) const {
    return std::hash<std::string>{}(k.animation) ^ (std::hash<std::uint32_t>{}(k.npc) * 31u);
}

// The first fault ends the load with an error and drops the entries gathered so far, so callers
// get either the full table or none.
engine::Result<NpcEvents> load_npc_events(std::string_view text) {
    auto doc = pex::parse_xml(text, "document");
    if (!doc) return doc.error();

    NpcEvents out;
    NpcWalker walker;
    doc->doc->traverse(walker);

    for (const pugi::xml_node& npc : walker.found) {
        const auto id = parse_u32(npc.attribute("id").value());
        if (!id) return bad("NPC without a numeric id");
        for (const pugi::xml_node& anim : npc.children("Animation")) {
            const pugi::xml_attribute name = anim.attribute("name");
            if (!name) return bad("Animation without name");
            std::vector<SoundEvent> events;
            for (const pugi::xml_node& ev : anim.children("AddAnimEvent")) {
                const std::string_view type = ev.attribute("type").value();
                // The message prefix is built only when a check fails; the calls below run while
                // id and name are still in scope.
                const auto where = [&] {
                    return engine::str("NPC ", *id, " ", name.value(), ": ");
                };
                if (type != "sound") return bad(where() + "unsupported event " + std::string(type));
                const pugi::xml_attribute file = ev.attribute("filename");
                if (!file || !*file.value()) return bad(where() + "sound event without filename");
                const std::string_view frame_text = ev.attribute("beginframe").value();
                const auto frame = parse_u32(frame_text);
                if (!frame)
                    return bad(where() + "bad beginframe \"" + std::string(frame_text) + "\"");
                // Frames become seconds here: beginframe 2400 gives 2400 / 4800 = 0.5 s.
                events.push_back(
                    {file.value(), static_cast<float>(*frame) / kEventFramesPerSecond});
            }
            // Players walk the list while the time passes each event, so it must rise.
            std::stable_sort(
                events.begin(), events.end(),
                [](const SoundEvent& a, const SoundEvent& b) { return a.seconds < b.seconds; });
            // Assignment means that a repeated animation of the same NPC replaces the earlier list
            // instead of extending it. An animation without events is stored too, with an empty
            // list.
            out.table[EventKey{*id, name.value()}] = std::move(events);
        }
    }
    return out;
}

const std::vector<SoundEvent>& find_npc_events(const NpcEvents& events, std::uint32_t npc,
                                               std::string_view animation) {
    // The empty list is static so that the returned reference stays valid after a miss. On a hit
    // the reference points into the table and lives only as long as that entry.
    static const std::vector<SoundEvent> none;
    const auto it = events.table.find(EventKey{npc, std::string(animation)});
    return it == events.table.end() ? none : it->second;
}

}  // namespace vorl::anim
