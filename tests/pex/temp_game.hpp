#pragma once
// A throw-away game folder for tests: archives and loose files written on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pex/scramble.hpp"
#include "pex/writer.hpp"

namespace vorl::pex::test {

inline Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
inline std::string text_of(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Changes the CRC-32 that an archive's central directory records for the entry `name` (as
// stored, "arena/wall.png"), so that only reads of that entry fail, with "CRC-32 mismatch".
// Returns whether the entry was found.
inline bool spoil_crc(Bytes& archive, std::string_view name) {
    auto plain32 = [&](std::size_t at) {
        return archive[at] | archive[at + 1] << 8 | archive[at + 2] << 16 |
               std::uint32_t(archive[at + 3]) << 24;
    };
    const std::size_t end = archive.size() - layout::kEndSize;
    const std::size_t dir_at = plain32(end + 16), count = plain32(end + 8) & 0xffff;
    Bytes dir(archive.begin() + std::ptrdiff_t(dir_at), archive.begin() + std::ptrdiff_t(end));
    layout::scramble(dir, dir_at);
    for (std::size_t i = 0, at = 0; i < count; ++i) {
        const std::size_t name_size = dir[at + 28] | dir[at + 29] << 8;
        const std::size_t tail =
            name_size + (dir[at + 30] | dir[at + 31] << 8) + (dir[at + 32] | dir[at + 33] << 8);
        const std::string stored(
            dir.begin() + std::ptrdiff_t(at + layout::kCentralSize),
            dir.begin() + std::ptrdiff_t(at + layout::kCentralSize + name_size));
        if (stored == name) {
            archive[dir_at + at + 16] ^= 0xff;  // scrambling is a XOR: flips the plain byte too
            return true;
        }
        at += layout::kCentralSize + tail;
    }
    return false;
}

class TempGame {
public:
    TempGame() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vorl-pex-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
    }
    ~TempGame() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& root() const { return root_; }

    std::filesystem::path write(const std::string& rel, const Bytes& bytes) const {
        const auto file = root_ / rel;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::filesystem::path archive(const std::string& rel,
                                  const std::vector<ArchiveFile>& files) const {
        auto bytes = write_archive(files);
        EXPECT_TRUE(bytes.ok()) << bytes.error().text;
        return write(rel, *bytes);
    }

private:
    std::filesystem::path root_;
};

}  // namespace vorl::pex::test
