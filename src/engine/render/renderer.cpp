// The renderer's face: its creation, the resource calls handed to the storages, and a frame as
// its phases in order. The passes live in passes/, the storages in storage/.
#include "engine/render/renderer.hpp"

#include <algorithm>
#include <thread>

#include "engine/log.hpp"
#include "engine/render/detail/state.hpp"

// Most public calls pass straight to the State a Renderer owns, and create() fills that State only
// once the context is known to be new enough. A frame runs in two halves: draw() takes its phases
// from create_views() to render_views(), each leaving its results in the State for the next, and
// end_frame() closes timers, issues captures and evicts unused targets. An error that the handler
// answers with StopRendering is kept in the State, and draw() returns it from then on.
#define VORL_RENDER_SHADER(fn) void fn();
#include "render_shader_list.inc"
#undef VORL_RENDER_SHADER

namespace engine::render {

using namespace detail;

void register_render_shaders() {
// The list that declared these functions above is expanded again, this time as calls, so one entry
// in it both declares and registers a shader.
#define VORL_RENDER_SHADER(fn) fn();
#include "render_shader_list.inc"
#undef VORL_RENDER_SHADER
}

bool Renderer::State::report(const std::string& label, const std::string& message) {
    RenderError e{label, message};
    engine::error("render", e.text());
    // Without a handler the error is only logged and rendering goes on. The text kept in `stopped`
    // is what draw() returns as its error.
    const ErrorPolicy policy = handler ? handler(e) : ErrorPolicy::Ignore;
    if (policy == ErrorPolicy::StopRendering) stopped = e.text();
    return policy != ErrorPolicy::StopRendering;
}

namespace {

// Whether a framebuffer with a texture of the format is complete.
bool renderable(GLenum format) {
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Only the internal format is under test. GL_RGB and GL_FLOAT describe source pixels, and the
    // null pointer means there are none.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), 4, 4, 0, GL_RGB, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Unbinds before deleting, so the probe leaves the default framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    return ok;
}

}  // namespace

Renderer::Renderer() : s_(std::make_unique<State>()) {}

Renderer::~Renderer() {
    // These releases make GL calls, so the renderer must be destroyed while its context is
    // current.
    State& s = *s_;
    s.meshes.release();
    s.textures.release();
    s.programs.release();
    s.targets.release();
    s.captures.release();
    s.timers.release();
    s.uniforms.release();
    glDeleteVertexArrays(1, &s.empty_vao);
}

Result<std::unique_ptr<Renderer>> Renderer::create() {
    // The version is major times ten plus minor: 3.1 comes as 31, fails here and is printed as
    // "3.1".
    if (epoxy_gl_version() < 33)
        return Error(ErrorKind::Unsupported,
                     str("OpenGL 3.3 needed, the context has ", epoxy_gl_version() / 10, ".",
                         epoxy_gl_version() % 10));
    // An empty common.glsl means the built-in sources are not registered yet; a second renderer in
    // the same process finds it and skips this.
    if (shader_file("common.glsl").empty()) register_render_shaders();
    std::unique_ptr<Renderer> r(new Renderer());
    State& s = *r->s_;
    s.uniforms.init();
    s.textures.init();
    glGetIntegerv(GL_MAX_SAMPLES, &s.max_samples);
    s.packed_float = renderable(GL_R11F_G11F_B10F);
    // Invalidation is core from OpenGL 4.3; an older context may still offer it through the
    // extension.
    s.can_invalidate =
        epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_invalidate_subdata");
    // A core profile context cannot draw without a vertex array object bound, even when the shader
    // reads no attributes.
    glGenVertexArrays(1, &s.empty_vao);
    // Values of the vertex inputs a mesh does not have.
    glVertexAttrib3f(1, 0.0f, 1.0f, 0.0f);
    // These values belong to the context, not to a vertex array object, so setting them once
    // serves every mesh that leaves the array disabled.
    glVertexAttrib2f(2, 0.0f, 0.0f);
    glVertexAttrib2f(3, 0.0f, 0.0f);
    glVertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);
    // Building this program now makes a broken one fail creation instead of the first frame. On
    // this return `r` is destroyed and frees what was made above.
    if (!s.programs.standard(0)) return Error("the standard material's program does not build");
    // Where the context is EGL's, whose contexts share objects across threads, the programs of a
    // frame's new draws are built on workers at once.
    const unsigned cores = std::thread::hardware_concurrency();
    // Half the cores, from one to four: 6 cores allow 3 workers, 16 allow 4, and an unknown count,
    // reported as 0, still allows 1.
    s.warmer.allow(&share_current_context, std::clamp<size_t>(cores / 2, 1, 4));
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

Result<MeshId> Renderer::create_mesh(const MeshData& mesh) {
    return s_->meshes.create(mesh);
}

Result<> Renderer::update_mesh(MeshId id, const MeshData& mesh) {
    return s_->meshes.update(id, mesh);
}

void Renderer::destroy_mesh(MeshId id) {
    s_->meshes.destroy(id);
}

Result<TextureId> Renderer::create_texture(const image::Image& image) {
    return s_->textures.create(image);
}

Result<> Renderer::update_texture(TextureId id, const image::Image& image) {
    return s_->textures.update(id, image);
}

void Renderer::set_sampler(TextureId id, const image::Sampler& sampler) {
    s_->textures.set_sampler(id, sampler);
}

void Renderer::destroy_texture(TextureId id) {
    s_->textures.destroy(id);
}

glm::uvec2 Renderer::texture_size(TextureId id) const {
    const GpuTexture* t = s_->textures.find(id);
    // An unknown id gives a size of zero, which callers can test for.
    return t ? glm::uvec2(t->width, t->height) : glm::uvec2(0);
}

uint32_t Renderer::max_texture_size() const {
    return uint32_t(s_->textures.max_size);
}

Result<ShaderId> Renderer::create_shader(const ShaderDesc& desc) {
    return s_->programs.create_custom(desc);
}

void Renderer::destroy_shader(ShaderId id) {
    s_->programs.destroy_custom(id);
}

// ---- frames ----

void Renderer::create_views(const Frame& frame) {
    State& s = *s_;
    // The counter moves on before any phase runs, since end_frame() judges by it how long targets
    // have gone unused.
    ++s.frame_number;
    s.stats = {};
    detail::create_views(s, frame);
}

void Renderer::specialize() {
    detail::specialize(*s_);
}

void Renderer::prepare_views() {
    detail::prepare_views(*s_);
}

void Renderer::queue() {
    detail::queue_draws(*s_);
}

void Renderer::sort() {
    detail::sort_draws(*s_);
}

void Renderer::prepare() {
    detail::prepare_blocks(*s_);
}

Result<> Renderer::render_views() {
    return detail::render_views(*s_);
}

Result<> Renderer::draw(const Frame& frame) {
    // A stopped renderer returns before create_views(), so the frame number and the statistics
    // stay as they were.
    if (s_->stopped) return Error(*s_->stopped);
    create_views(frame);
    specialize();
    prepare_views();
    queue();
    sort();
    prepare();
    // Checked again because a phase above may have reported an error that the handler answered
    // with a stop; nothing is drawn then.
    if (s_->stopped) return Error(*s_->stopped);
    return render_views();
}

void Renderer::time_from_here(const char* pass) {
    s_->timers.begin(pass);
}

void Renderer::end_frame() {
    State& s = *s_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    s.timers.end_frame();
    // Issued after all drawing, overlays included, and before the flush, so the copies hold the
    // finished pictures and go to the GPU with the frame.
    s.captures.issue(s.textures);
    glFlush();
    // A GL error here is a fault of ours; say so once per kind rather than every frame.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        // Compared with the latest error only: 0x502 in frame after frame is logged once, and
        // again after a different error has come between.
        if (e != s.last_gl_error)
            warn("render", "OpenGL error 0x", std::hex, e, " during the frame");
        s.last_gl_error = e;
    }
    // Pictures no camera has used for a while go.
    s.targets.evict(s.frame_number);
    s.plan = {};
}

Result<> Renderer::render(const Frame& frame) {
    auto drawn = draw(frame);
    // The frame is ended even when draw() failed, so timers, captures and eviction keep going; the
    // caller still gets the failure.
    end_frame();
    return drawn;
}

void Renderer::set_gpu_timing(bool on) {
    s_->timers.enabled = on;
}

std::vector<std::map<std::string, double>> Renderer::gpu_timings() {
    return s_->timers.collect();
}

bool Renderer::packed_float_renderable() const {
    return s_->packed_float;
}

uint32_t Renderer::max_samples() const {
    // At least one, so that a zero or negative limit never reaches callers as 0 or as a huge
    // unsigned number.
    return uint32_t(std::max(s_->max_samples, 1));
}

// ---- for the passes of this module with GL calls of their own ----

std::optional<GlTarget> Renderer::gl_target(TextureId target, glm::uvec2 window_size) {
    if (target == TextureId::None) {
        // A window with no area, as when minimised, has no target, and the caller should skip its
        // pass.
        if (window_size.x == 0 || window_size.y == 0) return std::nullopt;
        return GlTarget{0, window_size, true, false};
    }
    GpuTexture* t = s_->textures.find(target);
    if (!t) return std::nullopt;
    return GlTarget{s_->textures.fbo(*t), {t->width, t->height}, false, t->srgb()};
}

uint32_t Renderer::gl_texture(TextureId id) const {
    const GpuTexture* t = s_->textures.find(id);
    return t ? t->texture : s_->textures.white;
}

uint32_t Renderer::gl_sampler(const image::Sampler& sampler) {
    return s_->textures.sampler(sampler);
}

const image::Sampler* Renderer::texture_sampler(TextureId id) const {
    const GpuTexture* t = s_->textures.find(id);
    // Points into the texture's own entry, so read it before that texture is destroyed.
    return t ? &t->sampler : nullptr;
}

bool Renderer::report_error(const RenderError& error) {
    // Goes the same way as the renderer's own errors, so a stop chosen here also ends later draw()
    // calls.
    return s_->report(error.label, error.message);
}

// ---- captures ----

Result<image::Image> Renderer::read_texture(TextureId id) {
    return s_->textures.read(id);
}

uint64_t Renderer::request_capture(TextureId id) {
    // Only notes the request; the next end_frame() issues it and poll_captures() hands out the
    // pixels later.
    return s_->captures.request(id);
}

size_t Renderer::pending_captures() const {
    return s_->captures.pending();
}

std::vector<Capture> Renderer::poll_captures(bool wait) {
    return s_->captures.poll(s_->textures, wait);
}

}  // namespace engine::render
