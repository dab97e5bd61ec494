// The main pass: a camera's draws into its scene picture (or straight into its target), and the
// one resolve of a multisampled picture that its readers do not read in place.
#include "engine/render/detail/state.hpp"

namespace engine::render::detail {

namespace {

// The camera draws over what its target shows: that is copied into the picture first.
void start_from_target(Renderer::State& s, const ViewPlan& v) {
    const uint32_t w = v.size.x, h = v.size.y;
    PostTexture* copy_of = s.targets.post(w, h, GL_RGBA8, s.frame_number);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, v.target_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_of->fbo);
    if (v.window) {
        const GLint y0 = GLint(v.target_size.y - v.pos.y - h);
        glBlitFramebuffer(GLint(v.pos.x), y0, GLint(v.pos.x + w), y0 + GLint(h), 0, GLint(h),
                          GLint(w), 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        glBlitFramebuffer(GLint(v.pos.x), GLint(v.pos.y), GLint(v.pos.x + w), GLint(v.pos.y + h), 0,
                          0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, v.scene_fbo);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const Program* copy = s.programs.fullscreen("copy", "copy.frag");
    if (!copy) return;
    glUseProgram(copy->id);
    glUniform1f(copy->uniform("decode_srgb"), v.window || v.target_srgb ? 1.0f : 0.0f);
    draw_fullscreen(s, *copy, copy_of->tex, true);
}

// The texture and the sampler of each unit a draw reads; `bind` is called with the unit and the
// two GL names.
// two GL names, and the texture (none for the white one).
template <class Bind>
void for_each_texture(Renderer::State& s, const DrawItem& item, Bind&& bind) {
    auto unit_of = [&](GLuint unit, const TextureBinding& b) {
        const GpuTexture* t = b.texture == TextureId::None ? nullptr : s.textures.find(b.texture);
        if (!t)
            bind(unit, s.textures.white, s.textures.sampler(image::default_sampler), t);
        else
            bind(unit, t->texture, s.textures.sampler(b.sampler ? *b.sampler : t->sampler), t);
    };
    if (const auto* sm = std::get_if<StandardSurface>(&item.material)) {
        if (sm->base_color_texture.texture != TextureId::None) unit_of(0, sm->base_color_texture);
        if (sm->emissive_texture.texture != TextureId::None) unit_of(1, sm->emissive_texture);
        return;
    }
    const auto& cm = std::get<CustomSurface>(item.material);
    const ShaderDesc* desc = s.programs.custom_desc(cm.shader);
    const size_t wanted = desc ? desc->textures.size() : 0;
    for (size_t i = 0; i < wanted; ++i)
        unit_of(GLuint(i), i < cm.textures.size() ? cm.textures[i] : TextureBinding{});
}

// Whether a draw writes depth, and its blending as DrawState::blend sets it (0 none, 1 straight
// alpha, 2 premultiplied).
bool writes_depth(const DrawPlan& d) {
    const auto* cm = std::get_if<CustomSurface>(&d.item->material);
    return !is_transparent(d.alpha) && (!cm || cm->depth_write);
}
uint8_t blend_of(AlphaMode mode) {
    if (mode == AlphaMode::Blend) return 1;
    return mode == AlphaMode::Premultiplied || mode == AlphaMode::Add ? 2 : 0;
}

void draw_one(Renderer::State& s, const ViewPlan::Queued& q) {
    const DrawPlan& d = s.plan.draws[q.draw];
    const DrawItem& item = *d.item;
    DrawState& gl = s.gl;
    gl.program(q.program->id);
    gl.block(s.uniforms, kLightsBinding, s.plan.light_offsets[d.light_set], sizeof(LightsBlock));
    gl.block(s.uniforms, kDrawBinding, d.draw_offset, sizeof(DrawBlock));
    gl.block(s.uniforms, kMaterialBinding, d.material_offset, d.material_size);
    if (d.skinned)
        gl.block(s.uniforms, kSkinBinding, d.skin_offset, sizeof(glm::mat4) * kMaxJoints);
    float bias = 0.0f;
    CullMode cull = CullMode::Back;
    if (const auto* sm = std::get_if<StandardSurface>(&item.material)) {
        bias = sm->depth_bias;
        cull = sm->double_sided ? CullMode::None : sm->cull;
    } else {
        const auto& cm = std::get<CustomSurface>(item.material);
        bias = cm.depth_bias;
        cull = cm.cull;
    }
    for_each_texture(s, item, [&](GLuint unit, GLuint texture, GLuint sampler, const GpuTexture*) {
        gl.texture(unit, texture, sampler);
    });
    gl.blend(d.alpha);
    gl.cull(cull);
    gl.depth_write(writes_depth(d));
    gl.depth_bias(bias);
    gl.vertex_array(d.mesh->vao);
    if (d.mesh->indexed)
        glDrawElements(d.mesh->mode, d.mesh->count, GL_UNSIGNED_INT, nullptr);
    else
        glDrawArrays(d.mesh->mode, 0, d.mesh->count);
    ++s.stats.draws;
    s.stats.triangles += d.mesh->triangles;
}

// An opaque draw closing around the camera (a sky) that covers every sample of the view, so that
// a colour clear before it would be drawn over everywhere: a shell drawn on both faces, without
// discard, whole between the near and the far plane; with its nearest distance to the eye.
struct Cover {
    const ViewPlan::Queued* draw = nullptr;
    float nearest = 0.0f;
};

Cover cover_of(const Renderer::State& s, const ViewPlan& v) {
    const auto* lens = std::get_if<Perspective>(&v.camera->projection);
    if (!v.scene || !lens) return {};
    const glm::mat4& proj = v.view.clip_from_view;
    // The farthest a point at the near plane's depth can be from the eye and still be seen.
    const float spread =
        std::sqrt(1.0f + 1.0f / (proj[0][0] * proj[0][0]) + 1.0f / (proj[1][1] * proj[1][1]));
    const glm::vec3 eye(v.view.camera_position);
    for (const ViewPlan::Queued& q : v.opaque) {
        const DrawPlan& d = s.plan.draws[q.draw];
        const auto* sm = std::get_if<StandardSurface>(&d.item->material);
        if (d.skinned || !d.mesh->shell || !sm || sm->alpha_mode != AlphaMode::Opaque) continue;
        if (!sm->double_sided && sm->cull != CullMode::None) continue;
        if (glm::any(glm::lessThan(eye, d.world.min)) ||
            glm::any(glm::greaterThan(eye, d.world.max)))
            continue;
        if (!inside(*d.mesh->shell, d.item->transform, eye)) continue;
        const auto [nearest, farthest] = distance_range(*d.mesh->shell, d.item->transform, eye);
        if (nearest > lens->near * spread * 1.01f && farthest < lens->far * 0.99f)
            return {&q, nearest};
    }
    return {};
}

// Whether a box lies wholly inside the cover, so that from an eye inside it each of the box's
// points is nearer than the cover along the same line of sight: within the cover's nearest
// distance, or with every corner inside a convex cover.
bool within(const Cover& cover, const Shell& shell, glm::vec3 eye, const Aabb& box,
            const glm::mat4& local_from_world) {
    const glm::vec3 far_corner = glm::max(glm::abs(eye - box.min), glm::abs(eye - box.max));
    if (glm::length(far_corner) < cover.nearest) return true;
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 p((corner & 1) ? box.max.x : box.min.x,
                          (corner & 2) ? box.max.y : box.min.y,
                          (corner & 4) ? box.max.z : box.min.z);
        if (!inside_convex(shell, glm::vec3(local_from_world * glm::vec4(p, 1.0f)))) return false;
    }
    return true;
}

// The cover drawn first, as the background of a multisampled picture, where every other draw
// lies inside it (so each of their samples would have been in front of it): with no depth test
// and one coverage for the whole pixel, which on a software rasteriser costs far less than
// testing the depth of every sample of the view at the end. None where a draw has no bounds or
// may reach beyond the cover.
const ViewPlan::Queued* background_of(const Renderer::State& s, const ViewPlan& v,
                                      const Cover& cover) {
    if (!cover.draw || v.samples <= 1) return nullptr;
    const glm::vec3 eye(v.view.camera_position);
    const DrawPlan& sky = s.plan.draws[cover.draw->draw];
    const glm::mat4 local_from_world = glm::inverse(sky.item->transform);
    for (const auto* list : {&v.opaque, &v.transparent})
        for (const ViewPlan::Queued& q : *list) {
            if (&q == cover.draw) continue;
            const DrawPlan& d = s.plan.draws[q.draw];
            if (!d.bounded || !within(cover, *sky.mesh->shell, eye, d.reach, local_from_world))
                return nullptr;
        }
    return cover.draw;
}

}  // namespace

void find_cover(Renderer::State& s, ViewPlan& v) {
    const Cover cover = cover_of(s, v);
    v.covered = cover.draw != nullptr;
    v.background = background_of(s, v, cover);
}

void draw_scene(Renderer::State& s, const ViewPlan& v) {
    const CameraView& cam = *v.camera;
    glBindFramebuffer(GL_FRAMEBUFFER, v.scene_fbo);
    glViewport(0, 0, GLsizei(v.size.x), GLsizei(v.size.y));
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    if (cam.clear && v.covered) {
        glClear(GL_DEPTH_BUFFER_BIT);
    } else if (cam.clear) {
        // Clear values are linear; an sRGB picture encodes them.
        const glm::vec4 c = cam.clear_color.value_or(s.plan.frame->clear_color);
        glEnable(GL_FRAMEBUFFER_SRGB);
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        start_from_target(s, v);
    }
    // After the bind and the clear: a software rasteriser starts its record of the target there.
    s.timers.begin("main_pass");
    glEnable(GL_FRAMEBUFFER_SRGB);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glFrontFace(v.flip ? GL_CW : GL_CCW);  // the Y flip mirrors the winding
    s.gl.reset();
    s.uniforms.bind(kViewBinding, v.view_offset, sizeof(ViewBlock));
    if (v.background) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_MULTISAMPLE);
        draw_one(s, *v.background);
        ++s.stats.backgrounds;
        glEnable(GL_MULTISAMPLE);
        glEnable(GL_DEPTH_TEST);
    }
    for (const auto* list : {&v.opaque, &v.transparent})
        for (const ViewPlan::Queued& q : *list)
            if (&q != v.background) draw_one(s, q);
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    s.gl.reset();
}

void warm_draws_of(Renderer::State& s, const ViewPlan& v, std::vector<WarmDraw>& out) {
    for (const auto* list : {&v.opaque, &v.transparent})
        for (const ViewPlan::Queued& q : *list) {
            const DrawPlan& d = s.plan.draws[q.draw];
            WarmDraw w;
            w.program = q.program->id;
            w.inputs = d.mesh->inputs;
            w.format = v.format;
            w.samples = v.samples;
            w.blend = blend_of(d.alpha);
            w.depth_write = writes_depth(d);
            w.background = &q == v.background;
            for_each_texture(
                s, *d.item, [&](GLuint unit, GLuint texture, GLuint sampler, const GpuTexture* t) {
                    if (unit >= w.units.size()) return;
                    (void)texture;
                    w.units[unit] = {t ? t->internal : GLenum(GL_RGBA8), t ? t->width : 1,
                                     t ? t->height : 1, t ? t->levels : 1, sampler};
                });
            out.push_back(w);
            // A lit standard draw takes another program when the point lights that reach it
            // change (none, one, more): those are built with it, before it moves.
            const auto* sm = std::get_if<StandardSurface>(&d.item->material);
            if (!sm || sm->unlit) continue;
            const bool fog = sm->fog_enabled && v.camera->fog;
            const uint32_t base = d.features & ~(kPointLights | kOnePointLight);
            for (const uint32_t lights :
                 {0u, uint32_t(kPointLights), kPointLights | kOnePointLight}) {
                const Program* p = s.programs.standard(base | lights | (fog ? kFog : 0u));
                if (!p || p->id == w.program) continue;
                WarmDraw sibling = w;
                sibling.program = p->id;
                out.push_back(sibling);
            }
        }
}

void resolve_scene(Renderer::State& s, const ViewPlan& v) {
    if (v.samples <= 1 || v.scene->resolve == Resolve::InPlace) return;
    const GLint w = GLint(v.size.x), h = GLint(v.size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, v.scene->fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER,
                      v.path == ViewPath::Direct ? v.target_fbo : v.scene->resolve_fbo);
    s.timers.begin("msaa_resolve");
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The samples are not needed after the resolve; a tiler may skip writing them back.
    if (s.can_invalidate) {
        const GLenum both[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, both);
    }
}

}  // namespace engine::render::detail
