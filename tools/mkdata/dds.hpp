#pragma once
// A small DDS writer: DXT1, DXT5 or uncompressed 32-bit BGRA, with an optional mipmap chain.
// The layout is the standard public one (128-byte header, blocks or rows after it).
#include <cstdint>
#include <vector>

namespace mkdata {

// 8-bit RGBA pixels, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

enum class DdsFormat { Dxt1, Dxt5, Bgra };

std::vector<std::uint8_t> write_dds(const Image& image, DdsFormat format, bool mipmaps = false);

// Half the size (at least 1), each pixel the mean of the ones it covers.
Image half_size(const Image& image);

}  // namespace mkdata
