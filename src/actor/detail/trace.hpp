#pragma once
// Numbers as the trace lines write them.
#include <cstdio>
#include <string>

namespace vorl::actor::detail {

// `v` with that many decimals: fixed(1.234, 2) is "1.23".
inline std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace vorl::actor::detail
