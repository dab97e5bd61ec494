// The clan pictures: the emblem and background entries of the clan icon table with their names,
// the rival clans made from the emblem names, and the two picture sheets. Everything is read
// through the data set's archive index.
#include <algorithm>

#include <pugixml.hpp>

#include "clan/clan.hpp"
#include "glue/image.hpp"

namespace vorl::clan {

using namespace engine;

namespace {

// Each name serves twice: read_icon_info() compares it with an entry's SOURCE, and load_art()
// loads the sheet by it.
constexpr std::string_view kEmblemSheet = "clanicon_00.png";
constexpr std::string_view kBackgroundSheet = "clanbg_00.png";

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

char lower(char c) {
    // Only ASCII letters change, whatever the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// An unsigned 32-bit decimal with an optional leading "+" and at least one digit.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // Only one sign is dropped: "+5" is 5, while "++5" fails in the loop at the second sign.
    if (starts_with(text, "+")) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the value stays below 2^32 before the next multiplication
        // and a long text cannot overflow the 64 bits.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

Result<std::uint32_t> number(std::string_view text) {
    if (auto n = parse_u32(text)) return *n;
    return Error("claniconinfo.xml: bad number " + std::string(text));
}

}  // namespace

std::map<std::string, std::string> read_strings(const pex::XmlDoc& doc) {
    std::map<std::string, std::string> out;
    for (const pugi::xml_node& e : pex::elements_named(doc.root(), "STR")) {
        const pugi::xml_attribute id = e.attribute("id");
        if (!id) continue;
        const std::string_view key = id.value();
        if (!starts_with(key, "CLAN_ICON_") && !starts_with(key, "CLAN_BG_")) continue;
        // If an id occurs twice, the later text replaces the earlier one.
        out[std::string(key)] = e.text().get();
    }
    return out;
}

Result<std::string> child_text(const pugi::xml_node& element, std::string_view tag) {
    const pugi::xml_node child = pex::first_child_named(element, tag);
    // A missing tag is an error, but an empty one gives an empty string and is left for the caller
    // to judge.
    if (!child) return Error("claniconinfo.xml: <" + std::string(tag) + "> missing");
    std::string_view t = child.text().get();
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    // The view points into the XML document, so the trimmed text is copied out.
    return std::string(t);
}

Result<IconLists> read_icon_info(std::string_view text,
                                 const std::map<std::string, std::string>& strings) {
    auto doc = pex::parse_xml(text, "claniconinfo.xml");
    if (!doc) return doc.error();
    IconLists lists;
    for (const pugi::xml_node& e : pex::elements_named(doc->root(), "CLANICONINFO")) {
        auto visible = child_text(e, "VISIBLE");
        if (!visible) return visible.error();
        // Hidden entries are skipped before their other tags are read, so they may be incomplete.
        // A bad visible entry makes the whole table fail.
        if (*visible != "TRUE") continue;
        auto emblem = child_text(e, "EMBLEM");
        if (!emblem) return emblem.error();
        const bool is_emblem = *emblem == "TRUE";
        auto source = child_text(e, "SOURCE");
        if (!source) return source.error();
        // Each list is shown from a single sheet, so an entry that names another picture is
        // refused.
        if (!same_ignoring_case(*source, is_emblem ? kEmblemSheet : kBackgroundSheet))
            return Error("claniconinfo.xml: unexpected SOURCE " + *source);
        auto name = child_text(e, "NAME");
        if (!name) return name.error();
        // The view shares the memory of name, which must stay alive until the lookup below.
        // "STR:CLAN_ICON_1" becomes "CLAN_ICON_1", the form of key that read_strings() stores.
        std::string_view key = *name;
        while (starts_with(key, "STR:")) key.remove_prefix(4);
        auto icon_id = child_text(e, "ICONID");
        if (!icon_id) return icon_id.error();
        std::string_view id_text = *icon_id;
        while (starts_with(id_text, "C")) id_text.remove_prefix(1);
        // After the leading letters are gone, "C012" is read as 12.
        auto id = number(id_text);
        if (!id) return id.error();
        auto offset_text = child_text(e, "OFFSET");
        if (!offset_text) return offset_text.error();
        auto offset = number(*offset_text);
        if (!offset) return offset.error();
        auto shown = strings.find(std::string(key));
        // read_strings() keeps only two key prefixes, so a name with any other prefix also ends
        // here.
        if (shown == strings.end()) return Error("strings.xml: " + std::string(key) + " missing");
        (is_emblem ? lists.emblems : lists.backgrounds).push_back({shown->second, *id, *offset});
    }
    return lists;
}

std::string base_name(std::string_view text) {
    return split_words(text).first;
}

std::vector<Rival> make_rivals(const std::vector<IconInfo>& emblems,
                               const std::vector<IconInfo>& backgrounds) {
    std::vector<std::string> names;
    for (const IconInfo& e : emblems) {
        std::string n = base_name(e.name);
        // Keeps each name once, in order of first appearance. That order fixes the index c, and
        // with it the picture, members and points of each rival.
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(std::move(n));
    }
    std::vector<Rival> out;
    for (std::size_t c = 0; c < names.size(); ++c) {
        std::vector<std::uint32_t> group;
        for (const IconInfo& e : emblems)
            if (base_name(e.name) == names[c]) group.push_back(e.id);
        Rival r;
        r.name = names[c];
        // Each name came from at least one emblem, so the group is not empty and the remainder is
        // defined. Rival 4 with three emblems takes index 1.
        r.emblem = group[c % group.size()];
        // Without any backgrounds the id is 0, which also avoids a remainder by zero.
        r.background = backgrounds.empty() ? 0 : backgrounds[c % backgrounds.size()].id;
        // Rival 0 takes names 0 to 3, rival 1 names 4 to 7, and so on, starting over at the end of
        // the list; with enough rivals, names repeat.
        for (std::size_t i = 0; i < 4; ++i)
            r.members.emplace_back(RIVAL_NAMES[(4 * c + i) % RIVAL_NAMES.size()]);
        // The first rival has 700 points and each later one 50 more, so the fourth has 850.
        r.points = static_cast<std::uint32_t>(700 + 50 * c);
        out.push_back(std::move(r));
    }
    return out;
}

Result<Handle<image::Image>> load_sheet(const pex::Index& data, Assets<image::Image>& images,
                                        std::string_view file) {
    const std::string path = "interface/loadable/" + std::string(file);
    auto bytes = pex::read(data, path);
    if (!bytes) return bytes.error();
    auto decoded = glue::decode_image_bytes(*bytes, "png", true, image::Sampler{}, path);
    // The decoder's own error is replaced by one that names the path.
    if (!decoded) return Error(path + ": cannot decode");
    return images.add(std::move(*decoded));
}

Result<ClanArt> load_art(const pex::Index& data, Assets<image::Image>& images) {
    auto strings_text = pex::read_to_string(data, "system/strings.xml");
    if (!strings_text) return strings_text.error();
    auto strings_doc = pex::parse_xml(*strings_text, "system/strings.xml");
    if (!strings_doc) return strings_doc.error();
    // The strings have to be read first, because read_icon_info() resolves the shown names through
    // them.
    const auto strings = read_strings(*strings_doc);
    auto info_text = pex::read_to_string(data, "system/claniconinfo.xml");
    if (!info_text) return info_text.error();
    auto lists = read_icon_info(*info_text, strings);
    if (!lists) return lists.error();
    ClanArt art;
    art.emblems = std::move(lists->emblems);
    art.backgrounds = std::move(lists->backgrounds);
    // Both lists have been moved into art by now, so the rivals must be made from there and not
    // from lists.
    art.rivals = make_rivals(art.emblems, art.backgrounds);
    auto emblem_sheet = load_sheet(data, images, kEmblemSheet);
    if (!emblem_sheet) return emblem_sheet.error();
    auto background_sheet = load_sheet(data, images, kBackgroundSheet);
    // Any failure returns an error instead of a partly filled ClanArt, even if the emblem sheet
    // has already loaded.
    if (!background_sheet) return background_sheet.error();
    art.emblem_sheet = std::move(*emblem_sheet);
    art.background_sheet = std::move(*background_sheet);
    return art;
}

}  // namespace vorl::clan
