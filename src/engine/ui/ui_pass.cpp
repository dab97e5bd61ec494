/*
 * Draws a DrawList with OpenGL, one quad per command, with the command's data repeated on the four
 * vertices. UiPass::create builds the box programs and buffers, and set_image and remove_image
 * maintain textures by image id. UiPass::draw then uploads atlas pages, ramps, materials and
 * vertices before draw_runs walks the commands in list order, merging neighbours that can share a
 * draw call. Shaders put out premultiplied colour, and later commands blend over earlier ones
 * without a depth test. The GL objects live in UiPass::State until the destructor, so the same GL
 * context must be current throughout.
 */
#include "engine/ui/ui_pass.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/log.hpp"
#include "engine/render/storage/program_storage.hpp"
#include "engine/ui/text_atlas.hpp"

namespace engine::ui {

namespace {

// One vertex: ten vec4 attributes, the command's data repeated on its four corners.
struct Vertex {
    // The members follow attribute locations 0 to 9 and hold nothing but floats: upload_vertices
    // copies a plain float table over the struct, and create derives each offset from the
    // attribute's index.
    float pos_local[4];  // target px, box-local px
    float size_blur_kind[4];
    float color[4];
    float border_color[4];
    float border[4];
    float radius[4];
    // Linear: direction in xy, scale in z. With direction (1, 0) and scale 1/200, a box 200 wide
    // runs from t = 0 at its left edge to 1 at its right. Radial: centre in xy, a scale per axis
    // in zw.
    float gradient[4];
    float uv[4];
    float tiles_row[4];  // tiles x, y, ramp row (or -1), radial flag
    // Left, top, right and bottom in target pixels; the left and top edges are inside, the right
    // and bottom ones outside.
    float clip[4];
};
constexpr int kAttributes = 10;

// Maps target pixels, y down, to clip space: on a target 800 wide, x = 200 becomes -0.5, and y = 0
// becomes 1, or -1 when flipped. Local positions are measured from the box's centre, while `uv`
// runs from 0 to 1 over the box itself. It passes those limits a little on the enlarged quad: a
// box 100 wide with 1 pixel of room starts at -0.01.
constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec4 a_pos_local;
layout(location = 1) in vec4 a_size_blur_kind;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_border_color;
layout(location = 4) in vec4 a_border;
layout(location = 5) in vec4 a_radius;
layout(location = 6) in vec4 a_gradient;
layout(location = 7) in vec4 a_uv;
layout(location = 8) in vec4 a_tiles_row;
layout(location = 9) in vec4 a_clip;
uniform vec2 u_target;
uniform float u_flip_y;  // 1: the target stores its top row first (the renderer's images)
out vec2 v_local;
out vec2 v_target;
out vec2 uv;
flat out vec2 box_size;
flat out vec4 v_size_blur_kind;
flat out vec4 v_color;
flat out vec4 v_border_color;
flat out vec4 v_border;
flat out vec4 v_radius;
flat out vec4 v_gradient;
flat out vec4 v_uv;
flat out vec4 v_tiles_row;
flat out vec4 v_clip;
void main() {
    vec2 p = a_pos_local.xy;
    float y = 1.0 - p.y / u_target.y * 2.0;
    gl_Position = vec4(p.x / u_target.x * 2.0 - 1.0, u_flip_y > 0.5 ? -y : y, 0.0, 1.0);
    v_local = a_pos_local.zw;
    v_target = p;
    box_size = a_size_blur_kind.xy;
    uv = (a_pos_local.zw + 0.5 * box_size) / max(box_size, vec2(1e-6));
    v_size_blur_kind = a_size_blur_kind;
    v_color = a_color;
    v_border_color = a_border_color;
    v_border = a_border;
    v_radius = a_radius;
    v_gradient = a_gradient;
    v_uv = a_uv;
    v_tiles_row = a_tiles_row;
    v_clip = a_clip;
}
)";

// Shared by the box program and the material wrapper.
constexpr const char* kFragmentCommon = R"(#version 330 core
in vec2 v_local;
in vec2 v_target;
in vec2 uv;
flat in vec2 box_size;
flat in vec4 v_size_blur_kind;
flat in vec4 v_color;
flat in vec4 v_border_color;
flat in vec4 v_border;
flat in vec4 v_radius;
flat in vec4 v_gradient;
flat in vec4 v_uv;
flat in vec4 v_tiles_row;
flat in vec4 v_clip;
out vec4 out_color;

// Signed distance to a box with corner radii (top-left, top-right, bottom-right, bottom-left),
// y down.
float ui_rounded_box(vec2 p, vec2 half_size, vec4 r) {
    float rad = p.x > 0.0 ? (p.y > 0.0 ? r.z : r.y) : (p.y > 0.0 ? r.w : r.x);
    vec2 q = abs(p) - half_size + rad;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - rad;
}
bool ui_clipped() {
    return v_target.x < v_clip.x || v_target.y < v_clip.y || v_target.x >= v_clip.z ||
           v_target.y >= v_clip.w;
}
float ui_coverage(float d, float blur) {
    return blur > 0.0 ? 1.0 - smoothstep(-blur, blur, d) : clamp(0.5 - d, 0.0, 1.0);
}
)";

// One program per kind of command (Variant): a software rasteriser runs every branch a pixel
// does not take, so each program holds only its kind's work. GLYPH: a glyph's coverage. Else a
// box filled by RAMP (a gradient row), IMAGE (a texture; a box of the white image needs none:
// its texel is 1), optionally with a BORDER.
constexpr const char* kBoxFragment = R"(
uniform sampler2D u_image;
uniform sampler2D u_ramps;
uniform bool u_mask;
uniform float u_ramp_rows;
const float RAMP_WIDTH = 512.0;

void main() {
    if (ui_clipped()) discard;
    vec2 half_size = box_size * 0.5;
#ifdef GLYPH
    float a = texture(u_image, mix(v_uv.xy, v_uv.zw, uv)).r * v_color.a;
    out_color = vec4(v_color.rgb * a, a);
    if (a == 0.0) discard;  // adds nothing: the target keeps its pixel, unblended
#else
    float d = ui_rounded_box(v_local, half_size, v_radius);
    float cover = ui_coverage(d, v_size_blur_kind.z);
    if (cover <= 0.0) discard;

    vec4 fill = v_color;
#if defined(RAMP)
    float t = v_tiles_row.w > 0.5 ? length((v_local - v_gradient.xy) * v_gradient.zw)
                                  : dot(v_local, v_gradient.xy) * v_gradient.z + 0.5;
    t = clamp(t, 0.0, 1.0);
    vec2 ramp_uv = vec2((t * (RAMP_WIDTH - 1.0) + 0.5) / RAMP_WIDTH,
                        (v_tiles_row.z + 0.5) / u_ramp_rows);
    fill *= texture(u_ramps, ramp_uv);
#elif defined(IMAGE)
    vec2 t = uv;
    if (v_tiles_row.x != 1.0) t.x = fract(uv.x * v_tiles_row.x);
    if (v_tiles_row.y != 1.0) t.y = fract(uv.y * v_tiles_row.y);
    vec4 texel = texture(u_image, mix(v_uv.xy, v_uv.zw, t));
    if (u_mask) texel = vec4(1.0, 1.0, 1.0, texel.r);
    fill *= texel;
#endif
    vec4 pm = vec4(fill.rgb * fill.a, fill.a);
#ifdef BORDER
    {
        // border: left, top, right, bottom
        vec2 inner_half = max(half_size - 0.5 * vec2(v_border.x + v_border.z, v_border.y + v_border.w), vec2(0.0));
        vec2 inner_offset = 0.5 * vec2(v_border.x - v_border.z, v_border.y - v_border.w);
        vec4 inner_r = max(v_radius - vec4(max(v_border.x, v_border.y), max(v_border.z, v_border.y),
                                           max(v_border.z, v_border.w), max(v_border.x, v_border.w)),
                           vec4(0.0));
        float inside = clamp(0.5 - ui_rounded_box(v_local - inner_offset, inner_half, inner_r), 0.0, 1.0);
        vec4 bpm = vec4(v_border_color.rgb * v_border_color.a, v_border_color.a);
        pm = mix(bpm, pm, inside);
    }
#endif
    out_color = pm * cover;
    // A pixel that adds nothing (a clear texel of an image) leaves the target as it is: a
    // software rasteriser then skips its blend, which decodes and encodes the sRGB target.
    if (out_color == vec4(0.0)) discard;
#endif
}
)";

// The box program's variants: kGlyph alone, or a fill (kRamp, kImage or neither) with or
// without kBorder.
enum Variant : uint8_t { kGlyph = 0, kPlain = 1, kRamp = 2, kImage = 3, kBorder = 4 };
// The low two bits pick the fill and bit 2 adds the border, giving 0 to 7. Value 4, a glyph with a
// border, has a slot in the array but is not built.
constexpr size_t kVariants = 8;

std::string variant_defines(size_t v) {
    if (v == kGlyph) return "#define GLYPH\n";
    std::string d;
    // The mask strips the border bit: variant 6 is kRamp with kBorder and yields both defines,
    // while kPlain adds none.
    if ((v & 3) == kRamp) d += "#define RAMP\n";
    if ((v & 3) == kImage) d += "#define IMAGE\n";
    if (v & kBorder) d += "#define BORDER\n";
    return d;
}

// A material's own main() is renamed and called after the clip test; its straight-alpha
// output is premultiplied and cut to the rounded box.
constexpr const char* kMaterialPrefix = "\n#define main ui_material_main\n";
// Follows the material's source. The #undef must come first, or this main() would be renamed as
// well. As kFragmentCommon already opens with #version, which GLSL accepts only at the start, a
// material's source must not bring its own.
constexpr const char* kMaterialSuffix = R"(
#undef main
void main() {
    if (ui_clipped()) discard;
    ui_material_main();
    float cover = ui_coverage(ui_rounded_box(v_local, box_size * 0.5, v_radius), 0.0);
    out_color = vec4(out_color.rgb * out_color.a, out_color.a) * cover;
}
)";

// A bare GL name without a destructor: copies refer to the same texture, and it must be deleted by
// hand before its record is dropped.
struct Texture {
    GLuint name = 0;
    glm::vec2 size{0};
};

// All programs go through here and so share kVertex, which means that a fragment shader must take
// its inputs as kFragmentCommon declares them. The label tells failing materials apart in the
// message.
Result<GLuint> link(const std::string& fragment, const std::string& label) {
    auto p = render::detail::link_program(kVertex, fragment);
    if (!p) return Error(ErrorKind::InvalidData, str(label, ": ", p.error().text));
    return *p;
}

}  // namespace

struct UiPass::State {
    struct Box {
        GLuint program = 0;
        // A uniform that a variant does not use keeps location -1, which GL ignores on upload.
        // That lets draw_runs set the same list of uniforms for each variant.
        GLint u_target = -1, u_flip_y = -1, u_image = -1, u_ramps = -1, u_mask = -1,
              u_ramp_rows = -1;
    };
    std::array<Box, kVariants> boxes;
    GLuint vao = 0, vbo = 0, ebo = 0, ubo = 0;
    GLuint ramps = 0;
    int ramp_rows = 0;
    // Number of quads the index buffer covers. It only grows, as the index pattern does not depend
    // on the commands.
    size_t index_capacity = 0;
    // Shares its GL name with the kWhiteImage entry of `images`. It stands in for textures that
    // cannot be found, and variant_of recognises it by name.
    Texture white;
    std::unordered_map<ui::ImageId, Texture> images;
    std::vector<Texture> atlas;
    struct Material {
        // The key by which compile_materials finds a material again.
        ui::MaterialSource source;
        GLuint program = 0;  // 0: failed
        GLint u_target = -1, u_flip_y = -1;
        // Kept so that each later draw using the material can report the failure without compiling
        // again.
        std::string error;
    };
    // Entries are only appended, so a slot number stays right when later sources are added.
    std::vector<Material> materials;
    // Kept between draws so that its memory is reused.
    std::vector<Vertex> vertices;
    bool has_ramps = false;
    UiPassStats stats;

    void upload_atlas(const ui::DrawList& list);
    void upload_ramps(const ui::DrawList& list);
    std::vector<size_t> compile_materials(const ui::DrawList& list);
    void upload_vertices(const ui::DrawList& list);
    GLuint texture_of(ui::ImageId id, bool& mask) const;
    size_t variant_of(const ui::DrawCmd& c, GLuint texture) const;
    Result<> build_box(size_t variant);
    void draw_runs(const ui::DrawList& list, const std::vector<size_t>& material_slot,
                   bool top_row_first, std::string& failures);
};

UiPass::UiPass() : s_(std::make_unique<State>()) {}

// Also runs when create gives up halfway. Names not yet generated are still 0, which the glDelete
// calls ignore.
UiPass::~UiPass() {
    State& s = *s_;
    for (auto& b : s.boxes) glDeleteProgram(b.program);
    for (auto& m : s.materials) glDeleteProgram(m.program);
    glDeleteVertexArrays(1, &s.vao);
    GLuint buffers[3] = {s.vbo, s.ebo, s.ubo};
    glDeleteBuffers(3, buffers);
    glDeleteTextures(1, &s.ramps);
    // The same texture is listed in `images` too; GL ignores names that no longer exist, so its
    // second deletion below has no effect.
    glDeleteTextures(1, &s.white.name);
    for (auto& [id, t] : s.images) glDeleteTextures(1, &t.name);
    for (auto& t : s.atlas) glDeleteTextures(1, &t.name);
}

const UiPassStats& UiPass::stats() const {
    return s_->stats;
}

Result<std::unique_ptr<UiPass>> UiPass::create() {
    if (epoxy_gl_version() < 33) return Error(ErrorKind::Unsupported, "ui pass: OpenGL 3.3 needed");
    std::unique_ptr<UiPass> pass(new UiPass());
    State& s = *pass->s_;
    // Every variant compiles, or the pass is not made.
    for (size_t v = 0; v < kVariants; ++v)
        if (v != (kGlyph | kBorder))
            if (auto built = s.build_box(v); !built) return built.error();

    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glGenBuffers(1, &s.ebo);
    glGenBuffers(1, &s.ubo);
    // The vertex array must be bound before the index buffer, because it records that binding
    // along with the attribute layout. upload_vertices and draw_runs rely on this and bind only
    // the vertex array.
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ebo);
    for (int i = 0; i < kAttributes; ++i) {
        glEnableVertexAttribArray(GLuint(i));
        // Each attribute is 16 bytes, so attribute 3, the border colour, starts at byte 48. The
        // call also ties the attribute to the vertex buffer bound above.
        glVertexAttribPointer(GLuint(i), 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<const void*>(size_t(i) * 4 * sizeof(float)));
    }
    glBindVertexArray(0);

    // The white texture must exist before the first draw, as texture_of falls back to it.
    if (auto r = pass->set_image(ui::kWhiteImage, image::white()); !r) return r.error();
    s.white = s.images[ui::kWhiteImage];
    // Only a name so far; it gets its storage from the first list that has gradients.
    glGenTextures(1, &s.ramps);
    return pass;
}

Result<> UiPass::set_image(ui::ImageId id, const image::Image& im) {
    // Checked before the map is touched, so a rejected image adds no entry and leaves an earlier
    // texture under this id as it was. The size is computed in size_t, since width * height * 4
    // could overflow 32 bits.
    if (im.format != image::Format::Rgba8 || im.width == 0 || im.height == 0 ||
        im.pixels.size() != size_t(im.width) * im.height * 4) {
        return Error(ErrorKind::InvalidInput, str("ui image ", id, ": not 8-bit RGBA pixels"));
    }
    Texture& t = s_->images[id];
    // A replaced image keeps its GL name, so the copy in `white` stays right even if kWhiteImage
    // is set again.
    if (!t.name) glGenTextures(1, &t.name);
    t.size = {float(im.width), float(im.height)};
    glBindTexture(GL_TEXTURE_2D, t.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With the sRGB format GL converts texels to linear when sampling; other images are used as
    // they are.
    glTexImage2D(GL_TEXTURE_2D, 0, im.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, GLsizei(im.width),
                 GLsizei(im.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, im.pixels.data());
    const image::Sampler& sm = im.sampler_or_default();
    // No mipmaps: tiles wrap inside a part of the image by fract(), which would confuse them.
    const GLint filter = sm.mag == image::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
    // The magnification filter serves both ways. GL's default for minification expects mipmaps,
    // without which the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return {};
}

void UiPass::remove_image(ui::ImageId id) {
    // The white texture has to stay, as commands without a usable texture fall back to it.
    // Removing another image makes boxes that still name it draw as plain colour.
    if (id == ui::kWhiteImage) return;
    auto it = s_->images.find(id);
    if (it == s_->images.end()) return;
    glDeleteTextures(1, &it->second.name);
    s_->images.erase(it);
}

bool UiPass::has_image(ui::ImageId id) const {
    return s_->images.count(id) != 0;
}

// The steps of a draw, in order.

// Atlas pages: uploads the new and the changed ones.
void UiPass::State::upload_atlas(const ui::DrawList& list) {
    if (list.atlas_pages) {
        auto& pages = *list.atlas_pages;
        // There are fewer pages after the glyph atlas was cleared; the surplus textures are
        // deleted before their names are dropped.
        if (atlas.size() > pages.size()) {
            for (size_t i = pages.size(); i < atlas.size(); ++i)
                glDeleteTextures(1, &atlas[i].name);
            atlas.resize(pages.size());
        }
        for (size_t i = 0; i < pages.size(); ++i) {
            // Not const although the list is: the pages are reached through a pointer, so the flag
            // cleared below is the atlas's own.
            ui::AtlasPage& page = pages[i];
            if (i >= atlas.size()) {
                atlas.push_back({});
                glGenTextures(1, &atlas[i].name);
                // A new texture is empty, so the page is uploaded even if its flag was cleared by
                // an earlier upload into another texture.
                page.dirty = true;
            }
            if (!page.dirty) continue;
            glBindTexture(GL_TEXTURE_2D, atlas[i].name);
            // Rows have one byte per pixel and no filler. Under GL's default alignment of 4, a
            // page 30 wide would be read as if its rows took 32 bytes.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, page.width, page.height, 0, GL_RED,
                         GL_UNSIGNED_BYTE, page.pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            atlas[i].size = {float(page.width), float(page.height)};
            page.dirty = false;
        }
    }
}

// Gradient ramps: one row each, float texels so dark gradients do not band.
void UiPass::State::upload_ramps(const ui::DrawList& list) {
    const int rows = list.ramp_count();
    // Tells draw_runs whether the ramp texture belongs to this list; without ramps it may hold old
    // rows or have no storage at all.
    has_ramps = rows > 0;
    if (rows > 0) {
        glBindTexture(GL_TEXTURE_2D, ramps);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, ui::kRampWidth, rows, 0, GL_RGBA, GL_FLOAT,
                     list.ramps.data());
        // Linear filtering blends along a ramp but not between ramps, because the shader samples
        // the middle of a row: row 1 of 4 is read at 0.375. The shader's RAMP_WIDTH must equal
        // ui::kRampWidth for the ends to fall on texel centres too.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // The shader divides by this, so it is at least 1.
    ramp_rows = std::max(rows, 1);
}

// Materials: compiles each source once; returns the slot of each of the list's materials.
std::vector<size_t> UiPass::State::compile_materials(const ui::DrawList& list) {
    // Translates the list's own numbering to slots in `materials`. If only A is known and the list
    // holds B and A, B is appended as slot 1 and the result is {1, 0}.
    std::vector<size_t> material_slot(list.materials.size());
    for (size_t i = 0; i < list.materials.size(); ++i) {
        const ui::MaterialSource& src = list.materials[i];
        auto it = std::find_if(materials.begin(), materials.end(),
                               [&](const State::Material& m) { return m.source == src; });
        if (it == materials.end()) {
            State::Material m;
            m.source = src;
            auto p = link(
                std::string(kFragmentCommon) + kMaterialPrefix + src.fragment + kMaterialSuffix,
                src.label);
            if (p) {
                m.program = *p;
                m.u_target = glGetUniformLocation(m.program, "u_target");
                m.u_flip_y = glGetUniformLocation(m.program, "u_flip_y");
                const GLuint block = glGetUniformBlockIndex(m.program, "Material");
                // A material without a "Material" block is accepted. Where there is one, it reads
                // binding point 0, to which draw_runs attaches the uniform buffer.
                if (block != GL_INVALID_INDEX) glUniformBlockBinding(m.program, block, 0);
            } else {
                // The entry is stored even so, with program 0, so a broken source is compiled and
                // logged once instead of at each draw.
                m.error = p.error().text;
                warn("ui", "material ", src.label, " does not compile: ", m.error);
            }
            materials.push_back(std::move(m));
            // push_back may have moved the elements, so the iterator is taken afresh.
            it = materials.end() - 1;
        }
        material_slot[i] = size_t(it - materials.begin());
    }

    return material_slot;
}

// The vertices of every command's quad, and indices for as many quads.
void UiPass::State::upload_vertices(const ui::DrawList& list) {
    vertices.clear();
    vertices.reserve(list.cmds.size() * 4);
    for (const ui::DrawCmd& c : list.cmds) {
        // A blur of 4 fades out 4 pixels beyond the edge and gets 5 of room. A sharp edge still
        // covers half a pixel outside the box and gets 1. Glyph quads do not grow, since their
        // texture coordinates must span exactly the bitmap.
        const float grow = c.blur > 0 ? c.blur + 1.0f : 1.0f;  // room for the soft edge
        const glm::vec2 h = c.size * 0.5f + glm::vec2(c.kind == ui::DrawKind::Glyph ? 0 : grow);
        const glm::vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
        for (const glm::vec2& local : corners) {
            // Only the position is transformed. The local coordinates stay in the box's own frame,
            // where the shader measures rounded corners and gradients.
            const glm::vec2 p = c.transform.apply(local);
            Vertex v{};
            const float kind = c.kind == ui::DrawKind::Glyph ? 1.0f : 0.0f;
            const float data[kAttributes][4] = {
                {p.x, p.y, local.x, local.y},
                {c.size.x, c.size.y, c.blur, kind},
                {c.color.r, c.color.g, c.color.b, c.color.a},
                {c.border_color.r, c.border_color.g, c.border_color.b, c.border_color.a},
                {c.border.x, c.border.y, c.border.z, c.border.w},
                {c.radius.x, c.radius.y, c.radius.z, c.radius.w},
                {c.gradient_params.x, c.gradient_params.y, c.gradient_params.z,
                 c.gradient_params.w},
                {c.uv_min.x, c.uv_min.y, c.uv_max.x, c.uv_max.y},
                {c.tiles.x, c.tiles.y, float(c.gradient), c.radial ? 1.0f : 0.0f},
                {c.clip.x, c.clip.y, c.clip.z, c.clip.w},
            };
            // Catches a missing or extra attribute, but not two rows in the wrong order; those
            // must be kept in step with Vertex by hand.
            static_assert(sizeof(data) == sizeof(Vertex));
            std::memcpy(&v, data, sizeof(Vertex));
            vertices.push_back(v);
        }
    }
    const size_t quads = list.cmds.size();
    // Brings back the index buffer binding as well, so the element upload below reaches `ebo`. The
    // vertex array stays bound for draw_runs.
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                 GL_STREAM_DRAW);
    // After a list of 10 quads, one of 4 reuses the indices, and one of 12 has them rebuilt for
    // 12.
    if (index_capacity < quads) {
        std::vector<uint32_t> idx(quads * 6);
        for (size_t q = 0; q < quads; ++q) {
            const uint32_t b = uint32_t(q * 4);
            // Two triangles sharing the diagonal from top-left to bottom-right; quad 2 gives 8, 9,
            // 10 and 8, 10, 11.
            const uint32_t six[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
            std::copy(six, six + 6, idx.begin() + std::ptrdiff_t(q * 6));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        index_capacity = quads;
    }
}

Result<> UiPass::State::build_box(size_t variant) {
    Box& b = boxes[variant];
    // The order matters: #version comes first in kFragmentCommon, and the defines must stand
    // before the #ifdef lines of kBoxFragment that test them.
    auto program =
        link(std::string(kFragmentCommon) + variant_defines(variant) + kBoxFragment, "ui");
    if (!program) return program.error();
    b.program = *program;
    b.u_target = glGetUniformLocation(b.program, "u_target");
    b.u_flip_y = glGetUniformLocation(b.program, "u_flip_y");
    b.u_image = glGetUniformLocation(b.program, "u_image");
    b.u_ramps = glGetUniformLocation(b.program, "u_ramps");
    b.u_mask = glGetUniformLocation(b.program, "u_mask");
    b.u_ramp_rows = glGetUniformLocation(b.program, "u_ramp_rows");
    return {};
}

// The variant that draws a command as the full program would: a box of the white texture
// (also what an unknown image or atlas page draws) multiplies its fill by 1.
size_t UiPass::State::variant_of(const ui::DrawCmd& c, GLuint texture) const {
    // A glyph ignores any border or gradient in its command, so the impossible mix of kGlyph and
    // kBorder cannot arise.
    if (c.kind == ui::DrawKind::Glyph) return kGlyph;
    // A gradient takes precedence over an image, which is then not sampled. A box with gradient 0
    // and a left border of 2 gives kRamp with kBorder, which is 6.
    size_t v = c.gradient >= 0 ? kRamp : texture == white.name ? kPlain : kImage;
    if (c.border.x > 0 || c.border.y > 0 || c.border.z > 0 || c.border.w > 0) v |= kBorder;
    return v;
}

GLuint UiPass::State::texture_of(ui::ImageId id, bool& mask) const {
    mask = false;
    if (ui::is_atlas_page(id)) {
        const size_t page = size_t(id - ui::kAtlasPageBase);
        // Atlas pages store coverage in the red channel, so a box showing one must use it as alpha
        // instead of as a colour.
        mask = true;
        // Looks at the textures made by upload_atlas, which therefore has to run before the
        // commands are drawn.
        return page < atlas.size() ? atlas[page].name : white.name;
    }
    auto it = images.find(id);
    return it == images.end() ? white.name : it->second.name;
}

// Runs of commands that share a program and a texture, one draw call each; the failures of
// materials that do not compile are gathered.
void UiPass::State::draw_runs(const ui::DrawList& list, const std::vector<size_t>& material_slot,
                              bool top_row_first, std::string& failures) {
    const size_t quads = list.cmds.size();
    size_t i = 0;
    while (i < quads) {
        const ui::DrawCmd& first = list.cmds[i];
        size_t end = i + 1;
        if (first.kind == ui::DrawKind::Material) {
            // Material numbers start at 1. For 0 the subtraction becomes a huge value in the
            // unsigned comparison, so it fails the bound like any number past the end.
            const size_t slot = first.material - 1 < material_slot.size()
                                    ? material_slot[first.material - 1]
                                    : SIZE_MAX;
            if (slot == SIZE_MAX || !materials[slot].program) {
                // An error text is added once, however many commands use the material. A command
                // with an unknown material number is skipped without a message.
                if (slot != SIZE_MAX && failures.find(materials[slot].error) == std::string::npos)
                    failures += materials[slot].error;
                i = end;
                continue;
            }
            // Material commands are drawn one at a time, because each brings its own uniform
            // bytes.
            const State::Material& m = materials[slot];
            glUseProgram(m.program);
            glUniform2f(m.u_target, list.target_size.x, list.target_size.y);
            glUniform1f(m.u_flip_y, top_row_first ? 1.0f : 0.0f);
            glBindBuffer(GL_UNIFORM_BUFFER, ubo);
            // Never an empty block: std140 blocks are at least 16 bytes.
            std::vector<uint8_t> bytes(std::max<size_t>(first.uniform_size, 16), 0);
            // A range that reaches past the list's uniforms is not copied, and the material then
            // sees zeros. The sum is made in size_t so that it cannot wrap in 32 bits.
            if (size_t(first.uniform_offset) + first.uniform_size <= list.uniforms.size()) {
                std::memcpy(bytes.data(), list.uniforms.data() + first.uniform_offset,
                            first.uniform_size);
            }
            // New storage for each command: draws already issued keep the bytes they were given.
            glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STREAM_DRAW);
            glBindBufferBase(GL_UNIFORM_BUFFER, 0, ubo);
        } else {
            bool mask = false;
            const GLuint tex = texture_of(first.image, mask);
            const size_t variant = variant_of(first, tex);
            // Only neighbours are merged, since reordering would change what covers what: textures
            // A, B, A take three draw calls.
            while (end < quads && list.cmds[end].kind != ui::DrawKind::Material) {
                bool m2 = false;
                const GLuint t2 = texture_of(list.cmds[end].image, m2);
                // The mask is compared as well as the texture: an atlas page out of range and the
                // white image share a texture but differ in their mask.
                if (t2 != tex || m2 != mask || variant_of(list.cmds[end], t2) != variant) break;
                ++end;
            }
            const Box& b = boxes[variant];
            glUseProgram(b.program);
            glUniform2f(b.u_target, list.target_size.x, list.target_size.y);
            glUniform1f(b.u_flip_y, top_row_first ? 1.0f : 0.0f);
            glUniform1i(b.u_image, 0);
            glUniform1i(b.u_ramps, 1);
            // The glyph program reads the red channel by itself, so the mask is set only for
            // boxes.
            glUniform1i(b.u_mask, mask && first.kind != ui::DrawKind::Glyph ? 1 : 0);
            glUniform1f(b.u_ramp_rows, float(ramp_rows));
            // Unit 1 is set first so that unit 0 is left active, the one to which later uploads
            // bind their textures.
            glActiveTexture(GL_TEXTURE1);
            // White takes the place of the ramps when the list has none, so the sampler has a
            // complete texture.
            glBindTexture(GL_TEXTURE_2D, has_ramps ? ramps : white.name);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, tex);
        }
        // The offset is in bytes: a run from command 3 up to but not including 5 draws 12 indices
        // starting at byte 72.
        glDrawElements(GL_TRIANGLES, GLsizei((end - i) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(i * 6 * sizeof(uint32_t)));
        ++stats.draws;
        i = end;
    }
}

Result<> UiPass::draw(const ui::DrawList& list, bool top_row_first) {
    // The scene's sampler objects would override the pass's own texture settings (and make its
    // textures without mipmaps incomplete).
    for (GLuint unit = 0; unit < 8; ++unit) glBindSampler(unit, 0);
    State& s = *s_;
    // Reset before the early return, so that an empty list reports zeros and not the counts of the
    // previous draw.
    s.stats = {};
    // Nothing is uploaded in this case; changed atlas pages keep their dirty flag for the next
    // draw.
    if (list.cmds.empty() || list.target_size.x <= 0 || list.target_size.y <= 0) return {};
    std::string failures;
    s.upload_atlas(list);
    s.upload_ramps(list);
    const std::vector<size_t> material_slot = s.compile_materials(list);
    s.upload_vertices(list);

    // These three switches get their earlier values back below. The blend function and the
    // viewport stay as this method sets them.
    const GLboolean had_depth = glIsEnabled(GL_DEPTH_TEST);
    const GLboolean had_cull = glIsEnabled(GL_CULL_FACE);
    const GLboolean had_blend = glIsEnabled(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The source factor is 1 because the shaders have already multiplied colour by alpha: white at
    // alpha 0.25 adds 0.25 and keeps three quarters of the target.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, GLsizei(list.target_size.x), GLsizei(list.target_size.y));

    s.draw_runs(list, material_slot, top_row_first, failures);
    // Counts the commands in the list, including materials that were skipped, whereas `draws`
    // counts the calls made.
    s.stats.quads = uint32_t(list.cmds.size());

    glBindVertexArray(0);
    glUseProgram(0);
    if (had_depth) glEnable(GL_DEPTH_TEST);
    if (had_cull) glEnable(GL_CULL_FACE);
    if (!had_blend) glDisable(GL_BLEND);
    // By now the other commands have been drawn; the error reports only the materials that were
    // left out.
    if (!failures.empty()) return Error(ErrorKind::InvalidData, failures);
    return {};
}

Result<image::Image> UiPass::draw_to_image(const ui::DrawList& list, glm::vec4 clear) {
    const GLsizei w = GLsizei(list.target_size.x), h = GLsizei(list.target_size.y);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return Error(ErrorKind::InvalidInput, "ui pass: bad target size");
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // Shared by both ways out once the objects exist. It leaves framebuffer 0 bound, not the one
    // the caller had, so a caller drawing elsewhere must bind its target again.
    auto cleanup = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    };
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        cleanup();
        return Error("ui pass: framebuffer incomplete");
    }
    glEnable(GL_FRAMEBUFFER_SRGB);
    glViewport(0, 0, w, h);
    // The target holds premultiplied colour, so the clear colour is multiplied too: white at alpha
    // 0.5 clears to 0.5 in all four channels.
    glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
    glClear(GL_COLOR_BUFFER_BIT);
    // The result is examined only at the end, so the GL objects are released and sRGB writing is
    // switched off even when a material failed.
    Result<> drawn = draw(list);

    image::Image out;
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.pixels.resize(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
    glDisable(GL_FRAMEBUFFER_SRGB);
    cleanup();
    // GL rows run bottom-up.
    const size_t row = size_t(w) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle: with 5 rows, 0 and 4 then 1 and 3 change
    // places, and row 2 stays.
    for (GLsizei y = 0; y < h / 2; ++y) {
        uint8_t* a = out.pixels.data() + size_t(y) * row;
        uint8_t* b = out.pixels.data() + size_t(h - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // A failed material costs the whole image here, although the other commands were drawn.
    if (!drawn) return drawn.error();
    return out;
}

}  // namespace engine::ui
