#pragma once
// The sample game folder for benchmarks: VORL_GAME when set; otherwise the data generator beside
// the benchmark's folder (the build folder's vorl-mkdata) writes one into a temporary folder,
// removed at exit.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "pex/pex.hpp"

namespace vorl::bench {

struct SampleGame {
    std::filesystem::path root;
    bool temporary = false;
    std::optional<pex::Index> index;
    std::string error;

    SampleGame() {
        namespace fs = std::filesystem;
        if (const char* game = std::getenv("VORL_GAME")) {
            root = game;
        } else {
            const fs::path generator =
                fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "vorl-mkdata";
            std::string tmpl = (fs::temp_directory_path() / "vorl-bench-XXXXXX").string();
            root = ::mkdtemp(tmpl.data());
            temporary = true;
            const std::string command = generator.string() + " " + root.string() + " >/dev/null";
            if (std::system(command.c_str()) != 0) {
                error = "cannot run " + generator.string() + "; set VORL_GAME";
                return;
            }
        }
        auto opened = pex::open(root);
        if (opened)
            index = *opened;
        else
            error = opened.error().text;
    }
    ~SampleGame() {
        std::error_code ec;
        if (temporary) std::filesystem::remove_all(root, ec);
    }
};

inline SampleGame& sample_game() {
    static SampleGame g;
    return g;
}

}  // namespace vorl::bench
