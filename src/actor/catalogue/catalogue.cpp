/*
 * Builds the item catalogue from four XML tables and answers lookups and classification questions
 * about its contents. Loading runs in a fixed order, because each step relies on the ones before:
 * strings give items their shown names, weapon models are what weapon items' meshes are checked
 * against, world-item amounts are attached to finished items, and the spy items are copied last
 * from items already complete. Readers hand failures back as Result values, and the first one ends
 * the load, so a partly filled catalogue is never returned. Model names are keyed in ASCII lower
 * case, so lookups have to use that form too. The weapon kind helpers are pure functions that rest
 * on the numeric order of WeaponKind.
 */
#include "actor/catalogue/catalogue.hpp"

#include <algorithm>
#include <array>
#include <pugixml.hpp>

#include "actor/catalogue/paths.hpp"
#include "engine/log.hpp"
#include "engine/number.hpp"
#include "pex/attr.hpp"

namespace vorl::actor {

namespace {

using engine::Error;
using engine::Result;
using engine::str;

// The result is a view into the caller's text, so it must not outlive that text. Blank input gives
// an empty view.
std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// The first code point of a UTF-8 text (the readers require valid UTF-8).
char32_t first_char(std::string_view s) {
    // Bytes are read as unsigned, since a plain char may be signed and the comparisons with 0x80
    // and above would then fail. The text must not be empty, because byte 0 is read without a
    // check.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) return c;
    // The lead byte gives the sequence length, and 0x7f >> n keeps just its payload bits. For the
    // bytes C3 A9, n is 2, the mask is 0x1f and v starts at 3; the next byte adds 0x29, so the
    // result is (3 << 6) | 0x29 = 0xE9.
    std::size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    // A sequence cut short yields its lead byte instead of reading past the end.
    if (s.size() < n) return c;
    char32_t v = c & (0x7f >> n);
    for (std::size_t i = 1; i < n; ++i) v = (v << 6) | (b(i) & 0x3f);
    return v;
}

Result<pex::XmlDoc> read_table(const pex::Index& index, std::string_view path) {
    auto text = pex::read_to_string(index, path);
    if (!text) return text.error();
    return pex::parse_xml(*text, path);
}

// Errors of one element's attributes keep their own text; the caller wraps them.
Result<std::uint32_t> number(const pugi::xml_node& e, const char* name) {
    auto text = pex::xml_text_attr(e, name);
    if (!text) return text.error();
    return pex::xml_int_attr(e, name, *text);
}

// There are three outcomes: an absent attribute succeeds with an empty optional, a readable one
// succeeds with its number, and one that is present but malformed is an error, not treated as
// absent.
Result<std::optional<std::uint32_t>> optional_number(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::optional<std::uint32_t>();
    auto n = pex::xml_int_attr(e, name, a.value());
    if (!n) return n.error();
    return std::optional<std::uint32_t>(*n);
}

// An attribute that is present but empty gives an empty string, which differs from no value.
std::optional<std::string> optional_text(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

// ---- strings.xml ----

std::unordered_map<std::string, std::string> read_strings(const pugi::xml_node& root) {
    std::unordered_map<std::string, std::string> out;
    for (const pugi::xml_node e : root.children("STR")) {
        const pugi::xml_attribute id = e.attribute("id");
        const pugi::xml_node first = e.first_child();
        // Entries without an id, or whose first child is not text, are skipped without failing the
        // load. An empty STR has a null first child, whose type is neither of the two, so it is
        // skipped as well.
        if (!id || (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata))
            continue;
        // A repeated id overwrites the earlier text, so the last one in the table wins.
        out[id.value()] = first.value();
    }
    return out;
}

// ---- weapon.xml ----

Result<> read_weapon_models(const pex::Index& index, const pugi::xml_node& root,
                            ItemCatalogue& out) {
    // An attribute's own error, given the table it is in.
    const auto in_table = [](const Error& e) { return Error(e.kind, "weapon.xml: " + e.text); };
    for (const pugi::xml_node e : root.children("AddWeaponElu")) {
        auto name = pex::xml_text_attr(e, "name");
        if (!name) return in_table(name.error());
        const pugi::xml_node base = e.child("AddBaseModel");
        if (!base) return engine::invalid_data(str("weapon.xml ", *name, ": no AddBaseModel"));
        auto raw = pex::xml_text_attr(base, "filename");
        if (!raw) return in_table(raw.error());
        const auto filename = detail::table_path(*raw);
        if (!filename)
            return engine::invalid_data(str("weapon.xml ", *name, ": ", detail::shown_path(*raw),
                                            " is not a data-set path"));
        // Checking the path against the index here makes a missing model file fail the load, not a
        // later use of the weapon.
        if (!pex::index_contains(index, *filename))
            return engine::invalid_data(str("weapon.xml ", *name, ": ", *filename, " not in VFS"));
        auto motion = number(e, "weapon_motion_type");
        if (!motion) return in_table(motion.error());
        auto type = number(e, "weapon_type");
        if (!type) return in_table(type.error());

        WeaponModel model{*name, *filename, *motion, *type};
        // The key is lower-cased while the model keeps the name as written, so two spellings that
        // differ just in case count as the same weapon.
        const std::string key = detail::ascii_lower(*name);
        // A repeated name is accepted when file and motion type agree with the stored model. The
        // later record then replaces the earlier, so its weapon_type and its spelling of the name
        // are the ones kept.
        if (auto it = out.weapon_models.find(key); it != out.weapon_models.end()) {
            if (it->second.filename != model.filename ||
                it->second.weapon_motion_type != model.weapon_motion_type)
                return engine::invalid_data(str("weapon.xml: conflicting duplicate ", *name));
            it->second = std::move(model);
        } else {
            out.weapon_models.emplace(key, std::move(model));
        }
    }
    return {};
}

// ---- zitem.xml ----

// The weapon attributes of one ITEM, in the table's order.
Result<WeaponDef> read_weapon(const pugi::xml_node& e, WeaponKind kind) {
    // Attributes are read one after another and the first failure returns, so the order of the
    // lines below decides which error is reported for an item with several bad attributes.
    WeaponDef w;
    w.kind = kind;
// The field name serves as both the XML attribute name and the WeaponDef member, so renaming a
// member also changes which attribute is read. The braces keep each r_ local, and the hidden
// return leaves read_weapon on failure.
#define VORL_NUMBER(field)           \
    {                                \
        auto r_ = number(e, #field); \
        if (!r_) return r_.error();  \
        w.field = *r_;               \
    }
#define VORL_OPTIONAL(field)                  \
    {                                         \
        auto r_ = optional_number(e, #field); \
        if (!r_) return r_.error();           \
        w.field = *r_;                        \
    }
    VORL_NUMBER(damage)
    VORL_NUMBER(delay)
    VORL_NUMBER(magazine)
    VORL_OPTIONAL(maxbullet)
    VORL_OPTIONAL(reloadtime)
    VORL_OPTIONAL(range)
    VORL_OPTIONAL(angle)
    VORL_OPTIONAL(ctrl_ability)
    auto slug = pex::xml_text_attr(e, "slug_output");
    if (!slug) return slug.error();
    // "true" in any letter case sets the flag; other text, including "1", leaves it false.
    w.slug_output = detail::ascii_lower(*slug) == "true";
    VORL_OPTIONAL(effect_id)
    VORL_OPTIONAL(itempower)
    VORL_OPTIONAL(damagetime)
    w.damagetype = optional_text(e, "damagetype");
    VORL_OPTIONAL(handweaponcolldist)
    VORL_OPTIONAL(handweaponlife)
    VORL_OPTIONAL(handweaponstatetime)
    VORL_OPTIONAL(limitspeed)
#undef VORL_NUMBER
#undef VORL_OPTIONAL
    w.limitwall = optional_text(e, "limitwall") == std::optional<std::string>("1");
    w.snd_fire = optional_text(e, "snd_fire");
    w.snd_reload = optional_text(e, "snd_reload");
    w.snd_dryfire = optional_text(e, "snd_dryfire");
    return w;
}

// One ITEM after its id: errors are "item ID: ..." except the few that stand alone.
Result<ItemDef> read_item_body(const pugi::xml_node& e, std::uint32_t id,
                               const std::unordered_map<std::string, std::string>& strings) {
    ItemDef item;
    item.id = id;
    auto name = pex::xml_text_attr(e, "name");
    if (!name) return name.error();
    // Only names of the form "STR:key" are looked up: "STR:ABC" searches for "ABC". A plain name,
    // an unknown key or the text "#none" leaves display_name unset and is not an error.
    if (std::string_view(*name).starts_with("STR:")) {
        auto it = strings.find(name->substr(4));
        if (it != strings.end() && it->second != "#none") item.display_name = it->second;
    }
    auto sex = pex::xml_text_attr(e, "res_sex");
    if (!sex) return sex.error();
    // An item without a weapon attribute is not a weapon, and its weapon field stays empty. An
    // unrecognised word, by contrast, fails the load.
    if (auto word = optional_text(e, "weapon")) {
        const auto kind = weapon_kind_of(*word);
        if (!kind) return engine::invalid_data(str("item ", id, ": unknown weapon ", *word));
        auto weapon = read_weapon(e, *kind);
        if (!weapon) return weapon.error();
        item.weapon = std::move(*weapon);
    }
    auto type = pex::xml_text_attr(e, "type");
    if (!type) return type.error();
    item.type = std::move(*type);
    auto slot = pex::xml_text_attr(e, "slot");
    if (!slot) return slot.error();
    item.slot = std::move(*slot);
    // This test has to come before first_char, which reads the first byte unconditionally.
    if (sex->empty()) return engine::invalid_data(str("item ", id, ": empty res_sex"));
    item.res_sex = first_char(*sex);
    auto level = optional_number(e, "res_level");
    if (!level) return level.error();
    item.res_level = level->value_or(0);
    auto weight = number(e, "weight");
    if (!weight) return weight.error();
    item.weight = *weight;
    item.mesh_name = optional_text(e, "mesh_name");
    return item;
}

// Errors of the item table that stand as they are, without the "item ID: " wrapping.
bool stands_alone(const std::string& text, std::uint32_t id) {
    // These prefixes must match the messages built in read_item_body. For id 7, "item 7: unknown
    // weapon bow" already names its item; if the wording there changed and this did not, the
    // caller would produce "zitem.xml: item 7: item 7: ...".
    return text.starts_with(str("item ", id, ": unknown weapon ")) ||
           text == str("item ", id, ": empty res_sex");
}

Result<> read_items(const pugi::xml_node& root,
                    const std::unordered_map<std::string, std::string>& strings,
                    ItemCatalogue& out) {
    for (const pugi::xml_node e : root.children("ITEM")) {
        auto id = number(e, "id");
        if (!id) return engine::invalid_data("zitem.xml: " + id.error().text);
        auto item = read_item_body(e, *id, strings);
        if (!item) {
            const std::string& text = item.error().text;
            if (stands_alone(text, *id)) return engine::invalid_data("zitem.xml: " + text);
            return engine::invalid_data(str("zitem.xml: item ", *id, ": ", text));
        }
        // Weapon models must already be loaded at this point. The name is lower-cased to match the
        // map's keys, and items without a weapon keep their mesh name unchecked.
        if (item->weapon && item->mesh_name &&
            !out.weapon_model(detail::ascii_lower(*item->mesh_name)))
            return engine::invalid_data(
                str("item ", *id, ": mesh ", *item->mesh_name, " not in weapon.xml"));
        // emplace leaves an existing entry alone and reports false, which is how a repeated id is
        // detected.
        if (!out.items.emplace(*id, std::move(*item)).second)
            return engine::invalid_data(str("zitem.xml: duplicate item id ", *id));
    }
    return {};
}

// ---- worlditem.xml ----

std::unordered_map<std::string, std::uint32_t> read_amounts(const pugi::xml_node& root) {
    std::unordered_map<std::string, std::uint32_t> out;
    // Every WORLDITEM at any depth, in document order.
    struct Walker : pugi::xml_tree_walker {
        // A local struct cannot use the enclosing function's local variables, so the map is
        // reached through this pointer, which has to be set before the traversal starts.
        std::unordered_map<std::string, std::uint32_t>* out;
        bool for_each(pugi::xml_node& n) override {
            // Returning true means "go on"; false would end the whole traversal, so nodes that
            // don't match return true as well.
            if (n.type() != pugi::node_element || std::string_view(n.name()) != "WORLDITEM")
                return true;
            const pugi::xml_node amount = n.child("AMOUNT");
            // pugixml's null nodes can be queried harmlessly, so a missing AMOUNT just gives empty
            // text here and is ruled out by the test below. Trimming allows for line breaks and
            // indentation around the digits.
            const auto value = engine::parse_u32(trim(amount.child_value()));
            const pugi::xml_attribute name = n.attribute("name");
            // Incomplete or unreadable entries are dropped without an error, and a repeated name
            // takes the later amount.
            if (amount && value && name) (*out)[detail::ascii_lower(name.value())] = *value;
            return true;
        }
    } walker;
    walker.out = &out;
    // traverse visits the descendants of its starting node but not that node itself, so it starts
    // from the document to take in the top element too.
    root.root().traverse(walker);
    return out;
}

// ---- spy items ----

struct SpyItem {
    std::uint32_t id;
    const char* name;
    // Id of the table item whose whole definition is the starting point; the row's other fields
    // then override parts of it.
    std::uint32_t copy_of;
    std::optional<WeaponKind> kind;
    const char* model;  // null: unchanged
};
// Model names are written in lower case because they are compared directly with the catalogue's
// keys. The first row has no model and no kind, so it keeps the mesh and weapon kind of the item
// it copies.
constexpr SpyItem kSpyItems[] = {
    {601003, "Frost Bullets", 2050000, std::nullopt, nullptr},
    {601004, "Stun Grenade", 2200001, WeaponKind::Stun, "spy_stungrenade"},
    {601005, "Antipersonnel Mine", 2200007, WeaponKind::Mine, "spy_landmine"},
    {601006, "Spy Case", 2010000, WeaponKind::SpyCase, "katana_spycase"},
};

Result<> add_spy_items(ItemCatalogue& out) {
    for (const SpyItem& row : kSpyItems) {
        const ItemDef* source = out.item(row.copy_of);
        // The stand-in is an item of the item table, which the text names.
        if (!source)
            return engine::invalid_data(
                str("zitem.xml: spy item ", row.id, ": stand-in ", row.copy_of, " missing"));
        // Working on a copy leaves the source item unchanged under its own id.
        ItemDef copy = *source;
        copy.id = row.id;
        copy.display_name = row.name;
        if (row.model) {
            if (!out.weapon_models.count(row.model))
                return engine::invalid_data(
                    str("spy item ", row.id, ": ", row.model, " not in weapon.xml"));
            copy.mesh_name = row.model;
            // The kind is replaced only for rows that also name a model, and only if the copied
            // item is a weapon at all.
            if (copy.weapon && row.kind) copy.weapon->kind = *row.kind;
        }
        if (row.id == 601005 && copy.weapon) copy.weapon->magazine = 1;
        // The spy definition takes the place of a table item that already uses this id, whereas
        // read_items treats a repeated id as an error.
        out.items.insert_or_assign(row.id, std::move(copy));
    }
    return {};
}

}  // namespace

// The position of a word is cast straight to WeaponKind, so this list must stay in the order of
// the enum's values 0 to 18: "rocket" is at index 12, which is WeaponKind::Rocket.
std::optional<WeaponKind> weapon_kind_of(std::string_view word) {
    static constexpr std::array<std::string_view, 19> kWords = {
        "katana",    "dagger", "doublekatana", "pistol",     "pistolx2", "revolver", "revolverx2",
        "smg",       "smgx2",  "shotgun",      "machinegun", "rifle",    "rocket",   "frag",
        "flashbang", "smoke",  "medikit",      "potion",     "repairkit"};
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (word == kWords[i]) return static_cast<WeaponKind>(i);
    return std::nullopt;
}

// The table is indexed by the kind's numeric value, with one entry for each of the 22 kinds;
// SpyCase, at 19, gives 15. A new kind needs an entry at its own index, or it falls back to motion
// type 1.
std::uint32_t motion_type_of(WeaponKind kind) {
    static constexpr std::array<std::uint32_t, 22> kMotion = {1, 7, 13, 2, 3, 2, 3, 10, 11, 4, 4,
                                                              5, 9, 6,  6, 6, 8, 8, 8,  15, 6, 8};
    const auto i = static_cast<std::size_t>(kind);
    return i < kMotion.size() ? kMotion[i] : 1;
}

// The single place where kinds are grouped; the is_ helpers below derive their answers from it, so
// moving a kind to another class changes those as well.
WeaponClass weapon_class(WeaponKind kind) {
    switch (kind) {
        case WeaponKind::Katana:
        case WeaponKind::Dagger:
        case WeaponKind::DoubleKatana:
        case WeaponKind::SpyCase:
            return WeaponClass::Blade;
        case WeaponKind::Pistol:
        case WeaponKind::PistolX2:
        case WeaponKind::Revolver:
        case WeaponKind::RevolverX2:
        case WeaponKind::Smg:
        case WeaponKind::SmgX2:
        case WeaponKind::Shotgun:
        case WeaponKind::MachineGun:
        case WeaponKind::Rifle:
            return WeaponClass::Firearm;
        case WeaponKind::Rocket:
            return WeaponClass::Launcher;
        case WeaponKind::Frag:
        case WeaponKind::Flashbang:
        case WeaponKind::Smoke:
        case WeaponKind::Stun:
            return WeaponClass::Thrown;
        case WeaponKind::Medikit:
        case WeaponKind::Potion:
        case WeaponKind::RepairKit:
            return WeaponClass::Kit;
        case WeaponKind::Mine:
            return WeaponClass::Mine;
    }
    return WeaponClass::Kit;  // no other value is ever stored
}

bool is_melee(WeaponKind kind) {
    return weapon_class(kind) == WeaponClass::Blade;
}

bool is_firearm(WeaponKind kind) {
    return weapon_class(kind) == WeaponClass::Firearm;
}

bool is_gun(WeaponKind kind) {
    const WeaponClass c = weapon_class(kind);
    return c == WeaponClass::Firearm || c == WeaponClass::Launcher;
}

bool is_grenade(WeaponKind kind) {
    return weapon_class(kind) == WeaponClass::Thrown && kind != WeaponKind::Smoke;
}

Rounds full_rounds(const WeaponDef& weapon) {
    // The sums use 64 bits because 4 * m can exceed 32. A magazine of 30 without a maximum gives a
    // total of 120 and a reserve of 90. With a maxbullet of 20 the total is below the magazine, so
    // the reserve is 0 and the subtraction never wraps.
    const std::uint64_t m = weapon.magazine;
    const std::uint64_t total = weapon.maxbullet ? *weapon.maxbullet : 4 * m;
    const std::uint64_t reserve = total > m ? total - m : 0;
    return {weapon.magazine,
            static_cast<std::uint32_t>(std::min<std::uint64_t>(reserve, UINT32_MAX))};
}

// The pointer refers to the entry inside the map, so it must not be used after that entry or the
// catalogue is gone. An unknown id gives null.
const ItemDef* ItemCatalogue::item(std::uint32_t id) const {
    auto it = items.find(id);
    return it == items.end() ? nullptr : &it->second;
}

// The name is not lower-cased here, so a mixed-case argument finds nothing and gives null.
const WeaponModel* ItemCatalogue::weapon_model(std::string_view name) const {
    auto it = weapon_models.find(std::string(name));
    return it == weapon_models.end() ? nullptr : &it->second;
}

Result<ItemCatalogue> load_item_catalogue(const pex::Index& index) {
    ItemCatalogue out;

    auto strings_doc = read_table(index, "system/strings.xml");
    if (!strings_doc) return strings_doc.error();
    const auto strings = read_strings(strings_doc->root());

    auto weapons_doc = read_table(index, "model/weapon.xml");
    if (!weapons_doc) return weapons_doc.error();
    if (auto r = read_weapon_models(index, weapons_doc->root(), out); !r) return r.error();

    auto items_doc = read_table(index, "system/zitem.xml");
    if (!items_doc) return items_doc.error();
    if (auto r = read_items(items_doc->root(), strings, out); !r) return r.error();

    auto world_doc = read_table(index, "system/worlditem.xml");
    if (!world_doc) return world_doc.error();
    const auto amounts = read_amounts(world_doc->root());
    for (auto& [id, item] : out.items) {
        if (!item.weapon || !item.mesh_name) continue;
        // Other kinds keep the defaults, false and 0.
        if (item.weapon->kind != WeaponKind::Medikit && item.weapon->kind != WeaponKind::RepairKit)
            continue;
        auto it = amounts.find(detail::ascii_lower(*item.mesh_name));
        // The separate flag tells an item whose listed amount is 0 from one that the world-item
        // table doesn't have.
        item.weapon->world_item_found = it != amounts.end();
        item.weapon->world_item_amount = it != amounts.end() ? it->second : 0;
    }

    // This runs after the amounts are filled in, so the copies carry complete weapon data. It also
    // keeps the spy ids out of the duplicate check in read_items.
    if (auto r = add_spy_items(out); !r) return r.error();
    return out;
}

}  // namespace vorl::actor
