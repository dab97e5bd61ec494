// The phases of a frame before anything is drawn: each camera's way to its target, the program
// and lights of every draw, the view blocks, what each camera sees and in which order, and the
// uniform blocks of it all, uploaded once.
#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/log.hpp"
#include "engine/render/detail/state.hpp"

namespace engine::render::detail {

namespace {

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

bool outside(const std::array<glm::vec4, 6>& planes, const Aabb& b) {
    const glm::vec3 centre = (b.min + b.max) * 0.5f, extent = (b.max - b.min) * 0.5f;
    for (const glm::vec4& p : planes) {
        const glm::vec3 n(p);
        if (glm::dot(n, centre) + p.w < -glm::dot(glm::abs(n), extent)) return true;
    }
    return false;
}

Aabb world_bounds(const Aabb& local, const glm::mat4& world) {
    const glm::vec3 centre = glm::vec3(world * glm::vec4((local.min + local.max) * 0.5f, 1.0f));
    const glm::vec3 half = (local.max - local.min) * 0.5f;
    const glm::mat3 basis(world);
    const glm::vec3 extent =
        glm::abs(basis[0]) * half.x + glm::abs(basis[1]) * half.y + glm::abs(basis[2]) * half.z;
    return {centre - extent, centre + extent};
}

// The bounds of a posed skinned mesh: each joint's box of the positions it moves, placed by the
// joint's matrix (the skin block holds the identity past the item's matrices). Weights that add
// up to within the tolerance of one may scale a position by as much; the margin covers the
// rounding of the blend and of interpolation.
Aabb skinned_bounds(const GpuMesh& mesh, const std::vector<glm::mat4>& joints) {
    Aabb out;
    bool first = true;
    for (const JointBounds& jb : mesh.joint_bounds) {
        const Aabb b =
            world_bounds(jb.box, jb.joint < joints.size() ? joints[jb.joint] : glm::mat4(1.0f));
        out.min = first ? b.min : glm::min(out.min, b.min);
        out.max = first ? b.max : glm::max(out.max, b.max);
        first = false;
    }
    const float grow = 2.0f * kSkinWeightTolerance, margin = 0.01f;
    out.min = glm::min(out.min * (1.0f - grow), out.min * (1.0f + grow)) - margin;
    out.max = glm::max(out.max * (1.0f - grow), out.max * (1.0f + grow)) + margin;
    return out;
}

// Opaque draws go near to far, measured to the nearest point of their bounds, so the depth
// test spares the shading of what is hidden; a draw whose bounds hold the camera (a sky dome,
// a room) is seen from inside, and goes by its far side, so it comes last. Transparent draws
// go far to near by the centres of their bounds.
float sort_key(const Aabb& b, glm::vec3 eye, bool transparent) {
    if (transparent) return glm::distance((b.min + b.max) * 0.5f, eye);
    const glm::vec3 nearest = glm::clamp(eye, b.min, b.max);
    if (nearest != eye) return glm::distance(nearest, eye);
    return glm::length(glm::max(glm::abs(b.min - eye), glm::abs(b.max - eye)));
}

bool reaches(const PointLightItem& l, const Aabb& b) {
    const glm::vec3 nearest = glm::clamp(l.position, b.min, b.max);
    const glm::vec3 d = nearest - l.position;
    return glm::dot(d, d) <= l.range * l.range;
}

uint32_t standard_features(const StandardSurface& m, const GpuMesh& mesh) {
    uint32_t f = uint32_t(m.alpha_mode) << kAlphaModeShift;
    if (m.unlit) f |= kUnlit;
    if (m.alpha_mode == AlphaMode::Mask) f |= kAlphaMask;
    if (m.double_sided) f |= kDoubleSided;
    if (m.base_color_texture.texture != TextureId::None) f |= kBaseTexture;
    if (m.vertex_colors && mesh.colors) f |= kVertexColors;
    if (!m.unlit && glm::vec3(m.emissive) != glm::vec3(0.0f)) {
        f |= kEmissive;
        if (m.emissive_texture.texture != TextureId::None) f |= kEmissiveTexture;
    }
    return f;
}

// The point lights that reach a draw, at most as many as a program holds (the nearest).
std::vector<uint16_t> lights_of(const Frame& frame, const DrawPlan& d, bool lightmapped) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < frame.point_lights.size() && i < 0xffff; ++i) {
        const PointLightItem& l = frame.point_lights[i];
        if (lightmapped && !l.affects_lightmapped) continue;
        if (!d.bounded || reaches(l, d.reach)) out.push_back(uint16_t(i));
    }
    if (out.size() > kMaxPointLights) {
        const glm::vec3 centre = (d.world.min + d.world.max) * 0.5f;
        auto gap = [&](uint16_t i) {
            const PointLightItem& l = frame.point_lights[i];
            return glm::distance(l.position, centre) - l.range;
        };
        std::partial_sort(out.begin(), out.begin() + kMaxPointLights, out.end(),
                          [&](uint16_t a, uint16_t b) { return gap(a) < gap(b); });
        out.resize(kMaxPointLights);
        std::sort(out.begin(), out.end());
    }
    return out;
}

uint32_t clamp_samples(uint32_t msaa, GLint max_samples) {
    const uint32_t wanted = msaa >= 4 ? 4 : msaa >= 2 ? 2 : 1;
    return max_samples < 2 ? 1 : std::min(wanted, uint32_t(max_samples));
}

// Whether the camera draws nothing but its scene: no picture of its own is needed then.
bool plain(const CameraView& c) {
    return !c.hdr && !c.bloom && c.tonemapping == Tonemapping::None && c.passes.empty() &&
           !c.fxaa && !c.smaa && !c.chromatic_aberration && !c.vignette && !c.sharpening &&
           c.clear && c.grading.exposure == 0.0f && c.grading.saturation == 1.0f;
}

// What the window's framebuffer is, asked once: its sRGB encoding and its colour format.
void learn_window(Renderer::State& s) {
    if (s.window_format) return;
    s.window_format = GL_NONE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return;
    GLint encoding = GL_LINEAR, alpha = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    s.window_srgb = encoding == GL_SRGB;
    s.window_format = alpha > 0 ? GL_SRGB8_ALPHA8 : GL_SRGB8;
}

// The target of a camera and the part of it the camera covers; false when there is nothing to
// draw into.
bool find_target(Renderer::State& s, const Frame& frame, const CameraView& cam, ViewPlan& v) {
    v.window = cam.target == TextureId::None;
    v.target_size = frame.window_size;
    if (!v.window) {
        GpuTexture* t = s.textures.find(cam.target);
        if (!t) return false;
        v.target_fbo = s.textures.fbo(*t);
        v.target_srgb = t->srgb();
        v.target_size = {t->width, t->height};
    }
    if (v.target_size.x == 0 || v.target_size.y == 0) return false;
    v.size = v.target_size;
    if (cam.viewport) {
        v.pos = glm::min(cam.viewport->position, v.target_size);
        v.size = glm::min(cam.viewport->size, v.target_size - v.pos);
    }
    return v.size.x > 0 && v.size.y > 0;
}

// A picture the driver refuses ends the camera's frame with an error of the feature.
bool scene_target(Renderer::State& s, ViewPlan& v, Resolve resolve) {
    std::string incomplete;
    v.scene = s.targets.scene(v.size.x, v.size.y, v.format, v.samples, resolve, s.frame_number,
                              &incomplete);
    if (!v.scene) s.report(v.samples > 1 ? "msaa" : "main_pass", incomplete);
    return v.scene != nullptr;
}

// Whether the passes that read the camera's picture can read a multisampled one in place: bloom
// and the last pass (with what is folded into it) average the samples of the texels they read as
// a whole and take one sample of those they read between, and so does the first custom pass drawn
// on its own when it reads samples itself (the later ones read its picture); one that does not
// may sample between texels.
bool read_in_place(const Renderer::State& s, const CameraView& cam) {
    for (const FullscreenPass& pass : cam.passes) {
        const ShaderDesc* desc = s.programs.custom_desc(pass.shader);
        if (desc && desc->folded) continue;
        return desc && desc->reads_samples;
    }
    return true;
}

// Whether any draw of the frame is on one of the camera's layers: a camera without any shows
// only its clear colour, which multisampling cannot change.
bool draws_anything(const Frame& frame, const CameraView& cam) {
    return std::any_of(frame.items.begin(), frame.items.end(),
                       [&](const DrawItem& item) { return (item.layers & cam.layers) != 0; });
}

bool choose_path(Renderer::State& s, const Frame& frame, const CameraView& cam, ViewPlan& v) {
    v.hdr = cam.hdr || cam.bloom || cam.tonemapping != Tonemapping::None;
    v.samples = draws_anything(frame, cam) ? clamp_samples(cam.msaa, s.max_samples) : 1;
    const bool whole = v.pos == glm::uvec2(0) && v.size == v.target_size;
    if (v.window && plain(cam) && whole) learn_window(s);
    const bool direct = plain(cam) && whole && (v.window ? s.window_srgb : v.target_srgb);
    if (direct) {
        v.path = ViewPath::Direct;
        v.flip = !v.window;
        v.format = v.window ? s.window_format : GL_SRGB8_ALPHA8;
        if (v.samples > 1) {
            if (!scene_target(s, v, Resolve::Target)) return false;
            v.scene_fbo = v.scene->fbo;
        } else if (!v.window) {
            v.scene_fbo = s.textures.direct_fbo(*s.textures.find(cam.target));
        }
        return true;
    }
    v.path = ViewPath::Picture;
    v.flip = true;
    v.format = v.hdr ? GL_RGBA16F : GL_SRGB8_ALPHA8;
    if (!scene_target(s, v, read_in_place(s, cam) ? Resolve::InPlace : Resolve::Picture))
        return false;
    v.scene_fbo = v.scene->fbo;
    return true;
}

}  // namespace

void create_views(Renderer::State& s, const Frame& frame) {
    s.plan = {};
    s.plan.frame = &frame;
    s.uniforms.clear();
    std::vector<const CameraView*> cameras;
    for (const CameraView& c : frame.cameras)
        if (c.active) cameras.push_back(&c);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const CameraView* a, const CameraView* b) { return a->order < b->order; });
    for (const CameraView* cam : cameras) {
        ViewPlan v;
        v.camera = cam;
        if (!find_target(s, frame, *cam, v) || !choose_path(s, frame, *cam, v)) continue;
        s.plan.views.push_back(std::move(v));
    }
}

void specialize(Renderer::State& s) {
    FramePlan& plan = s.plan;
    const Frame& frame = *plan.frame;
    plan.light_sets = {{}};
    std::map<std::vector<uint16_t>, size_t> sets{{{}, 0}};
    for (const DrawItem& item : frame.items) {
        const GpuMesh* mesh = s.meshes.find(item.mesh);
        if (!mesh || mesh->count == 0) continue;
        DrawPlan d;
        d.item = &item;
        d.mesh = mesh;
        d.skinned = mesh->skinned && !item.joint_matrices.empty();
        d.world = d.skinned ? Aabb{glm::vec3(item.joint_matrices[0][3]),
                                   glm::vec3(item.joint_matrices[0][3])}
                            : world_bounds(mesh->bounds, item.transform);
        d.bounded = !d.skinned || !mesh->joint_bounds.empty();
        d.reach = d.skinned && d.bounded ? skinned_bounds(*mesh, item.joint_matrices) : d.world;
        bool lightmapped = false;
        if (const auto* sm = std::get_if<StandardSurface>(&item.material)) {
            d.alpha = sm->alpha_mode;
            d.features = standard_features(*sm, *mesh);
            if (!sm->unlit && !frame.directional_lights.empty()) d.features |= kSuns;
        } else {
            const auto& cm = std::get<CustomSurface>(item.material);
            const ShaderDesc* desc = s.programs.custom_desc(cm.shader);
            if (!desc || desc->fullscreen) continue;
            d.alpha = cm.alpha_mode;
            lightmapped = cm.lightmapped;
        }
        if (d.skinned) d.features |= kSkinned;
        const bool lit = !std::holds_alternative<StandardSurface>(item.material) ||
                         !std::get<StandardSurface>(item.material).unlit;
        if (lit) {
            auto lights = lights_of(frame, d, lightmapped);
            auto [it, added] = sets.try_emplace(lights, plan.light_sets.size());
            if (added) plan.light_sets.push_back(std::move(lights));
            d.light_set = it->second;
            if (d.light_set != 0) d.features |= kPointLights;
            if (plan.light_sets[d.light_set].size() == 1) d.features |= kOnePointLight;
        }
        plan.draws.push_back(d);
    }
}

void prepare_views(Renderer::State& s) {
    FramePlan& plan = s.plan;
    const Frame& frame = *plan.frame;
    for (ViewPlan& v : plan.views) {
        const CameraView& cam = *v.camera;
        const glm::mat4 flip =
            glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, v.flip ? -1.0f : 1.0f, 1.0f));
        ViewBlock& view = v.view;
        view.view_from_world = glm::inverse(cam.transform);
        view.clip_from_view =
            flip * projection_matrix(cam.projection, float(v.size.x), float(v.size.y));
        view.clip_from_world = view.clip_from_view * view.view_from_world;
        view.camera_position = glm::vec4(glm::vec3(cam.transform[3]), 1.0f);
        view.viewport = glm::vec4(float(v.pos.x), float(v.pos.y), float(v.size.x), float(v.size.y));
        view.ambient = glm::vec4(cam.ambient.color * cam.ambient.brightness,
                                 cam.ambient.affects_lightmapped ? 1.0f : 0.0f);
        if (cam.fog) {
            view.fog_color = cam.fog->color;
            const float mode = cam.fog->falloff == FogFalloff::Linear        ? 1.0f
                               : cam.fog->falloff == FogFalloff::Exponential ? 2.0f
                                                                             : 3.0f;
            view.fog_params = glm::vec4(mode, cam.fog->start, cam.fog->end, cam.fog->density);
        }
        view.misc = glm::vec4(exposure_from_ev100(cam.exposure_ev100), 0.0f, 0.0f, 0.0f);
        v.view_offset = s.uniforms.push(view);
    }
    // The light blocks: the frame's directional lights with each set of point lights.
    LightsBlock base{};
    const size_t suns = std::min(frame.directional_lights.size(), kMaxDirectionalLights);
    for (size_t i = 0; i < suns; ++i) {
        const DirectionalLightItem& d = frame.directional_lights[i];
        const float len = glm::length(d.direction);
        base.directional_direction[i] =
            glm::vec4(len > 0.0f ? -d.direction / len : glm::vec3(0, 1, 0), 0.0f);
        base.directional_color[i] = glm::vec4(d.color * d.illuminance, 0.0f);
    }
    for (const auto& set : plan.light_sets) {
        LightsBlock lights = base;
        lights.counts = glm::vec4(float(set.size()), float(suns), 0.0f, 0.0f);
        for (size_t i = 0; i < set.size(); ++i) {
            const PointLightItem& p = frame.point_lights[set[i]];
            const float range = std::max(p.range, 1e-4f);
            lights.point_position[i] = glm::vec4(p.position, 1.0f / (range * range));
            // Lumens to candela over the full sphere.
            lights.point_color[i] = glm::vec4(p.color * (p.intensity / (4.0f * 3.14159265f)),
                                              p.affects_lightmapped ? 1.0f : 0.0f);
        }
        plan.light_offsets.push_back(s.uniforms.push(lights));
    }
}

void queue_draws(Renderer::State& s) {
    FramePlan& plan = s.plan;
    plan.seen.assign(plan.frame->items.size(), 0);
    for (ViewPlan& v : plan.views) {
        const CameraView& cam = *v.camera;
        const auto planes = frustum_planes(v.view.clip_from_world);
        const glm::vec3 eye(v.view.camera_position);
        for (size_t i = 0; i < plan.draws.size(); ++i) {
            const DrawPlan& d = plan.draws[i];
            if ((d.item->layers & cam.layers) == 0) continue;
            if (d.item->frustum_culling && d.bounded && outside(planes, d.reach)) {
                ++s.stats.culled;
                continue;
            }
            plan.seen[size_t(d.item - plan.frame->items.data())] = 1;
            ViewPlan::Queued q;
            q.draw = i;
            if (const auto* sm = std::get_if<StandardSurface>(&d.item->material)) {
                const bool fog = sm->fog_enabled && cam.fog;
                q.program = s.programs.standard(d.features | (fog ? kFog : 0u));
            } else {
                const auto& cm = std::get<CustomSurface>(d.item->material);
                q.program =
                    s.programs.custom(cm.shader, d.features | (cam.fog ? kFog : 0u), cm.defines);
            }
            if (!q.program) continue;
            const bool transparent = is_transparent(d.alpha);
            q.key = sort_key(d.world, eye, transparent);
            (transparent ? v.transparent : v.opaque).push_back(q);
        }
    }
}

void sort_draws(Renderer::State& s) {
    using Q = ViewPlan::Queued;
    for (ViewPlan& v : s.plan.views) {
        std::stable_sort(v.opaque.begin(), v.opaque.end(),
                         [](const Q& a, const Q& b) { return a.key < b.key; });
        std::stable_sort(v.transparent.begin(), v.transparent.end(),
                         [](const Q& a, const Q& b) { return a.key > b.key; });
        find_cover(s, v);
    }
}

void prepare_blocks(Renderer::State& s) {
    FramePlan& plan = s.plan;
    for (DrawPlan& d : plan.draws) {
        const DrawItem& item = *d.item;
        DrawBlock block;
        block.world_from_local = item.transform;
        block.normal_from_local =
            glm::mat4(glm::transpose(glm::inverse(glm::mat3(item.transform))));
        d.draw_offset = s.uniforms.push(block);
        if (const auto* sm = std::get_if<StandardSurface>(&item.material)) {
            StandardBlock m;
            m.base_color = sm->base_color;
            m.emissive = sm->emissive;
            m.surface = glm::vec4(sm->metallic, sm->perceptual_roughness, sm->reflectance,
                                  sm->alpha_cutoff);
            d.material_size = sizeof m;
            d.material_offset = s.uniforms.push(m);
        } else {
            const auto& cm = std::get<CustomSurface>(item.material);
            const Program* plain = s.programs.custom(cm.shader, 0);
            d.material_size =
                std::max(cm.uniforms.size(), size_t(plain ? plain->material_block_size : 0));
            d.material_offset =
                s.uniforms.push(cm.uniforms.data(), cm.uniforms.size(), d.material_size);
        }
        if (d.skinned) {
            std::array<glm::mat4, kMaxJoints> joints;
            joints.fill(glm::mat4(1.0f));
            const size_t n = std::min(item.joint_matrices.size(), kMaxJoints);
            std::copy_n(item.joint_matrices.begin(), n, joints.begin());
            d.skin_offset = s.uniforms.push(joints.data(), sizeof joints);
        }
    }
    for (ViewPlan& v : plan.views) {
        // Each pass's program: the first reads the samples of a scene read in place, the
        // others the picture of the pass before.
        uint32_t samples =
            v.scene && v.scene->resolve == Resolve::InPlace ? v.scene->samples_held : 1;
        for (const FullscreenPass& pass : v.camera->passes) {
            const ShaderDesc* desc = s.programs.custom_desc(pass.shader);
            if (!desc || !desc->fullscreen) continue;
            if (desc->folded) {
                if (v.fold) continue;
                const size_t size = std::max<size_t>(pass.uniforms.size(), 16);
                v.fold = ViewPlan::Fold{
                    pass.shader, s.uniforms.push(pass.uniforms.data(), pass.uniforms.size(), size),
                    size, pass.defines};
                continue;
            }
            std::vector<std::string> defines = pass.defines;
            if (samples > 1) defines.push_back(str("SAMPLES ", samples));
            const Program* p = s.programs.custom(pass.shader, 0, defines);
            if (!p) continue;
            samples = 1;
            const size_t size = std::max(pass.uniforms.size(), size_t(p->material_block_size));
            v.passes.push_back({pass.shader,
                                s.uniforms.push(pass.uniforms.data(), pass.uniforms.size(), size),
                                p});
        }
    }
    s.uniforms.upload();
}

}  // namespace engine::render::detail
