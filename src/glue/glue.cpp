/*
 * Turns a folder and a file name into a normalised key and tests candidate keys in a fixed order,
 * stopping at the first hit. Both lookups start from join_archive_path and use with_dds for the
 * second spelling. resolve_archive_path also accepts a match by file name in another folder, while
 * read_archive_image accepts only exact keys.
 */
#include "glue/glue.hpp"

#include <vector>

namespace vorl::glue {

namespace {

// "a/b/c.tga" -> "a/b/c.dds"; nothing when the last segment has no ".".
std::optional<std::string> with_dds(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension to replace.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(0, dot + 1) + "dds";
}

std::string last_segment(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string join_archive_path(std::string_view folder, std::string_view name) {
    // Plain concatenation, so the folder must bring its own final "/". The segments below are
    // views into this string, which has to outlive them.
    const std::string joined = pex::normalize_path(folder) + pex::normalize_path(name);
    std::vector<std::string_view> segments;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view seg = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (seg.empty() || seg == ".") continue;
        // "maps/arena/" with "../tex/a.tga" gives "maps/tex/a.tga".
        if (seg == "..") {
            if (!segments.empty()) segments.pop_back();
            continue;
        }
        segments.push_back(seg);
    }
    std::string out;
    for (const std::string_view seg : segments) {
        if (!out.empty()) out += '/';
        out += seg;
    }
    return out;
}

std::optional<std::string> resolve_archive_path(const pex::Index& index,
                                                const view::FileNameIndex& names,
                                                std::string_view folder, std::string_view name) {
    const auto try_path = [&](const std::string& path) -> std::optional<std::string> {
        if (path.empty()) return {};
        if (pex::index_contains(index, path)) return path;
        // The key returned here is the indexed one, which may lie in a different folder from the
        // one asked for.
        if (auto it = names.find(last_segment(path)); it != names.end()) return it->second;
        return {};
    };
    const std::string path = join_archive_path(folder, name);
    if (auto found = try_path(path)) return found;
    // Comes after both tries with the original extension, so a same-named file elsewhere wins over
    // a "dds" in the right folder.
    if (auto dds = with_dds(path)) return try_path(*dds);
    return {};
}

std::optional<std::string> read_archive_image(const pex::Index& index, std::string_view folder,
                                              std::string_view name) {
    const auto exists = [&](const std::string& path) {
        return !path.empty() && pex::index_contains(index, path);
    };
    const std::string path = join_archive_path(folder, name);
    if (exists(path)) return path;
    if (auto dds = with_dds(path); dds && exists(*dds)) return dds;
    // Covers names already written from the top of the archive.
    if (std::string bare = join_archive_path("", name); exists(bare)) return bare;
    return {};
}

}  // namespace vorl::glue
