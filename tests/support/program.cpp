/*
 * Reads VORL_BUILD, falling back to the compiled-in VORL_BUILD_DIR when unset or empty.
 */
#include "support/program.hpp"

#include <cstdlib>

namespace test_support {

std::string build_dir() {
    const char* b = std::getenv("VORL_BUILD");
    return b && *b ? b : VORL_BUILD_DIR;
}

}  // namespace test_support
