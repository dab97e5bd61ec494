#pragma once
// Image files of the sample: a small DDS writer (DXT1, DXT5 or uncompressed 32-bit BGRA, with an
// optional mipmap chain; the standard public layout: 128-byte header, blocks or rows after it)
// and the other formats by extension.
#include <cstdint>
#include <string>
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

// The image as a BMP, TGA, PNG or JPEG file by the path's extension (JPEG drops the alpha).
std::vector<std::uint8_t> encode_image(const Image& image, const std::string& path);

// Half the size (at least 1), each pixel the mean of the ones it covers.
Image half_size(const Image& image);

}  // namespace mkdata
