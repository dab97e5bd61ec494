/*
 * Turns file bytes into RGBA pixels, and RGBA pixels into PNG or JPEG files. decode picks a format
 * from the leading bytes or the caller's hint, hands DDS to decode_dds, and lets the other formats
 * reach stb only once check_file_size accepts them. On the way out, save_rgb picks an encoder by
 * extension; both encoders go through to_rgb, which validates the image and drops alpha, and
 * gather stb's output in memory through append_bytes. Failures travel back as Result errors.
 */
#include "engine/image/image.hpp"
#include "engine/log.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

// stb's decoders and encoders, private to this file so no other library's copy can clash.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
// The same value as kMaxSide in image.hpp. Change both together: stb applies this limit by itself,
// whatever check_file_size lets through.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "stb_image.h"
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine::image {

Image solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    Image image;
    image.width = width;
    image.height = height;
    // Widened before multiplying, so that with a 64-bit size_t a 65536 x 65536 image does not wrap
    // to 0 as it would in 32 bits.
    image.pixels.resize(size_t(width) * height * 4);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

const Image& white() {
    // Built once, on the first call, even if several threads arrive together; callers share the
    // one object.
    static const Image image = solid(1, 1, 255, 255, 255, 255);
    return image;
}

// pixels stays empty while the size is set, so mip_levels returns no levels for such an image and
// to_rgb refuses it.
Image render_target(uint32_t width, uint32_t height, bool srgb) {
    Image image;
    image.width = width;
    image.height = height;
    image.srgb = srgb;
    image.render_target = true;
    return image;
}

static std::string lower_extension(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a directory: "a.b/c" has no extension, while
    // "a.b/c.png" gives "png".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot + 1));
    // tolower is undefined for negative values other than EOF, which bytes above 127 become where
    // char is signed.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

FileKind kind_from_extension(std::string_view path) {
    const std::string ext = lower_extension(path);
    if (ext == "bmp") return FileKind::Bmp;
    if (ext == "tga") return FileKind::Tga;
    if (ext == "png") return FileKind::Png;
    if (ext == "jpg" || ext == "jpeg") return FileKind::Jpeg;
    if (ext == "dds") return FileKind::Dds;
    return FileKind::Unknown;
}

// Each test checks the length first, so empty or very short input falls through to Unknown instead
// of being read past its end.
static FileKind sniff(std::span<const uint8_t> b) {
    if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return FileKind::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return FileKind::Jpeg;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return FileKind::Bmp;
    if (b.size() >= 4 && std::memcmp(b.data(), "DDS ", 4) == 0) return FileKind::Dds;
    return FileKind::Unknown;
}

Result<Image> decode(std::span<const uint8_t> bytes, std::string_view name, FileKind hint,
                     bool srgb) {
    FileKind kind = sniff(bytes);
    // The signature wins over the hint: PNG bytes hinted as Jpeg are still treated as Png.
    if (kind == FileKind::Unknown) kind = hint;
    if (kind == FileKind::Dds) return decode_dds(bytes, name, srgb);
    if (kind == FileKind::Unknown)
        return Error(ErrorKind::Unsupported, str(name, ": unknown image format"));
    // stb takes the length as an int, so this has to come before the cast below.
    if (bytes.size() > size_t(INT_MAX)) return invalid_data(str(name, ": image file too large"));
    // Has to run before stb, which allocates according to the size in the header.
    if (auto fits = check_file_size(bytes, name, kind); !fits) return fits.error();

    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file stores; files without alpha come out opaque.
    // channels receives the file's own count.
    stbi_uc* data = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        return invalid_data(str(name, ": cannot decode image (", why ? why : "unknown", ")"));
    }
    Image image;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.srgb = srgb;
    // Copied because stb owns its buffer, which must go back through stbi_image_free.
    image.pixels.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return image;
}

// stb may deliver a file in several chunks, so each is added at the end. context is the vector the
// encoder passed along with this callback.
static void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

static Result<std::vector<uint8_t>> to_rgb(const Image& image) {
    if (image.format != Format::Rgba8) return invalid_data("pixels are not 8-bit RGBA");
    const size_t count = size_t(image.width) * image.height;
    // Zero sides need their own test, since an empty buffer would match a count of 0. A 2 x 2
    // image must hold exactly 16 bytes.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != count * 4)
        return invalid_data(str("pixel buffer of ", image.pixels.size(), " bytes does not hold ",
                                image.width, "x", image.height, " RGBA pixels"));
    // The encoders pass the sides, and for PNG the row length of width * 3, as int; dividing the
    // limit avoids overflow in the test itself.
    if (image.width > INT_MAX / 3 || image.height > INT_MAX)
        return invalid_data("image too large to encode");
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        rgb[i * 3] = image.pixels[i * 4];
        rgb[i * 3 + 1] = image.pixels[i * 4 + 1];
        rgb[i * 3 + 2] = image.pixels[i * 4 + 2];
    }
    return rgb;
}

Result<std::vector<uint8_t>> encode_png_rgb(const Image& image) {
    auto rgb = to_rgb(image);
    if (!rgb) return rgb.error();
    std::vector<uint8_t> out;
    // The last argument is the distance between rows in bytes; to_rgb packs them without padding.
    if (!stbi_write_png_to_func(append_bytes, &out, int(image.width), int(image.height), 3,
                                rgb->data(), int(image.width) * 3))
        return invalid_data("PNG encoding failed");
    return out;
}

Result<std::vector<uint8_t>> encode_jpeg_rgb(const Image& image, int quality) {
    auto rgb = to_rgb(image);
    if (!rgb) return rgb.error();
    std::vector<uint8_t> out;
    // Quality 250 becomes 100 and 0 becomes 1; stb would read a plain 0 as its own default.
    if (!stbi_write_jpg_to_func(append_bytes, &out, int(image.width), int(image.height), 3,
                                rgb->data(), std::clamp(quality, 1, 100)))
        return invalid_data("JPEG encoding failed");
    return out;
}

Result<> save_rgb(const Image& image, const std::string& path) {
    const FileKind kind = kind_from_extension(path);
    // A placeholder error: the branches either replace it or return.
    Result<std::vector<uint8_t>> bytes = Error{};
    if (kind == FileKind::Png) {
        bytes = encode_png_rgb(image);
    } else if (kind == FileKind::Jpeg) {
        bytes = encode_jpeg_rgb(image);
    } else {
        return Error(ErrorKind::Unsupported,
                     str("no image format for the extension \"", lower_extension(path), "\""));
    }
    if (!bytes) return bytes.error();

    // Opened only after encoding succeeded, because "wb" empties an existing file at once.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return Error(ErrorKind::Io, str(path, ": ", std::strerror(errno)));
    const size_t written = std::fwrite(bytes->data(), 1, bytes->size(), file);
    // Closing flushes buffered bytes, so a full disk may show up only here. It comes before the
    // check so that the file is closed after a short write too.
    const bool closed = std::fclose(file) == 0;
    if (written != bytes->size() || !closed)
        return Error(ErrorKind::Io, str(path, ": write failed"));
    return {};
}

}  // namespace engine::image
