// vorl-mkdata OUT_DIR: builds the sample data set from every content module.
#include <chrono>
#include <cstdio>

#include "mkdata.hpp"

int main(int argc, char** argv) {
    // A leading dash is refused too, so a mistyped option does not become the name of an output
    // directory.
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: vorl-mkdata OUT_DIR\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    mkdata::Tree tree;
    mkdata::run_contents(tree);
    for (const std::string& e : tree.errors) std::fprintf(stderr, "mkdata: %s\n", e.c_str());
    // All errors are printed before stopping, and nothing is packed if even one module reported a
    // problem.
    if (!tree.errors.empty()) return 1;

    auto written = mkdata::pack(tree, argv[1]);
    if (!written) {
        std::fprintf(stderr, "mkdata: %s\n", written.error().text.c_str());
        return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::size_t archives = 0;
    // Adds 0 or 1 per file; the size test keeps a name that is only the extension from counting.
    for (const std::string& f : *written) archives += f.size() > 4 && f.ends_with(".pex");
    std::printf("mkdata: %zu data-set files, %zu archives and %zu loose files in %s (%.0f ms)\n",
                tree.files.size(), archives, written->size() - archives, argv[1], ms);
    return 0;
}
