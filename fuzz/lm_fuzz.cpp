// Feeds arbitrary bytes to the lightmap reader. A file it accepts, joined to a geometry of the
// same counts, must be written back byte for byte.
// Run: build/<folder>/lm_fuzz -max_total_time=300 CORPUS_DIR
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "map/map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorl;
    auto lightmaps = map::parse_lm(std::span<const std::uint8_t>(data, size));
    if (!lightmaps) return 0;
    map::Map m;
    m.polygons.resize(lightmaps->polygon_lightmaps.size());
    m.vertices.resize(lightmaps->uvs.size());
    if (!map::apply_lightmaps(std::move(*lightmaps), m).ok()) __builtin_trap();
    if (m.lightmaps.empty()) return 0;  // nothing to write back
    const pex::Bytes again = map::write_lm(m);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
    return 0;
}
