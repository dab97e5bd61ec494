#pragma once
// A throw-away game folder for tests: archives and loose files written on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pex/writer.hpp"

namespace vorl::pex::test {

inline Bytes bytes_of(std::string_view s) {
    return Bytes(s.begin(), s.end());
}
inline std::string text_of(const Bytes& b) {
    return std::string(b.begin(), b.end());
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
