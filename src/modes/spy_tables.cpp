// The spy mode's tables: its settings and spy table from system/spymode.xml, and the map's round
// and locate times from system/map.xml and system/spymaplist.xml.
#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "engine/number.hpp"

#include "modes/detail/systems.hpp"
#include "modes/detail/text.hpp"
#include "session/rules/rules.hpp"

namespace vorl::modes {

using namespace engine;

namespace {

// spy_setup compares error texts with this path, whole and as a prefix, to decide whether a
// message still needs the file's name, so reading and parsing have to use the same constant.
constexpr const char* kSpyMode = "system/spymode.xml";

// The first element of that name anywhere in the document, the root included.
pugi::xml_node first_element(pugi::xml_node root, const char* name) {
    // The search is depth-first and case-sensitive. Without a match it gives a null node, which
    // tests false; callers check for that before they read attributes.
    return root.find_node([&](pugi::xml_node n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0;
    });
}

// Every element of that name, in document order.
std::vector<pugi::xml_node> all_elements(pugi::xml_node root, const char* name) {
    // A full traversal finds matching elements at any depth, so the rows need not share one
    // parent.
    struct Walker : pugi::xml_tree_walker {
        const char* name = nullptr;
        std::vector<pugi::xml_node> found;
        bool for_each(pugi::xml_node& n) override {
            if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
                found.push_back(n);
            // Returning false would end the whole traversal here, not just skip this node's
            // children.
            return true;
        }
    } walker;
    walker.name = name;
    root.traverse(walker);
    return walker.found;
}

Error missing_element(const char* element) {
    return invalid_data(str("no <", element, ">"));
}
Error bad_attribute(pugi::xml_node element, const char* attribute) {
    return invalid_data(str("<", element.name(), "> lacks a valid ", attribute));
}

// A missing attribute and one that parse_u32 rejects give the same error, so no default ever
// stands in for a value the document should hold.
Result<std::uint32_t> unsigned_of(pugi::xml_node element, const char* attribute) {
    const pugi::xml_attribute a = element.attribute(attribute);
    if (!a) return bad_attribute(element, attribute);
    if (auto v = parse_u32(a.value())) return *v;
    return bad_attribute(element, attribute);
}

// This accepts all that parse_spy_float does, including "inf" and "nan". A caller that needs a
// finite number checks it afterwards, as with positive().
Result<float> float_of(pugi::xml_node element, const char* attribute) {
    const pugi::xml_attribute a = element.attribute(attribute);
    if (!a) return bad_attribute(element, attribute);
    if (auto v = parse_spy_float(a.value())) return *v;
    return bad_attribute(element, attribute);
}

// A time or an amount that has to be a positive, finite number.
Result<> positive(float value, const std::string& what) {
    // Both tests are needed: infinity is above zero but not finite, and zero is finite but no
    // usable time or amount.
    if (std::isfinite(value) && value > 0.0f) return {};
    return invalid_data(str(what, " must be a positive number, not ", value));
}

// The map's name: the last part of its folder, in small letters.
std::string map_name_of(std::string_view folder) {
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    // Trailing slashes are gone by now; otherwise the part after the last slash would be empty.
    // "maps/Old_Town//" ends up as "old_town", a folder without a slash is taken whole, and an
    // empty one gives an empty name.
    if (const std::size_t slash = folder.rfind('/'); slash != std::string_view::npos)
        folder.remove_prefix(slash + 1);
    std::string out(folder);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Folds A to Z only and compares other bytes exactly, so the result does not depend on the locale.
bool same_ascii_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

}  // namespace

// Takes one optional sign and then a decimal number, "inf", "infinity" or "nan" that fills the
// whole text. "+1.5" gives 1.5 and "1e3" gives 1000; "--1", "0x10", "5 " and an empty text give
// none.
std::optional<float> parse_spy_float(std::string_view s) {
    bool negative = false;
    // from_chars takes no leading plus but does take a minus, so the sign is removed by hand here.
    // The check for a second sign below then keeps "+-1" from passing.
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
    // Decimal only: a hexadecimal form is no number here.
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) return std::nullopt;
    float v = 0.0f;
    // The end pointer must reach the end of the text, which rules out trailing characters. A
    // number too large for a float, such as "1e50", comes back as an error code and so as none,
    // not as infinity.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size()) {
        // from_chars takes "nan(...)" too; the words alone are the syntax.
        return std::nullopt;
    }
    if (std::isnan(v) && !same_ascii_letters(s, "nan")) return std::nullopt;
    return negative ? -v : v;
}

// Stops at the first problem and returns its error, so a caller gets either a fully filled SpyCfg
// or none. On success the rows are not empty, their TotalCount never falls, and each HPAP and both
// times are positive and finite.
Result<SpyCfg> parse_spy_mode(std::string_view text) {
    auto doc = pex::parse_xml(text, kSpyMode);
    if (!doc) return doc.error();
    // The nodes used below are handles into the document that doc owns, so doc has to outlive
    // them.
    const pugi::xml_node root = doc->doc->root();
    SpyCfg cfg;

    const pugi::xml_node select = first_element(root, "SELECT_SPY");
    if (!select) return missing_element("SELECT_SPY");
    const std::vector<pugi::xml_node> rows = all_elements(root, "SPY_TABLE");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SpyRow row;
        // Returns the error instead of leaving parse_spy_mode, since a lambda cannot return for
        // its caller; each use below passes it on.
        const auto read = [&](const char* name, std::uint32_t& out) -> Result<> {
            auto v = unsigned_of(rows[i], name);
            if (!v) return v.error();
            out = *v;
            return {};
        };
        if (auto r = read("TotalCount", row.TotalCount); !r) return r.error();
        if (auto r = read("SpyCount", row.SpyCount); !r) return r.error();
        auto hpap = float_of(rows[i], "HPAP");
        if (!hpap) return hpap.error();
        row.HPAP = *hpap;
        if (auto r = read("LIGHT", row.LIGHT); !r) return r.error();
        if (auto r = read("ICE", row.ICE); !r) return r.error();
        if (auto r = read("SMOKE", row.SMOKE); !r) return r.error();

        // Rows the round set-up could not choose from, or spies it could not kill.
        const std::string which =
            str("<SPY_TABLE> row ", i + 1, " (TotalCount ", row.TotalCount, ")");
        if (auto r = positive(row.HPAP, which + ": HPAP"); !r) return r.error();
        // Equal counts may follow each other: 4, 6, 6, 8 is accepted, while 4, 8, 6 fails at row
        // 3. The empty test comes first because back() needs a row.
        if (!cfg.rows.empty() && row.TotalCount < cfg.rows.back().TotalCount)
            return invalid_data(str(which, ": TotalCount below the previous row's ",
                                    cfg.rows.back().TotalCount,
                                    "; the rows go from the fewest players to the most"));
        cfg.rows.push_back(row);
    }
    if (cfg.rows.empty()) return missing_element("SPY_TABLE");

    const pugi::xml_node base = first_element(root, "BASE");
    if (!base) return missing_element("BASE");
    auto min_player = unsigned_of(base, "minPlayer");
    if (!min_player) return min_player.error();
    cfg.minPlayer = *min_player;

    // The pairs point straight into cfg, so the loop fills the fields in place. Only the two times
    // are checked for range afterwards; a rating may be zero or negative.
    const std::pair<const char*, float*> floats[] = {
        {"DefaultRating", &cfg.DefaultRating}, {"SelectedRating", &cfg.SelectedRating},
        {"MaximumRating", &cfg.MaximumRating}, {"MinimumRating", &cfg.MinimumRating},
        {"selectSpyTime", &cfg.selectSpyTime}, {"RounFinishWaitTime", &cfg.RounFinishWaitTime},
    };
    for (auto [name, out] : floats) {
        auto v = float_of(select, name);
        if (!v) return v.error();
        *out = *v;
    }
    if (auto r = positive(cfg.selectSpyTime, "<SELECT_SPY> selectSpyTime"); !r) return r.error();
    if (auto r = positive(cfg.RounFinishWaitTime, "<SELECT_SPY> RounFinishWaitTime"); !r)
        return r.error();

    const pugi::xml_node tracer = first_element(root, "TRACER_TABLE");
    if (!tracer) return missing_element("TRACER_TABLE");
    auto stun = unsigned_of(tracer, "STUN");
    if (!stun) return stun.error();
    cfg.STUN = *stun;
    auto mine = unsigned_of(first_element(root, "TRACER_TABLE"), "MINE");
    if (!mine) return mine.error();
    cfg.MINE = *mine;
    return cfg;
}

// Goes from the folder to the map's name, from there to an id in map.xml, and with that id to the
// times in spymaplist.xml. An error with an empty text means that no usable entry was found; one
// with a text means that the entry's times make no sense. spy_setup words its warning by that
// difference.
Result<SpyMapEntry> find_spy_map(const pex::Index& data, std::string_view folder) {
    const Error unlisted;
    const std::string name = map_name_of(folder);
    auto maps_text = pex::read_to_string(data, "system/map.xml");
    auto list_text = pex::read_to_string(data, "system/spymaplist.xml");
    if (!maps_text || !list_text) return unlisted;
    auto maps = pex::parse_xml(*maps_text, "system/map.xml");
    if (!maps) return unlisted;

    std::optional<std::string> id;
    for (pugi::xml_node m : all_elements(maps->doc->root(), "MAP")) {
        const pugi::xml_attribute map_name = m.attribute("MapName");
        // The first MAP whose name matches decides. If it has no id the search ends as unlisted,
        // without trying later elements of the same name.
        if (!map_name || !same_ascii_letters(map_name.value(), name)) continue;
        const pugi::xml_attribute id_attr = m.attribute("id");
        if (!id_attr) return unlisted;
        id = id_attr.value();
        break;
    }
    if (!id) return unlisted;

    auto list = pex::parse_xml(*list_text, "system/spymaplist.xml");
    if (!list) return unlisted;
    for (pugi::xml_node entry : all_elements(list->doc->root(), "SPY_MAP")) {
        const pugi::xml_attribute entry_id = entry.attribute("id");
        // Ids are compared as text, so "07" does not match "7".
        if (!entry_id || entry_id.value() != *id) continue;
        auto limit = float_of(entry, "limitTime");
        auto open = float_of(entry, "spyOpenTime");
        auto lo = unsigned_of(entry, "minPlayers");
        auto hi = unsigned_of(entry, "maxPlayers");
        if (!limit || !open || !lo || !hi) return unlisted;
        // The locate time is a share of the round: a round of no length has none, and a spy
        // never located or located before the round is no entry to play by.
        if (!std::isfinite(*limit) || *limit <= 0.0f || !std::isfinite(*open) || *open < 0.0f)
            return invalid_data(str("system/spymaplist.xml: <SPY_MAP id=\"", *id,
                                    "\"> has limitTime ", *limit, " and spyOpenTime ", *open,
                                    "; the round needs a positive length and a locate time"));
        // limitTime is above zero here, which lets spy_setup divide by it. A spyOpenTime of 0 is
        // allowed.
        return SpyMapEntry{*limit, *open, *lo, *hi};
    }
    return unlisted;
}

void spy_setup(Commands commands, ResMut<session::Rules> rules, Res<level::Level> level,
               MessageWriter<AppExit> exit) {
    auto text = pex::read_to_string(level->data, kSpyMode);
    // A failed read is wrapped in the same Result type, so one block below handles both missing
    // and malformed data. Its branches return before SpyCfg is inserted.
    Result<SpyCfg> read = text ? parse_spy_mode(*text) : Result<SpyCfg>(text.error());
    if (!read) {
        const std::string& why = read.error().text;
        if (why == kSpyMode) return fatal(exit, 1, "spy mode", kSpyMode, ": not in the data set");
        // The reader's other errors name the file already.
        if (why.starts_with(kSpyMode)) return fatal(exit, 1, "spy mode", why);
        // Errors about elements and attributes carry no file name, so it is put in front here.
        return fatal(exit, 1, "spy mode", kSpyMode, ": ", why);
    }
    SpyCfg cfg = std::move(*read);

    if (const Result<SpyMapEntry> entry = find_spy_map(level->data, level->map.folder)) {
        // Only a round time of exactly 180 gives way to the map's limitTime; any other value
        // stays.
        if (rules.get().round_time == 180.0f) rules->round_time = entry->limit_time;
        // Scaled with the round time as it stands after the line above, so the order matters. With
        // limitTime 300 and spyOpenTime 60, a round of 180 becomes 300 and the spies are located
        // after 60 s; a round of 600 stays and gives 120 s.
        cfg.locate_after = entry->open_time / entry->limit_time * rules.get().round_time;
        cfg.map_players = std::pair(entry->min_players, entry->max_players);
    } else {
        if (entry.error().text.empty())
            warn("spy mode", level->map.folder, ": not in spymaplist.xml, keeping the round time");
        else
            warn("spy mode", entry.error().text, "; keeping the round time");
        // Without an entry the spies are located after a fifth of the round, 36 s for 180, and
        // map_players is left as it was.
        cfg.locate_after = rules.get().round_time / 5.0f;
    }
    info("spy mode", "round ", detail::fixed(rules.get().round_time, 0), " s, spies located after ",
         detail::fixed(cfg.locate_after, 0), " s, drawn ", detail::fixed(cfg.selectSpyTime, 0),
         " s into the match (selectSpyTime), at least ", cfg.minPlayer, " players");
    // cfg is moved away here, so the log line above has to come first.
    commands.insert_resource(std::move(cfg));
}

}  // namespace vorl::modes
