// The quest tables: map sets, scenarios, challenges, the sacrifice table, the NPC ids of
// system/npc.xml and the quest items, read from their whole texts. Reading never judges: missing
// attributes take defaults and elements of other names are skipped.
#include <functional>

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "engine/number.hpp"
#include "menu/catalog.hpp"
#include "quest/quest.hpp"

namespace vorl::quest {

using engine::Result;

namespace {

// The type test comes first because text and other nodes are among the children too. The
// comparison is case-sensitive.
bool named(const pugi::xml_node& n, const char* name) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == name;
}

// A missing attribute and one that doesn't parse both give 0.
float attr_f32(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return 0.0f;
    return engine::parse_f32(a.value()).value_or(0.0f);
}

// Leaves it to the caller what an absent or unparsable number means; xml_attr_u32 turns both into
// 0.
std::optional<std::uint32_t> attr_opt_u32(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::nullopt;
    return engine::parse_u32(a.value());
}

// Keeps a missing attribute apart from an empty one, which xml_attr_string can't do.
std::optional<std::string> attr_opt_string(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

// Only the exact text true counts; 1, TRUE or a missing attribute read as false.
bool attr_flag(const pugi::xml_node& e, const char* name) {
    return xml_attr_string(e, name) == "true";
}

// Keeps empty pieces: "a//b" gives a, an empty string and b, and an empty text gives one empty
// string. The result therefore has one entry more than there are slashes.
std::vector<std::string> split_slashes(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('/', start);
        // For the last piece the length is npos, which substr cuts to the rest of the text.
        out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

// An empty optional tells read_family to drop the node. Sectors, links and targets are looked for
// only as direct children of their parent and kept in document order.
std::optional<MapSet> read_mapset(const pugi::xml_node& e) {
    if (!named(e, "MAPSET")) return std::nullopt;
    MapSet set;
    set.title = xml_attr_string(e, "title");
    for (const pugi::xml_node& s : e.children()) {
        if (!named(s, "SECTOR")) continue;
        Sector sector;
        sector.id = xml_attr_u32(s, "id");
        sector.title = xml_attr_string(s, "title");
        sector.melee_spawn = xml_attr_u32(s, "melee_spawn");
        sector.range_spawn = xml_attr_u32(s, "range_spawn");
        for (const pugi::xml_node& l : s.children()) {
            if (!named(l, "LINK")) continue;
            Link link;
            link.name = xml_attr_string(l, "name");
            for (const pugi::xml_node& t : l.children())
                if (named(t, "TARGET")) link.targets.push_back(xml_attr_string(t, "sector"));
            sector.links.push_back(std::move(link));
        }
        set.sectors.push_back(std::move(sector));
    }
    return set;
}

std::optional<SacrificeRow> read_sacrifice_row(const pugi::xml_node& e) {
    if (!named(e, "ITEM")) return std::nullopt;
    SacrificeRow row;
    row.significant_npc = xml_attr_string(e, "significant_npc");
    row.special_item_id1 = xml_attr_u32(e, "special_item_id1");
    row.special_item_id2 = xml_attr_u32(e, "special_item_id2");
    row.ql = xml_attr_u32(e, "ql");
    row.default_item_id = xml_attr_u32(e, "default_item_id");
    return row;
}

// The tick goes through the whole-number reader and is then widened to float, whereas rate is
// parsed as a float. An NPC without a rate gets 0.
Jaco read_jaco(const pugi::xml_node& e) {
    Jaco jaco;
    jaco.count = xml_attr_u32(e, "count");
    jaco.tick = static_cast<float>(xml_attr_u32(e, "tick"));
    jaco.max_npc = xml_attr_u32(e, "max_npc");
    for (const pugi::xml_node& n : e.children())
        if (named(n, "NPC"))
            jaco.npcs.push_back({xml_attr_string(n, "npcid"), attr_f32(n, "rate")});
    return jaco;
}

// Accepts both element names and doesn't record which one it was. Items and maps go into separate
// lists, so how they are interleaved in the file is lost but the order within each list stays.
std::optional<Scenario> read_scenario(const pugi::xml_node& e) {
    if (!named(e, "STANDARD_SCENARIO") && !named(e, "SPECIAL_SCENARIO")) return std::nullopt;
    Scenario s;
    // Stays optional so that a scenario without an id can be told from one with id 0.
    s.id = attr_opt_u32(e, "id");
    s.title = xml_attr_string(e, "title");
    s.ql = xml_attr_u32(e, "QL");
    s.mapset = xml_attr_string(e, "mapset");
    s.xp = xml_attr_u32(e, "XP");
    s.bp = xml_attr_u32(e, "BP");
    for (const pugi::xml_node& c : e.children()) {
        if (named(c, "SACRI_ITEM")) {
            s.items.push_back(xml_attr_u32(c, "itemid"));
        } else if (named(c, "MAP")) {
            ScenarioMap m;
            m.dice = xml_attr_u32(c, "dice");
            m.key_sector = xml_attr_u32(c, "key_sector");
            m.key_npc = attr_opt_string(c, "key_npc");
            const pugi::xml_node sets = pex::first_child_named(c, "NPCSET_ARRAY");
            // The empty node stands in when NPCSET_ARRAY is absent; it tests false below, and
            // npc_sets stays empty. Only the first child is looked at, and a text of "a/b" gives
            // two sets.
            const pugi::xml_node text = sets ? sets.first_child() : pugi::xml_node();
            if (text && (text.type() == pugi::node_pcdata || text.type() == pugi::node_cdata))
                m.npc_sets = split_slashes(text.value());
            // Without a JACO element, m.jaco keeps its default.
            if (const pugi::xml_node j = pex::first_child_named(c, "JACO")) m.jaco = read_jaco(j);
            s.maps.push_back(std::move(m));
        }
    }
    return s;
}

// Reads one SCENARIO with its sectors and their spawns. A sector without spawns is still kept, so
// positions in the list match the SECTOR elements in the file.
std::optional<Challenge> read_challenge(const pugi::xml_node& e) {
    if (!named(e, "SCENARIO")) return std::nullopt;
    Challenge c;
    c.map_id = xml_attr_u32(e, "map_id");
    c.reward_item = xml_attr_u32(e, "reward_item");
    c.players = xml_attr_u32(e, "players");
    c.level_limit = xml_attr_u32(e, "level_limit");
    c.good_time_sec = xml_attr_u32(e, "good_time_sec");
    for (const pugi::xml_node& s : e.children()) {
        if (!named(s, "SECTOR")) continue;
        ChallengeSector sector;
        sector.map = xml_attr_string(s, "map");
        sector.xp = xml_attr_u32(s, "xp");
        sector.bp = xml_attr_u32(s, "bp");
        for (const pugi::xml_node& p : s.children()) {
            if (!named(p, "SPAWN")) continue;
            // The values are matched to the spawn's fields by position, so their order here must
            // follow the order of the declaration.
            sector.spawns.push_back({xml_attr_string(p, "postag"), xml_attr_string(p, "actor"),
                                     xml_attr_string(p, "drop"), xml_attr_u32(p, "num"),
                                     attr_flag(p, "adjustplayernum")});
        }
        c.sectors.push_back(std::move(sector));
    }
    return c;
}

// Visits each child before its own descendants, which gives document order, and leaves out the
// starting node itself. The recursion goes as deep as the elements are nested.
void every_node(const pugi::xml_node& n, const std::function<void(const pugi::xml_node&)>& f) {
    for (const pugi::xml_node& c : n.children()) {
        f(c);
        every_node(c, f);
    }
}

// Parses the text and keeps what the element reader makes of each candidate node: every node of
// the document, or the children of the root element only.
template <class T, class Reader>
Result<std::vector<T>> read_family(std::string_view text, std::string_view file,
                                   bool whole_document, Reader reader) {
    // The parsed document lives only until the return, which is why the readers copy names and
    // texts into strings of their own.
    auto doc = read_quest_data(text, file);
    if (!doc) return doc.error();
    std::vector<T> out;
    const auto keep = [&](const pugi::xml_node& n) {
        // A node the reader turns down is skipped silently; only a failed parse makes the whole
        // read fail.
        if (auto r = reader(n)) out.push_back(std::move(*r));
    };
    // With the whole document, a matching element counts at any depth, even inside another match.
    // Otherwise one nested below the root's children is ignored.
    if (whole_document)
        every_node(*doc->doc, keep);
    else
        for (const pugi::xml_node& c : doc->root().children()) keep(c);
    return out;
}

// Strips blanks at both ends only; a text of nothing but blanks becomes empty.
std::string trimmed(std::string_view s) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

// Gives 0 for a node that isn't an element, for a missing attribute and for one that doesn't
// parse. Callers that must tell these from a real 0 use attr_opt_u32.
std::uint32_t xml_attr_u32(const pugi::xml_node& element, const char* name) {
    if (element.type() != pugi::node_element) return 0;
    return attr_opt_u32(element, name).value_or(0);
}

// pugixml returns an empty text, not a null pointer, for an attribute that doesn't exist, so the
// string can be built without a test.
std::string xml_attr_string(const pugi::xml_node& element, const char* name) {
    return element.attribute(name).value();
}

Result<pex::XmlDoc> read_quest_data(std::string_view text, std::string_view file) {
    return pex::parse_xml(text, file);
}

// Takes the file name from the caller because two files share this format: load_quest_tables reads
// both the quest and the survival maps with it.
Result<std::vector<MapSet>> read_map_sets(std::string_view text, std::string_view file) {
    return read_family<MapSet>(text, file, true, read_mapset);
}

Result<std::vector<SacrificeRow>> read_sacrifices(std::string_view text) {
    return read_family<SacrificeRow>(text, "system/sacrificetable.xml", true, read_sacrifice_row);
}

// Looks only at the root's children, unlike the map sets and the sacrifice rows, which are found
// at any depth.
Result<std::vector<Scenario>> read_scenarios(std::string_view text) {
    return read_family<Scenario>(text, "system/scenario.xml", false, read_scenario);
}

Result<std::vector<Challenge>> read_challenges(std::string_view text) {
    return read_family<Challenge>(text, "system/scenario2.xml", false, read_challenge);
}

// Puts each id into the full set and, depending on its attributes, also into the ranged and boss
// sets. The two tests are independent, so one NPC can be in both.
Result<NpcIds> read_npc_ids(std::string_view npc_text) {
    auto doc = read_quest_data(npc_text, "system/npc.xml");
    if (!doc) return doc.error();
    NpcIds out;
    for (const pugi::xml_node& e : pex::elements_named(*doc->doc, "NPC")) {
        const pugi::xml_attribute id = e.attribute("id");
        if (!id) continue;
        // Trimmed so that blanks around an id in the file don't make it a different key.
        std::string key = trimmed(id.value());
        if (xml_attr_string(e, "offensetype") == "2") out.ranged.insert(key);
        if (xml_attr_string(e, "grade") == "boss") out.bosses.insert(key);
        // The key is moved last, since the two inserts above still need its value.
        out.all.insert(std::move(key));
    }
    return out;
}

// Reads all six quest files before parsing the first, and returns the first error from either
// step. A caller thus gets complete tables or none.
Result<QuestTables> load_quest_tables(const pex::Index& data) {
    // The positions matter: texts[0] to texts[5] are picked by number below, so a change in this
    // order must be repeated there.
    const char* const files[] = {"system/questmap.xml", "system/survivalmap.xml",
                                 "system/scenario.xml", "system/scenario2.xml",
                                 "system/npc.xml",      "system/sacrificetable.xml"};
    std::vector<std::string> texts;
    for (const char* f : files) {
        auto text = pex::read_to_string(data, f);
        if (!text) return engine::Error(text.error().kind, engine::str(f, ": ", text.error().text));
        texts.push_back(std::move(*text));
    }
    // The parsed parts are moved in only after all six have succeeded.
    QuestTables t;
    auto quest_maps = read_map_sets(texts[0], files[0]);
    if (!quest_maps) return quest_maps.error();
    auto survival_maps = read_map_sets(texts[1], files[1]);
    if (!survival_maps) return survival_maps.error();
    auto scenarios = read_scenarios(texts[2]);
    if (!scenarios) return scenarios.error();
    auto challenges = read_challenges(texts[3]);
    if (!challenges) return challenges.error();
    auto ids = read_npc_ids(texts[4]);
    if (!ids) return ids.error();
    auto sacrifices = read_sacrifices(texts[5]);
    if (!sacrifices) return sacrifices.error();
    t.quest_maps = std::move(*quest_maps);
    t.survival_maps = std::move(*survival_maps);
    t.scenarios = std::move(*scenarios);
    t.challenges = std::move(*challenges);
    t.npc_ids = std::move(ids->all);
    t.ranged_ids = std::move(ids->ranged);
    t.boss_ids = std::move(ids->bosses);
    t.sacrifices = std::move(*sacrifices);

    std::string item_texts[2];
    const char* const item_files[] = {"system/zquestitem.xml", "system/strings.xml"};
    for (int i = 0; i < 2; ++i) {
        auto text = pex::read_to_string(data, item_files[i]);
        if (!text)
            return engine::Error(text.error().kind,
                                 engine::str(item_files[i], ": ", text.error().text));
        item_texts[i] = std::move(*text);
    }
    // The arguments run against the order of item_files: the strings, index 1, come first and the
    // quest items, index 0, second. Both are plain texts, so a swap would still compile.
    auto items = menu::read_quest_items(item_texts[1], item_texts[0]);
    if (!items) return items.error();
    t.items = std::move(*items);
    return t;
}

// An unknown id still gets a readable label, such as "item 42", so callers need no error path.
std::string item_label(const QuestItems& items, std::uint32_t id) {
    const auto it = items.find(id);
    return it != items.end() ? it->second.name : engine::str("item ", id);
}

// Gives one label per id in the same order. Repeated ids repeat their label, and unknown ones get
// the fallback, so the positions match the input.
std::vector<std::string> collect_item_labels(const std::vector<std::uint32_t>& ids,
                                             const QuestItems& items) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const std::uint32_t id : ids) out.push_back(item_label(items, id));
    return out;
}

}  // namespace vorl::quest
