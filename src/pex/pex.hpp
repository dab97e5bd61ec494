#pragma once
// The data set's archives: every .pex file under the game folder, one index over all of them,
// loose files of the game folder, and an overlay. Opened once, shared read-only by every thread.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/result.hpp"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace vorl::pex {

using Bytes = std::vector<std::uint8_t>;

// Where one archive entry lives.
struct Entry {
    std::uint32_t archive = 0;      // index into the archive list
    std::uint64_t data_offset = 0;  // start of the deflated (or stored) bytes
    std::uint32_t packed_size = 0;
    std::uint32_t size = 0;  // inflated size
    std::uint32_t crc32 = 0;
    std::uint16_t method = 0;  // 0 stored, 8 raw deflate
    // Set when the entry's local header or its records are unusable: only reads of this entry
    // fail, with this reason. A static text.
    const char* damage = nullptr;
};

struct Archive {
    std::filesystem::path file;  // the .pex file on disk
    std::string key_prefix;      // its path relative to the game folder without extension,
                                 // "/"-separated, lower case
};

// What an overlay entry holds: contents, or one of the two markers.
enum class OverlayKind : std::uint8_t { Contents, NotInPacks, BrowserOnly };
struct OverlayEntry {
    OverlayKind kind = OverlayKind::Contents;
    std::shared_ptr<const Bytes> contents;
};

struct IndexData;  // defined in index.hpp

// The archive index: cheap to copy, a copy shares the contents.
struct Index {
    std::shared_ptr<const IndexData> data;
};

// The largest loose file of the game folder that is read; a larger one is an error.
inline constexpr std::uint64_t kMaxLooseBytes = 256ull * 1024 * 1024;

// Opens every .pex file anywhere under the game folder (later archives win) and the folder's
// loose files. Fails when the folder does not exist or holds no archive.
engine::Result<Index> open(const std::filesystem::path& game_folder);

// "\" becomes "/", ASCII letters become lower case.
std::string normalize_path(std::string_view path);
// Whether the path (normalised here) is an archive entry, a loose file or an overlay entry with
// contents. Reads nothing, never fails.
bool index_contains(const Index& index, std::string_view path);
// The inflated bytes, size and CRC-32 checked, or an error naming the file.
engine::Result<Bytes> read(const Index& index, std::string_view path);
// read() as UTF-8 text, a leading byte-order mark removed.
engine::Result<std::string> read_to_string(const Index& index, std::string_view path);

// A read-only XML document; no DTDs or external entities are loaded.
struct XmlDoc {
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node root() const;
};
// Fails with "<label>: <parser's message>", and with "<label>: elements nested more than 256
// deep" for a document nested deeper than any table is.
engine::Result<XmlDoc> parse_xml(std::string_view text, std::string_view label);
// The nesting limit of every XML table, far above any real one: some readers walk the tree
// recursively, so a damaged file nested without end is refused before any of them runs.
inline constexpr std::size_t kMaxXmlDepth = 256;
// Whether the elements below `document` nest at most kMaxXmlDepth deep (the root element is at
// depth 1); the error is parse_xml's.
engine::Result<> check_xml_depth(const pugi::xml_node& document, std::string_view label);
// Every element of that exact name below `node`, at any depth, in document order.
std::vector<pugi::xml_node> elements_named(const pugi::xml_node& node, std::string_view name);
// The first child element of that exact name, or an empty node.
pugi::xml_node first_child_named(const pugi::xml_node& node, std::string_view name);

// Walks every key: archive keys first, then overlay keys (markers included). Each group is
// sorted, so the walk is the same on every run.
std::vector<std::string> keys(const Index& index);

// A copy of the index whose overlay also holds these entries (keys normalised here; a later
// entry of the same key wins). pex::open leaves the overlay empty.
Index with_overlay(const Index& index, std::vector<std::pair<std::string, OverlayEntry>> entries);

}  // namespace vorl::pex
