#pragma once
// What a pex::Index shares: the opened archives, the key tables and the overlay.
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pex/pex.hpp"
#include "pex/scramble.hpp"

namespace vorl::pex {

// An archive file kept open for the life of the index; reads use positioned I/O, so any number
// of threads may read through one at once.
class FileSource final : public layout::Source {
public:
    static engine::Result<std::shared_ptr<const FileSource>> open(
        const std::filesystem::path& file);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    engine::Result<> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override;

private:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

struct IndexData {
    std::filesystem::path root;  // the game folder
    std::vector<Archive> archives;
    std::vector<std::shared_ptr<const FileSource>> sources;  // parallel to `archives`

    // Normalised key -> entry; a later archive's entry has replaced an earlier one's.
    std::unordered_map<std::string, Entry> entries;
    // Normalised relative path -> file of the game folder. A loose file wins over an archive
    // entry of the same key, so single files can be replaced without repacking.
    std::unordered_map<std::string, std::filesystem::path> loose;
    // The keys of `entries` and `loose` together, sorted.
    std::vector<std::string> archive_keys;

    std::unordered_map<std::string, OverlayEntry> overlay;
};

}  // namespace vorl::pex
