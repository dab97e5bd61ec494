#pragma once
// Running the built programs from a test, as a user would.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// The build folder that holds the programs: VORL_BUILD when it is set, else the build the test
// program itself belongs to, wherever it runs from.
std::string build_dir();

struct Outcome {
    int code = -1;
    std::string err;  // standard error
};

// Runs a shell command line; standard output is dropped, standard error kept.
inline Outcome run(const std::string& line) {
    static int count = 0;
    const std::filesystem::path err =
        std::filesystem::temp_directory_path() /
        ("vorl-run-err-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    const int status = std::system((line + " 2>" + err.string() + " >/dev/null").c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(err);
    r.err.assign(std::istreambuf_iterator<char>(f), {});
    std::filesystem::remove(err);
    return r;
}

// A profile of the quick graphics: the graphics that program tests do not look at cost a
// software rasteriser most, so anisotropic filtering, multisampling and the post effects stay
// off and the camera draws straight into its picture.
inline void write_fast_profile(const std::filesystem::path& p) {
    std::ofstream(p) << "gfx_aniso=1\ngfx_aa=off\ngfx_tonemap=none\ngfx_exposure=0\n"
                        "gfx_saturation=1\ngfx_bloom=0\ngfx_sharpen=0\ngfx_vignette=0\n"
                        "gfx_aberration=0\ngfx_hit_flash=0\n";
}

}  // namespace test_support
