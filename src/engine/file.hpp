#pragma once
// Files from outside the program: read only when they are regular files, within a size cap, and
// without blocking on a pipe or a device; written whole or not at all, through a temporary file
// created new next to the target.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.hpp"

namespace engine {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// The whole file, when it is a regular file (a link to one is followed) of at most `cap` bytes.
// Errors, each beginning with the path and ": ": ErrorKind::NotFound when nothing is there,
// InvalidInput for a folder, pipe, device or socket ("not a regular file") and for a file over
// the cap ("larger than ..."), Io for what the system refuses (its own text).
Result<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path, std::uint64_t cap);
// read_file as text, the bytes unchanged.
Result<std::string> read_text_file(const std::filesystem::path& path, std::uint64_t cap);

// Replaces `path` with `bytes` so that a reader sees either the old or the new content:
// writes `temp` (created new and exclusive, never through a link or other file in its place),
// flushes it to the disk and renames it onto `path`. A target that exists and is not a regular
// file (a folder, a device, a pipe) is refused and left alone. A leftover regular file at `temp`
// from an interrupted write is replaced; anything else there is refused. The parent folder must
// exist. Errors name the file and give the system's text; `temp` is kept after a failed rename.
Result<> write_file_atomic(const std::filesystem::path& path, const std::filesystem::path& temp,
                           std::string_view bytes);

// A size as a reader says it: "1 MiB", "256 MiB", "512 kiB", "100 bytes".
std::string size_text(std::uint64_t bytes);

}  // namespace engine
