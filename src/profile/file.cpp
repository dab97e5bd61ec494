// The profile's defaults, where its file lives, loading with rental expiry, and saving through a
// temporary file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "engine/file.hpp"
#include "engine/log.hpp"
#include "profile/profile.hpp"

namespace vorl::profile {

namespace fs = std::filesystem;

namespace {

// Copies the value out of the environment, so the result does not change with it later. A variable
// set to empty text gives an empty string, which a caller can tell from an unset one.
std::optional<std::string> getenv_opt(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

// Walks the text one sequence at a time: the lead byte gives the length n, and the n - 1 bytes
// after it must have the form 10xxxxxx. Empty text is valid.
bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 0;
        // A sequence cut short by the end of the text is refused here, before the loop below would
        // read past it.
        if (n == 0 || i + n > s.size()) return false;
        // The mask keeps the payload bits of the lead byte. For the pair C3 A9, n is 2 and the
        // mask 0x1F, so cp starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
        char32_t cp = n == 1 ? b : (b & (0x7F >> n));
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // The lowest code point that needs n bytes. C0 80 has the right shape but decodes to 0,
        // below kMin[2], so this overlong form is refused.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Knows only the ASCII blanks, and counts empty text as blank, so default_name passes over an
// empty USER.
bool blank(std::string_view s) {
    for (char c : s)
        if (!(c == ' ' || (c >= '\t' && c <= '\r'))) return false;
    return true;
}

// The reason of a file error without the file name it begins with, when that name is one of
// the save's own two files; a refused temporary file keeps its name.
std::string save_reason(const engine::Error& e, const fs::path& path, const fs::path& tmp) {
    std::string why = e.text;
    for (const fs::path& f : {path, tmp}) {
        const std::string prefix = f.string() + ": ";
        if (!why.starts_with(prefix)) continue;
        why.erase(0, prefix.size());
        // An error of another kind than Io on the temporary file gets the name back without the
        // colon: "p.tmp: reason" becomes "p.tmp reason".
        if (f == tmp && e.kind != engine::ErrorKind::Io) why = f.string() + " " + why;
        break;
    }
    return why;
}

}  // namespace

std::string default_name(std::optional<std::string_view> user,
                         std::optional<std::string_view> username) {
    for (const auto& v : {user, username})
        if (v && valid_utf8(*v) && !blank(*v)) return std::string(*v);
    return "Player";
}

Controls default_controls() {
    Controls c;
    // Each default text is dereferenced unchecked, so every primary and secondary in kBindingRows
    // must be one that parse_binding accepts.
    for (std::size_t i = 0; i < kBindingRows.size(); ++i)
        c.bindings[i] = {*parse_binding(kBindingRows[i].primary),
                         *parse_binding(kBindingRows[i].secondary)};
    return c;
}

Profile default_profile() {
    Profile p;
    const auto user = getenv_opt("USER"), username = getenv_opt("USERNAME");
    // The views point into user and username, which live until the end of this function;
    // default_name returns its own copy.
    p.name = default_name(user ? std::optional<std::string_view>(*user) : std::nullopt,
                          username ? std::optional<std::string_view>(*username) : std::nullopt);
    p.owned = {kStarterItems.begin(), kStarterItems.end()};
    // Melee, Primary and Secondary hold the starter items; 0 marks the other six slots as empty.
    // The path stays unset, so write_profile does nothing for this record until load_from gives it
    // one.
    p.equipped = {kStarterItems[0], kStarterItems[1], kStarterItems[2], 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < kOptions.size(); ++i) p.options[i] = kOptions[i].on;
    p.controls = default_controls();
    p.dash = {0.5f, 0, 1};
    p.slash = {0.5f, 0, 1};
    return p;
}

Env Env::current() {
    return {getenv_opt("VORL_PROFILE"), getenv_opt("APPDATA"), getenv_opt("XDG_CONFIG_HOME"),
            getenv_opt("HOME")};
}

std::optional<fs::path> profile_path(const Env& env, bool skip_user_folder) {
    if (env.vorl_profile && !env.vorl_profile->empty()) return fs::path(*env.vorl_profile);
    if (skip_user_folder) return std::nullopt;
    if (env.appdata) return fs::path(*env.appdata) / "vorlnet" / "profile.txt";
    // Without APPDATA (Linux and the like) the profile follows the XDG base directories.
    if (env.xdg_config_home && !env.xdg_config_home->empty())
        return fs::path(*env.xdg_config_home) / "vorlnet" / "profile.txt";
    if (env.home && !env.home->empty())
        return fs::path(*env.home) / ".config" / "vorlnet" / "profile.txt";
    return std::nullopt;
}

// "profile.txt" gives "profile.tmp" and "x.tmp" gives "x.tmp.tmp", so the result differs from the
// path and lies in the same folder.
fs::path temp_path(const fs::path& path) {
    const std::string name = path.filename().string();
    // Replacing the extension of "x.tmp" would give the file itself.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
        fs::path p = path;
        p += ".tmp";
        return p;
    }
    fs::path p = path;
    return p.replace_extension("tmp");
}

std::uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock before 1970 gives 0; casting the negative count would give a huge time at which
    // every rental is due.
    return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

std::vector<std::uint32_t> expire_rentals(Profile& p, std::uint64_t now) {
    std::vector<std::uint32_t> gone;
    // The ids are collected first because erasing from the map while this loop walks it would
    // invalidate its iterator. The map's order makes the list ascending.
    for (const auto& [id, expiry] : p.rented)
        if (expiry <= now) gone.push_back(id);
    for (std::uint32_t id : gone) {
        p.rented.erase(id);
        p.owned.erase(id);
        for (std::size_t slot = 0; slot < p.equipped.size(); ++slot) {
            if (p.equipped[slot] != id) continue;
            // An expired item in slot 1 is replaced by 2050000, one in slot 5 by 0. The starter
            // item is inserted into owned again because the player may no longer have it there.
            if (slot < kStarterItems.size()) {
                p.equipped[slot] = kStarterItems[slot];
                p.owned.insert(kStarterItems[slot]);
            } else {
                p.equipped[slot] = 0;
            }
        }
    }
    return gone;
}

engine::Result<Profile> load_from(const std::optional<fs::path>& path, std::uint64_t now) {
    if (!path) return default_profile();
    const std::string where = path->string();
    Profile p;
    auto text = engine::read_text_file(*path, kMaxFileBytes);
    // Only a missing file means a new player. Any other read error is returned, so that the
    // defaults do not later overwrite a file that exists.
    if (!text && text.error().kind == engine::ErrorKind::NotFound) {
        p = default_profile();
    } else if (!text) {
        return text.error();
    } else {
        if (!valid_utf8(*text))
            return engine::Error(engine::ErrorKind::InvalidData, where + ": not valid UTF-8");
        std::vector<RepeatedKey> repeated;
        auto parsed = parse(*text, &repeated);
        if (!parsed) return engine::Error(parsed.error().kind, where + ": " + parsed.error().text);
        p = std::move(*parsed);
        // Players edit the file by hand: a value that the next save drops is told, not refused.
        for (const RepeatedKey& r : repeated)
            engine::warn("profile", where, ": ", r.key, " is set on ", r.lines, " lines; line ",
                         r.kept, " is kept: ", quoted(r.kept_line));
    }
    for (std::uint32_t id : expire_rentals(p, now))
        engine::print("profile", "rental of item ", id, " expired and was removed");
    // Set last, on defaults and parsed records alike, since parse leaves it out; from here on
    // saves go to this file.
    p.path = *path;
    return p;
}

engine::Result<Profile> load(bool skip_user_folder) {
    return load_from(profile_path(Env::current(), skip_user_folder), unix_now());
}

engine::Result<> write_profile(const Profile& p) {
    // A record without a path counts as saved.
    if (!p.path) return {};
    const fs::path& path = *p.path;
    const fs::path tmp = temp_path(path);
    auto fail = [&](const std::string& why) {
        engine::error("profile", "cannot save ", path.string(), ": ", why);
        return engine::Error(engine::ErrorKind::Io, why);
    };
    std::error_code ec;
    // A bare file name has no parent, and asking for an empty path to be created would fail the
    // save. Folders that exist already are no error.
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) return fail(ec.message());
    }
    if (auto r = engine::write_file_atomic(path, tmp, serialize(p)); !r)
        return fail(save_reason(r.error(), path, tmp));
    return {};
}

void save_profile(const Profile& p) {
    (void)write_profile(p);
}

}  // namespace vorl::profile
