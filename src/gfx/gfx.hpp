#pragma once
// The graphics settings page: its overlay marker and the preset columns of the slider table.
// The panel, the effect pass and the plugin join this header when the module is built.
#include <array>
#include <cstdint>
#include <tuple>

namespace vorl::gfx {

// Present while the in-match graphics and sound overlay is asked for.
struct Overlay {};
// Present once this page is built. Until then a request for it is dropped at once and the pause
// panel stays.
struct Page {};

// The values of one preset column of a slider table whose rows carry `presets` (0 ORIGINAL,
// 1 ENHANCED, 2 ULTRA; higher numbers read as ULTRA), one per row in row order.
template <class Table>
std::array<float, std::tuple_size_v<Table>> preset_values(const Table& table, std::uint8_t preset) {
    const std::size_t column = preset < 3 ? preset : 2;
    std::array<float, std::tuple_size_v<Table>> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = table[i].presets[column];
    return out;
}
// The ORIGINAL column.
template <class Table>
std::array<float, std::tuple_size_v<Table>> preset_defaults(const Table& table) {
    return preset_values(table, 0);
}

}  // namespace vorl::gfx
