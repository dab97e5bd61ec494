/*
 * Runs images through decoding, encoding, saving and mip level making, and compares single pixels
 * as RGBA bytes. DDS, TGA and BMP input is put together byte by byte, while PNG and JPEG input
 * mostly comes from the encoders under test, whole or then damaged. Refusals are checked by error
 * kind or by message, which has to carry the name given to the decoder. The mip tests work from
 * flat, single-row and two-by-two images whose results can be worked out by hand.
 */
#include "engine/image/image.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace engine::image;

namespace {

// A byte writer for hand-made files.
struct Bytes {
    // The file so far. The writers append to it and return the object itself, so a chain of calls
    // reads in file order.
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v) { return b.push_back(v), *this; }
    // Low byte first: u16(0xF800) appends 00 F8, and u32 builds on this by writing its low half
    // first.
    Bytes& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    // The closing zero of the string is not written, so a four-letter code fills exactly four
    // bytes.
    Bytes& text(const char* s) {
        while (*s) u8(uint8_t(*s++));
        return *this;
    }
    Bytes& zeros(size_t n) { return b.resize(b.size() + n), *this; }
};

// A DDS header; fourcc == nullptr writes an uncompressed RGB(A) format with the given masks.
Bytes dds_header(uint32_t w, uint32_t h, const char* fourcc, uint32_t bits = 0, uint32_t r = 0,
                 uint32_t g = 0, uint32_t b = 0, uint32_t a = 0) {
    Bytes d;
    // Height goes before width. The header comes to 128 bytes: 4 of magic and the 124 announced
    // right after it; the tests append pixel data directly behind.
    d.text("DDS ").u32(124).u32(0x1007).u32(h).u32(w).u32(0).u32(0).u32(1).zeros(44);
    d.u32(32);
    // Both branches write 28 bytes, so what follows starts at byte 108 either way. Without an
    // alpha mask the 0x1 bit stays unset.
    if (fourcc) {
        d.u32(0x4).text(fourcc).zeros(20);
    } else {
        d.u32(0x40 | (a ? 0x1 : 0)).u32(0).u32(bits).u32(r).u32(g).u32(b).u32(a);
    }
    d.u32(0x1000).zeros(16);
    return d;
}

// Rows are stored top first with four bytes to a pixel, so this fits 8-bit RGBA images only. x and
// y must lie inside the image, as the index is not checked.
std::array<uint8_t, 4> px(const Image& im, uint32_t x, uint32_t y) {
    const uint8_t* p = &im.pixels[(size_t(y) * im.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

using Px = std::array<uint8_t, 4>;

}  // namespace

TEST(Dds, Dxt1FourColourAndTransparentModes) {
    // Block 1: c0 = red > c1 = blue, indices 0,1,2,3 across the first row, rest 0.
    // Block 2: c0 = blue < c1 = red selects 3 colours + transparent; index 3 is transparent.
    Bytes d = dds_header(8, 4, "DXT1");
    // Indices are two bits each, lowest bits first: 0b11100100 reads as 0, 1, 2, 3 from left to
    // right. The colours are 5-6-5 bits, so 0xF800 is full red and 0x001F full blue.
    d.u16(0xF800).u16(0x001F).u32(0b11100100);
    d.u16(0x001F).u16(0xF800).u32(0b11100100);
    auto im = decode_dds(d.b, "a.dds");
    ASSERT_TRUE(im.ok()) << im.error().text;
    ASSERT_EQ(im->width, 8u);
    EXPECT_EQ(px(*im, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(*im, 1, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(*im, 2, 0), (Px{170, 0, 85, 255}));  // 2/3 red + 1/3 blue
    EXPECT_EQ(px(*im, 3, 0), (Px{85, 0, 170, 255}));
    EXPECT_EQ(px(*im, 0, 3), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(*im, 6, 0), (Px{127, 0, 127, 255}));  // half way in 3-colour mode
    // The transparent entry is black as well, so all four bytes are zero.
    EXPECT_EQ(px(*im, 7, 0), (Px{0, 0, 0, 0}));
}

TEST(Dds, Dxt3ExplicitAndDxt5InterpolatedAlpha) {
    Bytes d3 = dds_header(4, 4, "DXT3");
    // A block stores its 8 bytes of alpha before its 8 bytes of colour. Alpha takes four bits a
    // pixel, low half first, and 15 * 17 = 255.
    d3.u8(0xF0).zeros(7);  // pixel 0 alpha 0, pixel 1 alpha 15 -> 255
    d3.u16(0xFFFF).u16(0xFFFF).u32(0);
    auto im3 = decode_dds(d3.b, "b.dds");
    ASSERT_TRUE(im3.ok()) << im3.error().text;
    EXPECT_EQ(px(*im3, 0, 0), (Px{255, 255, 255, 0}));
    EXPECT_EQ(px(*im3, 1, 0), (Px{255, 255, 255, 255}));

    // a0 = 255 > a1 = 0: index 2 = (6*255 + 0) / 7 = 218; 6-alpha mode: index 6 = 0, 7 = 255.
    Bytes d5 = dds_header(8, 4, "DXT5");
    // Alpha indices are three bits each, lowest first: pixels 0, 1 and 2 get 0, 1 and 2. The ninth
    // bit written here is 0, so the value still fits in one byte, and pixel 2 takes its top bit
    // from the next byte.
    d5.u8(255).u8(0).u8(0b010'001'000).zeros(5).u16(0).u16(0).u32(0);
    // This second block covers x = 4 to 7. Its a0 is not above a1, which selects the mode with
    // fixed 0 and 255; the first two pixels get indices 6 and 7, the rest 0.
    d5.u8(0).u8(255).u8(0b111'110).u8(0).zeros(4).u16(0).u16(0).u32(0);
    auto im5 = decode_dds(d5.b, "c.dds");
    ASSERT_TRUE(im5.ok()) << im5.error().text;
    EXPECT_EQ(px(*im5, 0, 0)[3], 255);
    EXPECT_EQ(px(*im5, 1, 0)[3], 0);
    EXPECT_EQ(px(*im5, 2, 0)[3], 218);
    EXPECT_EQ(px(*im5, 4, 0)[3], 0);    // index 6
    EXPECT_EQ(px(*im5, 5, 0)[3], 255);  // index 7
    EXPECT_EQ(px(*im5, 6, 0)[3], 0);    // index 0 = a0 = 0
}

TEST(Dds, UncompressedByMasksAndOddSizes) {
    // 32-bit BGRA as written by most tools; 3x1 so the size is no multiple of 4.
    Bytes d = dds_header(3, 1, nullptr, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // The masks pick the channels out of the whole value: 0x80FF0000 has alpha 0x80 = 128 and red
    // 255. The last pixel has alpha 0 and must still keep its blue.
    d.u32(0x80FF0000).u32(0xFF00FF00).u32(0x000000FF);
    auto im = decode_dds(d.b, "d.dds");
    ASSERT_TRUE(im.ok()) << im.error().text;
    EXPECT_EQ(px(*im, 0, 0), (Px{255, 0, 0, 128}));
    EXPECT_EQ(px(*im, 1, 0), (Px{0, 255, 0, 255}));
    EXPECT_EQ(px(*im, 2, 0), (Px{0, 0, 255, 0}));

    // 16-bit 565 without alpha: alpha is opaque.
    Bytes d16 = dds_header(1, 1, nullptr, 16, 0xF800, 0x07E0, 0x001F, 0);
    d16.u16(0x07E0);
    auto im16 = decode_dds(d16.b, "e.dds");
    ASSERT_TRUE(im16.ok()) << im16.error().text;
    EXPECT_EQ(px(*im16, 0, 0), (Px{0, 255, 0, 255}));

    // A 5x5 DXT1 image needs 2x2 blocks and keeps only its own pixels.
    Bytes d5 = dds_header(5, 5, "DXT1");
    // Five pixels need two blocks a side, so four blocks of 8 bytes; the decoded image is 5 * 5 *
    // 4 = 100 bytes, without the padding pixels.
    for (int i = 0; i < 4; ++i) d5.u16(0xFFFF).u16(0).u32(0);
    auto im5 = decode_dds(d5.b, "f.dds");
    ASSERT_TRUE(im5.ok());
    EXPECT_EQ(im5->pixels.size(), 5u * 5 * 4);
}

TEST(Dds, BadFilesAreRefused) {
    Bytes full = dds_header(8, 8, "DXT5");
    // An 8x8 DXT5 image takes four blocks of 16 bytes, so this completes the file, and the copy
    // below is short by a single byte.
    full.zeros(4 * 16);
    std::vector<uint8_t> truncated(full.b.begin(), full.b.end() - 1);
    Bytes huge = dds_header(100000, 100000, "DXT1");
    Bytes zero = dds_header(0, 4, "DXT1");
    Bytes dx10 = dds_header(4, 4, "DX10");
    Bytes raw_short = dds_header(4, 4, nullptr, 32, 0xFF, 0xFF00, 0xFF0000, 0);
    // 4x4 pixels of 32 bits need 64 bytes; these 60 are one pixel short.
    raw_short.zeros(4 * 15);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"truncated blocks", truncated},
        {"header only", std::vector<uint8_t>(full.b.begin(), full.b.begin() + 128)},
        {"short header", std::vector<uint8_t>(full.b.begin(), full.b.begin() + 100)},
        {"huge", huge.b},
        {"zero width", zero.b},
        {"unknown fourcc", dx10.b},
        {"truncated raw", raw_short.b},
    };
    for (const auto& [what, bytes] : cases) {
        auto im = decode(bytes, "bad.dds", FileKind::Dds);
        ASSERT_FALSE(im.ok()) << what;
        EXPECT_NE(im.error().text.find("bad.dds"), std::string::npos) << what;
    }
}

TEST(Decode, TgaAndBmpMadeByHand) {
    // Uncompressed 24-bit TGA, 2x1, bottom-up rows, BGR.
    Bytes tga;
    // The header is 18 bytes, with no id text and no colour map, so the pixels follow at once.
    tga.u8(0).u8(0).u8(2).zeros(5).u16(0).u16(0).u16(2).u16(1).u8(24).u8(0);
    tga.u8(255).u8(0).u8(0).u8(0).u8(0).u8(255);
    auto t = decode(tga.b, "a.tga", FileKind::Tga);
    ASSERT_TRUE(t.ok()) << t.error().text;
    EXPECT_EQ(px(*t, 0, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(px(*t, 1, 0), (Px{255, 0, 0, 255}));

    // 24-bit BMP, 1x2, bottom-up: the first stored row is the bottom one.
    Bytes bmp;
    // 14 bytes of file header and 40 of info header put the pixels at byte 54. Each row is 3 bytes
    // padded to 4, hence 8 for the two rows.
    bmp.text("BM").u32(54 + 8).u32(0).u32(54);
    bmp.u32(40).u32(1).u32(2).u16(1).u16(24).u32(0).u32(8).u32(0).u32(0).u32(0).u32(0);
    bmp.u8(0).u8(255).u8(0).u8(0);  // bottom: green, padded to 4 bytes
    bmp.u8(0).u8(0).u8(255).u8(0);  // top: red
    // No kind is passed here, unlike for the TGA, which has no signature at its start to be known
    // by.
    auto b = decode(bmp.b, "a.bmp");
    ASSERT_TRUE(b.ok()) << b.error().text;
    EXPECT_EQ(px(*b, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(px(*b, 0, 1), (Px{0, 255, 0, 255}));
}

TEST(Decode, BadBytesGiveErrorsNamingTheFile) {
    // Both signatures are genuine but followed by too little to be an image, so recognising the
    // format is not enough to succeed.
    std::vector<uint8_t> png_sig = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};
    std::vector<uint8_t> jpeg_sig = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
    std::vector<uint8_t> junk = {1, 2, 3};
    for (const auto& bytes : {png_sig, jpeg_sig, junk, std::vector<uint8_t>{}}) {
        auto im = decode(bytes, "x/broken.png", FileKind::Png);
        ASSERT_FALSE(im.ok());
        EXPECT_NE(im.error().text.find("x/broken.png"), std::string::npos);
    }
    EXPECT_FALSE(decode(junk, "what", FileKind::Unknown).ok());
}

// Damaged files of every kind: each is refused with its name and what is wrong, before anything
// the size in its header claims is allocated.
TEST(Decode, DamagedFilesAreRefusedBeforeTheirPixelsAreMade) {
    const std::vector<uint8_t> png = *encode_png_rgb(solid(64, 64, 1, 2, 3));
    const std::vector<uint8_t> jpeg = *encode_jpeg_rgb(solid(64, 64, 1, 2, 3));
    // Takes its own copy, so the source stays whole for the next case. keep must not exceed the
    // size, or resize would add zeros instead of cutting.
    auto cut = [](std::vector<uint8_t> b, size_t keep) { return b.resize(keep), b; };
    // Overwrites the size in the PNG header, high byte first: width at byte 16, after the 8-byte
    // signature and the chunk's length and type, height at 20. The chunk's checksum is left as it
    // was, so the messages expected for these files have to come from the size, not the checksum.
    auto png_size = [&](uint32_t w, uint32_t h) {
        std::vector<uint8_t> b = png;
        for (int i = 0; i < 4; ++i)
            b[16 + i] = uint8_t(w >> (24 - 8 * i)), b[20 + i] = uint8_t(h >> (24 - 8 * i));
        return b;
    };
    // pixel_bytes is independent of w and h, so a header can claim far more than the file holds.
    auto bmp = [](uint32_t w, uint32_t h, size_t pixel_bytes) {
        Bytes b;
        b.text("BM").u32(uint32_t(54 + pixel_bytes)).u32(0).u32(54);
        b.u32(40).u32(w).u32(h).u16(1).u16(24).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
        return b.zeros(pixel_bytes).b;
    };
    auto tga = [](uint8_t type, uint16_t w, uint16_t h, std::vector<uint8_t> body) {
        Bytes b;
        b.u8(0).u8(0).u8(type).zeros(5).u16(0).u16(0).u16(w).u16(h).u8(24).u8(0);
        b.b.insert(b.b.end(), body.begin(), body.end());
        return b.b;
    };
    // Two RLE packets of 2x2 pixels: a run of 3 and one raw pixel.
    const std::vector<uint8_t> rle = {0x82, 9, 9, 9, 0x00, 1, 2, 3};
    // In 0x82 the high bit marks a run and the low bits hold the count less one, so 3 pixels; 0x00
    // announces one raw pixel. Decoding the sound files first shows that the builders are right
    // and that the refusals below come from the damage.
    ASSERT_TRUE(decode(tga(10, 2, 2, rle), "ok.tga", FileKind::Tga).ok());
    ASSERT_TRUE(decode(bmp(3, 2, 24), "ok.bmp").ok());  // rows of 9 bytes padded to 12

    // says is a part of the expected message. The sides show where the limit acts: 8192x8192
    // passes it and fails as truncated, 16384x16384 is refused for its size. The short files miss
    // by one byte: a 3x2 BMP needs 54 + 24 = 78 bytes and gets 77, a 2x2 TGA needs 12 bytes of
    // pixels and gets 11. Of the RLE data, 7 bytes break off inside the raw pixel and 4 end
    // cleanly after the run, one pixel short.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        FileKind hint;
        const char* says;
    } cases[] = {
        {"empty.png", {}, FileKind::Png, "truncated PNG header"},
        {"half.png", cut(png, png.size() / 2), FileKind::Png, ""},
        {"huge.png", png_size(8192, 8192), FileKind::Png, "truncated"},
        {"wide.png", png_size(20000, 8), FileKind::Png, "larger than an image may be"},
        {"zero.png", png_size(0, 64), FileKind::Png, "PNG of 0x64 pixels"},
        {"head.png", cut(png, 20), FileKind::Png, "truncated PNG header"},
        {"cut.jpg", cut(jpeg, jpeg.size() - 40), FileKind::Jpeg, "truncated"},
        {"head.jpg", cut(jpeg, 30), FileKind::Jpeg, "truncated JPEG header"},
        {"claim.bmp", bmp(8192, 8192, 0), FileKind::Bmp, "truncated: 54 bytes are too few"},
        {"giant.bmp", bmp(16384, 16384, 0), FileKind::Bmp, "16384x16384 is larger than"},
        {"short.bmp", bmp(3, 2, 23), FileKind::Bmp,
         "truncated: 77 bytes are too few for a 3x2 BMP"},
        {"claim.tga", tga(2, 8192, 8192, {}), FileKind::Tga, "truncated: 18 bytes"},
        {"short.tga", tga(2, 2, 2, std::vector<uint8_t>(11)), FileKind::Tga, "for a 2x2 TGA"},
        {"rle.tga", tga(10, 2, 2, cut(rle, 7)), FileKind::Tga, "truncated"},
        {"runs.tga", tga(10, 2, 2, cut(rle, 4)), FileKind::Tga, "truncated"},
    };
    for (const auto& c : cases) {
        auto im = decode(c.bytes, std::string("maps/x/") + c.name, c.hint);
        ASSERT_FALSE(im.ok()) << c.name;
        EXPECT_EQ(im.error().text.rfind(std::string("maps/x/") + c.name + ": ", 0), 0u)
            << im.error().text;
        EXPECT_NE(im.error().text.find(c.says), std::string::npos) << im.error().text;
    }
}

TEST(Encode, PngRoundTripDropsAlphaAndJpegIsClose) {
    // The alpha of 7 is not stored, so the pixels come back opaque.
    Image im = solid(3, 2, 10, 200, 30, 7);
    im.pixels[0] = 250;  // the top-left pixel stays at the top
    auto png = encode_png_rgb(im);
    ASSERT_TRUE(png.ok());
    auto back = decode(*png, "rt.png");
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(px(*back, 0, 0), (Px{250, 200, 30, 255}));
    EXPECT_EQ(px(*back, 2, 1), (Px{10, 200, 30, 255}));

    // JPEG loses detail, so a flat image is compared at its middle with some tolerance.
    auto jpg = encode_jpeg_rgb(solid(16, 16, 200, 100, 50));
    ASSERT_TRUE(jpg.ok());
    auto j = decode(*jpg, "rt.jpg");
    ASSERT_TRUE(j.ok());
    EXPECT_NEAR(px(*j, 8, 8)[0], 200, 6);
    EXPECT_NEAR(px(*j, 8, 8)[1], 100, 6);

    Image wrong = solid(2, 2, 0, 0, 0);
    // 15 bytes where 2x2 pixels need 16: the encoder has to compare the buffer with the size
    // before reading it.
    wrong.pixels.pop_back();
    EXPECT_FALSE(encode_png_rgb(wrong).ok());
}

TEST(Save, ChoosesFormatByExtensionAndReportsFailures) {
    const auto dir = std::filesystem::temp_directory_path() / "vorl_image_test";
    std::filesystem::create_directories(dir);
    const Image im = solid(4, 4, 1, 2, 3);
    // The extension counts in either case, and both spellings of JPEG are taken.
    for (const char* name : {"a.png", "b.JPG", "c.jpeg"}) {
        const std::string path = (dir / name).string();
        ASSERT_TRUE(save_rgb(im, path).ok()) << name;
        std::ifstream f(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration; the empty
        // braces are the end iterator.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
        auto back = decode(bytes, path);
        ASSERT_TRUE(back.ok()) << name;
        EXPECT_EQ(back->width, 4u);
    }
    const std::string no_dir = (dir / "missing" / "x.png").string();
    // Saving does not create the missing folder; the failure to open the file is reported as Io.
    EXPECT_EQ(save_rgb(im, no_dir).error().kind, engine::ErrorKind::Io);
    EXPECT_EQ(save_rgb(im, (dir / "x.gif").string()).error().kind, engine::ErrorKind::Unsupported);
    EXPECT_EQ(save_rgb(im, (dir / "noext").string()).error().kind, engine::ErrorKind::Unsupported);
    Image half;
    half.width = 2;
    half.height = 2;
    half.format = Format::Rgba16F;
    // 2x2 pixels of four 16-bit channels are 32 bytes, so the buffer fits its format and the
    // refusal can only be about the format.
    half.pixels.resize(32);
    EXPECT_EQ(save_rgb(half, (dir / "h.png").string()).error().kind,
              engine::ErrorKind::InvalidData);
    std::filesystem::remove_all(dir);
}

namespace {

Image row_image(std::vector<uint8_t> reds, bool srgb) {
    Image im = solid(uint32_t(reds.size()), 1, 0, 0, 0, 255);
    // Only red varies; green and blue stay 0 and alpha 255, so a test can follow one channel.
    for (size_t i = 0; i < reds.size(); ++i) im.pixels[i * 4] = reds[i];
    im.srgb = srgb;
    return im;
}

}  // namespace

TEST(MipLevels, HalveEachSideDownToOneByOne) {
    // The image itself is not among the levels, so 1x1 gives none. Sides are halved rounding down
    // but not below 1: 5x9 gives 2x4, 1x2, 1x1.
    const std::vector<
        std::pair<std::pair<uint32_t, uint32_t>, std::vector<std::pair<uint32_t, uint32_t>>>>
        cases = {{{1, 1}, {}},
                 {{2, 2}, {{1, 1}}},
                 {{5, 9}, {{2, 4}, {1, 2}, {1, 1}}},
                 {{1, 7}, {{1, 3}, {1, 1}}},
                 {{8, 2}, {{4, 1}, {2, 1}, {1, 1}}}};
    for (const auto& [size, expected] : cases) {
        const auto levels = mip_levels(solid(size.first, size.second, 1, 2, 3, 4));
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const MipLevel& l : levels) {
            got.emplace_back(l.width, l.height);
            EXPECT_EQ(l.pixels.size(), size_t(l.width) * l.height * 4);
        }
        EXPECT_EQ(got, expected) << size.first << "x" << size.second;
    }
    Image half = render_target(4, 4);
    half.format = Format::Rgba16F;
    // Eight bytes a pixel is the right amount for this format, so the empty result is due to the
    // format; the next image has the right format but 20 of its 64 bytes.
    half.pixels.resize(4 * 4 * 8);
    EXPECT_TRUE(mip_levels(half).empty());
    Image short_of_pixels = solid(4, 4, 0, 0, 0);
    short_of_pixels.pixels.resize(20);
    EXPECT_TRUE(mip_levels(short_of_pixels).empty());
}

// Every byte value, linear or sRGB, comes back unchanged from a flat image's levels: the sRGB
// curve's decoding and encoding undo each other.
TEST(MipLevels, AFlatImageStaysFlatInEveryLevel) {
    for (const bool srgb : {false, true}) {
        for (int v = 0; v < 256; ++v) {
            // The channels mostly differ from each other, so swapped ones would show, and 6x3 has
            // an odd side on the way down to 3x1 and 1x1.
            Image im = solid(6, 3, uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v));
            im.srgb = srgb;
            for (const MipLevel& l : mip_levels(im))
                for (size_t i = 0; i < l.pixels.size(); i += 4)
                    ASSERT_EQ(
                        (std::array{l.pixels[i], l.pixels[i + 1], l.pixels[i + 2],
                                    l.pixels[i + 3]}),
                        (std::array{uint8_t(v), uint8_t(255 - v), uint8_t(v / 2), uint8_t(v)}))
                        << "value " << v << (srgb ? " sRGB" : " linear") << " in a " << l.width
                        << "x" << l.height << " level";
        }
    }
}

// Each texel is a bilinear sample of the level above at its centre, in 256ths rounded; sRGB
// colours are mixed as light (black and white make about 188, not 128), alpha as it is.
TEST(MipLevels, SampleTheLevelAboveAtEachTexelsCentre) {
    Image square = solid(2, 2, 0, 0, 0, 255);
    const uint8_t reds[4] = {0, 255, 10, 20};
    for (int i = 0; i < 4; ++i) square.pixels[size_t(i) * 4] = reds[i];
    square.srgb = false;
    // (0 + 255) / 2 = 128 and (10 + 20) / 2 = 15, each rounded; then (128 + 15) / 2 = 72.
    EXPECT_EQ(mip_levels(square)[0].pixels[0], 72);

    // Three texels: the centre falls on the middle one. Five into two: at 1.25 - 0.5 and
    // 3.75 - 0.5, so 3/4 of the way from texel 0 to 1 and 1/4 from 3 to 4.
    EXPECT_EQ(mip_levels(row_image({10, 200, 30}, false))[0].pixels[0], 200);
    // The 7 in the middle has no weight in either result: 3/4 of 100 is 75, and 3/4 of 200 plus
    // 1/4 of 40 is 160.
    const auto five = mip_levels(row_image({0, 100, 7, 200, 40}, false));
    EXPECT_EQ(five[0].pixels[0], 75);
    EXPECT_EQ(five[0].pixels[4], 160);

    Image checker = solid(2, 2, 0, 0, 0, 0);
    // Sets all four bytes of the two pixels on one diagonal, so alpha gets the same 0 and 255 as
    // the colours and the two ways of mixing can be compared.
    for (int i : {1, 2}) std::memset(checker.pixels.data() + i * 4, 255, 4);
    const auto grey = mip_levels(checker)[0].pixels;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey[size_t(c)], 188, 1) << c;
    EXPECT_EQ(grey[3], 128);  // alpha is no colour: 0 and 255 make half
    EXPECT_EQ(mip_levels(row_image({10, 200, 30}, true))[0].pixels[0], 200);
}
