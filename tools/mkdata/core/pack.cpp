/*
 * Turns a finished tree into files under the output folder. Entries are sorted into archives and
 * loose files, each archive is encoded and written, then the loose files follow. A manifest of
 * everything written lets the next run delete what it no longer produces. An error returns at
 * once, before the clean-up and with the old manifest still in place.
 */
#include <fstream>
#include <set>

#include "engine/log.hpp"
#include "mkdata.hpp"
#include "pex/writer.hpp"

namespace mkdata {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifest = ".vorl-mkdata";

engine::Result<> write_file(const fs::path& file, const Bytes& bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // One check covers a failed open, write or close, and also a folder that could not be made,
    // since the open then fails.
    if (!out) return engine::Error(engine::ErrorKind::Io, "cannot write " + file.string());
    return {};
}

}  // namespace

engine::Result<std::vector<std::string>> pack(const Tree& tree, const fs::path& out_dir) {
    // Archive -> its files, in name order.
    std::map<std::string, std::map<std::string, const Bytes*>> archives;
    std::map<std::string, const Bytes*> loose;
    const auto place = [&](const std::string& key, const File& f) {
        if (f.archive == kLoose) {
            loose[key] = &f.bytes;
        } else {
            // Names inside an archive drop its folder: "model/man/a.elu" in "model" becomes
            // "man/a.elu". Tree::add has made sure of that prefix.
            archives[f.archive][key.substr(f.archive.size() + 1)] = &f.bytes;
        }
    };
    for (const auto& [key, f] : tree.files) place(key, f);
    // A shadowed copy belongs to another archive than the current one, so both get packed.
    for (const auto& [key, f] : tree.shadowed) place(key, f);

    std::vector<std::string> written;
    for (const auto& [archive, entries] : archives) {
        std::vector<vorl::pex::ArchiveFile> files;
        for (const auto& [name, bytes] : entries) files.push_back({name, *bytes});
        auto bytes = vorl::pex::write_archive(files);
        if (!bytes) return engine::Error(archive + ".pex: " + bytes.error().text);
        written.push_back(archive + ".pex");
        if (auto r = write_file(out_dir / written.back(), *bytes); !r) return r.error();
    }
    for (const auto& [key, bytes] : loose) {
        written.push_back(key);
        if (auto r = write_file(out_dir / key, *bytes); !r) return r.error();
    }

    // Remove what an earlier run wrote and this one did not, so no stale archive stays mounted.
    const std::set<std::string> now(written.begin(), written.end());
    // On a first run there is no manifest; the loop then reads no line and removes nothing.
    std::ifstream old(out_dir / kManifest);
    for (std::string line; std::getline(old, line);) {
        if (line.empty() || now.count(line) || line.find("..") != std::string::npos) continue;
        std::error_code ec;
        fs::remove(out_dir / line, ec);
    }
    old.close();
    std::string manifest;
    for (const std::string& f : written) manifest += f + "\n";
    if (auto r = write_file(out_dir / kManifest, Bytes(manifest.begin(), manifest.end())); !r) {
        return r.error();
    }
    return written;
}

}  // namespace mkdata
