// The value rules of the NPC tables and the readers of system/npc.xml, system/npc2.xml, the
// model name maps, the model descriptions and the string table.
#include "npc/tables.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "engine/number.hpp"

namespace vorl::npc {

namespace {

// Spelled out because std::isspace depends on the locale and is undefined for negative char
// values, which bytes above 127 can be.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

engine::Error bad(std::string text) {
    return engine::invalid_data(std::move(text));
}

// The text of the element's first child when that child is text.
std::optional<std::string> first_text(const pugi::xml_node& e) {
    // An empty element yields a null node whose type matches neither test, so it gives no text
    // rather than an empty one.
    const pugi::xml_node c = e.first_child();
    if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) return std::nullopt;
    return std::string(c.value());
}

// Tells a missing or unreadable number (none) from a written 0. The name is copied because pugixml
// wants a null-terminated string and a string_view need not be one.
std::optional<float> attr_number(const pugi::xml_node& e, std::string_view name) {
    const pugi::xml_attribute a = e.attribute(std::string(name).c_str());
    if (!a) return std::nullopt;
    return parse_number(a.value());
}

// A written max_hp must be a positive number: a NaN-health NPC never dies and one at 0 or below
// never takes a hit, so a quest sector that needs either could never be cleared. An absent one
// keeps the table's default. `who` names the record: "npc.xml: NPC 12".
engine::Result<> check_max_hp(const pugi::xml_node& e, float max_hp, const std::string& who) {
    // The attribute is looked up again just to see whether it was written; max_hp is the value the
    // caller has already read from it. So "nan", "0" and "-5" are refused, and a record without
    // the attribute passes.
    const pugi::xml_attribute a = e.attribute("max_hp");
    if (!a || (std::isfinite(max_hp) && max_hp > 0.0f)) return {};
    return bad(engine::str(who, " has max_hp ", a.value(), ", not a positive number"));
}

// Models grow with the scale and NPCs walk by their scaled root motion: past this an NPC is
// larger than any map and leaves it in one step.
constexpr float kMaxNpcScale = 100.0f;

}  // namespace

// ---- value rules ----

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    // The result is a view into the caller's text and lives no longer than that text; input made
    // of blanks alone gives an empty view.
    return s;
}

// The whole text has to be one number: "12" and "+12" are read, while "", " 12" and "12px" give
// none. from_chars ignores the locale, so the decimal sign is always a point. It also accepts
// "inf" and "nan", so callers that need a finite value must test for it.
std::optional<float> parse_untrimmed(std::string_view s) {
    // One leading "+" is allowed where the parser takes only "-".
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // With the plus removed, "+-5" would otherwise be read as -5.
        if (s.empty() || s.front() == '-' || s.front() == '+') return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Tested before the error code, so trailing characters are refused even after a number that is
    // out of range, as in "1e999x".
    if (end != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero, each with its sign.
        const bool negative = s.front() == '-';
        // from_chars leaves v unchanged when the number is out of range, so the text itself has to
        // tell which side it missed: "1e-999" gives 0 and "-1e999" gives minus infinity.
        const bool tiny =
            s.find("e-") != std::string_view::npos || s.find("E-") != std::string_view::npos;
        const float mag = tiny ? 0.0f : std::numeric_limits<float>::infinity();
        return negative ? -mag : mag;
    }
    if (ec != std::errc()) return std::nullopt;
    return static_cast<float>(v);
}

std::optional<float> parse_number(std::string_view text) {
    // " 7 " is 7 here, but none for parse_untrimmed; this is the reader for values that may have
    // blanks around them.
    return parse_untrimmed(trim_blanks(text));
}

// Cuts off the fraction, so 12.9 becomes 12, and limits the rest: NaN and negative values give 0.
std::uint32_t to_unsigned(float v) {
    if (!(v >= 0.0f)) return 0;
    // 4294967040 is the largest float below 2^32. The next one up no longer fits, and casting it
    // would be undefined.
    if (v > 4294967040.0f) return 4294967295u;
    return static_cast<std::uint32_t>(v);
}

// pugixml returns "" for a missing attribute, so callers can't tell it from an empty one; those
// that must, test the attribute itself.
std::string text_attr(const pugi::xml_node& e, std::string_view name) {
    return e.attribute(std::string(name).c_str()).value();
}

// True for the word "true" in any mix of upper and lower case. "1", "yes", " true" and a missing
// attribute are all false.
bool flag_attr(const pugi::xml_node& e, std::string_view name) {
    const std::string_view v = e.attribute(std::string(name).c_str()).value();
    if (v.size() != 4) return false;
    constexpr std::string_view kTrue = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = v[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kTrue[i]) return false;
    }
    return true;
}

// Reads up to three words separated by blanks. Components without a word stay 0, so "1 2" gives
// (1, 2, 0), and a fourth word is ignored.
glm::vec3 vec3_attr(const pugi::xml_node& e, std::string_view name) {
    std::string_view s = e.attribute(std::string(name).c_str()).value();
    glm::vec3 out(0.0f);
    for (int i = 0; i < 3; ++i) {
        while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
        if (s.empty()) break;
        std::size_t n = 0;
        while (n < s.size() && !is_space(s[n])) ++n;
        // An unreadable word counts as 0 but keeps its place: "1 x 3" gives (1, 0, 3).
        out[i] = parse_untrimmed(s.substr(0, n)).value_or(0.0f);
        s.remove_prefix(n);
    }
    return out;
}

// The fallback covers both a missing attribute and one that does not parse; text such as "nan"
// does parse and is returned as it is.
float number_attr(const pugi::xml_node& e, std::string_view name, float fallback) {
    return attr_number(e, name).value_or(fallback);
}

// Goes through a float, so "2.7" gives 2 and "-3" gives 0 instead of an error.
std::uint32_t unsigned_attr(const pugi::xml_node& e, std::string_view name) {
    return to_unsigned(number_attr(e, name));
}

// ---- system/npc.xml ----

namespace {

engine::Result<NpcDef> read_npc(const pugi::xml_node& e) {
    NpcDef d;
    // The id is parsed strictly, not with unsigned_attr, which would turn an unreadable id into a
    // number and let the record pass under it.
    const std::optional<std::uint32_t> id = engine::parse_u32(e.attribute("id").value());
    if (!e.attribute("id") || !id) return bad("npc.xml: <NPC> without id");
    d.id = *id;

    // Null handles test as false, so each holds the first child of its name and later ones are
    // ignored. SKILL children, in contrast, are all collected in document order.
    pugi::xml_node collision, attack, speed, flag, drop;
    for (const pugi::xml_node& c : e.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view n = c.name();
        if (n == "COLLISION" && !collision) collision = c;
        if (n == "ATTACK" && !attack) attack = c;
        if (n == "SPEED" && !speed) speed = c;
        if (n == "FLAG" && !flag) flag = c;
        if (n == "DROP" && !drop) drop = c;
        if (n == "SKILL") d.skills.push_back(unsigned_attr(c, "id"));
    }

    d.meshname = text_attr(e, "meshname");
    // Required because resolve_stats uses it both to find the model and as the name to show when
    // the string table has none that fits.
    if (d.meshname.empty()) return bad(engine::str("npc.xml: NPC ", d.id, " has no meshname"));
    // Leaves the bare string table key: "STR:NPC_NAME_21" becomes "NPC_NAME_21", which
    // resolve_stats looks up.
    std::string_view name = e.attribute("name").value();
    while (name.starts_with("STR:")) name.remove_prefix(4);
    d.name = std::string(name);

    // The first word of the scale, at least 0.01 (NaN too).
    std::string_view scale = trim_blanks(e.attribute("scale").value());
    std::size_t word = 0;
    while (word < scale.size() && !is_space(scale[word])) ++word;
    const float s = parse_untrimmed(scale.substr(0, word)).value_or(0.0f);
    // Infinity is caught here as well. NaN compares false and goes on to the next line, where it
    // becomes 0.01.
    if (s > kMaxNpcScale)
        return bad(engine::str("npc.xml: NPC ", d.id, " has scale ", scale.substr(0, word),
                               ", more than ", kMaxNpcScale));
    d.scale = s > 0.01f ? s : 0.01f;

    d.grade = text_attr(e, "grade");
    d.max_hp = number_attr(e, "max_hp");
    if (auto hp = check_max_hp(e, d.max_hp, engine::str("npc.xml: NPC ", d.id)); !hp)
        return hp.error();
    d.max_ap = number_attr(e, "max_ap");
    d.view_angle = number_attr(e, "view_angle");
    d.dyingtime = number_attr(e, "dyingtime");
    d.intelligence = unsigned_attr(e, "int");
    d.agility = unsigned_attr(e, "agility");
    d.dc = unsigned_attr(e, "dc");
    d.offensetype = unsigned_attr(e, "offensetype");
    // Without the child element the fields keep the defaults of NpcDef; the same goes for the
    // blocks below.
    if (collision) {
        d.radius = number_attr(collision, "radius");
        d.height = number_attr(collision, "height");
    }
    if (attack) {
        d.range = number_attr(attack, "range");
        d.weaponitem_id = unsigned_attr(attack, "weaponitem_id");
    }
    if (speed) {
        d.speed = number_attr(speed, "default");
        // Left empty when not given or unreadable, which resolve_stats replaces with a turn rate
        // of 6.
        if (const pugi::xml_attribute r = speed.attribute("rotate"))
            d.rotate = parse_untrimmed(r.value());
    }
    if (flag) {
        d.never_pushed = flag_attr(flag, "never_pushed");
        d.never_blasted = flag_attr(flag, "never_blasted");
    }
    if (drop) d.drop_table = text_attr(drop, "table");
    return d;
}

// Writes into the caller's values, so a second AI_VALUE block overrides just the entries it names.
// An error can leave earlier entries already changed, and read_npc_xml then drops the whole table.
engine::Result<> read_ai_value(const pugi::xml_node& block, AiValues& ai) {
    for (const pugi::xml_node& c : block.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view n = c.name();
        if (n == "INTELLIGENCE" || n == "AGILITY") {
            std::array<float, 5>& table = n == "AGILITY" ? ai.agility : ai.intelligence;
            for (const pugi::xml_node& t : c.children("TIME")) {
                const std::uint32_t step = unsigned_attr(t, "step");
                const std::optional<std::string> text = first_text(t);
                const std::optional<float> value =
                    text ? parse_number(*text) : std::optional<float>();
                // Steps count from 1 to 5 and the table from 0 to 4, so this range check is what
                // keeps the index below within bounds.
                if (!value || step < 1 || step > 5)
                    return bad(engine::str("npc.xml: bad AI_VALUE step ", step));
                table[step - 1] = *value;
            }
        } else if (n == "SHAKING") {
            // Both values are replaced even if one attribute is missing; that one then takes the
            // fallback of number_attr.
            ai.pathfinding_update = number_attr(c, "pathfinding_update");
            ai.attack_update = number_attr(c, "attack_update");
        }
    }
    return {};
}

}  // namespace

// Looks at the direct children of the root alone and ignores elements with other names. The first
// record that fails ends the read, and nothing read so far is returned.
engine::Result<NpcTable> read_npc_xml(std::string_view text) {
    auto doc = pex::parse_xml(text, "npc.xml");
    if (!doc) return doc.error();
    NpcTable out;
    const pugi::xml_node root = doc->root();
    for (const pugi::xml_node& c : root.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view n = c.name();
        if (n == "NPC") {
            auto npc = read_npc(c);
            if (!npc) return npc.error();
            out.npcs.push_back(std::move(*npc));
        } else if (n == "AI_VALUE") {
            if (auto r = read_ai_value(c, out.ai); !r) return r.error();
        }
    }
    return out;
}

// ---- system/npc2.xml ----

engine::Result<std::vector<ActorDef>> read_npc2_xml(std::string_view text) {
    auto doc = pex::parse_xml(text, "npc2.xml");
    if (!doc) return doc.error();
    std::vector<ActorDef> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "ACTOR")) {
        ActorDef a;
        a.name = text_attr(e, "name");
        // An empty name counts as missing because resolve_stats finds actors by name. For the
        // model, it is enough that the attribute is present.
        if (a.name.empty() || !e.attribute("model"))
            return bad("npc2.xml: <ACTOR> without name/model");
        a.model = text_attr(e, "model");
        // Just the name of the state machine; resolve_stats looks it up, and an actor whose
        // machine is unknown does not spawn.
        a.fsm = text_attr(e, "ai.fsm");
        a.max_hp = number_attr(e, "max_hp");
        if (auto hp = check_max_hp(e, a.max_hp, "npc2.xml: ACTOR " + a.name); !hp)
            return hp.error();
        a.max_ap = number_attr(e, "max_ap");
        a.radius = number_attr(e, "collision.radius");
        a.height = number_attr(e, "collision.height");
        a.speed = number_attr(e, "speed");
        a.rot_speed = number_attr(e, "rotspeed");
        a.groggy_recover = number_attr(e, "groggyRecoverPerSec");
        a.never_blasted = flag_attr(e, "neverblasted");
        a.boss = flag_attr(e, "boss");
        a.die_sound = text_attr(e, "sound.die");
        a.never_blasted_sound = text_attr(e, "neverblasted.sound");
        a.kind = text_attr(e, "type");
        out.push_back(std::move(a));
    }
    return out;
}

// ---- model name maps and descriptions ----

engine::Result<> read_model_map(std::string_view text, std::string_view path,
                                std::unordered_map<std::string, std::string>& models) {
    // Parsed before the first insertion, so a broken file leaves the caller's map as it was.
    auto doc = pex::parse_xml(text, path);
    if (!doc) return doc.error();
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "AddXml")) {
        const pugi::xml_attribute name = e.attribute("name");
        const pugi::xml_attribute file = e.attribute("filename");
        if (!name || !file) continue;
        // Adds to what the map already holds, and a repeated name takes the later file, both
        // within one document and across calls.
        models[name.value()] = pex::normalize_path(file.value());
    }
    return {};
}

namespace {

// A data-set key that names a file inside the data set: no "..", ":" or leading "/". Such a
// name from a table is never looked up, whatever the archive index holds.
bool inside_data_set(std::string_view key) {
    // An empty key names no file, so it is refused too.
    if (key.empty() || key.front() == '/' || key.find(':') != std::string_view::npos) return false;
    while (true) {
        const std::size_t slash = key.find('/');
        // Compares whole path segments: "a/../b" is refused and "a..b/c" is not. In the last
        // segment slash is npos, and substr then takes all that remains.
        if (key.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) return true;
        key.remove_prefix(slash + 1);
    }
}

}  // namespace

// Goes from the mesh name to the path of its description, reads that, and resolves the files it
// lists relative to its own folder. A missing base model is an error, whereas a missing animation
// is left out.
engine::Result<ModelDesc> load_model_desc(
    const std::unordered_map<std::string, std::string>& models, const pex::Index& index,
    std::string_view mesh) {
    const auto it = models.find(std::string(mesh));
    if (it == models.end())
        return bad(engine::str("model ", mesh, " not in model/npc.xml or npc2.xml"));
    const std::string& path = it->second;
    if (!inside_data_set(path)) return bad(engine::str(path, ": not in archives"));
    auto text = pex::read_to_string(index, path);
    if (!text) return text.error();
    auto doc = pex::parse_xml(*text, path);
    if (!doc) return doc.error();

    ModelDesc d;
    const std::size_t slash = path.rfind('/');
    // The slash is kept so that names can be appended directly: "model/a/b.xml" gives "model/a/".
    // A path without a slash gives an empty folder.
    d.folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::vector<pugi::xml_node> bases = pex::elements_named(doc->doc->root(), "AddBaseModel");
    // When several base models are listed, the first one counts.
    if (bases.empty() || !bases.front().attribute("filename"))
        return bad(engine::str(path, ": no AddBaseModel"));
    d.base = d.folder + pex::normalize_path(bases.front().attribute("filename").value());
    // The joined path is tested, since the file name from the description can itself contain ".."
    // segments.
    if (!inside_data_set(d.base) || !pex::index_contains(index, d.base))
        return bad(engine::str(path, ": ", d.base, " not in archives"));
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "AddAnimation")) {
        const pugi::xml_attribute file = e.attribute("filename");
        if (!file) continue;
        std::string anim = d.folder + pex::normalize_path(file.value());
        // A listed clip that can't be found is skipped, so d.anims can be shorter than the list in
        // the file, or empty.
        if (!inside_data_set(anim) || !pex::index_contains(index, anim)) continue;
        d.anims.push_back(
            {text_attr(e, "name"), std::move(anim), text_attr(e, "motion_loop_type")});
    }
    return d;
}

// ---- system/strings.xml ----

namespace {

struct BuiltInName {
    const char* key;
    const char* text;
};
// Names that read_strings puts in where the string table has no entry for the key or one that is
// not ASCII.
constexpr BuiltInName kBuiltInNames[] = {
    {"NPC_NAME_21", "Lizard"},
    {"NPC_NAME_22", "Lizard Shaman"},
    {"NPC_NAME_23", "Lizard Captain"},
    {"NPC_NAME_24", "Lizard King"},
    {"NPC_NAME_25", "Lizard King (Boss)"},
    {"NPC_NAME_26", "Broken Golem"},
    {"NPC_NAME_31", "Skeleton"},
    {"NPC_NAME_32", "Skeleton Mage"},
    {"NPC_NAME_33", "Skeleton Captain"},
    {"NPC_NAME_34", "Giant Skeleton"},
    {"NPC_NAME_35", "Cursed Corpse"},
    {"NPC_NAME_36", "Lich Pawn"},
    {"NPC_NAME_37", "Sentrion (Boss)"},
    {"NPC_NAME_38", "Ashmaren (Boss)"},
    {"NPC_NAME_39", "Lich (Boss)"},
    {"NPC_NAME_41", "Boarling Baby"},
    {"NPC_NAME_42", "Boarmaw"},
    {"NPC_NAME_44", "Boarling"},
    {"NPC_NAME_45", "Cursed Boarling"},
    {"NPC_NAME_46", "Captain Boarmaw (Boss)"},
    {"NPC_NAME_47", "Boarling (Boss)"},
    {"NPC_NAME_48", "Boarling Baby"},
};

}  // namespace

bool is_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

engine::Result<std::unordered_map<std::string, std::string>> read_strings(std::string_view text) {
    auto doc = pex::parse_xml(text, "strings.xml");
    if (!doc) return doc.error();
    std::unordered_map<std::string, std::string> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->doc->root(), "STR")) {
        const pugi::xml_attribute id = e.attribute("id");
        const std::optional<std::string> value = first_text(e);
        // An entry without an id or without text is skipped, so a built-in name can still fill its
        // key.
        if (!id || !value) continue;
        // When an id is repeated, the last entry wins.
        out[id.value()] = *value;
    }
    // Runs after the whole file is read, so an ASCII name from the file is kept. A key that is not
    // in the built-in list keeps its non-ASCII text, and resolve_stats then shows the mesh name
    // instead.
    for (const BuiltInName& b : kBuiltInNames) {
        const auto it = out.find(b.key);
        if (it == out.end() || !is_ascii(it->second)) out[b.key] = b.text;
    }
    return out;
}

}  // namespace vorl::npc
