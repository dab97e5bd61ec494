// libFuzzer target: any bytes given to the clip reader give a clip or an "ani: " error, and
// every track of a clip samples at any time.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "elu/elu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto clip = vorl::elu::parse_ani(std::span<const std::uint8_t>(data, size));
    if (!clip.ok()) {
        if (clip.error().text.rfind("ani: ", 0) != 0) std::abort();
        return 0;
    }
    for (const vorl::elu::Track& t : (*clip)->tracks) {
        for (float s : {-1.0f, 0.0f, 0.37f, (*clip)->seconds(), 1e9f, NAN}) {
            const vorl::elu::Pose p = vorl::elu::sample(t, s);
            if (!t.rotation.empty() && std::isnan(s) == false && std::isnan(p.rotation.w))
                std::abort();
        }
    }
    return 0;
}
