#include "engine/render/renderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <unordered_map>

#include "engine/embedded.hpp"
#include "engine/log.hpp"

#define VORL_RENDER_SHADER(fn) void fn();
#include "render_shader_list.inc"
#undef VORL_RENDER_SHADER

namespace engine::render {

void register_render_shaders() {
#define VORL_RENDER_SHADER(fn) fn();
#include "render_shader_list.inc"
#undef VORL_RENDER_SHADER
}

namespace {

constexpr GLuint kViewBinding = 0;
constexpr GLuint kLightsBinding = 1;
constexpr GLuint kDrawBinding = 2;
constexpr GLuint kMaterialBinding = 3;
constexpr GLuint kSkinBinding = 4;
constexpr size_t kMaxPointLights = 64;
constexpr size_t kMaxDirectionalLights = 4;
constexpr size_t kMaxJoints = 128;

// std140 mirrors of the blocks in shaders/common.glsl and standard.frag.
struct ViewBlock {
    glm::mat4 view_from_world;
    glm::mat4 clip_from_world;
    glm::mat4 clip_from_view;
    glm::vec4 camera_position;
    glm::vec4 viewport;
    glm::vec4 ambient;
    glm::vec4 fog_color;
    glm::vec4 fog_params;
    glm::vec4 misc;
};
struct LightsBlock {
    glm::vec4 point_position[kMaxPointLights];
    glm::vec4 point_color[kMaxPointLights];
    glm::vec4 directional_direction[kMaxDirectionalLights];
    glm::vec4 directional_color[kMaxDirectionalLights];
};
struct DrawBlock {
    glm::mat4 world_from_local;
    glm::mat4 normal_from_local;
};
struct StandardBlock {
    glm::vec4 base_color;
    glm::vec4 emissive;
    glm::vec4 surface;
    glm::vec4 flags;
    glm::vec4 flags2;
};

std::string_view shader_file(std::string_view name) {
    return embedded::find_text(str("embedded://vorl/render/", name));
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLenum mode = GL_TRIANGLES;
    GLsizei count = 0;
    bool indexed = false;
    bool skinned = false;
    Aabb bounds;
    uint64_t triangles = 0;
};

struct GpuTexture {
    GLuint texture = 0;
    GLuint fbo = 0;  // made on first use as a target or read-back source
    // For cameras that draw straight into it: the texture with a depth buffer.
    GLuint direct_fbo = 0, depth_rb = 0;
    uint32_t width = 0, height = 0;
    GLenum internal = GL_SRGB8_ALPHA8;
    image::Sampler sampler;
};

struct Program {
    GLuint id = 0;
    GLint flip_y = -1;
    GLint material_block_size = 0;
};

struct CustomShader {
    ShaderDesc desc;
    Program plain;
    Program skinned;
    bool skinned_failed = false;
};

// The picture a camera draws its scene into before the post-processing.
struct SceneTarget {
    uint32_t width = 0, height = 0, samples = 1;
    GLenum format = GL_RGBA16F;
    GLuint fbo = 0, color_rb = 0, depth_rb = 0;  // multisampled when samples > 1
    GLuint resolve_fbo = 0, resolve_tex = 0;
    uint64_t last_used = 0;
};

struct PostTexture {
    uint32_t width = 0, height = 0;
    GLenum format = GL_RGBA16F;
    GLuint fbo = 0, tex = 0;
    bool busy = false;
    uint64_t last_used = 0;
};

void delete_scene_target(SceneTarget& t) {
    if (t.fbo != t.resolve_fbo) glDeleteFramebuffers(1, &t.fbo);
    glDeleteFramebuffers(1, &t.resolve_fbo);
    glDeleteRenderbuffers(1, &t.color_rb);
    glDeleteRenderbuffers(1, &t.depth_rb);
    glDeleteTextures(1, &t.resolve_tex);
}

void delete_post_texture(PostTexture& t) {
    glDeleteFramebuffers(1, &t.fbo);
    glDeleteTextures(1, &t.tex);
}

struct PendingCapture {
    uint64_t id = 0;
    TextureId texture = TextureId::None;
    bool issued = false;
    GLuint pbo = 0;
    GLsync fence = nullptr;
    uint32_t width = 0, height = 0;
    std::optional<Error> error;
};

struct SamplerKey {
    image::Sampler s;
    bool operator<(const SamplerKey& o) const {
        auto t = [](const image::Sampler& x) {
            return std::tuple(x.address_u, x.address_v, x.mag, x.min, x.mipmap, x.mipmaps,
                              x.anisotropy);
        };
        return t(s) < t(o.s);
    }
};

GLenum wrap(image::AddressMode m) {
    switch (m) {
        case image::AddressMode::ClampToEdge:
            return GL_CLAMP_TO_EDGE;
        case image::AddressMode::MirrorRepeat:
            return GL_MIRRORED_REPEAT;
        default:
            return GL_REPEAT;
    }
}

glm::mat4 projection_matrix(const Projection& projection, float width, float height) {
    const float aspect = width / std::max(height, 1.0f);
    if (const auto* p = std::get_if<Perspective>(&projection))
        return glm::perspective(p->fov_y, aspect, p->near, p->far);
    const auto& o = std::get<Orthographic>(projection);
    const float visible = o.height > 0.0f ? o.height : height;
    const float h = visible * o.scale * 0.5f, w = h * aspect;
    return glm::ortho(-w, w, -h, h, o.near, o.far);
}

// Frustum planes (inward normals) of a clip-from-world matrix.
std::array<glm::vec4, 6> frustum_planes(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    return {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
}

bool outside(const std::array<glm::vec4, 6>& planes, const Aabb& local, const glm::mat4& world) {
    const glm::vec3 centre = glm::vec3(world * glm::vec4((local.min + local.max) * 0.5f, 1.0f));
    const glm::vec3 half = (local.max - local.min) * 0.5f;
    const glm::mat3 basis(world);
    const glm::vec3 extent =
        glm::abs(basis[0]) * half.x + glm::abs(basis[1]) * half.y + glm::abs(basis[2]) * half.z;
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        const float r = glm::dot(glm::abs(n), extent);
        if (glm::dot(n, centre) + p.w < -r) return true;
    }
    return false;
}

}  // namespace

struct Renderer::State {
    ErrorHandler handler;
    std::optional<std::string> stopped;

    std::unordered_map<uint32_t, GpuMesh> meshes;
    std::unordered_map<uint32_t, GpuTexture> textures;
    std::unordered_map<uint32_t, CustomShader> shaders;
    uint32_t next_mesh = 1, next_texture = 1, next_shader = 1;

    Program standard[2];  // plain, skinned
    bool standard_failed[2] = {false, false};
    Program copy, tonemap, bloom_down, bloom_up, fxaa, sharpen;
    GLuint empty_vao = 0;
    GLuint white = 0;
    GLuint ubo = 0;
    size_t ubo_capacity = 0;
    GLint ubo_align = 256;
    GLint max_texture_size = 4096;
    GLint max_samples = 4;
    bool anisotropy = false;
    std::map<SamplerKey, GLuint> samplers;
    // Owned one by one: pointers to them stay valid while more are made.
    std::vector<std::unique_ptr<SceneTarget>> scene_targets;
    std::vector<std::unique_ptr<PostTexture>> post_textures;
    std::vector<PendingCapture> captures;
    uint64_t next_capture = 1;
    uint64_t frame_number = 0;
    GLenum last_gl_error = GL_NO_ERROR;
    FrameStats stats;
    std::vector<uint8_t> blocks;  // the uniform data of the camera being drawn

    // Reports a render error to the handler; true when rendering goes on.
    bool report(const std::string& label, const std::string& message) {
        RenderError e{label, message};
        engine::error("render", e.text());
        const ErrorPolicy policy = handler ? handler(e) : ErrorPolicy::Ignore;
        if (policy == ErrorPolicy::StopRendering) stopped = e.text();
        return policy != ErrorPolicy::StopRendering;
    }

    size_t push_block(const void* data, size_t size, size_t min_size = 0) {
        const size_t offset =
            (blocks.size() + size_t(ubo_align) - 1) / size_t(ubo_align) * size_t(ubo_align);
        blocks.resize(offset + std::max({size, min_size, size_t(16)}), 0);
        if (size) std::memcpy(blocks.data() + offset, data, size);
        return offset;
    }
    void upload_blocks() {
        glBindBuffer(GL_UNIFORM_BUFFER, ubo);
        if (blocks.size() > ubo_capacity) ubo_capacity = std::max(blocks.size(), ubo_capacity * 2);
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(ubo_capacity), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(blocks.size()), blocks.data());
    }
    void bind_block(GLuint binding, size_t offset, size_t size) {
        glBindBufferRange(GL_UNIFORM_BUFFER, binding, ubo, GLintptr(offset),
                          GLsizeiptr(std::max(size, size_t(16))));
    }

    GLuint sampler(const image::Sampler& s) {
        auto [it, added] = samplers.try_emplace(SamplerKey{s}, 0);
        if (!added) return it->second;
        GLuint id = 0;
        glGenSamplers(1, &id);
        glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GLint(wrap(s.address_u)));
        glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GLint(wrap(s.address_v)));
        glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER,
                            s.mag == image::Filter::Nearest ? GL_NEAREST : GL_LINEAR);
        GLenum min = s.min == image::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
        if (s.mipmaps) {
            const bool lin = s.mipmap == image::Filter::Linear;
            if (s.min == image::Filter::Nearest)
                min = lin ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
            else
                min = lin ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        }
        glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, GLint(min));
        if (anisotropy && s.anisotropy > 1)
            glSamplerParameterf(id, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                float(std::clamp<uint16_t>(s.anisotropy, 1, 16)));
        it->second = id;
        return id;
    }

    // Binds a texture (or white) with a sampler to a unit.
    void bind_texture(GLuint unit, const TextureBinding& b) {
        glActiveTexture(GL_TEXTURE0 + unit);
        auto it = textures.find(uint32_t(b.texture));
        if (b.texture == TextureId::None || it == textures.end()) {
            glBindTexture(GL_TEXTURE_2D, white);
            glBindSampler(unit, sampler(image::default_sampler));
            return;
        }
        glBindTexture(GL_TEXTURE_2D, it->second.texture);
        glBindSampler(unit, sampler(b.sampler ? *b.sampler : it->second.sampler));
    }

    GLuint direct_fbo(GpuTexture& t) {
        if (t.direct_fbo) return t.direct_fbo;
        glGenRenderbuffers(1, &t.depth_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, t.depth_rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(t.width),
                              GLsizei(t.height));
        glGenFramebuffers(1, &t.direct_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.direct_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth_rb);
        return t.direct_fbo;
    }
    static void drop_direct(GpuTexture& t) {
        glDeleteFramebuffers(1, &t.direct_fbo);
        glDeleteRenderbuffers(1, &t.depth_rb);
        t.direct_fbo = t.depth_rb = 0;
    }

    GLuint texture_fbo(GpuTexture& t) {
        if (t.fbo) return t.fbo;
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
        return t.fbo;
    }

    Result<Program> compile(const std::string& label, const std::string& vertex,
                            const std::string& fragment, const std::vector<std::string>& textures,
                            const char* block_name);
    Result<> make_builtin();
    Program* standard_program(bool skinned);
    Program* custom_program(CustomShader& shader, bool skinned);

    SceneTarget* scene_target(uint32_t w, uint32_t h, GLenum format, uint32_t samples);
    PostTexture* post_texture(uint32_t w, uint32_t h, GLenum format);
    void draw_fullscreen(const Program& p, GLuint source, bool flip_y);

    Result<> render_camera(const Frame& frame, const CameraView& camera);
    void issue_captures();
};

static std::string shader_source(bool vertex, const std::string& defines, std::string_view body,
                                 bool mesh, bool fullscreen) {
    std::string s = "#version 330 core\n";
    s += vertex ? "#define VERTEX\n" : "#define FRAGMENT\n";
    s += defines;
    if (mesh) s += shader_file("common.glsl");
    if (!vertex && mesh) s += shader_file("mesh_inputs.glsl");
    if (!vertex && fullscreen) s += shader_file("fullscreen_inputs.glsl");
    s += "#line 1 1\n";
    s += body;
    return s;
}

static std::string info_log(GLuint object, bool program) {
    GLint length = 0;
    program ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    program ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

Result<Program> Renderer::State::compile(const std::string& label, const std::string& vertex,
                                         const std::string& fragment,
                                         const std::vector<std::string>& texture_names,
                                         const char* block_name) {
    auto stage = [&](GLenum type, const std::string& source) -> Result<GLuint> {
        const GLuint sh = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(sh, 1, &text, nullptr);
        glCompileShader(sh);
        GLint ok = 0;
        glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            const std::string log = info_log(sh, false);
            glDeleteShader(sh);
            return Error(ErrorKind::InvalidInput,
                         str(type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                             " shader does not compile: ", log));
        }
        return sh;
    };
    auto vs = stage(GL_VERTEX_SHADER, vertex);
    if (!vs) {
        report(label, vs.error().text);
        return vs.error();
    }
    auto fs = stage(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        glDeleteShader(*vs);
        report(label, fs.error().text);
        return fs.error();
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, *vs);
    glAttachShader(id, *fs);
    glLinkProgram(id);
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string text = str("program does not link: ", info_log(id, true));
        glDeleteProgram(id);
        report(label, text);
        return Error(ErrorKind::InvalidInput, text);
    }
    Program p;
    p.id = id;
    const std::pair<const char*, GLuint> blocks[] = {{"View", kViewBinding},
                                                     {"Lights", kLightsBinding},
                                                     {"Draw", kDrawBinding},
                                                     {block_name, kMaterialBinding},
                                                     {"Skin", kSkinBinding}};
    for (const auto& [name, binding] : blocks) {
        const GLuint index = glGetUniformBlockIndex(id, name);
        if (index == GL_INVALID_INDEX) continue;
        glUniformBlockBinding(id, index, binding);
        if (binding == kMaterialBinding)
            glGetActiveUniformBlockiv(id, index, GL_UNIFORM_BLOCK_DATA_SIZE,
                                      &p.material_block_size);
    }
    glUseProgram(id);
    for (size_t i = 0; i < texture_names.size(); ++i) {
        const GLint loc = glGetUniformLocation(id, texture_names[i].c_str());
        if (loc >= 0) glUniform1i(loc, GLint(i));
    }
    p.flip_y = glGetUniformLocation(id, "flip_y");
    return p;
}

Result<> Renderer::State::make_builtin() {
    const std::string fs_vertex =
        shader_source(true, "", shader_file("fullscreen.vert"), false, true);
    struct Builtin {
        Program* program;
        const char* label;
        const char* file;
        std::vector<std::string> textures;
    };
    const Builtin builtins[] = {
        {&copy, "copy", "copy.frag", {"screen"}},
        {&tonemap, "tonemapping", "tonemap.frag", {"screen", "bloom_texture"}},
        {&bloom_down, "bloom_downsample", "bloom_down.frag", {"screen"}},
        {&bloom_up, "bloom_upsample", "bloom_up.frag", {"screen"}},
        {&fxaa, "fxaa", "fxaa.frag", {"screen"}},
        {&sharpen, "contrast_adaptive_sharpening", "sharpen.frag", {"screen"}},
    };
    for (const Builtin& b : builtins) {
        auto p =
            compile(b.label, fs_vertex, shader_source(false, "", shader_file(b.file), false, true),
                    b.textures, "Params");
        if (!p) return p.error();
        *b.program = *p;
    }
    if (!standard_program(false)) return Error("the standard material's program does not build");
    return {};
}

Program* Renderer::State::standard_program(bool skinned) {
    const int i = skinned ? 1 : 0;
    if (standard[i].id) return &standard[i];
    if (standard_failed[i]) return nullptr;
    const std::string defines = skinned ? "#define SKINNED\n" : "";
    auto p = compile(skinned ? "pbr_standard_skinned" : "pbr_standard",
                     shader_source(true, defines, shader_file("mesh.vert"), true, false),
                     shader_source(false, defines, shader_file("standard.frag"), true, false),
                     {"base_color_texture", "emissive_texture"}, "Material");
    if (!p) {
        standard_failed[i] = true;
        return nullptr;
    }
    standard[i] = *p;
    return &standard[i];
}

Program* Renderer::State::custom_program(CustomShader& shader, bool skinned) {
    if (!skinned) return shader.plain.id ? &shader.plain : nullptr;
    if (shader.skinned.id) return &shader.skinned;
    if (shader.skinned_failed) return nullptr;
    const std::string defines = "#define SKINNED\n";
    auto p = compile(shader.desc.label,
                     shader_source(true, defines, shader_file("mesh.vert"), true, false),
                     shader_source(false, defines, shader.desc.fragment, true, false),
                     shader.desc.textures, "Material");
    if (!p) {
        shader.skinned_failed = true;
        return nullptr;
    }
    shader.skinned = *p;
    return &shader.skinned;
}

namespace {

// A colour texture of one level with a framebuffer drawing into it; the framebuffer stays bound.
void color_target(uint32_t w, uint32_t h, GLenum format, GLuint& tex, GLuint& fbo) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(w), GLsizei(h), 0, GL_RGBA,
                 format == GL_RGBA16F ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
}

}  // namespace

SceneTarget* Renderer::State::scene_target(uint32_t w, uint32_t h, GLenum format,
                                           uint32_t samples) {
    for (auto& t : scene_targets) {
        if (t->width == w && t->height == h && t->format == format && t->samples == samples) {
            t->last_used = frame_number;
            return t.get();
        }
    }
    SceneTarget t;
    t.width = w;
    t.height = h;
    t.format = format;
    t.samples = samples;
    t.last_used = frame_number;
    color_target(w, h, format, t.resolve_tex, t.resolve_fbo);
    glGenRenderbuffers(1, &t.depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth_rb);
    if (samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), GL_DEPTH_COMPONENT24,
                                         GLsizei(w), GLsizei(h));
        glGenRenderbuffers(1, &t.color_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color_rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), format, GLsizei(w),
                                         GLsizei(h));
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  t.color_rb);
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, GLsizei(w), GLsizei(h));
        t.fbo = t.resolve_fbo;
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth_rb);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    scene_targets.push_back(std::make_unique<SceneTarget>(t));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        report("main_pass", str("framebuffer incomplete (0x", std::hex, status, ") for ", std::dec,
                                w, "x", h, " with ", samples, " samples"));
        return nullptr;
    }
    return scene_targets.back().get();
}

PostTexture* Renderer::State::post_texture(uint32_t w, uint32_t h, GLenum format) {
    for (auto& t : post_textures) {
        if (!t->busy && t->width == w && t->height == h && t->format == format) {
            t->busy = true;
            t->last_used = frame_number;
            return t.get();
        }
    }
    PostTexture t;
    t.width = w;
    t.height = h;
    t.format = format;
    t.busy = true;
    t.last_used = frame_number;
    color_target(w, h, format, t.tex, t.fbo);
    post_textures.push_back(std::make_unique<PostTexture>(t));
    return post_textures.back().get();
}

void Renderer::State::draw_fullscreen(const Program& p, GLuint source, bool flip_y) {
    glUseProgram(p.id);
    if (p.flip_y >= 0) glUniform1f(p.flip_y, flip_y ? 1.0f : 0.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    image::Sampler clamp;
    clamp.address_u = clamp.address_v = image::AddressMode::ClampToEdge;
    clamp.mipmaps = false;
    glBindSampler(0, sampler(clamp));
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

Renderer::Renderer() : s_(std::make_unique<State>()) {}

Renderer::~Renderer() {
    State& s = *s_;
    for (auto& [id, m] : s.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [id, t] : s.textures) {
        State::drop_direct(t);
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.texture);
    }
    for (auto& [id, sh] : s.shaders) {
        glDeleteProgram(sh.plain.id);
        glDeleteProgram(sh.skinned.id);
    }
    for (Program* p : {&s.standard[0], &s.standard[1], &s.copy, &s.tonemap, &s.bloom_down,
                       &s.bloom_up, &s.fxaa, &s.sharpen})
        glDeleteProgram(p->id);
    for (auto& t : s.scene_targets) delete_scene_target(*t);
    for (auto& t : s.post_textures) delete_post_texture(*t);
    for (PendingCapture& c : s.captures) {
        if (c.fence) glDeleteSync(c.fence);
        glDeleteBuffers(1, &c.pbo);
    }
    for (auto& [key, id] : s.samplers) glDeleteSamplers(1, &id);
    glDeleteTextures(1, &s.white);
    glDeleteBuffers(1, &s.ubo);
    glDeleteVertexArrays(1, &s.empty_vao);
}

Result<std::unique_ptr<Renderer>> Renderer::create() {
    if (epoxy_gl_version() < 33)
        return Error(ErrorKind::Unsupported,
                     str("OpenGL 3.3 needed, the context has ", epoxy_gl_version() / 10, ".",
                         epoxy_gl_version() % 10));
    if (shader_file("common.glsl").empty()) register_render_shaders();
    std::unique_ptr<Renderer> r(new Renderer());
    State& s = *r->s_;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &s.ubo_align);
    s.ubo_align = std::max(s.ubo_align, 16);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &s.max_texture_size);
    glGetIntegerv(GL_MAX_SAMPLES, &s.max_samples);
    s.anisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    glGenVertexArrays(1, &s.empty_vao);
    glGenBuffers(1, &s.ubo);
    glGenTextures(1, &s.white);
    glBindTexture(GL_TEXTURE_2D, s.white);
    const uint8_t white[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Values of the vertex inputs a mesh does not have.
    glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
    glVertexAttrib2f(2, 0.0f, 0.0f);
    glVertexAttrib2f(3, 0.0f, 0.0f);
    glVertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);
    if (auto built = s.make_builtin(); !built) return built.error();
    return r;
}

void Renderer::set_error_handler(ErrorHandler handler) {
    s_->handler = std::move(handler);
}

const FrameStats& Renderer::stats() const {
    return s_->stats;
}

void Renderer::finish() {
    glFinish();
}

// ---- meshes ----

static Result<> upload_mesh(GpuMesh& g, const MeshData& m) {
    if (auto ok = validate(m); !ok) return ok;
    const size_t n = m.vertex_count();
    struct Attr {
        GLuint location;
        const void* data;
        size_t bytes;
        GLint size;
        GLenum type;
        bool integer;
    };
    const Attr attrs[] = {
        {0, m.positions.data(), m.positions.size() * 12, 3, GL_FLOAT, false},
        {1, m.normals.data(), m.normals.size() * 12, 3, GL_FLOAT, false},
        {2, m.uv0.data(), m.uv0.size() * 8, 2, GL_FLOAT, false},
        {3, m.uv1.data(), m.uv1.size() * 8, 2, GL_FLOAT, false},
        {4, m.colors.data(), m.colors.size() * 16, 4, GL_FLOAT, false},
        {5, m.joints.data(), m.joints.size() * 8, 4, GL_UNSIGNED_SHORT, true},
        {6, m.weights.data(), m.weights.size() * 16, 4, GL_FLOAT, false},
    };
    size_t total = 0;
    for (const Attr& a : attrs) total += a.bytes;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::max<size_t>(total, 16)), nullptr,
                 GL_DYNAMIC_DRAW);
    size_t offset = 0;
    for (const Attr& a : attrs) {
        if (a.bytes == 0) {
            glDisableVertexAttribArray(a.location);
            continue;
        }
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(a.bytes), a.data);
        glEnableVertexAttribArray(a.location);
        const void* at = reinterpret_cast<const void*>(offset);
        if (a.integer)
            glVertexAttribIPointer(a.location, a.size, a.type, 0, at);
        else
            glVertexAttribPointer(a.location, a.size, a.type, GL_FALSE, 0, at);
        offset += a.bytes;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.indices.size() * 4),
                 m.indices.empty() ? nullptr : m.indices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.indexed = !m.indices.empty();
    g.count = GLsizei(g.indexed ? m.indices.size() : n);
    g.mode = m.topology == Topology::Lines    ? GL_LINES
             : m.topology == Topology::Points ? GL_POINTS
                                              : GL_TRIANGLES;
    g.skinned = !m.joints.empty();
    g.bounds = bounds(m);
    g.triangles = g.mode == GL_TRIANGLES ? uint64_t(g.count) / 3 : 0;
    return {};
}

Result<MeshId> Renderer::create_mesh(const MeshData& mesh) {
    GpuMesh g;
    if (auto ok = upload_mesh(g, mesh); !ok) {
        glDeleteVertexArrays(1, &g.vao);
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        return ok.error();
    }
    const uint32_t id = s_->next_mesh++;
    s_->meshes[id] = g;
    return MeshId(id);
}

Result<> Renderer::update_mesh(MeshId id, const MeshData& mesh) {
    auto it = s_->meshes.find(uint32_t(id));
    if (it == s_->meshes.end()) return not_found("no such mesh");
    if (auto ok = validate(mesh); !ok) return ok;
    return upload_mesh(it->second, mesh);
}

void Renderer::destroy_mesh(MeshId id) {
    auto it = s_->meshes.find(uint32_t(id));
    if (it == s_->meshes.end()) return;
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    s_->meshes.erase(it);
}

// ---- textures ----

static Result<> upload_texture(Renderer::State& s, GpuTexture& t, const image::Image& im) {
    if (im.width == 0 || im.height == 0)
        return invalid_data(str("image of size ", im.width, "x", im.height));
    if (im.width > uint32_t(s.max_texture_size) || im.height > uint32_t(s.max_texture_size))
        return Error(ErrorKind::Unsupported,
                     str("image of ", im.width, "x", im.height, " exceeds the GPU's limit of ",
                         s.max_texture_size));
    const size_t bytes = size_t(im.width) * im.height * im.bytes_per_pixel();
    if (!im.pixels.empty() && im.pixels.size() != bytes)
        return invalid_data(str("image of ", im.width, "x", im.height, " has ", im.pixels.size(),
                                " bytes, not ", bytes));
    if (im.pixels.empty() && !im.render_target)
        return invalid_data("image without pixels that is no render target");
    const bool half = im.format == image::Format::Rgba16F;
    const GLenum internal = half ? GL_RGBA16F : im.srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8;
    if (!t.texture) glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool same = t.width == im.width && t.height == im.height && t.internal == internal;
    const void* data = im.pixels.empty() ? nullptr : im.pixels.data();
    const GLenum type = half ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE;
    if (same && data) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(im.width), GLsizei(im.height), GL_RGBA,
                        type, data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), GLsizei(im.width), GLsizei(im.height), 0,
                     GL_RGBA, type, data);
    }
    t.width = im.width;
    t.height = im.height;
    t.internal = internal;
    t.sampler = im.sampler_or_default();
    const bool mips = t.sampler.mipmaps && !im.render_target;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mips ? 1000 : 0);
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    if (!data) {  // a new render target starts as zero bytes
        glBindFramebuffer(GL_FRAMEBUFFER, s.texture_fbo(t));
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return {};
}

Result<TextureId> Renderer::create_texture(const image::Image& image) {
    GpuTexture t;
    if (auto ok = upload_texture(*s_, t, image); !ok) {
        glDeleteFramebuffers(1, &t.fbo);
        glDeleteTextures(1, &t.texture);
        return ok.error();
    }
    const uint32_t id = s_->next_texture++;
    s_->textures[id] = t;
    return TextureId(id);
}

Result<> Renderer::update_texture(TextureId id, const image::Image& image) {
    auto it = s_->textures.find(uint32_t(id));
    if (it == s_->textures.end()) return not_found("no such texture");
    GpuTexture& t = it->second;
    const uint32_t old_w = t.width, old_h = t.height;
    const GLenum old_format = t.internal;
    auto ok = upload_texture(*s_, t, image);
    if (ok && (old_w != t.width || old_h != t.height || old_format != t.internal)) {
        State::drop_direct(t);
        if (t.fbo) {
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture,
                                   0);
        }
    }
    return ok;
}

void Renderer::set_sampler(TextureId id, const image::Sampler& sampler) {
    auto it = s_->textures.find(uint32_t(id));
    if (it != s_->textures.end()) it->second.sampler = sampler;
}

void Renderer::destroy_texture(TextureId id) {
    auto it = s_->textures.find(uint32_t(id));
    if (it == s_->textures.end()) return;
    State::drop_direct(it->second);
    glDeleteFramebuffers(1, &it->second.fbo);
    glDeleteTextures(1, &it->second.texture);
    s_->textures.erase(it);
}

glm::uvec2 Renderer::texture_size(TextureId id) const {
    auto it = s_->textures.find(uint32_t(id));
    return it == s_->textures.end() ? glm::uvec2(0)
                                    : glm::uvec2(it->second.width, it->second.height);
}

// ---- shaders ----

Result<ShaderId> Renderer::create_shader(const ShaderDesc& given) {
    State& s = *s_;
    ShaderDesc desc = given;
    if (desc.fragment.starts_with("embedded://")) {
        const std::string_view text = embedded::find_text(desc.fragment);
        if (text.empty()) {
            const std::string message = str("no embedded shader ", desc.fragment);
            s.report(desc.label, message);
            return not_found(message);
        }
        desc.fragment = std::string(text);
    }
    CustomShader shader;
    shader.desc = desc;
    Result<Program> p = Error{};
    if (desc.fullscreen) {
        p = s.compile(
            desc.label, shader_source(true, "", shader_file("fullscreen.vert"), false, true),
            shader_source(false, "", desc.fragment, false, true),
            [&] {
                std::vector<std::string> t{"screen"};
                t.insert(t.end(), desc.textures.begin(), desc.textures.end());
                return t;
            }(),
            "Params");
    } else {
        p = s.compile(desc.label, shader_source(true, "", shader_file("mesh.vert"), true, false),
                      shader_source(false, "", desc.fragment, true, false), desc.textures,
                      "Material");
    }
    if (!p) return p.error();
    shader.plain = *p;
    const uint32_t id = s.next_shader++;
    s.shaders[id] = std::move(shader);
    return ShaderId(id);
}

void Renderer::destroy_shader(ShaderId id) {
    auto it = s_->shaders.find(uint32_t(id));
    if (it == s_->shaders.end()) return;
    glDeleteProgram(it->second.plain.id);
    glDeleteProgram(it->second.skinned.id);
    s_->shaders.erase(it);
}

// ---- frames ----

namespace {

struct Visible {
    const DrawItem* item = nullptr;
    const GpuMesh* mesh = nullptr;
    Program* program = nullptr;
    float depth = 0.0f;
    AlphaMode alpha = AlphaMode::Opaque;
    size_t draw_offset = 0, material_offset = 0, material_size = 0, skin_offset = 0;
};

void set_blend(AlphaMode mode) {
    switch (mode) {
        case AlphaMode::Blend:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
        case AlphaMode::Premultiplied:
        case AlphaMode::Add:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            glDisable(GL_BLEND);
    }
}

void set_cull(CullMode mode) {
    if (mode == CullMode::None) {
        glDisable(GL_CULL_FACE);
        return;
    }
    glEnable(GL_CULL_FACE);
    glCullFace(mode == CullMode::Back ? GL_BACK : GL_FRONT);
}

}  // namespace

Result<> Renderer::State::render_camera(const Frame& frame, const CameraView& cam) {
    // The target and the part of it the camera covers.
    const bool window = cam.target == TextureId::None;
    GLuint target_fbo = 0;
    bool target_srgb = false;
    glm::uvec2 target_size = frame.window_size;
    if (!window) {
        auto it = textures.find(uint32_t(cam.target));
        if (it == textures.end()) return {};
        target_fbo = texture_fbo(it->second);
        target_srgb = it->second.internal == GL_SRGB8_ALPHA8;
        target_size = {it->second.width, it->second.height};
    }
    if (target_size.x == 0 || target_size.y == 0) return {};
    glm::uvec2 pos(0), size = target_size;
    if (cam.viewport) {
        pos = glm::min(cam.viewport->position, target_size);
        size = glm::min(cam.viewport->size, target_size - pos);
    }
    if (size.x == 0 || size.y == 0) return {};
    const uint32_t w = size.x, h = size.y;

    const bool hdr = cam.hdr || cam.bloom || cam.tonemapping != Tonemapping::None;
    const GLenum format = hdr ? GL_RGBA16F : GL_SRGB8_ALPHA8;
    const uint32_t samples = std::min<uint32_t>(cam.msaa >= 4   ? 4
                                                : cam.msaa >= 2 ? 2
                                                                : 1,
                                                uint32_t(max_samples));
    // A plain camera filling an sRGB image draws straight into it (resolving into it when
    // multisampled): no picture of its own and no final pass.
    GpuTexture* direct = nullptr;
    if (!window && !hdr && target_srgb && cam.passes.empty() && !cam.fxaa && !cam.smaa &&
        !cam.chromatic_aberration && !cam.vignette && !cam.sharpening && cam.clear &&
        cam.grading.exposure == 0.0f && cam.grading.saturation == 1.0f && pos == glm::uvec2(0) &&
        size == target_size)
        direct = &textures[uint32_t(cam.target)];
    SceneTarget direct_scene;
    SceneTarget* scene = nullptr;
    if (direct && samples == 1) {
        direct_scene.fbo = direct_fbo(*direct);
        direct_scene.resolve_fbo = direct_scene.fbo;
        direct_scene.resolve_tex = direct->texture;
        scene = &direct_scene;
    } else {
        scene = scene_target(w, h, format, samples);
    }
    if (!scene) return stopped ? Result<>(Error(*stopped)) : Result<>();
    ++stats.cameras;

    // The view: off-screen pictures store the top row first, so the projection flips Y.
    const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, -1.0f, 1.0f));
    ViewBlock view{};
    view.view_from_world = glm::inverse(cam.transform);
    view.clip_from_view = flip * projection_matrix(cam.projection, float(w), float(h));
    view.clip_from_world = view.clip_from_view * view.view_from_world;
    view.camera_position = glm::vec4(glm::vec3(cam.transform[3]), 1.0f);
    view.viewport = glm::vec4(float(pos.x), float(pos.y), float(w), float(h));
    view.ambient = glm::vec4(cam.ambient.color * cam.ambient.brightness,
                             cam.ambient.affects_lightmapped ? 1.0f : 0.0f);
    if (cam.fog) {
        view.fog_color = cam.fog->color;
        const float mode = cam.fog->falloff == FogFalloff::Linear        ? 1.0f
                           : cam.fog->falloff == FogFalloff::Exponential ? 2.0f
                                                                         : 3.0f;
        view.fog_params = glm::vec4(mode, cam.fog->start, cam.fog->end, cam.fog->density);
    }

    // Forward lights: the nearest point lights when there are more than the shader holds.
    LightsBlock lights{};
    std::vector<const PointLightItem*> points;
    for (const PointLightItem& p : frame.point_lights) points.push_back(&p);
    const glm::vec3 eye(view.camera_position);
    if (points.size() > kMaxPointLights) {
        std::partial_sort(points.begin(), points.begin() + kMaxPointLights, points.end(),
                          [&](const PointLightItem* a, const PointLightItem* b) {
                              return glm::distance(a->position, eye) - a->range <
                                     glm::distance(b->position, eye) - b->range;
                          });
        points.resize(kMaxPointLights);
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const PointLightItem& p = *points[i];
        const float range = std::max(p.range, 1e-4f);
        lights.point_position[i] = glm::vec4(p.position, 1.0f / (range * range));
        // Lumens to candela over the full sphere.
        lights.point_color[i] = glm::vec4(p.color * (p.intensity / (4.0f * 3.14159265f)),
                                          p.affects_lightmapped ? 1.0f : 0.0f);
    }
    const size_t suns = std::min(frame.directional_lights.size(), kMaxDirectionalLights);
    for (size_t i = 0; i < suns; ++i) {
        const DirectionalLightItem& d = frame.directional_lights[i];
        const float len = glm::length(d.direction);
        lights.directional_direction[i] =
            glm::vec4(len > 0.0f ? -d.direction / len : glm::vec3(0, 1, 0), 0.0f);
        lights.directional_color[i] = glm::vec4(d.color * d.illuminance, 0.0f);
    }
    view.misc =
        glm::vec4(exposure_from_ev100(cam.exposure_ev100), float(points.size()), float(suns), 0.0f);

    blocks.clear();
    const size_t view_offset = push_block(&view, sizeof view);
    const size_t lights_offset = push_block(&lights, sizeof lights);

    // What this camera sees, sorted: opaque front to back, then transparent back to front.
    const auto planes = frustum_planes(view.clip_from_world);
    std::vector<Visible> opaque, transparent;
    for (const DrawItem& item : frame.items) {
        if ((item.layers & cam.layers) == 0) continue;
        auto mesh_it = meshes.find(uint32_t(item.mesh));
        if (mesh_it == meshes.end() || mesh_it->second.count == 0) continue;
        const GpuMesh& mesh = mesh_it->second;
        const bool skinned = mesh.skinned && !item.joint_matrices.empty();
        if (item.frustum_culling && !skinned && outside(planes, mesh.bounds, item.transform)) {
            ++stats.culled;
            continue;
        }
        Visible v;
        v.item = &item;
        v.mesh = &mesh;
        if (const auto* sm = std::get_if<StandardSurface>(&item.material)) {
            v.program = standard_program(skinned);
            v.alpha = sm->alpha_mode;
        } else {
            const auto& cm = std::get<CustomSurface>(item.material);
            auto sh = shaders.find(uint32_t(cm.shader));
            if (sh == shaders.end() || sh->second.desc.fullscreen) continue;
            v.program = custom_program(sh->second, skinned);
            v.alpha = cm.alpha_mode;
        }
        if (stopped) return Error(*stopped);
        if (!v.program) continue;
        const glm::vec3 origin =
            skinned ? glm::vec3(item.joint_matrices[0][3]) : glm::vec3(item.transform[3]);
        v.depth = -(view.view_from_world * glm::vec4(origin, 1.0f)).z;
        (is_transparent(v.alpha) ? transparent : opaque).push_back(v);
    }
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const Visible& a, const Visible& b) { return a.depth < b.depth; });
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Visible& a, const Visible& b) { return a.depth > b.depth; });

    for (std::vector<Visible>* list : {&opaque, &transparent}) {
        for (Visible& v : *list) {
            DrawBlock d;
            d.world_from_local = v.item->transform;
            d.normal_from_local =
                glm::mat4(glm::transpose(glm::inverse(glm::mat3(v.item->transform))));
            v.draw_offset = push_block(&d, sizeof d);
            if (const auto* sm = std::get_if<StandardSurface>(&v.item->material)) {
                StandardBlock m;
                m.base_color = sm->base_color;
                m.emissive = sm->emissive;
                m.surface = glm::vec4(sm->metallic, sm->perceptual_roughness, sm->reflectance,
                                      sm->alpha_cutoff);
                m.flags = glm::vec4(sm->unlit ? 1.0f : 0.0f, float(sm->alpha_mode),
                                    sm->fog_enabled && cam.fog ? 1.0f : 0.0f,
                                    sm->double_sided ? 1.0f : 0.0f);
                m.flags2 = glm::vec4(sm->vertex_colors ? 1.0f : 0.0f, 0, 0, 0);
                v.material_size = sizeof m;
                v.material_offset = push_block(&m, sizeof m);
            } else {
                const auto& cm = std::get<CustomSurface>(v.item->material);
                v.material_size =
                    std::max(cm.uniforms.size(), size_t(v.program->material_block_size));
                v.material_offset =
                    push_block(cm.uniforms.data(), cm.uniforms.size(), v.material_size);
            }
            if (!v.item->joint_matrices.empty() && v.mesh->skinned) {
                std::array<glm::mat4, kMaxJoints> joints;
                joints.fill(glm::mat4(1.0f));
                const size_t n = std::min(v.item->joint_matrices.size(), kMaxJoints);
                std::copy_n(v.item->joint_matrices.begin(), n, joints.begin());
                v.skin_offset = push_block(joints.data(), sizeof joints);
            }
        }
    }
    // Parameters of the full-screen passes.
    std::vector<std::pair<CustomShader*, size_t>> passes;
    for (const FullscreenPass& pass : cam.passes) {
        auto sh = shaders.find(uint32_t(pass.shader));
        if (sh == shaders.end() || !sh->second.desc.fullscreen || !sh->second.plain.id) continue;
        const size_t size =
            std::max(pass.uniforms.size(), size_t(sh->second.plain.material_block_size));
        passes.emplace_back(&sh->second,
                            push_block(pass.uniforms.data(), pass.uniforms.size(), size));
    }
    upload_blocks();

    // The scene.
    glBindFramebuffer(GL_FRAMEBUFFER, scene->fbo);
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    if (cam.clear) {
        const glm::vec4 c = cam.clear_color.value_or(frame.clear_color);
        glDisable(GL_FRAMEBUFFER_SRGB);  // clear values are linear; the format encodes them
        glEnable(GL_FRAMEBUFFER_SRGB);
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        // Start from what the target shows.
        PostTexture* copy_of = post_texture(w, h, GL_RGBA8);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_of->fbo);
        if (window) {
            const GLint y0 = GLint(target_size.y - pos.y - h);
            glBlitFramebuffer(GLint(pos.x), y0, GLint(pos.x + w), y0 + GLint(h), 0, GLint(h),
                              GLint(w), 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        } else {
            glBlitFramebuffer(GLint(pos.x), GLint(pos.y), GLint(pos.x + w), GLint(pos.y + h), 0, 0,
                              GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, scene->fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(copy.id);
        glUniform1f(glGetUniformLocation(copy.id, "decode_srgb"),
                    window || target_srgb ? 1.0f : 0.0f);
        draw_fullscreen(copy, copy_of->tex, true);
    }

    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CW);  // the Y flip mirrors the winding
    bind_block(kViewBinding, view_offset, sizeof(ViewBlock));
    bind_block(kLightsBinding, lights_offset, sizeof(LightsBlock));
    for (const std::vector<Visible>* list : {&opaque, &transparent}) {
        for (const Visible& v : *list) {
            glUseProgram(v.program->id);
            bind_block(kDrawBinding, v.draw_offset, sizeof(DrawBlock));
            bind_block(kMaterialBinding, v.material_offset, v.material_size);
            if (v.skin_offset)
                bind_block(kSkinBinding, v.skin_offset, sizeof(glm::mat4) * kMaxJoints);
            float bias = 0.0f;
            bool depth_write = !is_transparent(v.alpha);
            CullMode cull = CullMode::Back;
            if (const auto* sm = std::get_if<StandardSurface>(&v.item->material)) {
                bias = sm->depth_bias;
                cull = sm->double_sided ? CullMode::None : sm->cull;
                bind_texture(0, sm->base_color_texture);
                bind_texture(1, sm->emissive_texture);
            } else {
                const auto& cm = std::get<CustomSurface>(v.item->material);
                bias = cm.depth_bias;
                cull = cm.cull;
                depth_write = depth_write && cm.depth_write;
                const size_t wanted = shaders.at(uint32_t(cm.shader)).desc.textures.size();
                for (size_t i = 0; i < wanted; ++i)
                    bind_texture(GLuint(i),
                                 i < cm.textures.size() ? cm.textures[i] : TextureBinding{});
            }
            set_blend(v.alpha);
            set_cull(cull);
            glDepthMask(depth_write ? GL_TRUE : GL_FALSE);
            if (bias != 0.0f) {
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(-bias, -bias);
            } else {
                glDisable(GL_POLYGON_OFFSET_FILL);
            }
            glBindVertexArray(v.mesh->vao);
            if (v.mesh->indexed)
                glDrawElements(v.mesh->mode, v.mesh->count, GL_UNSIGNED_INT, nullptr);
            else
                glDrawArrays(v.mesh->mode, 0, v.mesh->count);
            ++stats.draws;
            stats.triangles += v.mesh->triangles;
        }
    }
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);

    if (samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, direct ? target_fbo : scene->resolve_fbo);
        glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    if (direct) {
        glDisable(GL_FRAMEBUFFER_SRGB);
        return {};
    }
    GLuint current = scene->resolve_tex;

    // Full-screen passes on the linear picture.
    for (const auto& [shader, offset] : passes) {
        PostTexture* dst = post_texture(w, h, format);
        glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        bind_block(kMaterialBinding, offset,
                   size_t(std::max(shader->plain.material_block_size, 16)));
        draw_fullscreen(shader->plain, current, true);
        current = dst->tex;
    }

    // Bloom: a chain of halved pictures, blurred on the way up.
    GLuint bloom_tex = 0;
    float bloom_norm = 1.0f;
    if (cam.bloom && hdr && cam.bloom->intensity > 0.0f) {
        const Bloom& b = *cam.bloom;
        const float scale =
            std::min(1.0f, float(std::max(b.max_mip_dimension, 2u)) / float(std::max(w, h)));
        uint32_t mw = std::max(1u, uint32_t(float(w) * scale + 0.5f));
        uint32_t mh = std::max(1u, uint32_t(float(h) * scale + 0.5f));
        std::vector<PostTexture*> mips;
        while (mips.size() < 8 && mw >= 2 && mh >= 2) {
            mips.push_back(post_texture(mw, mh, GL_RGBA16F));
            mw /= 2;
            mh /= 2;
        }
        if (!mips.empty()) {
            glUseProgram(bloom_down.id);
            const GLint texel = glGetUniformLocation(bloom_down.id, "texel");
            glUniform1f(glGetUniformLocation(bloom_down.id, "threshold"), b.threshold);
            glUniform1f(glGetUniformLocation(bloom_down.id, "softness"), b.threshold_softness);
            const GLint prefilter = glGetUniformLocation(bloom_down.id, "prefilter");
            GLuint src = current;
            glm::vec2 src_size(w, h);
            for (size_t i = 0; i < mips.size(); ++i) {
                glBindFramebuffer(GL_FRAMEBUFFER, mips[i]->fbo);
                glViewport(0, 0, GLsizei(mips[i]->width), GLsizei(mips[i]->height));
                glUseProgram(bloom_down.id);
                glUniform2f(texel, 1.0f / src_size.x, 1.0f / src_size.y);
                glUniform1f(prefilter, i == 0 ? 1.0f : 0.0f);
                draw_fullscreen(bloom_down, src, true);
                src = mips[i]->tex;
                src_size = glm::vec2(mips[i]->width, mips[i]->height);
            }
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            float total = 1.0f;
            const float levels = float(std::max<size_t>(mips.size() - 1, 1));
            for (size_t i = mips.size() - 1; i >= 1; --i) {
                const float t = float(i) / levels;
                const float curve = 1.0f / std::max(1.0f - b.low_frequency_boost_curvature, 1e-3f);
                float weight = 1.0f + b.low_frequency_boost * (1.0f - std::pow(1.0f - t, curve));
                if (b.high_pass_frequency > 0.0f)
                    weight *= 1.0f - std::clamp((t - b.high_pass_frequency) / b.high_pass_frequency,
                                                0.0f, 1.0f);
                total += weight;
                glBindFramebuffer(GL_FRAMEBUFFER, mips[i - 1]->fbo);
                glViewport(0, 0, GLsizei(mips[i - 1]->width), GLsizei(mips[i - 1]->height));
                glUseProgram(bloom_up.id);
                glUniform2f(glGetUniformLocation(bloom_up.id, "texel"),
                            1.0f / float(mips[i]->width), 1.0f / float(mips[i]->height));
                glUniform1f(glGetUniformLocation(bloom_up.id, "weight"), weight);
                draw_fullscreen(bloom_up, mips[i]->tex, true);
            }
            glDisable(GL_BLEND);
            bloom_tex = mips[0]->tex;
            bloom_norm = 1.0f / total;
        }
    }

    // Tonemapping (and FXAA) into the target.
    auto bind_target = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
        const GLint y = window ? GLint(target_size.y - pos.y - h) : GLint(pos.y);
        glViewport(GLint(pos.x), y, GLsizei(w), GLsizei(h));
        if (!window && target_srgb)
            glEnable(GL_FRAMEBUFFER_SRGB);
        else
            glDisable(GL_FRAMEBUFFER_SRGB);
    };
    glUseProgram(tonemap.id);
    glUniform1f(glGetUniformLocation(tonemap.id, "grading_exposure"),
                std::exp2(cam.grading.exposure));
    glUniform1f(glGetUniformLocation(tonemap.id, "saturation"), cam.grading.saturation);
    glUniform1i(glGetUniformLocation(tonemap.id, "tonemap"), int(cam.tonemapping));
    glUniform1f(glGetUniformLocation(tonemap.id, "bloom_intensity"),
                bloom_tex ? cam.bloom->intensity : 0.0f);
    glUniform1f(glGetUniformLocation(tonemap.id, "bloom_additive"),
                cam.bloom && cam.bloom->composite == BloomComposite::Additive ? 1.0f : 0.0f);
    glUniform1f(glGetUniformLocation(tonemap.id, "bloom_norm"), bloom_norm);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bloom_tex ? bloom_tex : white);
    glBindSampler(1, sampler([] {
                      image::Sampler s;
                      s.address_u = s.address_v = image::AddressMode::ClampToEdge;
                      s.mipmaps = false;
                      return s;
                  }()));
    // Chromatic aberration and vignette are part of the tonemapping pass.
    const float ca = cam.chromatic_aberration ? cam.chromatic_aberration->intensity : 0.0f;
    glUniform1f(glGetUniformLocation(tonemap.id, "ca_intensity"), ca);
    glUniform1i(glGetUniformLocation(tonemap.id, "ca_samples"),
                cam.chromatic_aberration ? GLint(cam.chromatic_aberration->max_samples) : 0);
    glUniform1f(glGetUniformLocation(tonemap.id, "aspect"), float(w) / float(h));
    const Vignette vig = cam.vignette.value_or(Vignette{.intensity = 0.0f});
    glUniform4f(glGetUniformLocation(tonemap.id, "vignette"), vig.intensity, vig.radius,
                vig.smoothness, vig.roundness);
    glUniform2f(glGetUniformLocation(tonemap.id, "vignette_center"), vig.center.x, vig.center.y);
    glUniform4f(glGetUniformLocation(tonemap.id, "vignette_color"), vig.color.r, vig.color.g,
                vig.color.b, vig.color.a);

    // The passes on the tonemapped picture, the last one into the target.
    std::vector<const Program*> ldr;
    if (cam.fxaa || cam.smaa) ldr.push_back(&fxaa);
    if (cam.sharpening && cam.sharpening->enabled) ldr.push_back(&sharpen);
    auto set_encode = [&](const Program& p, bool into_target) {
        glUseProgram(p.id);
        glUniform1f(glGetUniformLocation(p.id, "encode_srgb"), into_target && window ? 1.0f : 0.0f);
    };
    if (ldr.empty()) {
        bind_target();
        set_encode(tonemap, true);
        draw_fullscreen(tonemap, current, !window);
    } else {
        PostTexture* dst = post_texture(w, h, GL_SRGB8_ALPHA8);
        glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        glEnable(GL_FRAMEBUFFER_SRGB);
        set_encode(tonemap, false);
        draw_fullscreen(tonemap, current, true);
        for (size_t i = 0; i < ldr.size(); ++i) {
            const Program& p = *ldr[i];
            const bool last = i + 1 == ldr.size();
            const GLuint source = dst->tex;
            if (last) {
                bind_target();
            } else {
                dst = post_texture(w, h, GL_SRGB8_ALPHA8);
                glBindFramebuffer(GL_FRAMEBUFFER, dst->fbo);
                glViewport(0, 0, GLsizei(w), GLsizei(h));
                glEnable(GL_FRAMEBUFFER_SRGB);
            }
            set_encode(p, last);
            glUniform2f(glGetUniformLocation(p.id, "texel"), 1.0f / float(w), 1.0f / float(h));
            if (&p == &sharpen)
                glUniform1f(glGetUniformLocation(p.id, "strength"),
                            cam.sharpening->sharpening_strength);
            draw_fullscreen(p, source, !(last && window));
        }
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
    for (auto& t : post_textures) t->busy = false;
    return {};
}

void Renderer::State::issue_captures() {
    for (PendingCapture& c : captures) {
        if (c.issued) continue;
        c.issued = true;
        auto it = textures.find(uint32_t(c.texture));
        if (it == textures.end()) {
            c.error = not_found("the capture's image no longer exists");
            continue;
        }
        GpuTexture& t = it->second;
        c.width = t.width;
        c.height = t.height;
        glGenBuffers(1, &c.pbo);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, c.pbo);
        glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size_t(t.width) * t.height * 4), nullptr,
                     GL_STREAM_READ);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, texture_fbo(t));
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, GLsizei(t.width), GLsizei(t.height), GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        c.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
}

Result<> Renderer::draw(const Frame& frame) {
    State& s = *s_;
    if (s.stopped) return Error(*s.stopped);
    ++s.frame_number;
    s.stats = {};
    std::vector<const CameraView*> cameras;
    for (const CameraView& c : frame.cameras)
        if (c.active) cameras.push_back(&c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const CameraView* a, const CameraView* b) { return a->order < b->order; });
    Result<> result;
    for (const CameraView* c : cameras) {
        auto ok = s.render_camera(frame, *c);
        if (s.stopped) {
            result = Error(*s.stopped);
            break;
        }
        if (!ok && result) result = ok.error();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
}

void Renderer::end_frame() {
    State& s = *s_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.issue_captures();
    glFlush();
    // A GL error here is a fault of ours; say so once per kind rather than every frame.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        if (e != s.last_gl_error)
            warn("render", "OpenGL error 0x", std::hex, e, " during the frame");
        s.last_gl_error = e;
    }

    // Pictures no camera has used for a while go.
    constexpr uint64_t kKeepFrames = 120;
    std::erase_if(s.scene_targets, [&](auto& t) {
        if (s.frame_number - t->last_used < kKeepFrames) return false;
        delete_scene_target(*t);
        return true;
    });
    std::erase_if(s.post_textures, [&](auto& t) {
        if (s.frame_number - t->last_used < kKeepFrames) return false;
        delete_post_texture(*t);
        return true;
    });
}

Result<> Renderer::render(const Frame& frame) {
    auto drawn = draw(frame);
    end_frame();
    return drawn;
}

std::optional<GlTarget> Renderer::gl_target(TextureId target, glm::uvec2 window_size) {
    if (target == TextureId::None) {
        if (window_size.x == 0 || window_size.y == 0) return std::nullopt;
        return GlTarget{0, window_size, true, false};
    }
    auto it = s_->textures.find(uint32_t(target));
    if (it == s_->textures.end()) return std::nullopt;
    GpuTexture& t = it->second;
    return GlTarget{s_->texture_fbo(t), {t.width, t.height}, false, t.internal == GL_SRGB8_ALPHA8};
}

uint32_t Renderer::gl_texture(TextureId id) const {
    auto it = s_->textures.find(uint32_t(id));
    return it == s_->textures.end() ? s_->white : it->second.texture;
}

uint32_t Renderer::gl_sampler(const image::Sampler& sampler) {
    return s_->sampler(sampler);
}

const image::Sampler* Renderer::texture_sampler(TextureId id) const {
    auto it = s_->textures.find(uint32_t(id));
    return it == s_->textures.end() ? nullptr : &it->second.sampler;
}

bool Renderer::report_error(const RenderError& error) {
    return s_->report(error.label, error.message);
}

uint32_t Renderer::max_texture_size() const {
    return uint32_t(s_->max_texture_size);
}

Result<image::Image> Renderer::read_texture(TextureId id) {
    auto it = s_->textures.find(uint32_t(id));
    if (it == s_->textures.end()) return not_found("no such texture");
    GpuTexture& t = it->second;
    image::Image im;
    im.width = t.width;
    im.height = t.height;
    im.srgb = t.internal == GL_SRGB8_ALPHA8;
    im.pixels.resize(size_t(t.width) * t.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s_->texture_fbo(t));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(t.width), GLsizei(t.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 im.pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return im;
}

uint64_t Renderer::request_capture(TextureId id) {
    PendingCapture c;
    c.id = s_->next_capture++;
    c.texture = id;
    s_->captures.push_back(c);
    return c.id;
}

size_t Renderer::pending_captures() const {
    return s_->captures.size();
}

std::vector<Capture> Renderer::poll_captures(bool wait) {
    std::vector<Capture> done;
    std::erase_if(s_->captures, [&](PendingCapture& c) {
        if (!c.issued) return false;
        Capture out;
        out.id = c.id;
        out.texture = c.texture;
        if (c.error) {
            out.pixels = *c.error;
            done.push_back(std::move(out));
            return true;
        }
        const GLenum r = glClientWaitSync(c.fence, GL_SYNC_FLUSH_COMMANDS_BIT,
                                          wait ? GLuint64(5'000'000'000) : 0);
        if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) return false;
        image::Image im;
        im.width = c.width;
        im.height = c.height;
        auto tex = s_->textures.find(uint32_t(c.texture));
        im.srgb = tex == s_->textures.end() || tex->second.internal == GL_SRGB8_ALPHA8;
        im.pixels.resize(size_t(c.width) * c.height * 4);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, c.pbo);
        const void* p = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(im.pixels.size()),
                                         GL_MAP_READ_BIT);
        if (p) {
            std::memcpy(im.pixels.data(), p, im.pixels.size());
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            out.pixels = std::move(im);
        } else {
            out.pixels = Error("cannot map the capture's pixels");
        }
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glDeleteSync(c.fence);
        glDeleteBuffers(1, &c.pbo);
        done.push_back(std::move(out));
        return true;
    });
    return done;
}

}  // namespace engine::render
