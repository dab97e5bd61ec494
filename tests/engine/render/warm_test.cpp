// The workers that build the driver's code of a frame's new draws ahead of them.
#include "engine/render/storage/program_warmer.hpp"

#include "engine/render/storage/program_storage.hpp"
#include "render_fixture.hpp"

using namespace engine::render::detail;

namespace {

GLuint plain_program() {
    static const GLuint id = [] {
        auto p = link_program(
            "#version 330 core\nlayout(location = 0) in vec3 p;\n"
            "void main() { gl_Position = vec4(p, 1.0); }\n",
            "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
        EXPECT_TRUE(p.ok()) << p.error().text;
        return p.ok() ? *p : 0u;
    }();
    return id;
}

WarmDraw draw_of(GLenum format, uint32_t samples, uint8_t blend) {
    WarmDraw d;
    d.program = plain_program();
    d.inputs = 1;
    d.format = format;
    d.samples = samples;
    d.blend = blend;
    return d;
}

}  // namespace

TEST(ProgramWarmer, MakesEachNewStateOnceAndLeavesASingleOneToTheFrame) {
    render_test::renderer();  // its context current
    ProgramWarmer warmer;
    warmer.allow(&share_current_context, 2);
    ASSERT_TRUE(warmer.active());

    const std::vector<WarmDraw> frame = {draw_of(GL_RGBA16F, 4, 0), draw_of(GL_RGBA16F, 4, 1),
                                         draw_of(GL_SRGB8_ALPHA8, 1, 2)};
    warmer.warm(frame);
    EXPECT_EQ(warmer.made(), 3u);

    // Seen states are not made again.
    warmer.warm(frame);
    EXPECT_EQ(warmer.made(), 3u);
    // A texture's kind is part of the state; the workers draw with textures of their own.
    std::vector<WarmDraw> textured = frame;
    for (WarmDraw& d : textured) d.units[0] = {GL_SRGB8_ALPHA8, 64, 32, 7, 0};
    warmer.warm(textured);
    EXPECT_EQ(warmer.made(), 6u);

    // A single new state is as quick made by the frame's own draw.
    warmer.warm({draw_of(GL_RGBA16F, 1, 0)});
    EXPECT_EQ(warmer.made(), 6u);
    // Two are made on the workers, whatever the frame holds besides.
    warmer.warm({frame[1], draw_of(GL_RGBA16F, 2, 0), draw_of(GL_RGBA16F, 2, 1)});
    EXPECT_EQ(warmer.made(), 8u);
}

TEST(ProgramWarmer, WithoutSharedContextsNothingIsMadeAhead) {
    render_test::renderer();
    ProgramWarmer warmer;
    warmer.allow(
        [] {
            return engine::Result<std::unique_ptr<engine::render::GlContext>>(
                engine::Error(engine::ErrorKind::Unsupported, "none"));
        },
        2);
    warmer.warm({draw_of(GL_RGBA16F, 4, 0), draw_of(GL_RGBA16F, 4, 1)});
    EXPECT_EQ(warmer.made(), 0u);
    EXPECT_FALSE(warmer.active());
}
