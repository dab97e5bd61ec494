#pragma once
// The persistent player profile: the record, its text file, where the file lives, loading and
// saving, the rank table, and the systems that book what matches earn.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "character/look.hpp"
#include "clan/clan.hpp"
#include "engine/ecs.hpp"
#include "engine/file.hpp"
#include "engine/result.hpp"
#include "game/game.hpp"
#include "gfx/settings/settings.hpp"
#include "pex/pex.hpp"
#include "profile/tables.hpp"

namespace vorl::profile {

// ---- the record -----------------------------------------------------------------------------

struct Binding {
    enum class Kind : std::uint8_t { None, Key, Mouse, WheelUp, WheelDown };
    Kind kind = Kind::None;
    // Key: the index into kBindableKeys. Mouse: 0 left, 1 right, 2 middle, 3 back, 4 forward, any
    // higher number another button.
    std::uint16_t code = 0;

    static Binding none() { return {}; }
    static Binding key(std::uint8_t index) { return {Kind::Key, index}; }
    static Binding mouse(std::uint16_t button) { return {Kind::Mouse, button}; }
    friend bool operator==(const Binding&, const Binding&) = default;
};
// The file's text form ("-", a key name, "MouseLeft", "WheelUp", ...); another mouse button
// than the five named ones is written "-".
std::string_view binding_text(const Binding& b);
std::optional<Binding> parse_binding(std::string_view text);

struct BindingPair {
    Binding primary;
    Binding secondary;
    friend bool operator==(const BindingPair&, const BindingPair&) = default;
};

struct Controls {
    std::array<BindingPair, 25> bindings;  // in the order of kBindingRows
    float mouse_sens = 1.0f;               // 0.1 to 5
    float mouse_vertical = 1.0f;           // 0.5 to 2
    float mouse_accel = 0.0f;              // 0 to 1
    float mouse_accel_cap = 2.0f;          // 1 to 4
    bool mouse_invert = false;
    bool mouse_raw = true;
    friend bool operator==(const Controls&, const Controls&) = default;
};
Controls default_controls();

struct TrailStyle {
    float amount = 0.5f;     // 0 to 1
    std::uint8_t color = 0;  // index into kTrailColors
    std::uint8_t style = 1;  // index into kDashStyles or kSlashStyles
    friend bool operator==(const TrailStyle&, const TrailStyle&) = default;
};

// Equipped slots, in array order.
enum Slot : std::size_t { Melee, Primary, Secondary, Item, Head, Chest, Hands, Legs, Feet };
inline constexpr std::array<std::uint32_t, 3> kStarterItems = {2010000, 2050000, 2100001};

struct Profile {
    std::string name;
    bool woman = false;
    character::Look look;
    std::uint64_t xp = 0;
    std::uint32_t bounty = 20000;
    std::uint32_t medals = 0;
    std::set<std::uint32_t> owned;
    std::array<std::uint32_t, 9> equipped{};
    std::map<std::uint32_t, std::uint32_t> quest_items;
    std::map<std::uint32_t, std::uint64_t> rented;  // item id -> expiry, Unix seconds
    std::array<bool, 8> options{};                  // in the order of kOptions
    std::optional<clan::ClanRecord> clan;
    Controls controls;
    gfx::Settings graphics;
    TrailStyle dash;
    TrailStyle slash;
    std::optional<std::filesystem::path> path;  // none: never written
    friend bool operator==(const Profile&, const Profile&) = default;
};

// A new player: the name from USER, else USERNAME (each only when not blank), else "Player".
Profile default_profile();
// The default name rule on given values of USER and USERNAME.
std::string default_name(std::optional<std::string_view> user,
                         std::optional<std::string_view> username);

// ---- the text file --------------------------------------------------------------------------

// A key the file sets on more than one line: the last of them counts, and the next save writes
// only its value.
struct RepeatedKey {
    std::string key;        // trimmed
    std::size_t lines = 0;  // how many lines set it
    std::size_t first = 0;  // the number (from 1) of the first of them
    std::size_t kept = 0;   // the number of the line that counts
    std::string kept_line;  // that line, trimmed
    bool operator==(const RepeatedKey&) const = default;
};

// The record a file's text describes (without path), or the first error. With `repeated`, also
// the keys set on more than one line, in the order of their first lines.
engine::Result<Profile> parse(std::string_view text, std::vector<RepeatedKey>* repeated = nullptr);
std::string serialize(const Profile& profile);
// The six mouse_ lines and the 25 bind_ lines.
std::string serialize_bindings(const Controls& controls);
// Text in double quotes with backslash escapes, as error messages show it.
std::string quoted(std::string_view text);

// ---- where it lives, loading, saving --------------------------------------------------------

// The environment the profile path is chosen from.
struct Env {
    std::optional<std::string> vorl_profile;
    std::optional<std::string> appdata;
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    static Env current();
};
// VORL_PROFILE when set and not empty; else none when skipping the user folder; else
// APPDATA/vorlnet/profile.txt; else XDG_CONFIG_HOME (or HOME/.config)/vorlnet/profile.txt.
std::optional<std::filesystem::path> profile_path(const Env& env, bool skip_user_folder);
// The temporary file a save writes first: the extension replaced by "tmp", or "<name>.tmp" for
// a name that already ends in ".tmp".
std::filesystem::path temp_path(const std::filesystem::path& path);

// The largest profile file read; a larger one, like anything but a regular file, is refused.
inline constexpr std::uint64_t kMaxFileBytes = engine::kMiB;

// Reads the file at `path` (the defaults when it does not exist), expires rentals at `now` and
// sets the path. The error is "<path>: <reason>".
engine::Result<Profile> load_from(const std::optional<std::filesystem::path>& path,
                                  std::uint64_t now);
// load_from with the environment's path and the current time. An unreadable or malformed file is
// an error the program cannot start with.
engine::Result<Profile> load(bool skip_user_folder);
// Writes the record to its path through the temporary file; a failure is reported on standard
// error as "profile: cannot save <path>: <reason>" and returned.
engine::Result<> write_profile(const Profile& profile);
// write_profile for systems: never fails to the caller.
void save_profile(const Profile& profile);
// Removes every rental due at `now` and returns the item ids, ascending; equipped starter slots
// get their starter item back (owned again), other slots become empty.
std::vector<std::uint32_t> expire_rentals(Profile& profile, std::uint64_t now);
// Seconds since 1970-01-01 UTC, 0 before.
std::uint64_t unix_now();

// ---- progression ----------------------------------------------------------------------------

// The largest n in 1..99 with 50 n (n - 1) <= xp.
std::uint32_t level_for_xp(std::uint64_t xp);

// What the current match has earned; replaced at every match entry.
struct MatchGain {
    std::uint32_t xp = 0;
    std::uint32_t bounty = 0;
    std::uint32_t start_level = 1;
    bool booked = false;
};

// The data set's rank names, by ascending rank id (then by name).
struct Ranks {
    std::vector<std::string> names;
};
engine::Result<std::vector<std::string>> read_ranks(const pex::Index& data);

// The health and armour bonuses of the data set's items, by item id (system/zitem.xml).
struct GearBonus {
    std::uint32_t hp = 0;
    std::uint32_t ap = 0;
};
engine::Result<std::map<std::uint32_t, GearBonus>> read_gear_table(const pex::Index& data);

// ---- plugin ----------------------------------------------------------------------------

struct ProfilePlugin : engine::Plugin {
    void build(engine::App& app) override;
};
// The match's chain that books kills, rewards, loot and the result bonus (Update, in the match).
struct ProfileSystems {};
// The end-of-match bonus, the last of those bookings: what waits for the booked bonus orders
// itself after it.
struct BonusSystems {};
// The save of a changed profile (Update, every state): what changes the profile runs before it.
struct SaveSystems {};

// The gear bonus on new player characters, given the item table (read only when some gear
// slot is filled); fails with the table's error.
engine::Result<> apply_gear_bonus(const std::array<std::uint32_t, 9>& equipped,
                                  const pex::Index* data, bool start_vitals,
                                  std::vector<game::Vitals*> characters);

}  // namespace vorl::profile
