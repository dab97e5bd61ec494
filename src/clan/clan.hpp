#pragma once
// The clan's data: the player's clan record as the profile stores it, the clan name rule, the
// entries of the clan icon catalogue and how their names group them, the clan art and rival
// list, the clan war's sides and members, the CLAN page's state and the page buttons' actions.
// The systems that act on them live in clan/page (the menu's) and clan/war (the match's).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/asset.hpp"
#include "engine/image/image.hpp"
#include "engine/result.hpp"
#include "pex/pex.hpp"

namespace vorl::clan {

struct ClanRecord {
    std::string name;
    std::vector<std::string> members;
    std::uint32_t emblem = 0;      // an emblem entry of the clan art table
    std::uint32_t background = 0;  // a background entry of the same table
    std::uint32_t points = 0;      // rating points
    std::uint32_t wins = 0;
    std::uint32_t losses = 0;
    friend bool operator==(const ClanRecord&, const ClanRecord&) = default;
};

// 2 to 12 characters (Unicode scalar values), no white space at either end, and only ASCII
// letters, digits, blanks, "-" and "_".
inline bool name_is_valid(std::string_view name) {
    // Only ASCII is allowed, so every byte is one character.
    if (name.size() < 2 || name.size() > 12) return false;
    if (name.front() == ' ' || name.back() == ' ') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// One entry of system/claniconinfo.xml, its name taken from system/strings.xml.
struct IconInfo {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t offset = 0;  // cell number in its picture sheet
};

// "Wolf (Red)" gives "Wolf" and "Red": the part before the first "(" with Unicode white space
// trimmed at both ends, and the part after it without its closing ")"s (empty without "(").
std::pair<std::string, std::string> split_words(std::string_view text);

// Whether the entry's name part is exactly `wanted` (bytes, case-sensitive, untrimmed).
bool match_icon_name(std::string_view wanted, const IconInfo& entry);

// A computer-made clan of the data set's clan list.
struct Rival {
    std::string name;
    std::vector<std::string> members;
    std::uint32_t emblem = 0;
    std::uint32_t background = 0;
    std::uint32_t points = 0;
};

// The clan pictures and the data set's clan list: the emblem and background entries (each with
// its id and its cell in its sheet), the rival clans and the two picture sheets.
struct ClanArt {
    std::vector<IconInfo> emblems;
    std::vector<IconInfo> backgrounds;
    std::vector<Rival> rivals;
    engine::Handle<engine::image::Image> emblem_sheet;
    engine::Handle<engine::image::Image> background_sheet;
};

// One side of a clan war; side 0 is the player's clan, side 1 the rival.
struct Side {
    std::string name;
    std::vector<std::string> members;
    std::uint32_t emblem = 0;
    std::uint32_t background = 0;
    std::uint32_t points = 0;  // at the start of the match
};

// Present only during a clan-war match of a player with a clan.
struct ClanWar {
    std::array<Side, 2> sides;
    std::uint32_t settled = 0;                   // 1 once the result is booked
    std::int32_t change = 0;                     // the player's clan's points change at settlement
    std::array<std::uint64_t, 2> next = {1, 0};  // the member name the next bot of a side takes
};

// A character's clan member name and whether it fights for the rival.
struct Member {
    std::string name;
    bool rival = false;
};
// The member names of the rival clans, handed out four by four.
inline constexpr std::array<std::string_view, 52> RIVAL_NAMES = {
    "Ash",   "Bolt",  "Cinder",  "Dagger", "Ember", "Falcon", "Gale",   "Havoc",  "Iron",
    "Jinx",  "Kite",  "Lynx",    "Moth",   "Nova",  "Onyx",   "Pike",   "Quill",  "Raven",
    "Slate", "Thorn", "Umber",   "Vex",    "Wisp",  "Xeno",   "Yarrow", "Zephyr", "Rook",
    "Sable", "Talon", "Viper",   "Wren",   "Zinc",  "Amber",  "Blaze",  "Cobalt", "Drift",
    "Echo",  "Flint", "Granite", "Hawk",   "Ivory", "Jade",   "Knox",   "Lark",   "Mist",
    "Nyx",   "Opal",  "Pyre",    "Quartz", "Ridge", "Shard",  "Tundra"};

// The text ids of system/strings.xml that begin "CLAN_ICON_" or "CLAN_BG_", with their texts;
// a later row replaces an earlier one of the same id.
std::map<std::string, std::string> read_strings(const pex::XmlDoc& doc);

struct IconLists {
    std::vector<IconInfo> emblems;
    std::vector<IconInfo> backgrounds;
};
// The visible entries of system/claniconinfo.xml, emblems and backgrounds apart, in document
// order, their names looked up in `strings`.
engine::Result<IconLists> read_icon_info(std::string_view text,
                                         const std::map<std::string, std::string>& strings);

// The trimmed text of the element's first child of that name, or the error naming the tag.
engine::Result<std::string> child_text(const pugi::xml_node& element, std::string_view tag);

// The part before the first "(" (all of it without one), white space trimmed at both ends.
std::string base_name(std::string_view text);

// One rival per distinct base name of the emblems, in order of first appearance.
std::vector<Rival> make_rivals(const std::vector<IconInfo>& emblems,
                               const std::vector<IconInfo>& backgrounds);

// The picture "interface/loadable/<file>" of the data set, decoded and stored.
engine::Result<engine::Handle<engine::image::Image>> load_sheet(
    const pex::Index& data, engine::Assets<engine::image::Image>& images, std::string_view file);

// The clan pictures and the clan list of the data set; an error text names what failed.
engine::Result<ClanArt> load_art(const pex::Index& data,
                                 engine::Assets<engine::image::Image>& images);

// The CLAN page's state.
struct Ui {
    std::string name;          // the name box, read by Create and Rename
    std::string status;        // the last refusal, shown on the page; empty after an accepted press
    std::uint64_t emblem = 0;  // the create form's emblem choice (index into the emblems)
    std::uint64_t background = 0;  // the create form's background choice
    bool typing = false;           // the name box has the keyboard
    bool leave_armed = false;      // the next LEAVE press leaves the clan
};

// What a CLAN page button does; the tags are the values of `Kind`.
struct Act {
    enum Kind : std::uint32_t {
        Emblem = 0,
        Background = 1,
        NameBox = 2,
        Create = 3,
        Rename = 4,
        AddMember = 5,
        RemoveMember = 6,
        Leave = 7,
    };
    Kind kind = NameBox;
    std::int32_t step = 0;  // Emblem and Background: how far to move the choice
};

}  // namespace vorl::clan
