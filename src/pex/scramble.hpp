#pragma once
// The byte layout of a .pex archive, in one place: the reader and the writer both go through
// here. A .pex file is a zip archive (no zip64, at most 65535 entries, below 4 GiB) whose local
// headers, file names and central directory are XOR-scrambled with a key that depends only on
// the absolute file offset of each byte, followed by a plain end record whose comment holds the
// format version. docs/formats/pex.md describes every byte.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.hpp"
#include "pex/pex.hpp"

namespace vorl::pex::layout {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::uint32_t kLocalSignature = 0x04034b50;    // "PK\3\4"
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;  // "PK\1\2"
inline constexpr std::uint32_t kEndSignature = 0x06054b50;      // "PK\5\6"
inline constexpr std::size_t kLocalSize = 30;
inline constexpr std::size_t kCentralSize = 46;
inline constexpr std::size_t kEndSize = 22 + 4;  // the end record and its 4-byte comment
inline constexpr std::size_t kMaxEntries = 65535;

// The scrambling key of the byte at this absolute file offset.
constexpr std::uint8_t key_at(std::uint64_t offset) {
    return static_cast<std::uint8_t>(0xA5 + 29 * offset + (offset >> 8));
}
// XORs bytes that sit at file offset `offset` with their keys. Its own inverse.
void scramble(std::span<std::uint8_t> bytes, std::uint64_t offset);

// Random access to an archive's bytes: a file on disk or a buffer in memory.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` from `offset`; fails when the range is not all there.
    virtual engine::Result<> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    engine::Result<> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    std::span<const std::uint8_t> bytes_;
};

// One entry of the central directory: its name as stored and where its data is.
struct DirEntry {
    std::string name;
    Entry entry;  // `archive` is left 0 for the caller to set
};

// Reads the end record, the central directory and every local header. Fails, with a text
// beginning "pex: <label>: ", only when the archive as a whole is unusable; an entry whose own
// records are bad is returned with `damage` set.
engine::Result<std::vector<DirEntry>> read_directory(const Source& source, std::string_view label);

// The inflated bytes of one entry, size and CRC-32 checked. `label` names the entry in errors,
// which begin "pex: <label>: ".
engine::Result<Bytes> read_entry(const Source& source, const Entry& entry, std::string_view label);

// One file to pack: its name inside the archive and its bytes.
struct PackEntry {
    std::string name;
    Bytes data;
};
// Packs entries in the order given: raw deflate, or stored when deflating does not shrink
// the data. The same input gives the same bytes.
engine::Result<Bytes> build(std::span<const PackEntry> entries);

}  // namespace vorl::pex::layout
