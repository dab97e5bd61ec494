#pragma once
// Finding data-set files named inside other data-set files (textures of maps and models).
#include <optional>
#include <string>
#include <string_view>

#include "pex/pex.hpp"
#include "view/file_name_index.hpp"

namespace vorl::glue {

// The folder ("maps/arena/", ending "/") and the name joined and normalised: "\" becomes "/",
// letters lower case, empty and "." segments dropped, each ".." removing the segment before it
// (nothing above the top).
std::string join_archive_path(std::string_view folder, std::string_view name);

// The key of a file named relative to a folder, or nothing. Tries, in order: the joined path;
// the file-name index entry for its last segment; then the same two with the extension of the
// last segment replaced by "dds" (only when that segment has a "."). Reads nothing.
std::optional<std::string> resolve_archive_path(const pex::Index& index,
                                                const view::FileNameIndex& names,
                                                std::string_view folder, std::string_view name);

// The key of a model texture, or nothing. Tries, in order: the joined path; the joined path
// with the extension of its last segment replaced by "dds"; the name on its own, without the
// folder (normalised, "." and ".." resolved). Reads nothing.
std::optional<std::string> read_archive_image(const pex::Index& index, std::string_view folder,
                                              std::string_view name);

}  // namespace vorl::glue
