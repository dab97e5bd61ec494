/*
 * Picks the game folder from an explicit choice or by searching Steam libraries on disk. The
 * search first gathers library roots from fixed places under each home and from their
 * libraryfolders.vdf, then reads the app manifests in each root and keeps the install folders that
 * hold an archive. File system errors mostly count as "nothing here", so one bad library does not
 * stop the others. The order of the results matters, because the first one wins.
 */
#include "phase/discover.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/file.hpp"
#include "engine/log.hpp"

namespace vorl::phase {

namespace fs = std::filesystem;

bool holds_archive(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    // An error while opening or advancing the walk ends it, and the folder then counts as holding
    // no archive.
    for (fs::recursive_directory_iterator
             it(folder, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        std::string ext = it->path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".pex" && it->is_regular_file(ec)) return true;
    }
    return false;
}

namespace {

// Library and manifest files are a few hundred bytes; anything unreadable counts as empty.
constexpr std::uint64_t kMaxSteamFileBytes = engine::kMiB;

std::string read_file(const fs::path& p) {
    auto text = engine::read_text_file(p, kMaxSteamFileBytes);
    // A missing file is normal while probing, so only other failures are logged. Either way the
    // caller gets empty text, from which vdf_values finds no pairs.
    if (!text && text.error().kind != engine::ErrorKind::NotFound)
        engine::warn("phase", text.error().text);
    return text ? std::move(*text) : std::string();
}

// The values of every "key" "value" pair of a Valve key-value text with that key
// (case-insensitive), with the text's "\\" escapes undone.
std::vector<std::string> vdf_values(const std::string& text, const std::string& key) {
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        std::string tok;
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            // Dropping the backslash and taking the next character as it stands turns D:\\Games
            // into D:\Games, and keeps an escaped quote from ending the token.
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            tok += text[i];
        }
        tokens.push_back(tok);
    }
    std::vector<std::string> out;
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        return true;
    };
    // Steps by one token, not two, because a section name has no value and would shift the pairs.
    // With the tokens libraryfolders, 0, path, /games, the key path matches at i = 2 and yields
    // /games.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
        if (same(tokens[i], key)) out.push_back(tokens[i + 1]);
    return out;
}

}  // namespace

bool plain_folder_name(std::string_view name) {
    // NUL needs its own search, since the literal given to find_first_of ends at its terminator.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::vector<fs::path> steam_game_folders(const std::vector<fs::path>& homes) {
    std::vector<fs::path> libraries;
    std::error_code ec;
    for (const auto& home : homes) {
        for (const char* sub : {".steam/steam", ".local/share/Steam", ".steam/root", "Steam",
                                ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
            fs::path root = home / sub;
            if (!fs::is_directory(root / "steamapps", ec)) continue;
            // The root goes in ahead of the libraries its file lists. The same library may be
            // added repeatedly, through links or its own list; the seen set below sorts that out.
            libraries.push_back(root);
            for (const auto& p :
                 vdf_values(read_file(root / "steamapps" / "libraryfolders.vdf"), "path"))
                libraries.push_back(p);
        }
    }
    std::vector<fs::path> out;
    std::set<std::string> seen;
    for (const auto& lib : libraries) {
        fs::path apps = lib / "steamapps";
        if (!fs::is_directory(apps, ec)) continue;
        std::vector<fs::path> manifests;
        for (const auto& e : fs::directory_iterator(apps, ec)) {
            std::string name = e.path().filename().string();
            if (name.rfind("appmanifest_", 0) == 0 && e.path().extension() == ".acf")
                manifests.push_back(e.path());
        }
        // Directory order is unspecified, so sorting keeps the choice among several games in one
        // library repeatable.
        std::sort(manifests.begin(), manifests.end());
        for (const auto& m : manifests) {
            for (const auto& dir : vdf_values(read_file(m), "installdir")) {
                if (!plain_folder_name(dir)) {
                    engine::warn("phase", m.string(), ": installdir \"", dir,
                                 "\" is not one folder name under steamapps/common; skipped");
                    continue;
                }
                fs::path game = apps / "common" / dir;
                // The canonical path resolves links, so one folder reached by two routes gives one
                // key. The result keeps the path as first found.
                std::string key = fs::weakly_canonical(game, ec).string();
                if (holds_archive(game) && seen.insert(key).second) out.push_back(game);
            }
        }
    }
    return out;
}

std::optional<fs::path> find_game_folder(const std::optional<fs::path>& from_command_line) {
    // A folder from the command line or VORL_GAME is returned as given, without the archive check;
    // an empty variable counts as unset.
    if (from_command_line) return from_command_line;
    if (const char* v = std::getenv("VORL_GAME"); v && *v) return fs::path(v);
    std::vector<fs::path> homes;
    for (const char* var : {"HOME", "USERPROFILE"})
        if (const char* v = std::getenv(var); v && *v) homes.emplace_back(v);
    auto found = steam_game_folders(homes);
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace vorl::phase
