#pragma once
// The sample data generator: content modules fill one tree of data-set files, which is then
// packed into .pex archives (and loose files) under an output folder that pex::open mounts.
//
// A content module is one file tools/mkdata/<kind>.cpp:
//     static void add_maps(mkdata::Tree& tree) { tree.add_text("maps/x/x.kt.xml", "..."); }
//     static mkdata::Register r("maps", add_maps);
// Contents run in name order.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/result.hpp"

namespace mkdata {

using Bytes = std::vector<std::uint8_t>;

// The archive name of a loose file of the game folder (in no archive).
inline constexpr std::string_view kLoose = ".";

struct File {
    Bytes bytes;
    // The archive's path without ".pex", relative to the output folder ("system" is
    // OUT_DIR/system.pex), or kLoose. It is always a folder of the file's path, since a key is
    // the archive path followed by the entry name.
    std::string archive;
};

struct Tree {
    // Normalised path -> the copy the game reads.
    std::map<std::string, File> files;
    // Older copies that a later archive overrides: they are packed too, and lose at mount time.
    std::vector<std::pair<std::string, File>> shadowed;
    // Problems found while filling the tree, each prefixed with the content's name.
    std::vector<std::string> errors;
    std::string content;  // the content module now running

    // Adds a new file. `archive` empty means the path's first folder ("system/a.xml" goes to
    // system.pex). A path already in the tree is an error: use override_in.
    void add(std::string_view path, Bytes bytes, std::string_view archive = {});
    void add_text(std::string_view path, std::string_view text, std::string_view archive = {});
    // Puts a new copy of a file that is already in the tree into an archive that mounts later
    // (kLoose mounts last); the old copy stays in its archive, overridden.
    void override_in(std::string_view archive, std::string_view path, Bytes bytes);
    void fail(std::string_view text);
};

struct Register {
    Register(const char* name, void (*fn)(Tree&));
};

// Runs every registered content module in name order.
void run_contents(Tree& tree);

// Writes the tree under out_dir: one .pex per archive, entries in name order, and the loose
// files; the same tree gives the same bytes. Files that an earlier run wrote into out_dir and
// this one does not are removed (the list is kept in out_dir/.vorl-mkdata). Returns the files
// written, relative to out_dir.
engine::Result<std::vector<std::string>> pack(const Tree& tree,
                                              const std::filesystem::path& out_dir);

}  // namespace mkdata
