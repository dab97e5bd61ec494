/*
 * Builds a whole DDS file in memory: write_dds emits the header, then level appends the pixels of
 * each mipmap, and half_size shrinks the image between levels. Block formats go through block_at,
 * which gathers 16 pixels for alpha_block and color_block. Every helper only appends to the same
 * byte vector and nothing goes back to patch it, so the order of calls is the file layout. The
 * image's rgba must hold width * height * 4 bytes.
 */
#include "mkdata/dds.hpp"

#include <algorithm>
#include <array>

namespace mkdata {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<int, 4>;

// Lowest byte first whatever the host's byte order: 124 becomes 7c 00 00 00.
void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::uint16_t to565(const Rgba& c) {
    // Adding 127 before dividing by 255 rounds to the nearest step: red 128 gives 4095 / 255 = 16,
    // and 255 gives 31, so no channel spills into its neighbour.
    return static_cast<std::uint16_t>((c[0] * 31 + 127) / 255 << 11 | (c[1] * 63 + 127) / 255 << 5 |
                                      (c[2] * 31 + 127) / 255);
}
Rgba from565(std::uint16_t v) {
    const int r = v >> 11 & 31, g = v >> 5 & 63, b = v & 31;
    // Scales back to 0..255 rounding down: 31 returns to 255, 16 becomes 131.
    return {r * 255 / 31, g * 255 / 63, b * 255 / 31, 255};
}

// The 4x4 block at (bx, by); pixels past the edge repeat the last row or column.
std::array<Rgba, 16> block_at(const Image& img, int bx, int by) {
    std::array<Rgba, 16> px{};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const int sx = std::min(bx * 4 + x, img.width - 1);
            const int sy = std::min(by * 4 + y, img.height - 1);
            const std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(sy) * img.width + sx) * 4];
            px[y * 4 + x] = {p[0], p[1], p[2], p[3]};
        }
    }
    return px;
}

// Squared distance over red, green and blue; alpha is ignored. Only comparisons use it, so no root
// is needed.
int distance(const Rgba& a, const Rgba& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

// Four-colour block: two opposite corners of the colour box as end points, each pixel the nearest
// of the four palette entries. The first end point is kept the larger, as four-colour mode needs.
void color_block(Bytes& out, const std::array<Rgba, 16>& px) {
    // The bounds start inverted so that the first pixel sets both.
    Rgba lo = {255, 255, 255, 255}, hi = {0, 0, 0, 255};
    for (const Rgba& p : px) {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    // The box's diagonal must follow the colours: flip a channel that falls while the widest
    // one rises.
    int main = 0;
    for (int i = 1; i < 3; ++i) {
        if (hi[i] - lo[i] > hi[main] - lo[main]) main = i;
    }
    // Holds sums over the 16 pixels, not yet divided. Scaling each pixel by 16 below makes up for
    // that and keeps the covariance in exact integers; only its sign is used.
    int mean[3] = {0, 0, 0};
    for (const Rgba& p : px) {
        for (int i = 0; i < 3; ++i) mean[i] += p[i];
    }
    for (int i = 0; i < 3; ++i) {
        if (i == main) continue;
        int covariance = 0;
        for (const Rgba& p : px) covariance += (16 * p[i] - mean[i]) * (16 * p[main] - mean[main]);
        // With red rising 0 to 255 while green falls 255 to 0, this turns the end points from
        // black and yellow into green and red, colours the block really has.
        if (covariance < 0) std::swap(lo[i], hi[i]);
    }
    std::uint16_t c0 = to565(hi), c1 = to565(lo);
    // Swapping is harmless here because the indices are chosen afterwards, from the final order.
    if (c0 < c1) std::swap(c0, c1);
    std::uint32_t indices = 0;
    // Equal end points leave every index 0, which decodes to c0 even though the order no longer
    // selects four-colour mode.
    if (c0 != c1) {
        // The palette starts from the rounded 565 colours, not from hi and lo, so pixels are
        // matched against what the file can hold.
        const Rgba e0 = from565(c0), e1 = from565(c1);
        Rgba palette[4] = {e0, e1, {}, {}};
        for (int i = 0; i < 3; ++i) {
            palette[2][i] = (2 * e0[i] + e1[i]) / 3;
            palette[3][i] = (e0[i] + 2 * e1[i]) / 3;
        }
        for (int k = 0; k < 16; ++k) {
            int best = 0;
            for (int j = 1; j < 4; ++j) {
                if (distance(px[k], palette[j]) < distance(px[k], palette[best])) best = j;
            }
            indices |= static_cast<std::uint32_t>(best) << (2 * k);
        }
    }
    put16(out, c0);
    put16(out, c1);
    put32(out, indices);
}

// Eight-value alpha block: largest alpha first, 3-bit indices, pixel 0 in the lowest bits.
void alpha_block(Bytes& out, const std::array<Rgba, 16>& px) {
    int a0 = 0, a1 = 255;
    for (const Rgba& p : px) {
        a0 = std::max(a0, p[3]);
        a1 = std::min(a1, p[3]);
    }
    std::uint64_t bits = 0;
    if (a0 != a1) {
        int values[8] = {a0, a1};
        // Fills entries 2 to 7, running from a0 towards a1: for 255 and 0 they go from 218 down to
        // 36.
        for (int i = 1; i <= 6; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        for (int k = 0; k < 16; ++k) {
            int best = 0;
            for (int j = 1; j < 8; ++j) {
                if (std::abs(px[k][3] - values[j]) < std::abs(px[k][3] - values[best])) best = j;
            }
            bits |= static_cast<std::uint64_t>(best) << (3 * k);
        }
    }
    out.push_back(static_cast<std::uint8_t>(a0));
    out.push_back(static_cast<std::uint8_t>(a1));
    // Sixteen 3-bit indices fill 48 bits, hence six bytes of the 64-bit value.
    for (int i = 0; i < 6; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void level(Bytes& out, const Image& img, DdsFormat format) {
    if (format == DdsFormat::Bgra) {
        for (std::size_t i = 0; i < img.rgba.size(); i += 4) {
            out.push_back(img.rgba[i + 2]);
            out.push_back(img.rgba[i + 1]);
            out.push_back(img.rgba[i + 0]);
            out.push_back(img.rgba[i + 3]);
        }
        return;
    }
    // Rounds up so that a partial block still gets written: width 5 takes two blocks, width 1
    // takes one.
    for (int by = 0; by < (img.height + 3) / 4; ++by) {
        for (int bx = 0; bx < (img.width + 3) / 4; ++bx) {
            const std::array<Rgba, 16> px = block_at(img, bx, by);
            // In DXT5 the alpha half comes before the colour half. DXT1 skips it, so its pixels
            // all come out opaque.
            if (format == DdsFormat::Dxt5) alpha_block(out, px);
            color_block(out, px);
        }
    }
}

}  // namespace

Image half_size(const Image& img) {
    Image out;
    out.width = std::max(1, img.width / 2);
    out.height = std::max(1, img.height / 2);
    out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0, n = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // Clamping lets a side of 1 supply the same row or column twice, so n is 4
                        // in every case.
                        const int sx = std::min(x * 2 + dx, img.width - 1);
                        const int sy = std::min(y * 2 + dy, img.height - 1);
                        sum += img.rgba[(static_cast<std::size_t>(sy) * img.width + sx) * 4 + c];
                        ++n;
                    }
                }
                out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + n / 2) / n);
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> write_dds(const Image& image, DdsFormat format, bool mipmaps) {
    const bool compressed = format != DdsFormat::Bgra;
    std::uint32_t levels = 1;
    // Halves as half_size does, so the count matches the images made below: 8x2, 4x1, 2x1, 1x1
    // gives 4 levels.
    for (int w = image.width, h = image.height; mipmaps && (w > 1 || h > 1); ++levels) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    const std::uint32_t block_bytes = format == DdsFormat::Dxt1 ? 8 : 16;
    const auto w = static_cast<std::uint32_t>(image.width),
               h = static_cast<std::uint32_t>(image.height);

    Bytes out = {'D', 'D', 'S', ' '};
    put32(out, 124);
    put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (mipmaps ? 0x20000 : 0) | (compressed ? 0x80000 : 0x8));
    put32(out, h);
    put32(out, w);
    // Size of the top level when compressed, otherwise bytes per row; the flags above must agree.
    // A 5x5 image gives 2 * 2 * 8 = 32 for DXT1 and 20 for BGRA.
    put32(out,
          compressed ? std::max(1u, (w + 3) / 4) * std::max(1u, (h + 3) / 4) * block_bytes : w * 4);
    put32(out, 0);  // depth
    put32(out, mipmaps ? levels : 0);
    for (int i = 0; i < 11; ++i) put32(out, 0);
    // Pixel format.
    put32(out, 32);
    if (compressed) {
        put32(out, 0x4);  // four-character code
        out.insert(out.end(), {'D', 'X', 'T',
                               static_cast<std::uint8_t>(format == DdsFormat::Dxt1 ? '1' : '5')});
        // Stands in for the bit count and four masks of the other branch, keeping the header at
        // 128 bytes either way.
        for (int i = 0; i < 5; ++i) put32(out, 0);
    } else {
        put32(out, 0x40 | 0x1);  // RGB with alpha
        put32(out, 0);
        put32(out, 32);
        // Masks apply to a little-endian 32-bit pixel, so blue at 0x000000ff is the first byte,
        // matching the order level writes.
        put32(out, 0x00ff0000);
        put32(out, 0x0000ff00);
        put32(out, 0x000000ff);
        put32(out, 0xff000000);
    }
    put32(out, 0x1000 | (mipmaps ? 0x8 | 0x400000 : 0));  // texture, complex, mipmap
    for (int i = 0; i < 4; ++i) put32(out, 0);            // caps 2-4, reserved

    Image current = image;
    for (std::uint32_t i = 0; i < levels; ++i) {
        level(out, current, format);
        // Each level is made from the previous one, and none is computed after the last.
        if (i + 1 < levels) current = half_size(current);
    }
    return out;
}

}  // namespace mkdata
