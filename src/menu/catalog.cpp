/*
 * Builds the shop's item catalogue by joining several XML tables on the item id. load_catalog
 * drives the work: it reads sale values and prices, fills the item map from the arms table, adds
 * the quest items, then derives the sorted sale list and the icon cells. The readers share no
 * state and return either a filled container or the error that stopped them. An unusable row is
 * usually skipped, but an unreadable table, or a known item's icon without its cell numbers, ends
 * the load. The icon step needs the finished item map, so it stays last.
 */
#include "menu/catalog.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include <pugixml.hpp>

#include "actor/catalogue/catalogue.hpp"
#include "engine/number.hpp"
#include "menu/texts.hpp"

namespace vorl::menu {

using engine::Result;

namespace {

// A missing attribute and an unparsable one both give 0. A caller that must tell them from a real
// 0, as read_sale_table does for its id, parses the attribute itself.
std::uint32_t u32_or_zero(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return 0;
    return engine::parse_u32(a.value()).value_or(0);
}

// The text of the element's first child when that child is text (or CDATA).
std::optional<std::string> element_text(const pugi::xml_node& e) {
    const pugi::xml_node first = e.first_child();
    // An element with no children, or one that starts with another element, gives nullopt rather
    // than an empty string. read_strings relies on this to drop a STR without text.
    if (!first || (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata))
        return std::nullopt;
    return std::string(first.value());
}

bool ascii_only(std::string_view s) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // as below 128. An empty text counts as ASCII.
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 128; });
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Folds A to Z alone and leaves other bytes as they are, so the result does not depend on
        // the locale.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A decimal floating-point text without surrounding blanks.
std::optional<float> f32_of(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    float v = 0.0f;
    const char* end = text->data() + text->size();
    auto [p, ec] = std::from_chars(text->data(), end, v);
    // from_chars stops at the first character it cannot use, so the end check is what rejects
    // "64px" or "64 ". A leading blank or plus sign already fails through ec.
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// The same path finds the file and is handed to the parser, and the error of either step is passed
// on unchanged.
Result<pex::XmlDoc> read_table(const pex::Index& data, std::string_view path) {
    auto text = pex::read_to_string(data, path);
    if (!text) return text.error();
    return pex::parse_xml(*text, path);
}

Result<pex::XmlDoc> quest_data(std::string_view text, std::string_view file) {
    auto doc = pex::parse_xml(text, file);
    // Keeps the parser's message but turns the error into an invalid-data one, where read_table
    // passes the parser's error through.
    if (!doc) return engine::invalid_data(doc.error().text);
    return doc;
}

struct BuiltInName {
    std::uint32_t id;
    const char* name;
};
// Fallback names for read_quest_items when the string table has no ASCII name. The ids have gaps,
// so an entry is found by comparing ids, not by position.
constexpr BuiltInName kQuestNames[] = {
    {200005, "Small Skull"},
    {200006, "Large Skull"},
    {200007, "Mysterious Skull"},
    {200010, "Giant Remains"},
    {200019, "Skeleton Doll"},
    {200023, "Rabbit Doll"},
    {200024, "Teddy Bear"},
    {200025, "Cursed Teddy Bear"},
    {200028, "Devil's Lexicon"},
    {200029, "Warden's Roster, Part 1"},
    {200030, "Warden's Roster, Part 2"},
    {200031, "Blessed Cross"},
    {200032, "Cursed Cross"},
    {200034, "Talking Pebble"},
    {200035, "Ice Crystal"},
    {200040, "Sentrion's Sword"},
    {200041, "Ashmaren's Sword"},
    {200042, "Lich's Tail"},
    {200043, "Boarling's Ice Sword"},
    {210001, "Monster Codex"},
};

// A file name that stays in its folder: no separators and not "." or "..".
bool plain_file_name(std::string_view name) {
    // Both kinds of slash are refused on any platform. Dots matter only when they are the whole
    // name, so "a..png" passes.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

Result<std::map<std::uint32_t, Sale>> read_sale_table(const pex::Index& data) {
    auto doc = read_table(data, "system/zitem.xml");
    if (!doc) return doc.error();
    std::map<std::uint32_t, Sale> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "ITEM")) {
        const pugi::xml_attribute id = e.attribute("id");
        // A row without a usable id has no key to be stored under and is skipped, whereas a bad
        // value in the other columns just becomes 0.
        if (!id) continue;
        const auto n = engine::parse_u32(id.value());
        if (!n) continue;
        // The values follow the field order of Sale: sell, hp, ap. An id that occurs twice keeps
        // its last row, unlike in read_price_table, where the lowest price wins.
        out[*n] = Sale{u32_or_zero(e, "sell_bt_price"), u32_or_zero(e, "hp"), u32_or_zero(e, "ap")};
    }
    return out;
}

Result<std::map<std::uint32_t, std::uint32_t>> read_price_table(const pex::Index& data) {
    auto doc = read_table(data, "system/gshop.xml");
    if (!doc) return doc.error();
    std::map<std::uint32_t, std::uint32_t> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "SHOP_ITEM")) {
        const pugi::xml_attribute group = e.attribute("SELL_GROUP");
        const pugi::xml_attribute expires = e.attribute("EXPIRATION_DATE");
        const pugi::xml_attribute visible = e.attribute("VISIBLE");
        // The values are compared as text, so "01" is not group 1, and a missing attribute rules
        // the row out.
        if (!group || std::string_view(group.value()) != "1") continue;
        if (!expires || std::string_view(expires.value()) != "0") continue;
        if (!visible || !equals_ignoring_case(visible.value(), "true")) continue;
        const pugi::xml_attribute id = e.attribute("ITEM_ID");
        const pugi::xml_attribute price = e.attribute("PRICE");
        // Both numbers have to parse before the row counts; reading a broken price as 0 would make
        // it the lowest one.
        const auto n = id ? engine::parse_u32(id.value()) : std::nullopt;
        const auto p = price ? engine::parse_u32(price.value()) : std::nullopt;
        if (!n || !p) continue;
        // try_emplace leaves an existing entry alone and reports that through fresh. Listings of
        // 500, 300 and 400 for one item store 500, then lower it to 300, then keep 300.
        auto [it, fresh] = out.try_emplace(*n, *p);
        if (!fresh) it->second = std::min(it->second, *p);
    }
    return out;
}

Result<std::map<std::string, std::string>> read_strings(std::string_view text) {
    auto doc = quest_data(text, "system/strings.xml");
    if (!doc) return doc.error();
    std::map<std::string, std::string> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "STR")) {
        const pugi::xml_attribute id = e.attribute("id");
        auto body = element_text(e);
        if (!id || !body) continue;
        // A later STR with the same id replaces the earlier text.
        out[id.value()] = std::move(*body);
    }
    return out;
}

// Joins the two tables through keys built from the item id. The string table is parsed first, so
// its error is the one returned when both texts are broken.
Result<QuestItems> read_quest_items(std::string_view strings_text, std::string_view quest_text) {
    auto strings = read_strings(strings_text);
    if (!strings) return strings.error();
    auto doc = quest_data(quest_text, "system/zquestitem.xml");
    if (!doc) return doc.error();
    auto ascii_string = [&](const std::string& key) -> std::optional<std::string> {
        auto it = strings->find(key);
        // A missing key and a text with non-ASCII bytes look the same to the caller, so both lead
        // to the fallback.
        if (it == strings->end() || !ascii_only(it->second)) return std::nullopt;
        return it->second;
    };
    QuestItems out;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "ITEM")) {
        QuestItem q;
        q.id = u32_or_zero(e, "id");
        // Item 200005 is looked up as "QITEM_NAME_200005" and "QITEM_DESC_200005".
        const std::string number = std::to_string(q.id);
        if (auto name = ascii_string("QITEM_NAME_" + number)) {
            q.name = std::move(*name);
        } else {
            // The generic name is set first and replaced when the built-in table knows the id:
            // 200005 becomes "Small Skull", while an unlisted 200008 stays "item 200008".
            q.name = "item " + number;
            for (const BuiltInName& b : kQuestNames)
                if (b.id == q.id) q.name = b.name;
        }
        q.desc = ascii_string("QITEM_DESC_" + number).value_or("");
        q.type = e.attribute("type").value();
        q.level = u32_or_zero(e, "level");
        q.price = u32_or_zero(e, "price");
        // Just the value 1 sets the flag; a missing, unparsable or different value leaves it off.
        q.sacrificable = e.attribute("secrifice") && u32_or_zero(e, "secrifice") == 1;
        // std::move is only a cast, so q.id can still be read for the key before the assignment
        // moves the contents out.
        out[q.id] = std::move(q);
    }
    return out;
}

// Works out the rectangle of each known item's cell in its icon sheet. The items map has to be
// filled beforehand, since icons of ids outside it are dropped before their numbers are looked at.
Result<std::unordered_map<std::uint32_t, shop::ItemIcon>> read_icons(
    const pex::Index& data, const std::map<std::uint32_t, shop::Item>& items) {
    auto doc = read_table(data, "interface/default/itemicon.xml");
    if (!doc) return doc.error();
    auto child_text = [](const pugi::xml_node& e, const char* name) {
        const pugi::xml_node c = pex::first_child_named(e, name);
        return c ? element_text(c) : std::nullopt;
    };
    std::unordered_map<std::uint32_t, shop::ItemIcon> out;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "ITEMICONS")) {
        const auto icon_id = child_text(e, "ICONID");
        // An icon id reads like "S200005": the letter is checked here and cut off before the
        // number is parsed.
        if (!icon_id || icon_id->empty() || icon_id->front() != 'S') continue;
        const auto id = engine::parse_u32(std::string_view(*icon_id).substr(1));
        if (!id || !items.count(*id)) continue;
        const auto source = child_text(e, "SOURCE");
        // The sheet's name becomes a path under the icon folder: it may not leave it.
        if (!source || !plain_file_name(*source)) continue;
        const pugi::xml_node bounds = pex::first_child_named(e, "BOUNDS");
        const pugi::xml_node sheet = pex::first_child_named(e, "FILESIZE");
        const auto offset = f32_of(child_text(e, "OFFSET"));
        const auto w = bounds ? f32_of(child_text(bounds, "W")) : std::nullopt;
        const auto h = bounds ? f32_of(child_text(bounds, "H")) : std::nullopt;
        const auto sheet_w = sheet ? f32_of(child_text(sheet, "W")) : std::nullopt;
        // Only icons of known items with a usable sheet name get this far, so a gap in an
        // unrelated entry does not stop the load.
        if (!offset || !w || !h || !sheet_w)
            return engine::invalid_data("itemicon.xml: incomplete icon S" + std::to_string(*id));
        // Cells are numbered row by row from 0. A sheet 256 wide with cells 64 wide has 4 columns,
        // so offset 13 is row 3, column 1, and x is 64. The minimum of one column keeps the
        // divisor below from being 0 when a cell is wider than the sheet.
        const float columns = std::max(1.0f, std::floor(*sheet_w / *w));
        const float row = std::floor(*offset / columns);
        const float column = std::fmod(*offset, columns);
        const float x = column * *w, y = row * *h;
        shop::ItemIcon icon;
        icon.source = *source;
        for (char& c : icon.source)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // The corners are sorted, so the minimum comes before the maximum even if a cell size is
        // negative.
        icon.rect = {std::min(x, x + *w), std::min(y, y + *h), std::max(x, x + *w),
                     std::max(y, y + *h)};
        out[*id] = std::move(icon);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> item_attrs(const actor::ItemDef& item,
                                                            const Sale& sale) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (const auto& w = item.weapon) {
        rows.emplace_back("DAMAGE", std::to_string(w->damage));
        rows.emplace_back("DELAY", std::to_string(w->delay) + " ms");
        // A magazine of 0 leaves out both ammunition rows. With a magazine but no maxbullet, the
        // reserve is shown as 0.
        if (w->magazine != 0) {
            rows.emplace_back("MAGAZINE", std::to_string(w->magazine));
            rows.emplace_back("RESERVE", std::to_string(w->maxbullet.value_or(0)));
        }
        if (w->range) rows.emplace_back("REACH", std::to_string(*w->range));
        // The three fields form one row, so a single missing one drops it.
        if (w->damagetype && w->itempower && w->damagetime)
            rows.emplace_back(
                upper_case(*w->damagetype),
                std::to_string(*w->itempower) + "/s for " + std::to_string(*w->damagetime) + "s");
    }
    // A bonus of 15 is shown as "+15"; a bonus of 0 gets no row.
    if (sale.hp != 0) rows.emplace_back("HEALTH", "+" + std::to_string(sale.hp));
    if (sale.ap != 0) rows.emplace_back("ARMOUR", "+" + std::to_string(sale.ap));
    return rows;
}

Result<shop::ShopData> load_catalog(const pex::Index& data, const actor::ItemCatalogue& arms) {
    auto sales = read_sale_table(data);
    if (!sales) return sales.error();
    auto prices = read_price_table(data);
    if (!prices) return prices.error();

    shop::ShopData out;
    for (const auto& [id, item] : arms.items) {
        const bool weapon =
            actor::is_melee_item(item) || item.type == "range" || item.type == "custom";
        if (item.type != "equip" && !weapon) continue;
        if (weapon) {
            // A weapon is listed only if the arms table has a model under its lower-cased mesh
            // name. Items of type "equip" skip this check.
            if (!item.mesh_name) continue;
            std::string model = *item.mesh_name;
            for (char& c : model)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (!arms.weapon_model(model)) continue;
        }
        if (!item.display_name) continue;
        const auto sale = sales->find(id);
        // An item without a row in the sale table gets a zeroed Sale, and so no health or armour
        // rows.
        const Sale s = sale == sales->end() ? Sale{} : sale->second;
        shop::Item it;
        it.name = *item.display_name;
        it.kind = item.type;
        it.slot = item.slot;
        it.attrs = item_attrs(item, s);
        if (auto p = prices->find(id); p != prices->end()) it.price = p->second;
        it.sex = item.res_sex;
        it.id = id;
        it.level = item.res_level;
        it.sell = s.sell;
        it.hp = s.hp;
        it.ap = s.ap;
        out.items[id] = std::move(it);
    }

    // read_quest_items takes texts rather than the index, so both files are loaded here, and
    // failing to read either one ends the load.
    auto strings = pex::read_to_string(data, "system/strings.xml");
    if (!strings) return strings.error();
    auto quest_text = pex::read_to_string(data, "system/zquestitem.xml");
    if (!quest_text) return quest_text.error();
    auto quest = read_quest_items(*strings, *quest_text);
    if (!quest) return quest.error();
    for (const auto& [id, q] : *quest) {
        shop::Item it;
        it.name = q.name;
        it.desc = q.desc;
        it.kind = "quest";
        it.slot = "quest";
        it.sex = U'a';
        it.id = id;
        it.level = q.level;
        it.sell = q.price;
        // Quest items go in after the arms, so one that shares an id with an arms item replaces
        // it.
        out.items[id] = std::move(it);
    }

    for (const auto& [id, item] : out.items)
        if (item.price) out.for_sale.push_back(id);
    // The list was filled from the map in ascending id order, and the stable sort keeps that order
    // among items that order_cmp does not separate.
    std::stable_sort(out.for_sale.begin(), out.for_sale.end(),
                     [&](std::uint32_t a, std::uint32_t b) {
                         return shop::order_cmp(out.items.at(a), out.items.at(b));
                     });

    auto icons = read_icons(data, out.items);
    if (!icons) return icons.error();
    out.icons = std::move(*icons);
    return out;
}

}  // namespace vorl::menu
