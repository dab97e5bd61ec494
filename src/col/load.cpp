// Reading the map's collision file through the data set.
#include <string>

#include "col/col.hpp"
#include "pex/pex.hpp"

namespace vorl::col {

engine::Result<MapCollision> load(const pex::Index& index, std::string_view map_path) {
    const std::string file = pex::normalize_path(std::string(map_path) + ".col");
    auto bytes = pex::read(index, file);
    if (!bytes) return bytes.error();
    auto collision = parse(*bytes);
    if (!collision) {
        // "col: <reason>" becomes "col: <file>: <reason>".
        engine::Error e = collision.error();
        e.text = "col: " + file + ": " + e.text.substr(5);
        return e;
    }
    return collision;
}

}  // namespace vorl::col
