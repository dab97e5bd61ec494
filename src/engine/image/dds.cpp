// DDS: a 128-byte header ("DDS " and a 124-byte description) followed by the mip levels, the
// largest first. We decode the top level of DXT1/DXT3/DXT5 block images and of uncompressed
// images described by bit masks.
#include <bit>
#include <cstring>

#include "engine/image/image.hpp"
#include "engine/log.hpp"

namespace engine::image {

namespace {

constexpr uint32_t kAlphaPixels = 0x1;
constexpr uint32_t kFourCc = 0x4;
constexpr uint32_t kRgb = 0x40;
constexpr uint32_t kLuminance = 0x20000;
constexpr uint32_t kAlphaOnly = 0x2;
constexpr size_t kHeaderBytes = 128;

// Reads little-endian bytes whatever the host's order. The top byte is cast first because shifting
// it by 24 as a signed int could reach the sign bit.
uint32_t u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t u16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
constexpr uint32_t fourcc(const char (&s)[5]) {
    return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

// One decoded texel. Its four bytes are copied straight into Image::pixels, so their order and
// size must stay as they are.
struct Rgba {
    uint8_t r, g, b, a;
};

// Widens each channel by repeating its top bits in the low ones, so that the full range is
// reached: 31 becomes 248 + 7 = 255, and 16 becomes 128 + 4 = 132.
Rgba from565(uint16_t v) {
    const uint8_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
    return {uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255};
}

// The four colours of a colour block; `three` allows the 3-colour-and-transparent mode of DXT1.
void palette(const uint8_t* block, bool three, Rgba out[4]) {
    const uint16_t c0 = u16(block), c1 = u16(block + 2);
    out[0] = from565(c0);
    out[1] = from565(c1);
    auto mix = [&](int w0, int w1, int d) {
        return Rgba{uint8_t((out[0].r * w0 + out[1].r * w1) / d),
                    uint8_t((out[0].g * w0 + out[1].g * w1) / d),
                    uint8_t((out[0].b * w0 + out[1].b * w1) / d), 255};
    };
    // The order of the two stored colours selects the mode. With red 255 and 0, the four-colour
    // mode gives 170 and 85; the other gives 127 and a transparent black. DXT3 and DXT5 pass
    // `three` as false, so they get four colours in either order.
    if (c0 > c1 || !three) {
        out[2] = mix(2, 1, 3);
        out[3] = mix(1, 2, 3);
    } else {
        out[2] = mix(1, 1, 2);
        out[3] = {0, 0, 0, 0};
    }
}

enum class Codec { Dxt1, Dxt3, Dxt5 };

// Expands one block to 16 texels, row by row from the top left. DXT1 blocks are 8 bytes of colour;
// the others put 8 bytes of alpha in front, which then replaces the palette's alpha.
void decode_block(Codec codec, const uint8_t* block, Rgba out[16]) {
    const uint8_t* colour = codec == Codec::Dxt1 ? block : block + 8;
    Rgba pal[4];
    palette(colour, codec == Codec::Dxt1, pal);
    const uint32_t indices = u32(colour + 4);
    // Two bits per texel, the lowest pair first.
    for (int i = 0; i < 16; ++i) out[i] = pal[(indices >> (2 * i)) & 3];

    if (codec == Codec::Dxt3) {
        for (int i = 0; i < 16; ++i) {
            // Four bits per texel, low half of the byte first; times 17 maps 15 to 255.
            const uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
            out[i].a = uint8_t(nibble * 17);
        }
    } else if (codec == Codec::Dxt5) {
        const int a0 = block[0], a1 = block[1];
        uint8_t alpha[8] = {uint8_t(a0), uint8_t(a1)};
        // Here too the order picks the mode. Endpoints 255 and 0 give six steps between them, the
        // first being 6 * 255 / 7 = 218. Endpoints 0 and 255 give four steps, the first 51, and
        // leave places for exact 0 and 255. Equal endpoints take the second branch.
        if (a0 > a1) {
            for (int i = 1; i <= 6; ++i) alpha[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
        } else {
            for (int i = 1; i <= 4; ++i) alpha[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
            alpha[6] = 0;
            alpha[7] = 255;
        }
        // The 16 three-bit indices fill 48 bits and cross byte borders, so the six bytes are
        // joined before they are split.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i) out[i].a = alpha[(bits >> (3 * i)) & 7];
    }
}

// A channel from a masked pixel value, scaled to 0..255.
uint8_t channel(uint32_t value, uint32_t mask) {
    // Besides giving absent channels a value, this avoids a division by zero below.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const uint32_t max = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    // Adding half of max rounds to nearest. For mask 0x7C00 and a field of 16, max is 31 and the
    // result is (4080 + 15) / 31 = 132. The 64-bit product leaves room for a mask of all 32 bits.
    return uint8_t((uint64_t(v) * 255 + max / 2) / max);
}

}  // namespace

Result<Image> decode_dds(std::span<const uint8_t> bytes, std::string_view name, bool srgb) {
    auto bad = [&](std::string_view why) { return invalid_data(str(name, ": ", why)); };
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), "DDS ", 4) != 0)
        return bad("not a DDS file or truncated header");
    const uint8_t* h = bytes.data() + 4;
    if (u32(h) != 124 || u32(h + 72) != 32) return bad("bad DDS header size");
    const uint32_t height = u32(h + 8), width = u32(h + 12);
    // Tested before any size arithmetic or allocation, as both sides come straight from the file.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t(width) * height > kMaxPixels)
        return bad(str("unsupported DDS size ", width, "x", height));
    const uint8_t* pf = h + 72;
    const uint32_t flags = u32(pf + 4), four = u32(pf + 8), bits = u32(pf + 12);
    const uint32_t rmask = u32(pf + 16), gmask = u32(pf + 20), bmask = u32(pf + 24);
    const uint32_t amask = u32(pf + 28);

    const std::span<const uint8_t> data = bytes.subspan(kHeaderBytes);
    Image image;
    image.width = width;
    image.height = height;
    image.srgb = srgb;

    if (flags & kFourCc) {
        Codec codec;
        if (four == fourcc("DXT1")) {
            // DXT2 shares its block layout with DXT3, as DXT4 does with DXT5, so each pair uses
            // one decoder.
            codec = Codec::Dxt1;
        } else if (four == fourcc("DXT3") || four == fourcc("DXT2")) {
            codec = Codec::Dxt3;
        } else if (four == fourcc("DXT5") || four == fourcc("DXT4")) {
            codec = Codec::Dxt5;
        } else {
            const char cc[5] = {char(four), char(four >> 8), char(four >> 16), char(four >> 24), 0};
            return Error(ErrorKind::Unsupported,
                         str(name, ": unsupported DDS compression \"", cc, "\""));
        }
        const size_t block_bytes = codec == Codec::Dxt1 ? 8 : 16;
        // Partial blocks are stored whole: a width of 5 takes (5 + 3) / 4 = 2 blocks.
        const size_t bw = (width + 3) / 4, bh = (height + 3) / 4;
        if (data.size() < bw * bh * block_bytes) return bad("truncated DDS pixel data");
        image.pixels.resize(size_t(width) * height * 4);
        Rgba texels[16];
        for (size_t by = 0; by < bh; ++by) {
            for (size_t bx = 0; bx < bw; ++bx) {
                decode_block(codec, data.data() + (by * bw + bx) * block_bytes, texels);
                for (size_t i = 0; i < 16; ++i) {
                    const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    // Drops the padding texels of edge blocks; at width 5, the second block keeps
                    // only its first column.
                    if (x >= width || y >= height) continue;
                    std::memcpy(&image.pixels[(y * width + x) * 4], &texels[i], 4);
                }
            }
        }
        return image;
    }

    if (!(flags & (kRgb | kLuminance | kAlphaOnly)) ||
        (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return Error(ErrorKind::Unsupported, str(name, ": unsupported DDS pixel format"));
    const size_t step = bits / 8;
    // Dividing avoids an overflowing product. A 3x2 image at 24 bits needs 18 bytes: 17 / 3 / 3
    // gives 1 row and is refused, 18 gives 2. Rows are taken as tightly packed.
    if (data.size() / step / width < height) return bad("truncated DDS pixel data");
    // Both a flag and a mask are required; otherwise the image is opaque.
    const bool has_alpha = (flags & (kAlphaPixels | kAlphaOnly)) && amask != 0;
    image.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        const uint8_t* p = data.data() + i * step;
        uint32_t v = 0;
        // Joins the pixel's bytes, lowest first, so the masks apply to the same value at each
        // pixel size.
        for (size_t k = 0; k < step; ++k) v |= uint32_t(p[k]) << (8 * k);
        uint8_t* out = &image.pixels[i * 4];
        if (flags & kRgb) {
            out[0] = channel(v, rmask);
            out[1] = channel(v, gmask);
            out[2] = channel(v, bmask);
        } else if (flags & kLuminance) {
            // Luminance images keep their grey value under the red mask.
            out[0] = out[1] = out[2] = channel(v, rmask);
        } else {
            out[0] = out[1] = out[2] = 255;
        }
        out[3] = has_alpha ? channel(v, amask) : 255;
    }
    return image;
}

}  // namespace engine::image
