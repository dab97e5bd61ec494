// What an image file must hold before its pixels are decoded: dimensions within what a texture
// may have, and at least the bytes its header's dimensions need. The decoders would otherwise
// allocate what a tiny header claims and fill what the file lacks with black.
#include <cstring>

#include "engine/image/image.hpp"
#include "engine/log.hpp"

namespace engine::image {

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The largest ratio of raw to deflated bytes that deflate can reach.
constexpr uint64_t kDeflateRatio = 1032;

struct Claim {
    uint32_t width = 0, height = 0;
    uint64_t need = 0;           // bytes the file must hold at least
    const char* what = nullptr;  // a fault found while reading the header
};

Claim bmp_claim(std::span<const uint8_t> b) {
    if (b.size() < 26) return {.what = "truncated BMP header"};
    const uint32_t offset = le32(&b[10]), info = le32(&b[14]);
    Claim c;
    uint32_t bits = 0, compression = 0;
    if (info == 12) {
        c.width = le16(&b[18]);
        c.height = le16(&b[20]);
        bits = le16(&b[24]);
    } else {
        if (b.size() < 34) return {.what = "truncated BMP header"};
        const int32_t w = int32_t(le32(&b[18])), h = int32_t(le32(&b[22]));
        c.width = w < 0 ? 0 : uint32_t(w);
        c.height = h < 0 ? uint32_t(-int64_t(h)) : uint32_t(h);  // negative: rows top-down
        bits = le16(&b[28]);
        compression = le32(&b[30]);
    }
    const uint64_t header = 14 + uint64_t(info);
    const uint64_t start = offset >= header && offset <= b.size() ? offset : header;
    // Run-length rows have no fixed size: the header is all that can be required.
    const bool packed = compression == 1 || compression == 2;
    const uint64_t row = (uint64_t(c.width) * bits + 31) / 32 * 4;
    c.need = packed ? header : start + row * c.height;
    return c;
}

Claim tga_claim(std::span<const uint8_t> b) {
    if (b.size() < 18) return {.what = "truncated TGA header"};
    Claim c;
    const uint32_t id = b[0], type = b[2], map_length = le16(&b[5]), map_bits = b[7];
    c.width = le16(&b[12]);
    c.height = le16(&b[14]);
    const uint64_t pixel = (uint64_t(b[16]) + 7) / 8;
    uint64_t at = 18 + id + (b[1] ? uint64_t(map_length) * ((map_bits + 7) / 8) : 0);
    const uint64_t count = uint64_t(c.width) * c.height;
    if (type < 9) {
        c.need = at + count * pixel;
        return c;
    }
    // Run-length packets: walk them to where the last pixel ends.
    for (uint64_t done = 0; done < count;) {
        if (at >= b.size()) return {c.width, c.height, at + 1, nullptr};
        const uint8_t head = b[at++];
        const uint64_t run = (head & 0x7F) + 1u;
        at += head & 0x80 ? pixel : run * pixel;
        done += run;
    }
    c.need = at;
    return c;
}

Claim png_claim(std::span<const uint8_t> b) {
    if (b.size() < 33 || std::memcmp(&b[12], "IHDR", 4) != 0)
        return {.what = "truncated PNG header"};
    Claim c;
    c.width = be32(&b[16]);
    c.height = be32(&b[20]);
    const uint32_t depth = b[24], type = b[25];
    const uint32_t channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
    const uint64_t raw = uint64_t(c.height) * (1 + (uint64_t(c.width) * channels * depth + 7) / 8);
    c.need = 33 + raw / kDeflateRatio;
    return c;
}

Claim jpeg_claim(std::span<const uint8_t> b) {
    // The frame header (SOF0-SOF15 but DHT, JPG and DAC) gives the size; every 8x8 block of
    // the first component costs at least one bit. Entropy-coded bytes never hold FF D9, so a file
    // without it after its first scan has lost its end.
    Claim c;
    size_t at = 2, scan = 0;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return {.what = "bad JPEG marker"};
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const size_t length = size_t(b[at + 2]) << 8 | b[at + 3];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC && at + 9 <= b.size()) {
            c.height = uint32_t(b[at + 5]) << 8 | b[at + 6];
            c.width = uint32_t(b[at + 7]) << 8 | b[at + 8];
        }
        if (marker == 0xDA) {
            scan = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    if (!scan) return {.what = "truncated JPEG header"};
    bool ended = false;
    for (size_t i = scan; i + 1 < b.size() && !ended; ++i) ended = b[i] == 0xFF && b[i + 1] == 0xD9;
    if (!ended) return {c.width, c.height, b.size() + 1, nullptr};
    c.need = scan + (uint64_t(c.width + 7) / 8) * ((c.height + 7) / 8) / 8;
    return c;
}

const char* kind_name(FileKind kind) {
    switch (kind) {
        case FileKind::Bmp:
            return "BMP";
        case FileKind::Tga:
            return "TGA";
        case FileKind::Png:
            return "PNG";
        case FileKind::Jpeg:
            return "JPEG";
        case FileKind::Dds:
            return "DDS";
        case FileKind::Unknown:
            break;
    }
    return "image";
}

}  // namespace

Result<> check_file_size(std::span<const uint8_t> bytes, std::string_view name, FileKind kind) {
    Claim c;
    switch (kind) {
        case FileKind::Bmp:
            c = bmp_claim(bytes);
            break;
        case FileKind::Tga:
            c = tga_claim(bytes);
            break;
        case FileKind::Png:
            c = png_claim(bytes);
            break;
        case FileKind::Jpeg:
            c = jpeg_claim(bytes);
            break;
        default:
            return {};
    }
    if (c.what) return invalid_data(str(name, ": ", c.what));
    if (c.width == 0 || c.height == 0)
        return invalid_data(
            str(name, ": ", kind_name(kind), " of ", c.width, "x", c.height, " pixels"));
    if (c.width > kMaxSide || c.height > kMaxSide || uint64_t(c.width) * c.height > kMaxPixels)
        return invalid_data(str(name, ": ", c.width, "x", c.height,
                                " is larger than an image may be (", kMaxSide, " a side, ",
                                kMaxPixels / (1024 * 1024), " megapixels)"));
    if (bytes.size() < c.need)
        return invalid_data(str(name, ": truncated: ", bytes.size(), " bytes are too few for a ",
                                c.width, "x", c.height, " ", kind_name(kind)));
    return {};
}

}  // namespace engine::image
