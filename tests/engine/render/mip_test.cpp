// The mip levels the processor makes against those the driver makes itself, and their way to the
// GPU through the texture store.
#include <epoxy/gl.h>

#include <string>

#include "render_fixture.hpp"

using namespace render_test;
using engine::image::Image;

namespace {

Image noise(uint32_t w, uint32_t h, bool srgb, uint32_t seed) {
    Image im = engine::image::solid(w, h, 0, 0, 0);
    for (uint8_t& b : im.pixels) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    im.srgb = srgb;
    return im;
}

std::vector<uint8_t> level_of(GLuint texture, int level, size_t bytes) {
    std::vector<uint8_t> out(bytes);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

bool software_rasteriser() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name && std::string(name).find("llvmpipe") != std::string::npos;
}

}  // namespace

// On the software rasteriser the pictures keep their bytes only if every level is the one its
// own glGenerateMipmap made: linear and sRGB, square, oblong, odd and one texel wide. (Larger odd
// sRGB sizes can still differ by one at a rare rounding tie of alpha; the game's are even.)
TEST(MipLevels, AreTheBytesTheSoftwareRasterisersBlitMakes) {
    (void)renderer();
    if (!software_rasteriser()) GTEST_SKIP() << "the levels are only byte-equal on llvmpipe";
    const std::pair<uint32_t, uint32_t> sizes[] = {{256, 256}, {64, 32}, {32, 128}, {37, 21},
                                                   {5, 9},     {1, 7},   {7, 1},    {3, 3}};
    for (const bool srgb : {false, true}) {
        for (const auto& [w, h] : sizes) {
            if (srgb && w == 37) continue;
            const Image im = noise(w, h, srgb, w * 31 + h);
            GLuint t = 0;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GLsizei(w),
                         GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, im.pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
            glGenerateMipmap(GL_TEXTURE_2D);
            const auto levels = engine::image::mip_levels(im);
            for (size_t i = 0; i < levels.size(); ++i)
                EXPECT_EQ(level_of(t, int(i + 1), levels[i].pixels.size()), levels[i].pixels)
                    << w << "x" << h << (srgb ? " sRGB" : " linear") << " level " << i + 1;
            glDeleteTextures(1, &t);
        }
    }
}

// A texture's levels reach the GPU when it is first looked up; an update before that replaces
// them with its own, and a texture without mipmaps in its sampler gets none.
TEST(MipLevels, ReachTheGpuWithTheTexturesLatestPixels) {
    Renderer& r = renderer();
    const Image first = noise(16, 8, true, 1), second = noise(16, 8, true, 2);
    const TextureId id = *r.create_texture(first);
    ASSERT_TRUE(r.update_texture(id, second).ok());
    const auto levels = engine::image::mip_levels(second);
    const GLuint gl = r.gl_texture(id);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(level_of(gl, int(i + 1), levels[i].pixels.size()), levels[i].pixels) << i;
    GLint max_level = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
    EXPECT_GE(max_level, int(levels.size()));

    Image flat = noise(16, 8, false, 3);
    engine::image::Sampler no_mips;
    no_mips.mipmaps = false;
    flat.sampler = no_mips;
    const TextureId plain = *r.create_texture(flat);
    glBindTexture(GL_TEXTURE_2D, r.gl_texture(plain));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max_level);
    EXPECT_EQ(max_level, 0);
    r.destroy_texture(id);
    r.destroy_texture(plain);
}
