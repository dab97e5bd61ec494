/*
 * Draws one frame from the world each time RenderSchedule runs, and sets that schedule up in
 * RenderPlugin::build. Its phases share a RenderWork, rebuilt each frame: the world is copied into
 * its Frame, the Renderer is taken through its steps in a fixed order, and the window is shown
 * last. RenderWork::ready is the switch between them: it is set once the context is usable and
 * cleared when the frame is left undrawn, and active() then gives the later phases nothing to work
 * on. RenderState outlives the frame and maps asset ids to GPU ids, which are filled on first use
 * and kept in step with asset events.
 */
#include <chrono>
#include <map>
#include <tuple>

#include "engine/diagnostics.hpp"
#include "engine/image/image.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/query.hpp"
#include "engine/render/batch.hpp"
#include "engine/render/detail/extract.hpp"
#include "engine/render/render.hpp"
#include "engine/system.hpp"

namespace engine::render {

// ---- assets on the GPU ----

RenderState::~RenderState() {
    // A failure to make the context current is ignored: teardown has to go on either way. A
    // moved-from state holds neither pointer, so nothing is done for it here.
    if (context && renderer) (void)context->make_current();
    // The renderer goes before the context, because its GL objects can only be deleted while their
    // context still exists.
    renderer.reset();
    context.reset();
}

// Uploads on first use and answers from the map afterwards. An asset that does not exist yet gives
// None without an entry, so a later call finds it once it is there. Needs a renderer and its
// current context.
MeshId RenderState::mesh(World& world, AssetId<Mesh> id) {
    if (auto it = meshes.find(id.value); it != meshes.end()) return it->second;
    const Assets<Mesh>* assets = world.resource<Assets<Mesh>>();
    const Mesh* data = assets ? assets->get(id) : nullptr;
    if (!data) return MeshId::None;
    auto made = renderer->create_mesh(*data);
    if (!made) {
        error("render", "mesh ", id.value, ": ", made.error().text);
        meshes[id.value] = MeshId::None;  // not retried until the asset changes
        return MeshId::None;
    }
    meshes[id.value] = *made;
    // The GPU now holds the data, so the copy in main memory is emptied to free it.
    if (data->render_world_only) {
        Mesh* own = world.resource_mut<Assets<Mesh>>()->get_mut(id);
        // Saved before the reset, which would put the default topology back; extract_batches still
        // reads it from the emptied mesh.
        const Topology topology = own->topology;
        *own = Mesh{};
        own->topology = topology;
        // Set again after the reset: sync_assets knows the emptied mesh by this flag and its
        // missing positions, and would otherwise replace the uploaded mesh with nothing.
        own->render_world_only = true;
    }
    return *made;
}

// Works as mesh() does, but the image keeps its pixels in main memory after the upload.
TextureId RenderState::texture(World& world, AssetId<Image> id) {
    if (auto it = textures.find(id.value); it != textures.end()) return it->second;
    const Assets<Image>* assets = world.resource<Assets<Image>>();
    const Image* data = assets ? assets->get(id) : nullptr;
    if (!data) return TextureId::None;
    auto made = renderer->create_texture(*data);
    if (!made) {
        error("render", "image ", id.value, ": ", made.error().text);
        // The failure is remembered, so it is logged once and not on every frame; a Modified or
        // Removed event erases the entry and allows another try.
        textures[id.value] = TextureId::None;
        return TextureId::None;
    }
    textures[id.value] = *made;
    return *made;
}

TextureBinding RenderState::binding(World& world, const Handle<Image>& h,
                                    std::optional<image::Sampler> sampler) {
    TextureBinding b;
    // A default handle leaves the binding's texture as constructed, and no asset lookup is made.
    if (!h.id().is_default()) b.texture = texture(world, h.id());
    b.sampler = sampler;
    return b;
}

// ---- screenshots ----

Result<> save_screenshot(const Image& image, const std::string& path) {
    auto saved = image::save_rgb(image, path);
    if (saved) {
        info("render", "Screenshot saved to ", path);
        return {};
    }
    const Error& e = saved.error();
    // Picks the message by the kind of error; what is neither Unsupported nor InvalidData is
    // reported as an IO error.
    const char* what = e.kind == ErrorKind::Unsupported   ? "requested format not recognized: "
                       : e.kind == ErrorKind::InvalidData ? "screen format cannot be understood: "
                                                          : "IO error: ";
    error("render", "Cannot save screenshot, ", what, e.text);
    return saved;
}

// The callback owns its copy of the path, since it runs frames after this call returned. The
// result can be dropped because save_screenshot has already logged it.
std::function<void(const Image&)> save_to_disk(std::string path) {
    return [path = std::move(path)](const Image& image) { (void)save_screenshot(image, path); };
}

// Without a RenderState the hook is dropped, so this has to come after RenderPlugin was built. A
// second call replaces the first hook.
void set_render_error_hook(World& world, RenderErrorHook hook) {
    if (RenderState* s = world.resource_mut<RenderState>()) s->on_error = std::move(hook);
}

// ---- the frame ----

namespace detail {

// The inherited value decides when there is one, as it includes the parents. Otherwise the
// entity's own Visibility counts, where only Hidden hides; an entity with neither component is
// visible.
bool visible(const World& w, Entity e) {
    if (const auto* iv = w.get<InheritedVisibility>(e)) return iv->visible;
    const auto* v = w.get<Visibility>(e);
    return !v || *v != Visibility::Hidden;
}

}  // namespace detail

namespace {

using detail::visible;

// Brings uploaded assets in line with the asset events since the last call. Assets without an
// entry in the maps are passed over: their first use uploads the current data anyway.
void sync_assets(World& w, RenderState& rs) {
    Renderer& r = *rs.renderer;
    if (const auto* m = w.resource<Messages<AssetEvent<Mesh>>>()) {
        m->read_from(rs.mesh_events, [&](const AssetEvent<Mesh>& e) {
            auto it = rs.meshes.find(e.id.value);
            if (it == rs.meshes.end()) return;
            const Assets<Mesh>* assets = w.resource<Assets<Mesh>>();
            const Mesh* data = assets ? assets->get(e.id) : nullptr;
            // The emptying of a render-world-only mesh after its upload changes nothing here.
            if (e.kind == AssetEventKind::Modified && data && data->render_world_only &&
                data->positions.empty())
                return;
            // Updated in place, so the MeshId that batches of work already refer to stays the
            // same. An entry of None, left by a failed upload, takes the branch below instead and
            // is erased, which lets the next use try again.
            if (e.kind == AssetEventKind::Modified && data && it->second != MeshId::None) {
                if (auto ok = r.update_mesh(it->second, *data); !ok)
                    error("render", "mesh ", e.id.value, ": ", ok.error().text);
                // Counted because an update in place keeps the id: the Frame would compare equal
                // although the picture changed, and hold_frame would leave it undrawn.
                ++rs.assets_changed;
            } else if (e.kind == AssetEventKind::Removed || e.kind == AssetEventKind::Modified) {
                r.destroy_mesh(it->second);
                rs.meshes.erase(it);  // made again on next use
                ++rs.assets_changed;
            }
        });
    }
    if (const auto* m = w.resource<Messages<AssetEvent<Image>>>()) {
        m->read_from(rs.image_events, [&](const AssetEvent<Image>& e) {
            auto it = rs.textures.find(e.id.value);
            if (it == rs.textures.end()) return;
            const Assets<Image>* assets = w.resource<Assets<Image>>();
            const Image* data = assets ? assets->get(e.id) : nullptr;
            // The same cases as for meshes: update in place when there is a texture and data,
            // otherwise forget the entry.
            if (e.kind == AssetEventKind::Modified && data && it->second != TextureId::None) {
                if (auto ok = r.update_texture(it->second, *data); !ok)
                    error("render", "image ", e.id.value, ": ", ok.error().text);
                ++rs.assets_changed;
            } else if (e.kind == AssetEventKind::Removed || e.kind == AssetEventKind::Modified) {
                r.destroy_texture(it->second);
                rs.textures.erase(it);
                ++rs.assets_changed;
            }
        });
    }
}

// Hands finished captures to their requests. The request entity is despawned whether the capture
// succeeded or failed.
void deliver_captures(World& w, RenderState& rs) {
    for (Capture& c : rs.renderer->poll_captures()) {
        auto it = rs.captures.find(c.id);
        if (it == rs.captures.end()) continue;
        const Entity e = it->second;
        // Erased before the callbacks run, so they find no entry for a capture that is already
        // finished.
        rs.captures.erase(it);
        if (!c.pixels) {
            error("render", "screenshot capture failed: ", c.pixels.error().text);
        } else if (const Screenshot* s = w.get<Screenshot>(e)) {
            auto on_captured = s->on_captured;  // the entity may change under the call
            if (on_captured) on_captured(*c.pixels);
            // The callback may have despawned the entity, so it is checked again. The trigger
            // comes second because it moves the pixels away.
            if (w.alive(e)) w.trigger(ScreenshotCaptured{std::move(*c.pixels)}, e);
        }
        if (w.alive(e)) w.despawn(e);
    }
}

// Starts a capture for each new request. ScreenshotPending keeps a request from being started
// again in the next frame.
void request_captures(World& w, RenderState& rs) {
    std::vector<std::pair<Entity, Handle<Image>>> requests;
    Query<Entity, const Screenshot&, Without<ScreenshotPending>> q(w);
    // Collected first: the loop below despawns entities and inserts components, which must not
    // happen while the query walks them.
    for (auto [e, s] : q) requests.emplace_back(e, s.image);
    for (auto& [e, image] : requests) {
        const TextureId t = rs.texture(w, image.id());
        if (t == TextureId::None) {
            error("render", "screenshot of an image that cannot be drawn into");
            w.despawn(e);
            continue;
        }
        const uint64_t id = rs.renderer->request_capture(t);
        // deliver_captures finds the request entity again by this id.
        rs.captures[id] = e;
        w.insert(e, ScreenshotPending{id});
    }
}

CameraView extract_camera(World& w, RenderState& rs, Entity e, const Camera& cam,
                          const GlobalTransform& gt, const AmbientLight& ambient, bool& ok) {
    // Optional components replace the view's defaults one by one; a missing one leaves the default
    // as it is.
    CameraView c;
    c.transform = gt.matrix;
    c.order = cam.order;
    c.active = cam.is_active;
    c.viewport = cam.viewport;
    c.hdr = cam.hdr;
    // Three cases: None does not clear, Custom clears with the camera's own colour, and Default
    // clears without setting a colour here.
    c.clear = cam.clear_color.mode != ClearColorMode::None;
    if (cam.clear_color.mode == ClearColorMode::Custom) c.clear_color = cam.clear_color.color;
    ok = true;
    if (cam.target.image) {
        c.target = rs.texture(w, cam.target.image->id());
        // An image that cannot become a texture makes the caller skip the camera; going on would
        // leave it without its target.
        ok = c.target != TextureId::None;
    }
    if (const auto* p = w.get<Projection>(e)) c.projection = *p;
    if (const auto* l = w.get<RenderLayers>(e)) c.layers = l->mask;
    if (const auto* x = w.get<Exposure>(e)) c.exposure_ev100 = x->ev100;
    const auto* a = w.get<AmbientLight>(e);
    // The camera's own ambient light replaces the global one; the two are not added.
    c.ambient = a ? *a : ambient;
    if (const auto* f = w.get<Fog>(e)) c.fog = *f;
    if (const auto* t = w.get<Tonemapping>(e)) c.tonemapping = *t;
    if (const auto* g = w.get<ColorGrading>(e)) c.grading = *g;
    if (const auto* b = w.get<Bloom>(e)) c.bloom = *b;
    const auto* msaa = w.get<Msaa>(e);
    // Without an Msaa component a camera gets 4 samples, the same as a default Msaa; samples = 1
    // has to be asked for.
    c.msaa = msaa ? msaa->samples : 4;
    c.fxaa = w.has<Fxaa>(e);
    if (const auto* x = w.get<Smaa>(e)) c.smaa = *x;
    if (const auto* x = w.get<ChromaticAberration>(e)) c.chromatic_aberration = *x;
    if (const auto* x = w.get<Vignette>(e)) c.vignette = *x;
    if (const auto* x = w.get<ContrastAdaptiveSharpening>(e)) c.sharpening = *x;
    return c;
}

// ---- the phases of a frame ----

// The renderer's state while this frame is drawn: none when it has no renderer or context.
RenderState* active(World& w) {
    // Phases that find nothing here return at once, so a frame without a context, or one held
    // back, passes through the rest of the schedule without effect.
    const RenderWork* work = w.resource<RenderWork>();
    RenderState* rs = w.resource_mut<RenderState>();
    return work && work->ready && rs && rs->renderer ? rs : nullptr;
}

Renderer* renderer_of(World& w) {
    RenderState* rs = active(w);
    return rs ? rs->renderer.get() : nullptr;
}

void extract_commands(World& w) {
    RenderWork& work = w.init_resource<RenderWork>();
    // Drops the last frame's cameras, items and result. `ready` is false from here until the
    // context is known to be current.
    work = RenderWork{};
    RenderState* rs = w.resource_mut<RenderState>();
    if (!rs || !rs->renderer) return;
    // Only the headless run owns a context. With a window, the window layer keeps its context
    // current.
    if (rs->context) {
        if (auto current = rs->context->make_current(); !current) {
            error("render", current.error().text);
            // Leaves `ready` false, so the later phases skip this frame; finished captures wait
            // for one that gets its context.
            return;
        }
    }
    work.ready = true;
    // Done before the world is read, so what the capture callbacks change in it is already part of
    // this frame.
    deliver_captures(w, *rs);
}

// Runs before prepare_meshes, so that entries of removed assets are gone before draw items take
// their ids.
void prepare_assets(World& w) {
    if (RenderState* rs = active(w)) sync_assets(w, *rs);
}

}  // namespace

namespace detail {

// Copies the material's values and uploads its textures if this is their first use. The images'
// own samplers are used, since none is given.
StandardSurface standard_surface(World& w, RenderState& rs, const StandardMaterial& mat) {
    StandardSurface s;
    s.base_color = mat.base_color;
    s.base_color_texture = rs.binding(w, mat.base_color_texture);
    s.emissive = mat.emissive;
    s.emissive_texture = rs.binding(w, mat.emissive_texture);
    s.metallic = mat.metallic;
    s.perceptual_roughness = mat.perceptual_roughness;
    s.reflectance = mat.reflectance;
    s.unlit = mat.unlit;
    s.alpha_mode = mat.alpha_mode;
    s.alpha_cutoff = mat.alpha_cutoff;
    s.double_sided = mat.double_sided;
    s.cull = mat.cull_mode;
    s.fog_enabled = mat.fog_enabled;
    s.depth_bias = mat.depth_bias;
    return s;
}

std::optional<DrawItem> extract_item(World& w, RenderState& rs, Entity e, const Mesh3d& m,
                                     const GlobalTransform& gt) {
    DrawItem item;
    // A standard material comes first; the custom surfaces are asked only when the entity has no
    // such component.
    if (const auto* sm = w.get<MeshMaterial3d<StandardMaterial>>(e)) {
        const auto* assets = w.resource<Assets<StandardMaterial>>();
        const StandardMaterial* mat = assets ? assets->get(sm->material) : nullptr;
        // A material that is not there yet leaves the entity undrawn for this frame; it is looked
        // up again in the next.
        if (!mat) return std::nullopt;
        item.material = standard_surface(w, rs, *mat);
    } else {
        bool found = false;
        // Asked in the order their plugins were added, and the first that fills in the material
        // wins.
        for (auto& surface : rs.surfaces)
            if ((found = surface(w, e, rs, item.material))) break;
        if (!found) return std::nullopt;
    }
    // Comes after the material, so an entity that cannot be drawn for lack of one does not upload
    // its mesh.
    item.mesh = rs.mesh(w, m.mesh.id());
    if (item.mesh == MeshId::None) return std::nullopt;
    item.transform = gt.matrix;
    if (const auto* l = w.get<RenderLayers>(e)) item.layers = l->mask;
    item.frustum_culling = !w.has<NoFrustumCulling>(e);
    if (const auto* skin = w.get<SkinnedMesh>(e)) {
        const auto* poses = w.resource<Assets<SkinnedMeshInverseBindposes>>();
        const auto* ib = poses ? poses->get(skin->inverse_bindposes) : nullptr;
        // Pushes one matrix for each joint, with the identity for whatever is missing. Skipping a
        // joint would shift the ones after it: without joint 1, joint 2 would land in slot 1.
        for (size_t i = 0; i < skin->joints.size(); ++i) {
            const auto* joint = w.get<GlobalTransform>(skin->joints[i]);
            const glm::mat4 world = joint ? joint->matrix : glm::mat4(1.0f);
            const glm::mat4 inverse =
                ib && i < ib->matrices.size() ? ib->matrices[i] : glm::mat4(1.0f);
            // Read from right to left: the inverse bind pose takes a vertex into the joint's
            // space, then the joint's transform places it in the world.
            item.joint_matrices.push_back(world * inverse);
        }
    }
    return item;
}

void push_item(RenderWork& work, Entity e, DrawItem item) {
    // The index is taken before the push, so it is that of the item about to be added; swapping
    // the two lines would point one past it.
    work.item_of.push_back({e, uint32_t(work.frame.items.size())});
    work.frame.items.push_back(std::move(item));
}

}  // namespace detail

namespace {

using detail::extract_item;
using detail::push_item;

// Each mesh entity's ViewVisibility once the cameras have chosen their draws: whether one of
// them draws the entity's item. A mesh entity gets the component in its first frame here; a
// value is written only when it changes.
void mark_view_visibility(World& w, RenderState& rs, const RenderWork& work) {
    // One flag for each entry of frame.items, which is what the indices in item_of refer to.
    const std::vector<uint8_t>& seen = rs.renderer->seen_items();
    std::vector<uint8_t>& by_index = rs.seen_entities;
    for (const auto& [e, item] : work.item_of) {
        if (item >= seen.size() || !seen[item]) continue;
        // Grows to the highest entity index seen and is kept between frames, so most frames
        // allocate nothing here.
        if (e.index >= by_index.size()) by_index.resize(size_t(e.index) + 1, 0);
        by_index[e.index] = 1;
    }
    auto drawn = [&](Entity e) { return e.index < by_index.size() && by_index[e.index] != 0; };
    // Covers entities that were not extracted too, such as hidden ones: no flag was set for them,
    // so they become false.
    for (auto [e, view] : Query<Entity, ViewVisibility&>(w)) view.set_if_neq({drawn(e)});
    std::vector<Entity> fresh;
    // Collected before inserting, because adding a component changes the set the query is walking.
    for (Entity e : Query<Entity, With<Mesh3d>, Without<ViewVisibility>>(w)) fresh.push_back(e);
    for (const Entity e : fresh) w.insert(e, ViewVisibility{drawn(e)});
    // Clears just the flags this frame can have set, so the array is all zero for the next frame
    // without a pass over its full length.
    for (const auto& [e, item] : work.item_of)
        if (e.index < by_index.size()) by_index[e.index] = 0;
}

// Appends the mesh placed by `world` to `out`.
void merge_into(MeshData& out, const MeshData& mesh, const glm::mat4& world) {
    // Vertices already in `out`, and so the offset for this copy's indices: after a first copy of
    // 4 vertices, its index 2 becomes 6.
    const uint32_t base = uint32_t(out.positions.size());
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale: for a
    // scale of (2, 1, 1) it multiplies normals by (0.5, 1, 1).
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(world)));
    const size_t n = mesh.positions.size();
    for (size_t i = 0; i < n; ++i)
        out.positions.push_back(glm::vec3(world * glm::vec4(mesh.positions[i], 1.0f)));
    // An attribute survives only if every copy has it for each vertex. If the second copy lacks
    // normals, the list is cleared; for the third it is empty with base above 0, so it stays empty
    // instead of being filled out of step with the positions.
    if (!out.normals.empty() || base == 0) {
        if (mesh.normals.size() == n)
            for (const glm::vec3& v : mesh.normals) {
                const glm::vec3 t = normal * v;
                const float len = glm::length(t);
                // The matrix changes lengths, so the normal is made unit length again; a zero one
                // is kept, to avoid dividing by zero.
                out.normals.push_back(len > 0.0f ? t / len : t);
            }
        else
            out.normals.clear();
    }
    if (mesh.uv0.size() == n && (!out.uv0.empty() || base == 0))
        out.uv0.insert(out.uv0.end(), mesh.uv0.begin(), mesh.uv0.end());
    else
        out.uv0.clear();
    if (mesh.colors.size() == n && (!out.colors.empty() || base == 0))
        out.colors.insert(out.colors.end(), mesh.colors.begin(), mesh.colors.end());
    else
        out.colors.clear();
    // A mesh without indices gets them in vertex order, as the merged mesh has one index list for
    // all copies: 3 vertices at base 4 give 4, 5, 6.
    if (mesh.indices.empty())
        for (uint32_t i = 0; i < uint32_t(n); ++i) out.indices.push_back(base + i);
    else
        for (const uint32_t i : mesh.indices) out.indices.push_back(base + i);
}

// The merged meshes of batched draws, by (mesh, material, layers); kept while in use.
struct Batches {
    // `mesh` lives on between frames and is updated in place. `merged`, `members` and `used` are
    // filled anew each frame.
    struct Batch {
        MeshId mesh = MeshId::None;
        MeshData merged;
        std::vector<Entity> members;  // this frame's
        bool used = false;
    };
    std::map<std::tuple<uint64_t, uint64_t, uint64_t>, Batch> by_key;
};

// One draw per (mesh, standard material, layers) of the batched entities, their copies merged
// into a mesh of the batch's own; batches no longer used give their mesh back.
void extract_batches(World& w, RenderState& rs, RenderWork& work) {
    Frame& frame = work.frame;
    auto& batches = w.init_resource<Batches>().by_key;
    // Clearing keeps the vectors' capacity, so a batch of steady size does not allocate again each
    // frame.
    for (auto& [key, batch] : batches) {
        batch.used = false;
        batch.members.clear();
        batch.merged.positions.clear();
        batch.merged.normals.clear();
        batch.merged.uv0.clear();
        batch.merged.colors.clear();
        batch.merged.indices.clear();
    }
    const Assets<Mesh>* meshes = w.resource<Assets<Mesh>>();
    // The draw item of each batch, made from its first copy: material, layers and culling flag are
    // taken from that one.
    std::map<std::tuple<uint64_t, uint64_t, uint64_t>, DrawItem> items;
    for (auto [e, m, gt] : Query<Entity, const Mesh3d&, const GlobalTransform&, With<Batched>>(w)) {
        // Hidden copies are left out of the merge. A batch whose copies are all hidden stays
        // unused and is erased below.
        if (!visible(w, e)) continue;
        const auto* sm = w.get<MeshMaterial3d<StandardMaterial>>(e);
        const MeshData* data = meshes ? meshes->get(m.mesh) : nullptr;
        if (!sm || !data || data->topology != Topology::Triangles || !data->joints.empty() ||
            w.has<SkinnedMesh>(e)) {
            // Not one to merge: drawn on its own.
            if (auto item = extract_item(w, rs, e, m, gt)) push_item(work, e, std::move(*item));
            continue;
        }
        const auto* l = w.get<RenderLayers>(e);
        // An entity without RenderLayers counts as mask 1, the component's default, so it shares a
        // batch with those on layer 0.
        const auto key =
            std::make_tuple(m.mesh.id().value, sm->material.id().value, l ? l->mask : uint64_t(1));
        auto [it, fresh] = batches.try_emplace(key);
        Batches::Batch& batch = it->second;
        if (!batch.used) {
            auto item = extract_item(w, rs, e, m, gt);
            // `used` stays false, so the next copy with this key tries again; if none succeeds,
            // the batch is erased below.
            if (!item) continue;
            items.emplace(key, std::move(*item));
            batch.used = true;
        }
        merge_into(batch.merged, *data, gt.matrix);
        batch.members.push_back(e);
    }
    // Settles each batch once all copies are merged. Erasing returns the next iterator, so `it` is
    // advanced only for the batches that stay.
    for (auto it = batches.begin(); it != batches.end();) {
        Batches::Batch& batch = it->second;
        if (!batch.used) {
            if (batch.mesh != MeshId::None) rs.renderer->destroy_mesh(batch.mesh);
            it = batches.erase(it);
            continue;
        }
        if (batch.mesh == MeshId::None) {
            // If this fails, the batch is not drawn in this frame and, with its mesh still None,
            // is created anew in the next.
            auto made = rs.renderer->create_mesh(batch.merged);
            if (made)
                batch.mesh = *made;
            else
                error("render", "batch: ", made.error().text);
        } else if (auto ok = rs.renderer->update_mesh(batch.mesh, batch.merged); !ok) {
            error("render", "batch: ", ok.error().text);
        }
        if (batch.mesh != MeshId::None) {
            // The lookup cannot miss: `used` is set only right after an item was stored under the
            // same key.
            DrawItem item = std::move(items.at(it->first));
            item.mesh = batch.mesh;
            // merge_into has already placed the vertices in the world; keeping the first copy's
            // transform would move them twice.
            item.transform = glm::mat4(1.0f);
            for (const Entity member : batch.members)
                work.item_of.push_back({member, uint32_t(frame.items.size())});
            frame.items.push_back(std::move(item));
        }
        ++it;
    }
}

// Cameras, draw items and lights from the world; meshes and images not on the GPU yet go up.
void prepare_meshes(World& w) {
    RenderState* rs = active(w);
    if (!rs) return;
    // The resource exists here, since active() returned a state only after finding it.
    RenderWork& work = *w.resource_mut<RenderWork>();
    Frame& frame = work.frame;
    if (const auto* cc = w.resource<ClearColor>()) frame.clear_color = cc->color;
    if (const WindowSurface* window = w.resource<WindowSurface>())
        frame.window_size = {window->width, window->height};
    const AmbientLight* global_ambient = w.resource<AmbientLight>();
    const AmbientLight ambient = global_ambient ? *global_ambient : AmbientLight{};
    for (auto [e, cam, gt] : Query<Entity, const Camera&, const GlobalTransform&>(w)) {
        bool ok = false;
        CameraView c = extract_camera(w, *rs, e, cam, gt, ambient, ok);
        if (!ok) continue;
        // Each hook may append full-screen passes to this camera, in the order the hooks were
        // added.
        for (auto& pass : rs->passes) pass(w, e, *rs, c, c.passes);
        // frame.cameras and work.cameras grow together, so one index names both the view and its
        // entity; a skipped camera is in neither.
        frame.cameras.push_back(std::move(c));
        work.cameras.push_back(e);
    }
    // Batched entities and those with a SkinGroup are left to extract_batches and extract_skins;
    // without the two filters they would be drawn twice.
    for (auto [e, m, gt] :
         Query<Entity, const Mesh3d&, const GlobalTransform&, Without<Batched>, Without<SkinGroup>>(
             w)) {
        if (!visible(w, e)) continue;
        if (auto item = extract_item(w, *rs, e, m, gt)) push_item(work, e, std::move(*item));
    }
    extract_batches(w, *rs, work);
    detail::extract_skins(w, *rs, work);
    for (auto [e, light, gt] : Query<Entity, const PointLight&, const GlobalTransform&>(w)) {
        if (!visible(w, e)) continue;
        frame.point_lights.push_back({gt.translation(), light.color, light.intensity, light.range,
                                      light.radius, light.affects_lightmapped_meshes});
    }
    for (auto [e, light, gt] : Query<Entity, const DirectionalLight&, const GlobalTransform&>(w)) {
        if (!visible(w, e)) continue;
        // forward() is the transform's -Z axis, the way the light shines.
        frame.directional_lights.push_back({gt.forward(), light.color, light.illuminance});
    }
}

// The window's last frame drawn while RedrawOnChange asks for it: what it was drawn from.
struct Shown {
    // False until a frame was drawn under RedrawOnChange; the other fields mean nothing before
    // that.
    bool valid = false;
    Frame frame;
    uint64_t assets_changed = 0;
    std::chrono::steady_clock::time_point at;
};

// Under RedrawOnChange, whether this frame is left undrawn: its picture is the one the window
// shows, or it changed sooner than the rate allows. Sets the runner's wait either way.
bool hold_frame(World& w, RenderState& rs, const RenderWork& work) {
    WindowSurface* window = w.resource_mut<WindowSurface>();
    // Without a window there is nothing on show to compare with, so each frame is drawn.
    if (!window) return false;
    window->wait = 0.0f;
    Shown& shown = w.init_resource<Shown>();
    const RedrawOnChange* redraw = w.resource<RedrawOnChange>();
    if (!redraw) {
        // What is drawn meanwhile is not recorded, so the old record is dropped; when the resource
        // comes back, its first frame is drawn.
        shown.valid = false;
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // Seconds between frames: a max_rate of 30 gives about 0.033; with no limit, 1/60 is used for
    // waiting only.
    const float period = redraw->max_rate > 0.0f ? 1.0f / redraw->max_rate : 1.0f / 60.0f;
    bool same = shown.valid && !window->damaged && rs.assets_changed == shown.assets_changed &&
                Query<Entity, With<Screenshot>, Without<ScreenshotPending>>(w).count() == 0 &&
                work.frame == shown.frame;
    // Overlays are not asked once a difference is found, so an OverlaySameFn cannot count on being
    // called each frame.
    for (auto& overlay_same : rs.overlays_same) same = same && overlay_same(w);
    if (same) {
        window->wait = period;
        return true;
    }
    const float since = std::chrono::duration<float>(now - shown.at).count();
    // Changed, but too soon: with max_rate 10 the period is 0.1 s, and 0.03 s after the last drawn
    // frame the runner waits 0.07 s. A damaged window does not wait.
    if (shown.valid && !window->damaged && redraw->max_rate > 0.0f && since < period) {
        window->wait = period - since;
        return true;
    }
    // Recorded only for a frame that goes on to be drawn, so changes are measured against what the
    // window shows and not against a frame that was held back.
    shown.valid = true;
    shown.frame = work.frame;
    shown.assets_changed = rs.assets_changed;
    shown.at = now;
    window->damaged = false;
    return false;
}

void create_views(World& w) {
    RenderState* rs = active(w);
    if (!rs) return;
    RenderWork& work = *w.resource_mut<RenderWork>();
    // Decided before request_captures, so a held frame marks no request as pending. ViewVisibility
    // also keeps its values then, as queue() is not reached.
    if (hold_frame(w, *rs, work)) {
        work.ready = false;  // nothing more is drawn, kept or shown this frame
        return;
    }
    request_captures(w, *rs);
    rs->renderer->create_views(w.resource<RenderWork>()->frame);
}

// This and the other short phases pass one step on to the renderer, which holds the frame given to
// create_views. Each is a system of its own so that others can be ordered between them.
void specialize(World& w) {
    if (Renderer* r = renderer_of(w)) r->specialize();
}
void prepare_views(World& w) {
    if (Renderer* r = renderer_of(w)) r->prepare_views();
}
void queue(World& w) {
    RenderState* rs = active(w);
    if (!rs) return;
    rs->renderer->queue();
    // Has to follow the renderer's queue(), where the cameras choose the items that seen_items()
    // reports.
    mark_view_visibility(w, *rs, *w.resource<RenderWork>());
}
void phase_sort(World& w) {
    if (Renderer* r = renderer_of(w)) r->sort();
}
void prepare(World& w) {
    if (Renderer* r = renderer_of(w)) r->prepare();
}

void render_cameras(World& w) {
    RenderState* rs = active(w);
    if (!rs) return;
    RenderWork& work = *w.resource_mut<RenderWork>();
    // Kept in RenderWork because the error is reported later, in post_cleanup; a failed frame runs
    // no overlays.
    work.drawn = rs->renderer->render_views();
    if (!work.drawn) return;
    if (!rs->overlays.empty()) rs->renderer->time_from_here("overlays");
    for (auto& overlay : rs->overlays) overlay(w, *rs, work.frame, work.cameras);
}

void cleanup(World& w) {
    // Also reached when render_views failed, so a frame that was begun is ended either way.
    if (Renderer* r = renderer_of(w)) r->end_frame();
}

void post_cleanup(World& w) {
    RenderState* rs = active(w);
    if (!rs) return;
    const RenderWork& work = *w.resource<RenderWork>();
    if (!work.drawn) {
        // An error that lasts is logged when its text first appears and not again on each frame.
        if (work.drawn.error().text != rs->last_error)
            error("render", "frame not drawn: ", work.drawn.error().text);
        rs->last_error = work.drawn.error().text;
    }
    rs->last_stats = rs->renderer->stats();
    if (rs->gpu_timing) {
        auto& store = w.init_resource<DiagnosticsStore>();
        // Timings can arrive for more than one frame at once; each value is stored as a sample of
        // its own. A pass "overlays" goes under "render/overlays/elapsed_gpu".
        for (const auto& frame : rs->renderer->gpu_timings())
            for (const auto& [pass, ms] : frame)
                store.add(str("render/", pass, "/elapsed_gpu"), ms);
    }
    // A held frame does not get this far, so the window goes on showing its last picture.
    if (const WindowSurface* window = w.resource<WindowSurface>(); window && window->present)
        window->present();
}

}  // namespace

void render_frame(World& w) {
    const RenderState* rs = w.resource<RenderState>();
    // After a failed start the state has no renderer, and the app runs on without drawing.
    if (!rs || !rs->renderer) return;
    if (auto ran = w.run_schedule(RenderSchedule{}); !ran) error("render", ran.error().text);
}

// Asset types and default resources are registered first, so they exist for the rest of the app
// even when no renderer can be made.
void RenderPlugin::build(App& app) {
    app.init_asset<Mesh>();
    app.init_asset<Image>();
    app.init_asset<StandardMaterial>();
    app.init_asset<SkinnedMeshInverseBindposes>();
    app.init_resource<ClearColor>();
    app.init_resource<AmbientLight>();
    World& world = app.world();

    RenderState state;
    // The window layer has to insert its WindowSurface before this plugin is built; otherwise a
    // headless context is made.
    if (!world.contains_resource<WindowSurface>()) {
        auto context = make_headless_context();
        if (!context) {
            error("render", "no headless OpenGL context: ", context.error().text);
            // The state goes in without a renderer: MaterialPlugin and add_fullscreen_pass look
            // for that and warn instead of using it.
            world.insert_resource(std::move(state));
            return;
        }
        state.context = std::move(*context);
    }
    // Needs a current GL context, either the window's or the headless one made above.
    auto renderer = Renderer::create();
    if (!renderer) {
        error("render", "no renderer: ", renderer.error().text);
        world.insert_resource(std::move(state));
        return;
    }
    state.renderer = std::move(*renderer);
    world.insert_resource(RenderLimits{state.renderer->max_texture_size(),
                                       state.renderer->max_samples(),
                                       state.renderer->packed_float_renderable()});
    World* w = &world;
    // Captures the world and looks the state up at each error: the local `state` is moved into the
    // world below, so a pointer to it would dangle. Without a hook, errors are ignored.
    state.renderer->set_error_handler([w](const RenderError& e) {
        RenderState* s = w->resource_mut<RenderState>();
        return s && s->on_error ? s->on_error(*w, e) : ErrorPolicy::Ignore;
    });
    world.insert_resource(std::move(state));
    app.add_systems(Last, SystemConfigs(&render_frame).in_set(RenderSystems{}));
    // The frame is drawn from this frame's assets and count.
    app.configure_sets(Last, SetConfigs(RenderSystems{})
                                 .after(AssetSystems{})
                                 .after(FrameSystems{})
                                 .either_order_with(InputSystems{}));
    // The phases of the frame, in their sets, one after another.
    Schedule& frame = world.schedules().entry(RenderSchedule{});
    // The chain alone fixes the order of the phases; the order of the table below has no effect on
    // it.
    frame.configure_sets(SetConfigs::chain_of(
        RenderSet::ExtractCommands, RenderSet::PrepareAssets, RenderSet::PrepareMeshes,
        RenderSet::CreateViews, RenderSet::Specialize, RenderSet::PrepareViews, RenderSet::Queue,
        RenderSet::PhaseSort, RenderSet::Prepare, RenderSet::Render, RenderSet::Cleanup,
        RenderSet::PostCleanup));
    const std::pair<void (*)(World&), RenderSet> phases[] = {
        {&extract_commands, RenderSet::ExtractCommands},
        {&prepare_assets, RenderSet::PrepareAssets},
        {&prepare_meshes, RenderSet::PrepareMeshes},
        {&create_views, RenderSet::CreateViews},
        {&specialize, RenderSet::Specialize},
        {&prepare_views, RenderSet::PrepareViews},
        {&queue, RenderSet::Queue},
        {&phase_sort, RenderSet::PhaseSort},
        {&prepare, RenderSet::Prepare},
        {&render_cameras, RenderSet::Render},
        {&cleanup, RenderSet::Cleanup},
        {&post_cleanup, RenderSet::PostCleanup},
    };
    // Each phase sits in a set of its own, so a system placed between two sets runs between
    // exactly those two phases.
    for (const auto& [phase, set] : phases) frame.add_systems(SystemConfigs(phase).in_set(set));
}

}  // namespace engine::render
