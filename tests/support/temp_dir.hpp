/*
 * Gives a test a scratch folder under the system's temporary directory, with helpers that write
 * and read whole files as raw bytes. The folder lives as long as its TempDir, so no path into it
 * is good after that object goes.
 */
#pragma once
// A folder of its own for one test, removed with everything in it afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

struct TempDir {
    std::filesystem::path path;
    explicit TempDir(const std::string& tag) {
        namespace fs = std::filesystem;
        static int n = 0;
        path = fs::temp_directory_path() /
               ("vorl-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // Process ids come round again, so a folder of this name may still hold files from a
        // killed run.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        // With an error code a failed removal stays quiet; a throw from a destructor would end the
        // test program.
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
inline void write_file(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

}  // namespace test_support
