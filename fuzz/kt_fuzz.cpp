// Feeds arbitrary bytes to the geometry reader. A file it accepts must be written back byte for
// byte. Run: build/<folder>/kt_fuzz -max_total_time=300 CORPUS_DIR
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "map/map.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorl;
    const std::uint32_t material_count = 3;
    auto geometry = map::parse_kt(std::span<const std::uint8_t>(data, size), material_count);
    if (!geometry) return 0;
    map::Map m;
    m.materials.resize(material_count);
    m.vertices = std::move(geometry->vertices);
    m.polygons = std::move(geometry->polygons);
    const pex::Bytes again = map::write_kt(m);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) __builtin_trap();
    return 0;
}
