/*
 * Turns the match setup, the catalog and the player's profile into the strings shown on menu
 * pages. The main entry picks a text by the knob's tag and leans on the file-local helpers for
 * limits, parts, quests and sacrifices; the small formatters can also be called on their own.
 * Nothing here changes its inputs or keeps state between calls, so a text is simply rebuilt when
 * it is wanted. Part slots, dye numbers, trail colours and modes are clamped, wrapped or checked
 * before they index a table, so an odd value gives a fallback text.
 */
#include "menu/texts.hpp"

#include <cmath>
#include <cstdio>

#include "game/trace.hpp"
#include "gfx/settings/settings.hpp"

namespace vorl::menu {

namespace {

// Indexed by the mode number, so the order must follow the match modes. Long entries are two
// adjacent literals that join into one; the comma after the last piece is what ends an entry.
constexpr const char* kModeHelp[18] = {
    "Free for all. Respawn after a few seconds.",
    "Red against Blue. Team kills count. Respawn after a few seconds.",
    "Free for all with melee weapons only.",
    "Red against Blue with melee weapons only.",
    "Red against Blue rounds. No respawn until the round ends.",
    "Rounds: kill the enemy VIP, keep your own alive.",
    "One on one. The winner stays, the loser queues, the rest watch.",
    "No bots: slash and shoot the dummy targets.",
    "Clear NPC sectors with bot allies, then take the portal.",
    "Free for all. The first killer turns berserker: 150% damage, draining health. Kill it to "
    "take over.",
    "Knockout bracket of one-on-one duels. More damage wins on time.",
    "Deathmatch with a random melee weapon and gun every life.",
    "Hidden spies with grenades only, trackers hunt them. Rounds.",
    "Red against Blue on the Blitzkrieg map: soldiers march, destroy the enemy buildings. F: "
    "honor upgrades.",
    "Your clan and bot members against a rival clan, 4 against 4. Rounds, no respawn. Clan "
    "points change.",
    "Free for all up a weapon ladder: each kill upgrades you, a melee kill demotes the victim. "
    "Clear the last step to win.",
    "Rounds: one random player turns zombie. Survivors outlast the timer, a zombie's kill turns "
    "you.",
    "Several one-on-one duels at once. The winner stays, the loser queues and watches, the next "
    "in line challenges.",
};

// The size is tied to the modulo in dye_of. Dye 0 is plain white.
constexpr Dye kDyes[20] = {
    {"None", 1.0f, 1.0f, 1.0f},      {"Ash", 0.75f, 0.75f, 0.75f},   {"Slate", 0.55f, 0.6f, 0.68f},
    {"Charcoal", 0.3f, 0.3f, 0.32f}, {"Crimson", 1.0f, 0.25f, 0.3f}, {"Red", 1.0f, 0.42f, 0.35f},
    {"Orange", 1.0f, 0.6f, 0.3f},    {"Gold", 1.0f, 0.82f, 0.4f},    {"Lime", 0.7f, 1.0f, 0.4f},
    {"Green", 0.4f, 0.85f, 0.45f},   {"Olive", 0.65f, 0.7f, 0.4f},   {"Teal", 0.35f, 0.85f, 0.8f},
    {"Sky", 0.5f, 0.8f, 1.0f},       {"Blue", 0.4f, 0.55f, 1.0f},    {"Navy", 0.3f, 0.35f, 0.7f},
    {"Violet", 0.65f, 0.45f, 1.0f},  {"Magenta", 1.0f, 0.45f, 0.9f}, {"Pink", 1.0f, 0.7f, 0.8f},
    {"Brown", 0.65f, 0.45f, 0.3f},   {"Tan", 0.9f, 0.78f, 0.6f},
};

// The last index, 6, is also the clamp limit in rule_labels; a longer list needs both changed.
constexpr const char* kTrailColourNames[7] = {"TEAM",  "CYAN",  "GOLD",   "VIOLET",
                                              "EMBER", "TOXIC", "RAINBOW"};

const char* mode_title(std::uint8_t mode) {
    return mode < kModeTitles.size() ? kModeTitles[mode] : "";
}

// The listed modes are decided by rounds or duels, so the same kill_limit number is labelled as
// wins. Mode 17 also runs duels but takes the default label.
std::string kill_label(std::uint8_t mode) {
    switch (mode) {
        case 4:
        case 5:
        case 6:
        case 10:
        case 12:
        case 14:
        case 16:
            return "Wins to end";
        default:
            return "Kill limit";
    }
}

// Only the one-on-one mode 6 and the bracket mode 10 name the limit after a round; the other round
// modes keep the general label.
std::string time_label(std::uint8_t mode) {
    return mode == 6 || mode == 10 ? "Round time" : "Time limit";
}

const std::vector<actor::PartChoice>& part_list(const Catalog& catalog, std::uint8_t sex,
                                                std::size_t slot) {
    // Any sex other than 1 reads list 0, and slots above 5 read slot 5. The reference points into
    // the catalog, so it must not outlive it.
    return catalog.parts[sex == 1 ? 1 : 0][slot < 6 ? slot : 5];
}

// The index of the slot's part in its list; none without a part or when the list lacks it.
std::optional<std::size_t> part_position(const std::vector<actor::PartChoice>& list,
                                         std::optional<std::uint16_t> part) {
    if (!part) return std::nullopt;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].part == *part) return i;
    return std::nullopt;
}

// The first `n` characters (code points) of UTF-8 text, and whether it had more.
std::pair<std::string, bool> first_characters(const std::string& text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut below
        // falls only in front of a lead byte.
        if ((c & 0xC0) == 0x80) continue;
        // Reached only when a further character starts, so text of exactly n characters comes back
        // whole: "abc" gives {"ab", true} for n = 2 and {"abc", false} for n = 3.
        if (count == n) return {text.substr(0, i), true};
        ++count;
    }
    return {text, false};
}

// Gives the state of the chosen scenario and sacrifices: empty without quest tables, "ready" with
// any items spent when the check passes, otherwise the check's message with a hint about a
// sacrifice.
std::string quest_check(const MatchSetup& setup, const Catalog& catalog,
                        const profile::Profile& profile) {
    if (!catalog.quest) return "";
    const QuestTables& quest = *catalog.quest;
    std::optional<std::string> scenario = setup.scenario;
    // The same fallback as the Scenario knob, so the check is about the scenario whose name is
    // shown.
    if (!scenario && !catalog.scenarios.empty()) scenario = catalog.scenarios.front();
    QuestCheck check;
    if (quest.check)
        check = quest.check(scenario, setup.sacrifices, profile.quest_items, level_of(profile.xp));
    else
        check.message = "no quest data";
    if (check.ok) {
        if (check.spends.empty()) return check.key + ": ready";
        std::string out = check.key + ": ready, spends ";
        for (std::size_t i = 0; i < check.spends.size(); ++i)
            out += (i ? " + " : "") + item_name(quest.items, check.spends[i]);
        return out;
    }
    std::string out = check.message;
    // Looks for the first sacrifice that appears in either place of a record and adds what it
    // draws. Only that one match is reported, even when both sacrifices have records; 0 is an
    // empty slot and is skipped.
    for (const std::uint32_t id : setup.sacrifices) {
        if (id == 0) continue;
        for (const SacrificeRecord& r : quest.sacrifices) {
            if (r.first != id && r.second != id) continue;
            return out + "  (" + item_name(quest.items, id) + " draws a " + r.text + ")";
        }
    }
    return out;
}

std::string sacrifice_text(const MatchSetup& setup, const Catalog& catalog,
                           const profile::Profile& profile, std::size_t slot) {
    // The slot is not clamped here, so callers must pass 0 or 1, as the two Sacrifice knobs do.
    const std::uint32_t id = setup.sacrifices[slot];
    if (id == 0 || !catalog.quest) return "-";
    const auto held = profile.quest_items.find(id);
    // An item chosen but absent from the profile still shows its name, with "x0".
    return item_name(catalog.quest->items, id) + " x" +
           std::to_string(held == profile.quest_items.end() ? 0 : held->second);
}

}  // namespace

std::string map_display_name(std::string_view name) {
    std::string out;
    bool gap = false;
    for (const char c : name) {
        if (c == '_' || c == ' ') {
            gap = true;
            continue;
        }
        // The blank is written only when another character follows, which joins runs of separators
        // into one and drops those at both ends.
        if (gap && !out.empty()) out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

std::string title_words(std::string_view text) {
    std::string out;
    bool word_start = true;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i] == '_' ? ' ' : text[i];
        if (c == ' ') {
            out += ' ';
            word_start = true;
            ++i;
            continue;
        }
        // The length of this UTF-8 character.
        const auto lead = static_cast<unsigned char>(c);
        // The lead byte gives the length, so upper_case receives a whole character rather than a
        // lone byte. A stray continuation byte counts as a character of length 1, which keeps the
        // loop moving.
        std::size_t len = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 1;
        // Text that ends in the middle of a character must not push i past the end.
        len = std::min(len, text.size() - i);
        const std::string_view ch = text.substr(i, len);
        out += word_start ? upper_case(ch) : std::string(ch);
        word_start = false;
        i += len;
    }
    return out;
}

std::string item_name(const QuestItems& items, std::uint32_t id) {
    auto it = items.find(id);
    return it == items.end() ? "item " + std::to_string(id) : it->second.name;
}

std::vector<std::string> collect_item_labels(const std::vector<std::uint32_t>& ids,
                                             const std::optional<QuestTables>& quest) {
    std::vector<std::string> out;
    // Order and duplicates are kept, one label per id, so a label's index matches its id's index.
    for (const std::uint32_t id : ids)
        out.push_back(quest ? item_name(quest->items, id) : "item " + std::to_string(id));
    return out;
}

const Dye& dye_of(std::uint32_t n) {
    // The modulo keeps any number in the table: 23 gives index 3, Charcoal.
    return kDyes[n % 20];
}

std::string minutes_seconds(std::uint32_t seconds) {
    // The largest input, 4294967295, gives "71582788:15", 11 characters and the terminator, so the
    // buffer cannot overflow.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%u:%02u", seconds / 60, seconds % 60);
    return buf;
}

std::uint32_t level_of(std::uint64_t xp) {
    std::uint32_t level = 1;
    // The thresholds rise with n, so the last one that fits is the largest: 100 for level 2, 300
    // for level 3, hence 250 xp is level 2. From 485100 on the level stays 99.
    for (std::uint32_t n = 2; n <= 99; ++n)
        if (50ull * n * (n - 1) <= xp) level = n;
    return level;
}

std::string format_u32(std::uint32_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t from_end = digits.size() - i;  // the last digit is 1
        // For "1234" the comma comes at i = 1, where three digits remain. The test on i keeps
        // "123" from starting with a comma.
        if (i > 0 && from_end % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::vector<HueStop> hue_stops(int a, int b) {
    std::vector<HueStop> out;
    // Both ends are included, and a above b gives no stops. From 0 to 6 the stops run from 0 to
    // 100 per cent and once round the hue circle.
    for (int i = a; i <= b; ++i) {
        HueStop s;
        s.percent = static_cast<float>(i) * 100.0f / 6.0f;
        s.hue = 60.0f * static_cast<float>(i);
        out.push_back(s);
    }
    return out;
}

PartPlace part_place(const MatchSetup& setup, const Catalog& catalog, std::size_t slot) {
    const auto& list = part_list(catalog, setup.sex, slot);
    // The slot is clamped to 5 just as in part_list, so the chosen part is looked up in the list
    // of its own slot.
    const auto at = part_position(list, setup.look.parts[std::min<std::size_t>(slot, 5)]);
    return {at ? *at + 2 : 1, list.size() + 1};
}

// Values used by several knobs are worked out before the switch, so they must be valid for every
// tag, including knobs that never show them.
std::string rule_labels(const MatchSetup& setup, const Catalog& catalog,
                        const profile::Profile& profile, const Knob& knob) {
    // Mode 8 plays a scenario, so both the map name and the map index read "QUEST", even if a map
    // is still set.
    const bool quest = setup.mode == 8;
    const std::string map_name = quest       ? "QUEST"
                                 : setup.map ? upper_case(title_words(*setup.map))
                                             : "";
    // The bounds cut 0..1 into about three equal parts; the default skill 0.5 reads NORMAL.
    const std::string skill = setup.bot_skill < 0.34f   ? "EASY"
                              : setup.bot_skill < 0.67f ? "NORMAL"
                                                        : "HARD";
    const profile::TrailStyle& trail = knob.slash ? profile.slash : profile.dash;
    const char* colour = kTrailColourNames[std::min<std::size_t>(trail.color, 6)];
    switch (knob.tag) {
        case Knob::MapName:
            return map_name;
        case Knob::TimeLimit:
            return setup.time_limit ? minutes_seconds(*setup.time_limit) : "OFF";
        case Knob::KillLimit:
            return setup.kill_limit ? std::to_string(*setup.kill_limit) : "OFF";
        case Knob::TimeLabel:
            return time_label(setup.mode);
        case Knob::KillLabel:
            return kill_label(setup.mode);
        case Knob::ModeHelp:
            return setup.mode < 18 ? kModeHelp[setup.mode] : "";
        case Knob::MapIndex: {
            if (quest) return "QUEST";
            std::size_t position = 0;
            // setup.map is tested in the loop condition, so it is never dereferenced when unset.
            // An unset or unlisted map leaves position 0, shown as "MAP 00 / 12" with twelve maps.
            for (std::size_t i = 0; setup.map && i < catalog.maps.size(); ++i)
                if (catalog.maps[i] == *setup.map) {
                    position = i + 1;
                    break;
                }
            char buf[64];
            std::snprintf(buf, sizeof buf, "MAP %02zu / %zu", position, catalog.maps.size());
            return buf;
        }
        case Knob::RulesSummary: {
            const std::string time =
                setup.time_limit ? minutes_seconds(*setup.time_limit) : "No time limit";
            const std::string kills =
                setup.kill_limit ? std::to_string(*setup.kill_limit) + " " + kill_label(setup.mode)
                                 : "No kill limit";
            // With 600 seconds and 25 kills in mode 0, the title is followed by "10:00" and "25
            // KILL LIMIT".
            return upper_case(std::string(mode_title(setup.mode)) + " · " + time + " · " + kills);
        }
        case Knob::Briefing:
            return upper_case(map_name + " // " + mode_title(setup.mode) + " // " +
                              std::to_string(setup.bots) + " BOTS · " + skill);
        case Knob::SkillName:
            return skill;
        case Knob::Bots:
            return std::to_string(setup.bots);
        case Knob::BotSkill:
            return game::fixed(setup.bot_skill, 1);
        case Knob::Part: {
            const auto& list = part_list(catalog, setup.sex, knob.slot);
            const auto at =
                part_position(list, setup.look.parts[std::min<std::size_t>(knob.slot, 5)]);
            if (!at) return "Default";
            // A cut name shows 15 characters and a dot, so at most 16.
            auto [head, cut] = first_characters(list[*at].text, 15);
            return cut ? head + "." : head;
        }
        case Knob::Dye:
            return dye_of(setup.look.tints[std::min<std::size_t>(knob.slot, 5)]).name;
        case Knob::PartIndex: {
            const PartPlace place = part_place(setup, catalog, knob.slot);
            return std::to_string(place.position) + "/" + std::to_string(place.count);
        }
        case Knob::Scenario:
            if (setup.scenario) return *setup.scenario;
            return catalog.scenarios.empty() ? "" : catalog.scenarios.front();
        case Knob::Sacrifice0:
            return sacrifice_text(setup, catalog, profile, 0);
        case Knob::Sacrifice1:
            return sacrifice_text(setup, catalog, profile, 1);
        case Knob::QuestCheck:
            return quest_check(setup, catalog, profile);
        case Knob::TrailAmount:
            // Written as a negated comparison so that NaN reads "OFF" as well as zero and negative
            // amounts.
            if (!(trail.amount > 0.0f)) return "OFF";
            // Rounded to the nearest whole per cent, so 0.35 gives "35%" and a tiny positive
            // amount such as 0.004 gives "0%", not "OFF".
            return std::to_string(static_cast<long>(std::lround(trail.amount * 100.0f))) + "%";
        case Knob::TrailColour:
            return colour;
        case Knob::TrailColourTitle:
            return std::string(colour) + " COLOUR";
        case Knob::PresetNote:
            // The note shows only while the graphics settings match preset 0.
            return gfx::matching_preset(profile.graphics) == 0 ? "ORIGINAL: no trails" : "";
    }
    return "";
}

}  // namespace vorl::menu
