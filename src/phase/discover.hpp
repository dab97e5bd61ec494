#pragma once
// Finding the game folder: the command line, then VORL_GAME, then the Steam libraries.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vorl::phase {

// Whether a folder holds a .pex archive anywhere below it.
bool holds_archive(const std::filesystem::path& folder);

// Whether a manifest's installdir names one folder: not empty, not "." or "..", without "/",
// "\\", ":" (a drive) or NUL. Anything else could lead out of the library's common folder.
bool plain_folder_name(std::string_view name);

// The Steam libraries under the given home folders: each steamapps/libraryfolders.vdf "path",
// and every steamapps/appmanifest_*.acf whose "installdir" folder under steamapps/common holds
// an archive. The data set itself identifies the game.
std::vector<std::filesystem::path> steam_game_folders(
    const std::vector<std::filesystem::path>& homes);

// The command line's folder, else VORL_GAME, else the first Steam candidate under HOME and
// USERPROFILE.
std::optional<std::filesystem::path> find_game_folder(
    const std::optional<std::filesystem::path>& from_command_line);

}  // namespace vorl::phase
