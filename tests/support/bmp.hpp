#pragma once
// A small 24-bit BMP file of grey texels, for lightmap and texture fixtures.
#include <cstdint>
#include <vector>

namespace test_support {

// Rows are given from the top; the file stores them bottom-up, each padded to 4 bytes.
inline std::vector<std::uint8_t> grey_bmp(const std::vector<std::vector<std::uint8_t>>& rows) {
    const std::uint32_t w = std::uint32_t(rows[0].size()), h = std::uint32_t(rows.size());
    const std::uint32_t stride = (w * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> b(54 + stride * h, 0);
    auto put32 = [&](std::size_t at, std::uint32_t x) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(x >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    b[26] = 1, b[28] = 24;
    put32(34, stride * h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) b[54 + (h - 1 - y) * stride + x * 3 + c] = rows[y][x];
    return b;
}

}  // namespace test_support
