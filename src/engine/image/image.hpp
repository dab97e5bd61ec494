#pragma once
// Images on the CPU: 8-bit RGBA pixels, rows from the top, with the sampler the renderer uses
// for them. Decoders for BMP, TGA, PNG, JPEG and DDS; PNG and JPEG encoders.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.hpp"

namespace engine::image {

enum class AddressMode : uint8_t { Repeat, ClampToEdge, MirrorRepeat };
enum class Filter : uint8_t { Nearest, Linear };

struct Sampler {
    AddressMode address_u = AddressMode::Repeat;
    AddressMode address_v = AddressMode::Repeat;
    Filter mag = Filter::Linear;
    Filter min = Filter::Linear;
    Filter mipmap = Filter::Linear;
    bool mipmaps = true;
    uint16_t anisotropy = 1;  // 1 (off) to 16

    bool operator==(const Sampler&) const = default;
};

// The sampler of an image without one of its own.
inline constexpr Sampler default_sampler{};

enum class Format : uint8_t {
    Rgba8,    // 4 bytes a pixel
    Rgba16F,  // 8 bytes a pixel, half floats; only as a render target, never decoded
};

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::Rgba8;
    bool srgb = true;  // pixels are sRGB-encoded colours (false: linear data such as lightmaps)
    std::vector<uint8_t> pixels;     // width * height * 4 bytes, top row first
    std::optional<Sampler> sampler;  // none: the default sampler
    bool render_target = false;      // the renderer may draw into it

    size_t bytes_per_pixel() const { return format == Format::Rgba16F ? 8 : 4; }
    const Sampler& sampler_or_default() const { return sampler ? *sampler : default_sampler; }
};

// A width x height image filled with one colour.
Image solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
// The 1 x 1 opaque white image materials use when they have no texture.
const Image& white();
// An 8-bit RGBA image usable as a render target (the screenshot target). It holds no pixels on
// the CPU: its GPU copy starts as all zero bytes, and captures read that back. Sizes the GPU
// cannot draw into are refused by the renderer with an error, not allocated here.
Image render_target(uint32_t width, uint32_t height, bool srgb = true);

// One level of an image's mipmap chain: half the size of the level above (at least 1), 8-bit
// RGBA like it.
struct MipLevel {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The levels below an 8-bit image, from half its size down to 1 x 1 (none for a 1 x 1 image, a
// half-float one, or one whose pixels do not fill its size). Each level is a bilinear sample of
// the one above at its texels' centres, the same bytes a software rasteriser's filtered blit
// gives for linear images; sRGB images are mixed in linear light.
std::vector<MipLevel> mip_levels(const Image& image);

enum class FileKind : uint8_t { Unknown, Bmp, Tga, Png, Jpeg, Dds };

// The kind named by a file's extension, case-insensitive ("a/b.PNG" gives Png).
FileKind kind_from_extension(std::string_view path);

// The largest image the decoders make: at most 16384 pixels a side (what a GPU texture may
// have) and 64 megapixels (256 MiB of RGBA).
inline constexpr uint32_t kMaxSide = 16384;
inline constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

// Whether the bytes of a BMP, TGA, PNG or JPEG file can hold the image their header describes:
// a size within the bounds above, and at least the bytes that size needs (all of them for
// uncompressed pixels and run-length packets; for PNG what deflate's best ratio allows; for JPEG
// one bit per block and the end marker). The errors begin with `name`. Other kinds pass.
Result<> check_file_size(std::span<const uint8_t> bytes, std::string_view name, FileKind kind);

// Decodes the bytes of a file into 8-bit RGBA. `name` is the file name used in error texts.
// The kind comes from the bytes where they tell it (PNG, JPEG, BMP, DDS signatures) and from
// `hint` otherwise (TGA has no signature). Bad or truncated bytes, and sizes beyond the bounds
// above, give an error beginning with `name`; nothing is allocated for what a header only claims.
Result<Image> decode(std::span<const uint8_t> bytes, std::string_view name,
                     FileKind hint = FileKind::Unknown, bool srgb = true);
// DDS: DXT1, DXT3, DXT5 and uncompressed 16/24/32-bit; the top mip level only.
Result<Image> decode_dds(std::span<const uint8_t> bytes, std::string_view name, bool srgb = true);

// Encoders take 8-bit RGBA and write 8-bit RGB (alpha dropped).
Result<std::vector<uint8_t>> encode_png_rgb(const Image& image);
Result<std::vector<uint8_t>> encode_jpeg_rgb(const Image& image, int quality = 90);

// Saves as PNG (".png") or JPEG (".jpg", ".jpeg") by the extension, 8-bit RGB. Errors:
// ErrorKind::Unsupported for an extension naming no known format, InvalidData for pixels that
// cannot be converted, Io when the file cannot be written.
Result<> save_rgb(const Image& image, const std::string& path);

}  // namespace engine::image
