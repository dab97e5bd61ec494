// The blitzkrieg table from the whole text of system/blitzkrieg.xml: sections found anywhere in
// the document by local name, in one fixed order, then their attributes and rows.
#include "blitz/table.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <pugixml.hpp>

#include "engine/log.hpp"
#include "engine/number.hpp"
#include "pex/pex.hpp"

namespace vorl::blitz {

using engine::Result;

namespace {

// ---- numbers ----

bool is_space(char32_t c) {
    // Zero-width characters such as U+200B and U+FEFF are not in this set, so trimming stops at
    // them.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point of a UTF-8 sequence of `len` bytes; 0xFFFD for a damaged one.
char32_t decode(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.empty()) return 0xFFFD;
    if (s.size() == 1) return b(0) < 0x80 ? b(0) : 0xFFFD;
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. E3 80 80 gives 3, then 0xC0, then 0x3000, the ideographic space.
    char32_t c = b(0) & (0x7F >> s.size());
    for (std::size_t i = 1; i < s.size(); ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b(i) & 0x3F);
    }
    return c;
}

// A stray continuation byte or an invalid lead counts as one byte. decode then yields 0xFFFD for
// it, which is no space, so trimming ends there.
std::size_t lead_length(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

std::string_view trim_unicode(std::string_view s) {
    while (!s.empty()) {
        // Capped at the bytes left, since remove_prefix must not go past the end when a sequence
        // is cut short.
        const std::size_t n =
            std::min(lead_length(static_cast<unsigned char>(s.front())), s.size());
        if (!is_space(decode(s.substr(0, n)))) break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        // Finds the start of the last character by stepping back over continuation bytes
        // (10xxxxxx), at most three of them because a UTF-8 sequence has no more than four bytes.
        std::size_t start = s.size() - 1;
        while (start > 0 && s.size() - start < 4 &&
               (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        if (!is_space(decode(s.substr(start)))) break;
        s.remove_suffix(s.size() - start);
    }
    return s;
}

// Called directly by attribute_list, so values from DPS, DELAY and CLASS_TABLE are parsed without
// the Unicode trimming that table_number does.
float untrimmed_number(std::string_view value) {
    return engine::parse_f32(value).value_or(0.0f);
}

// ---- elements ----

std::string_view local_name(const char* name) {
    const std::string_view n(name);
    const std::size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Depth first in document order: a child's own name is tested before its descendants, and the
// first match wins over later ones. The recursion goes as deep as the XML does, so the depth check
// in read_blitz_xml has to come first. No match gives a null node, which tests false.
pugi::xml_node find_section(const pugi::xml_node& node, std::string_view name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (local_name(c.name()) == name) return c;
        if (pugi::xml_node deeper = find_section(c, name)) return deeper;
    }
    return {};
}

// Visits direct child elements only; text, comments and deeper descendants are passed over.
template <class F>
void each_child(const pugi::xml_node& e, F&& f) {
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) f(c);
}

float num(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    return a ? table_number(a.value()) : 0.0f;
}

std::string text(const pugi::xml_node& e, const char* name) {
    const pugi::xml_attribute a = e.attribute(name);
    return a ? std::string(a.value()) : std::string();
}

// Reads a colon-separated list, one number per level. "100:200" gives {100, 200, 0, 0}, an empty
// entry gives 0 in its place, and entries after the fourth are ignored.
Levels levels(const pugi::xml_node& e, const char* name) {
    Levels out{};
    const pugi::xml_attribute a = e.attribute(name);
    if (!a) return out;
    std::string_view rest(a.value());
    for (std::size_t level = 0; level < UPGRADE_LEVELS; ++level) {
        const std::size_t colon = rest.find(':');
        // Without a colon left, `colon` is npos and substr takes the whole rest, which is the last
        // entry.
        out[level] = table_number(rest.substr(0, colon));
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return out;
}

// Keeps the document order and any repeated names; each caller decides which of two equal names
// counts.
std::vector<std::pair<std::string, float>> attribute_list(const pugi::xml_node& e) {
    std::vector<std::pair<std::string, float>> out;
    for (const pugi::xml_attribute& a : e.attributes())
        out.emplace_back(a.name(), untrimmed_number(a.value()));
    return out;
}

Zone zone(const pugi::xml_node& e, bool barricade) {
    Zone z;
    // The attribute is in hundredths of a metre: 1500 becomes 15.
    z.dist = num(e, "dist") * 0.01f;
    // Each kind of zone fills only its own ratio; the other stays at 0.
    if (barricade)
        z.reduce_damage_ratio = num(e, "reduceDamageRatio");
    else
        z.recovery_ap_hp_ratio = num(e, "recoveryApHpRatio");
    z.recovery_magazine_ratio = num(e, "recoveryMagazineRatio");
    z.recovery_delay = num(e, "recoveryDelay");
    return z;
}

// The points come from attributes named "route" plus a number. Sorting by the parsed number puts
// route2 before route10, which order by name would not. Attributes whose suffix is not a number
// are skipped, and gaps in the numbering close up.
Route route(const pugi::xml_node& e) {
    std::vector<std::pair<std::uint32_t, std::string>> numbered;
    for (const pugi::xml_attribute& a : e.attributes()) {
        const std::string_view n(a.name());
        if (!n.starts_with("route")) continue;
        if (const auto number = engine::parse_u32(n.substr(5)))
            numbered.emplace_back(*number, a.value());
    }
    std::sort(numbered.begin(), numbered.end());
    Route r;
    r.id = count_u32(num(e, "id"));
    for (auto& [number, value] : numbered) r.points.push_back(std::move(value));
    return r;
}

// The order here must match the structured binding in read_blitz_xml. The compiler checks only the
// number of names there, so two swapped entries would still build and fill settings from the wrong
// sections. Names are compared letter by letter, so PLYAER_HONOR has to stay spelled as the
// document spells it.
constexpr std::array SECTIONS = {"HONOR",          "BARRICADE",         "RADAR",
                                 "ENHANCE_PLAYER", "ENHANCE_NPC",       "UPGRADE",
                                 "PLYAER_HONOR",   "HONOR_ITEM_LIST",   "DPS",
                                 "DELAY",          "HONOR_LIST",        "ROUTE_LIST",
                                 "REWARD",         "EVENT_MESSAGE",     "HELP_MESSAGE",
                                 "RESPAWN",        "FINISH_DELAY_TIME", "BUILDING",
                                 "REINFORCE_LIST", "SPAWN_LIST",        "CLASS_SELECT_TIME",
                                 "CLASS_TABLE",    "CLASS_BOOK"};

}  // namespace

float table_number(std::string_view value) {
    return untrimmed_number(trim_unicode(value));
}

std::uint32_t count_u32(float value) {
    // Written as a negation so that NaN, for which every comparison is false, also ends up here.
    if (!(value > 0)) return 0;
    // The limit is 2^32 because the largest 32-bit count has no exact float. The largest float
    // below it, 4294967040, fits, so the cast never sees a value out of range, which would be
    // undefined behaviour.
    if (value >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

std::uint64_t count_u64(float value) {
    if (!(value > 0)) return 0;
    // The same bound for 64 bits: 2^64 is exact as a float, and the next float below it fits.
    if (value >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(value);
}

Result<Table> read_blitz_xml(std::string_view file) {
    pugi::xml_document doc;
    // parse_doctype is needed for the refusal below: by default pugixml drops a document type
    // declaration silently, and the loop would find nothing.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        file.data(), file.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        return engine::invalid_data(
            engine::str("blitzkrieg.xml: ", parsed.description(), " at byte ", parsed.offset));
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_doctype)
            return engine::invalid_data("blitzkrieg.xml: a document type declaration is refused");
    if (!doc.document_element())
        return engine::invalid_data("blitzkrieg.xml: the document has no root element");
    if (auto depth = pex::check_xml_depth(doc, "blitzkrieg.xml"); !depth) return depth.error();

    // These nodes are handles into `doc`, which ends with this function. The table therefore takes
    // its texts as std::string copies.
    std::array<pugi::xml_node, SECTIONS.size()> s;
    for (std::size_t i = 0; i < SECTIONS.size(); ++i) {
        // Each search starts again from the document, so the sections may stand in any order or
        // inside one another. The first one missing ends the read with its name in the error.
        s[i] = find_section(doc, SECTIONS[i]);
        if (!s[i])
            return engine::invalid_data(engine::str("blitzkrieg.xml: no <", SECTIONS[i], ">"));
    }
    const auto& [honor, barricade, radar, enhance_player, enhance_npc, upgrade, player_honor,
                 honor_items, dps, delay, honor_list, route_list, reward, event_message,
                 help_message, respawn, finish_delay, building, reinforce_list, spawn_list,
                 class_select, class_table, class_book] = s;

    Table t;
    t.start_honor = num(honor, "startHonor");
    t.auto_inc_honor_sec = num(honor, "autoIncHonorSec");
    t.auto_inc_honor = num(honor, "autoIncHonor");
    t.first_kill_honor = num(honor, "firstKillHonor");
    each_child(honor, [&](const pugi::xml_node& c) {
        // Compared with the full element name, prefix included, unlike the section names. Several
        // such rows are kept in document order.
        if (std::string_view(c.name()) == "LEAVE_AUTO_INC_HONOR")
            t.leave_auto_inc_honor.push_back(num(c, "autoIncHonor"));
    });
    t.respawn_base_time = num(respawn, "baseTime");
    t.invincible_time = num(respawn, "invincibleTime");
    t.finish_delay_time = num(finish_delay, "FinishDelayTime");
    t.class_select_time = num(class_select, "ClassSelectTime");

    t.player_ap_hp = num(enhance_player, "apHp");
    t.player_dps = num(enhance_player, "dps");
    t.npc_next_time = num(enhance_npc, "nextTime");
    t.npc_max_count = num(enhance_npc, "maxCount");
    t.npc_enhanced_ratio = num(enhance_npc, "enhancedRatio");
    // Stored as the factor that remains: a reduction of 0.3 gives 0.7, and an absent attribute
    // gives 1, the full damage.
    t.building_damage_factor = 1.0f - num(building, "reduceDamageRatioFromPlayer");
    t.barricade_zone = zone(barricade, true);
    t.radar_zone = zone(radar, false);

    t.upgrade_cost = levels(upgrade, "requireHonor");
    // The position in this list is the slot number. buy_upgrade handles 2 (hpAp) and 4
    // (magazineRatio) by index, so reordering the list would apply the wrong effects.
    constexpr std::array<const char*, UPGRADE_SLOTS> rows = {
        "dps", "reduceShotDelayRatio", "hpAp", "enchantFire", "magazineRatio", "reviveRatio"};
    for (std::size_t i = 0; i < UPGRADE_SLOTS; ++i) t.upgrade_values[i] = levels(upgrade, rows[i]);

    t.honor_single = num(player_honor, "single");
    t.honor_assist = num(player_honor, "assist");
    t.honor_single_total_div = num(player_honor, "singleTotalDiv");
    t.honor_assist_total_div = num(player_honor, "assistTotalDiv");
    t.honor_kill_delay = num(player_honor, "killDelay");
    t.honor_assist_delay = num(player_honor, "assistDelay");
    each_child(honor_list, [&](const pugi::xml_node& c) {
        // Rows without an actorType are skipped; a later row for the same actor replaces the
        // earlier one.
        if (const pugi::xml_attribute key = c.attribute("actorType"))
            t.honor_by_actor[key.value()] = {num(c, "single"), num(c, "all")};
    });
    const auto delays = attribute_list(delay);
    // Joins the two sections by attribute name. A name found in only one of them is dropped, and
    // of repeated names the first counts on both sides.
    for (const auto& [name, value] : attribute_list(dps)) {
        const auto same = std::find_if(delays.begin(), delays.end(),
                                       [&](const auto& d) { return d.first == name; });
        if (same != delays.end()) t.dps_delay.try_emplace(name, DpsDelay{value, same->second});
    }

    t.honor_item_respawn_time = num(honor_items, "respawnTime");
    each_child(honor_items, [&](const pugi::xml_node& c) {
        if (const pugi::xml_attribute actor = c.attribute("actor"))
            t.honor_item_actors.emplace_back(actor.value());
    });
    each_child(reinforce_list, [&](const pugi::xml_node& c) {
        // Only the exact text "true" sets the alliance flag; "TRUE", "1" or an absent attribute
        // leave it false.
        t.reinforcements.push_back(
            {count_u32(num(c, "barricadeCount")), text(c, "state"), text(c, "alliance") == "true"});
    });
    each_child(spawn_list, [&](const pugi::xml_node& c) {
        t.spawns.push_back({text(c, "actor"), count_u64(num(c, "num")), count_u32(num(c, "team"))});
    });
    each_child(route_list, [&](const pugi::xml_node& c) { t.routes.push_back(route(c)); });

    each_child(class_table, [&](const pugi::xml_node& c) {
        std::unordered_map<std::string, float> row;
        // Here the last of two equal attribute names counts, and below a later row with the same
        // tag replaces the earlier row as a whole, without merging.
        for (auto& [name, value] : attribute_list(c)) row.insert_or_assign(std::move(name), value);
        t.class_table.insert_or_assign(std::string(local_name(c.name())), std::move(row));
    });
    // Parsed as integers and not by way of float, which could not hold every value above 16777216.
    // Text that does not parse gives 0, but the name keeps its place in the list.
    for (const pugi::xml_attribute& a : class_book.attributes())
        t.class_book.emplace_back(a.name(), engine::parse_u32(a.value()).value_or(0));

    t.base_bounty = num(reward, "baseBounty");
    t.base_exp = num(reward, "baseExp");
    t.min_time = num(reward, "minTime");
    t.min_honor = num(reward, "minHonor");
    t.winner_medal = num(reward, "winnerMedal");
    t.loser_medal = num(reward, "loserMedal");
    t.minute_bonus_medal = num(reward, "minuteBonusMedal");
    t.minute_bonus_medal_max = num(reward, "minuteBonusMedalMax");
    // Filled by position, so the order must stay that of MvpBonus: exp, bounty, medals.
    t.win_mvp_bonus = {num(reward, "WinXPBonusMVP"), num(reward, "WinBPBonusMVP"),
                       num(reward, "WinMedalBonusMVP")};
    t.lose_mvp_bonus = {num(reward, "LoseXPBonusMVP"), num(reward, "LoseBPBonusMVP"),
                        num(reward, "LoseMedalBonusMVP")};

    t.event_view_time = num(event_message, "viewTime");
    t.event_delay_time = num(event_message, "delayTime");
    t.damaged_radar_cool_down = num(event_message, "damagedRadarCoolDown");
    t.sound_benefit = text(event_message, "sound_Benefit");
    t.sound_loss = text(event_message, "sound_Loss");
    t.help_view_time = num(help_message, "viewTime");
    t.help_dist = num(help_message, "dist") * 0.01f;
    t.help_honor = num(help_message, "honor");
    t.help_sound = text(help_message, "sound");
    return t;
}

}  // namespace vorl::blitz
