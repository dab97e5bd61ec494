/*
 * Mounts a game folder as one lookup table. The folder is walked, each .pex archive is opened and
 * its directory merged under normalised keys, and the other regular files are recorded as loose
 * files. Files are taken in sorted path order, so the winner of a shared key does not depend on
 * the order in which the system lists them. One archive that cannot be opened or read fails the
 * whole mount. The finished tables are shared as const data, so adding an overlay makes new tables
 * and leaves existing Index values unchanged.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log.hpp"
#include "pex/index.hpp"
#include "pex/pex.hpp"

namespace vorl::pex {

namespace fs = std::filesystem;

engine::Result<std::shared_ptr<const FileSource>> FileSource::open(const fs::path& file) {
    // Non-blocking, so that a pipe put in an archive's place is refused rather than waited on.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return engine::Error(engine::ErrorKind::Io, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        const bool regular = S_ISREG(st.st_mode);
        ::close(fd);
        if (!regular) return engine::Error(engine::ErrorKind::InvalidInput, "not a regular file");
        return engine::Error(engine::ErrorKind::Io, std::strerror(err));
    }
    // `new` because std::make_shared cannot reach the private constructor. From here the
    // descriptor belongs to the object, whose destructor closes it.
    return std::shared_ptr<const FileSource>(
        new FileSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

FileSource::~FileSource() {
    if (fd_ >= 0) ::close(fd_);
}

engine::Result<> FileSource::read_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    // pread may return fewer bytes than asked, hence the loop. Asking for 20 bytes at offset 90 of
    // a 100-byte file reads 10, then gets 0 and fails, so success means `out` is full.
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return engine::Error(engine::ErrorKind::Io, std::strerror(errno));
        if (n == 0) return engine::invalid_data("unexpected end of file");
        done += static_cast<std::size_t>(n);
    }
    return {};
}

std::string normalize_path(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

bool is_archive_file(const fs::path& p) {
    // Normalising makes ".PEX" match too. A file named just ".pex" has no extension and counts as
    // a loose file.
    return normalize_path(p.extension().string()) == ".pex";
}

struct Found {
    std::string order;  // normalised relative path: the mount order
    std::string relative;
    fs::path file;
};

// Every regular file under the folder, links to files included; links to folders are not
// followed. A folder that cannot be read is skipped with a warning naming it.
std::vector<Found> walk(const fs::path& root) {
    std::vector<Found> found;
    std::vector<fs::path> folders{root};
    while (!folders.empty()) {
        const fs::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // A separate code: a failed status check skips one entry, where setting `ec` would end
            // the whole folder.
            std::error_code fec;
            // Looks at the link itself, so a link to a folder is not entered and cannot make the
            // walk loop; is_regular_file below does follow links.
            if (it->symlink_status(fec).type() == fs::file_type::directory) {
                folders.push_back(it->path());
                continue;
            }
            if (!it->is_regular_file(fec)) continue;
            const std::string rel = it->path().lexically_relative(root).generic_string();
            found.push_back({normalize_path(rel), rel, it->path()});
        }
        if (ec) {
            engine::warn("pex", folder.string(), ": cannot read the folder (", ec.message(),
                         "); nothing in it is mounted");
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // The original spelling settles names that differ only in case, so their order is the same
        // on every run.
        return a.order != b.order ? a.order < b.order : a.relative < b.relative;
    });
    return found;
}

std::string entry_key(const std::string& prefix, std::string_view name) {
    while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
    // A prefix of model/woman and a name of \Hair\A.dds give model/woman/hair/a.dds.
    return prefix + "/" + normalize_path(name);
}

}  // namespace

engine::Result<Index> open(const fs::path& game_folder) {
    std::error_code ec;
    if (!fs::is_directory(game_folder, ec)) {
        return engine::not_found(engine::str("pex: ", game_folder.string(), ": no such folder"));
    }
    auto data = std::make_shared<IndexData>();
    data->root = game_folder;

    // Mount order is the sorted relative path, so "model.pex" comes before "model/woman.pex"
    // and the deeper archive wins where their keys meet.
    for (const Found& f : walk(game_folder)) {
        if (!is_archive_file(f.file)) {
            data->loose[f.order] = f.file;
            continue;
        }
        const std::string label = f.file.string();
        auto source = FileSource::open(f.file);
        if (!source)
            return engine::Error(source.error().kind, "pex: " + label + ": " + source.error().text);
        auto dir = layout::read_directory(**source, label);
        if (!dir) return dir.error();

        // The position this archive takes once pushed below. `archives` and `sources` must grow
        // together, since entries refer to them by this number.
        const auto archive = static_cast<std::uint32_t>(data->archives.size());
        const fs::path rel(f.relative);
        Archive a{f.file, normalize_path((rel.parent_path() / rel.stem()).generic_string())};
        for (layout::DirEntry& d : *dir) {
            if (d.name.empty() || d.name.back() == '/' || d.name.back() == '\\') continue;
            d.entry.archive = archive;
            data->entries[entry_key(a.key_prefix, d.name)] = d.entry;
        }
        data->archives.push_back(std::move(a));
        data->sources.push_back(std::move(*source));
    }
    if (data->archives.empty()) {
        return engine::not_found(
            engine::str("pex: ", game_folder.string(), ": no .pex archive in the folder"));
    }

    data->archive_keys.reserve(data->entries.size() + data->loose.size());
    for (const auto& [key, entry] : data->entries) data->archive_keys.push_back(key);
    for (const auto& [key, file] : data->loose) {
        // A key in both tables is listed once.
        if (!data->entries.count(key)) data->archive_keys.push_back(key);
    }
    std::sort(data->archive_keys.begin(), data->archive_keys.end());
    engine::debug("pex", "mounted ", data->archives.size(), " archives, ", data->entries.size(),
                  " entries and ", data->loose.size(), " loose files from ", game_folder.string());
    return Index{std::move(data)};
}

bool index_contains(const Index& index, std::string_view path) {
    if (!index.data) return false;
    const std::string key = normalize_path(path);
    const IndexData& d = *index.data;
    if (auto it = d.overlay.find(key); it != d.overlay.end()) {
        // The overlay decides first: a marker hides an archive entry or loose file of the same
        // key.
        return it->second.kind == OverlayKind::Contents;
    }
    return d.entries.count(key) || d.loose.count(key);
}

std::vector<std::string> keys(const Index& index) {
    if (!index.data) return {};
    const IndexData& d = *index.data;
    std::vector<std::string> out = d.archive_keys;
    const std::size_t archive_count = out.size();
    for (const auto& [key, entry] : d.overlay) out.push_back(key);
    // Only the overlay part is sorted, and a key in both groups stays listed twice. The start is
    // kept as a count because push_back may move the elements.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(archive_count), out.end());
    return out;
}

Index with_overlay(const Index& index, std::vector<std::pair<std::string, OverlayEntry>> entries) {
    // A full copy, since other holders of the index share the old tables. The archive files are
    // not reopened, as `sources` holds shared pointers. An index without data starts from empty
    // tables.
    auto data =
        index.data ? std::make_shared<IndexData>(*index.data) : std::make_shared<IndexData>();
    for (auto& [path, entry] : entries) data->overlay[normalize_path(path)] = std::move(entry);
    return Index{std::move(data)};
}

}  // namespace vorl::pex
