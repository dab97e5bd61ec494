#include "engine/ui/ui_plugin.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/hierarchy.hpp"
#include "engine/image/image.hpp"
#include "engine/query.hpp"
#include "engine/render/render.hpp"
#include "engine/transform.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/text_measure.hpp"
#include "engine/ui/text_plugin.hpp"
#include "engine/window/window.hpp"

namespace engine::ui {

namespace {

bool same_affine(const Affine2& a, const Affine2& b) {
    return a.x_axis == b.x_axis && a.y_axis == b.y_axis && a.translation == b.translation;
}

bool same_edges(const Edges& a, const Edges& b) {
    return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
}

bool same_box(const NodeBox& a, const NodeBox& b) {
    return a.size == b.size && same_affine(a.transform, b.transform) &&
           same_edges(a.border, b.border) && a.clip == b.clip && a.scale == b.scale;
}

}  // namespace

bool ComputedNode::operator==(const ComputedNode& o) const {
    return size == o.size && position == o.position && same_affine(transform, o.transform) &&
           same_edges(border, o.border) && same_edges(padding, o.padding) && clip == o.clip &&
           stack_index == o.stack_index && visible == o.visible &&
           inverse_scale_factor == o.inverse_scale_factor;
}

// The layout tree's id of a node, kept on its entity so that queries find it without a lookup.
struct LayoutHandle {
    NodeId id = kNoNode;
};

// Components of every node by layout id, gathered by one query per type when the whole tree is
// placed or stacked: the walks then read arrays instead of looking entities up. A run that
// places a few subtrees looks their nodes up instead.
struct Lookup {
    bool gathered = false;  // transform, visibility and computed hold this run's components
    std::vector<const UiTransform*> transform;
    std::vector<const Visibility*> visibility;
    std::vector<const ComputedNode*> computed;
    std::vector<const ZIndex*> z;  // gathered when the tree is stacked
    std::vector<const GlobalZIndex*> global_z;
};

// What measure functions read while the layout runs; set anew every frame.
struct MeasureContext {
    World* world = nullptr;
    TextEngine* text = nullptr;
    const Assets<image::Image>* images = nullptr;
};

struct UiLayoutState {
    LayoutTree tree;
    std::unordered_map<Entity, NodeId, EntityHash> node_of;
    std::vector<Entity> entity_of;  // by NodeId
    std::vector<uint8_t> measured;  // by NodeId: 0 none, 1 text, 2 image
    // By NodeId: the text changed and its node was marked dirty; it is not marked again until
    // the text is laid out (a hidden text keeps its change until it is shown).
    std::vector<uint8_t> text_marked;
    std::shared_ptr<MeasureContext> context = std::make_shared<MeasureContext>();
    Tick last_run = 0;
    Tick focus_last = 0;
    bool built = false;
    Query<Entity, const Node&, Changed<Node>>::State styles;
    Query<Entity, const Children&, With<Node>, Changed<Children>>::State children;
    Query<Entity, const ComputedTextBlock&, const LayoutHandle&, Changed<ComputedTextBlock>>::State
        texts;
    Query<Entity, const ComputedTextBlock&, const LayoutHandle&>::State all_texts;
    // What every text was last laid out against: a run that differs in these looks at every
    // text; other runs only at the changed ones and those whose node was laid out again.
    std::vector<std::pair<NodeId, float>> text_scales;  // the roots' scales
    uint64_t text_generation = 0;                       // the atlas's
    std::vector<uint8_t> text_seen;                     // by NodeId, for one run
    Query<Entity, const ImageNode&, With<Node>, Changed<ImageNode>>::State images;

    // Per NodeId, where the node was last placed, and from what layout. A node is placed again
    // with its subtree when its layout, transform, visibility or overflow changed, or its
    // parent's geometry did.
    struct Geo {
        Affine2 transform;
        glm::vec2 position{0};
        glm::vec4 clip{-kNoClip, -kNoClip, kNoClip, kNoClip};   // for the node itself
        glm::vec4 inner{-kNoClip, -kNoClip, kNoClip, kNoClip};  // for its children
        float scale = 1;
        bool visible = true;
        Entity camera;
        Layout layout;  // as it was placed
    };
    std::vector<Geo> geo;
    // By NodeId: the run that last placed the node (placed in this run: its ComputedNode and
    // its piece are looked at again).
    std::vector<uint32_t> placed_in;
    uint32_t run = 0;
    uint32_t placed_count = 0;  // in this run
    // By NodeId, for one run: the node is placed again with its subtree (1), or one of its
    // descendants is (2).
    std::vector<uint8_t> replace;
    // Back to front per target; the primary target's list drives picking.
    struct Layer {
        int32_t global_z;
        uint32_t seq;
        NodeId node;
        Entity camera;
    };
    std::vector<std::pair<Entity, std::vector<NodeId>>> order;
    // The nodes drawn on the window, back to front, each with the window position (physical
    // px) of its target's origin: the primary target's and those of cameras that draw to it.
    struct Pick {
        NodeId id;
        glm::vec2 origin{0.0f};
    };
    std::vector<Pick> pick_order;
    Lookup look;
    struct Root {
        NodeId id;
        Entity camera;
        float scale;
        glm::vec2 placed_size{-1};  // the target's size and the scale it was last placed with
        float placed_scale = -1;
    };
    std::vector<Root> roots;
    bool roots_dirty = true;

    // By NodeId: the node's own draw commands as last built (gradient rows, materials and
    // uniform offsets counted within the piece), and what they were built from. A piece is built
    // again only when its geometry, one of its look components or its set of components changed.
    struct Piece {
        bool visible = false;
        NodeBox box;
        Edges padding;
        DrawList list;
    };
    std::vector<Piece> pieces;
    // By NodeId, side by side so that a rebuild that keeps most pieces reads a few bytes a node:
    // whether the piece is built, the table its entity was in (adding or removing a component
    // moves the entity), and the image it shows (if it has an ImageNode) with that image's size.
    struct Kept {
        ImageId image = kWhiteImage;
        glm::vec2 image_size{0};
        uint32_t table = UINT32_MAX;
        bool built = false;
        bool has_image = false;
    };
    std::vector<Kept> kept;
    // The tables that hold nodes, with the columns of what a node is placed and drawn from: one
    // walk over them finds every change the picture depends on (see scan_nodes).
    using Watched = Query<const LayoutHandle&, const UiTransform*, const Visibility*, const ZIndex*,
                          const GlobalZIndex*, const UiTargetCamera*, const BackgroundColor*,
                          const BorderColor*, const BorderRadius*, const BoxShadow*,
                          const BackgroundGradient*, const ImageNode*, const MaterialNode*,
                          const TextLayoutInfo*, const TextShadow*, const ComputedTextBlock*>;
    Watched::State watched;
    // By NodeId: a look component changed since the node's piece was last looked at (kept while
    // the node is out of the layout).
    std::vector<uint8_t> look_changed;
    // Per target, in stack order: where each node's piece lies in the target's list as last put
    // together. A piece drawn anew with as many commands and gradient rows, and no material,
    // is written over its old place; any other change puts the list together again.
    struct Span {
        uint32_t cmd = 0, cmds = 0;
        int32_t ramp = 0, ramps = 0;
        bool material = false;
    };
    std::vector<std::vector<Span>> spans;
    uint64_t lists_generation = UINT64_MAX;  // the lists' generation when the spans were taken
};

namespace {

template <class C>
void gather(World& world, std::vector<const C*>& out, size_t n) {
    out.assign(n, nullptr);
    Query<const LayoutHandle&, const C&> q(world);
    q.each([&](const LayoutHandle& h, const C& c) {
        if (h.id < n) out[h.id] = &c;
    });
}

// What placing every node reads.
void gather_placing(World& world, Lookup& l, size_t n) {
    gather(world, l.transform, n);
    gather(world, l.visibility, n);
    gather(world, l.computed, n);
    l.gathered = true;
}

// A node's component: from the gathered array when there is one, else looked up.
template <class C>
const C* component(World& world, const UiLayoutState& st, const std::vector<const C*>& gathered,
                   NodeId id) {
    return st.look.gathered ? gathered[id] : world.get<C>(st.entity_of[id]);
}

template <class C>
bool any_changed(World& world, Tick last, Tick now) {
    using Q = Query<Entity, Changed<C>>;
    Q q(world, world.spot_state<typename Q::State>(), last, now);
    return q.begin() != q.end();
}

NodeId ensure_node(UiLayoutState& st, Entity e, const Node& style, bool& fresh) {
    auto it = st.node_of.find(e);
    fresh = it == st.node_of.end();
    if (!fresh) return it->second;
    const NodeId id = st.tree.add(style);
    st.node_of.emplace(e, id);
    if (st.entity_of.size() <= id) {
        st.entity_of.resize(id + 1);
        st.measured.resize(id + 1, 0);
        st.text_marked.resize(id + 1, 0);
    }
    st.entity_of[id] = e;
    st.measured[id] = 0;
    st.text_marked[id] = 0;
    if (id < st.kept.size()) st.kept[id].built = false;
    return id;
}

void sync_children(World& world, UiLayoutState& st, Entity parent) {
    auto it = st.node_of.find(parent);
    if (it == st.node_of.end()) return;
    std::vector<NodeId> kids;
    if (const Children* c = world.get<Children>(parent)) {
        for (Entity child : c->list) {
            auto k = st.node_of.find(child);
            if (k != st.node_of.end()) kids.push_back(k->second);
        }
    }
    st.tree.set_children(it->second, kids);
}

MeasureFn text_measure(std::shared_ptr<MeasureContext> ctx, Entity e) {
    return [ctx = std::move(ctx), e](const MeasureInput& in) {
        const ComputedTextBlock* b = ctx->world ? ctx->world->get<ComputedTextBlock>(e) : nullptr;
        if (!b || !ctx->text) return Measured{};
        return measure_text(*ctx->text, b->block, in);
    };
}

// An image node without a size of its own is as large as its image (or its part of a sheet).
MeasureFn image_measure(std::shared_ptr<MeasureContext> ctx, Entity e) {
    return [ctx = std::move(ctx), e](const MeasureInput& in) {
        Measured m;
        const ImageNode* img = ctx->world ? ctx->world->get<ImageNode>(e) : nullptr;
        if (!img) return m;
        glm::vec2 size(0);
        if (img->rect) {
            size = {img->rect->width, img->rect->height};
        } else if (ctx->images) {
            if (const image::Image* im = ctx->images->get(AssetId<image::Image>{img->image}))
                size = {float(im->width), float(im->height)};
        }
        size *= in.scale;
        m.width = in.known_width ? *in.known_width : size.x;
        m.height = in.known_height ? *in.known_height : size.y;
        if (in.known_width && !in.known_height && size.x > 0)
            m.height = *in.known_width * size.y / size.x;
        if (in.known_height && !in.known_width && size.y > 0)
            m.width = *in.known_height * size.x / size.y;
        return m;
    };
}

bool visible_of(const Visibility* v, bool parent) {
    if (!v || *v == Visibility::Inherited) return parent;
    return *v == Visibility::Visible;
}

// Geometry of a subtree: transforms, clip, visibility, in target px.
void place(World& world, UiLayoutState& st, NodeId id, const Affine2& parent_t,
           glm::vec2 parent_size, glm::vec2 parent_pos, glm::vec4 clip, bool parent_visible,
           float scale, Entity camera) {
    const Layout& l = st.tree.layout(id);
    UiLayoutState::Geo& g = st.geo[id];
    st.placed_in[id] = st.run;
    ++st.placed_count;
    g.layout = l;
    g.transform = node_transform(parent_t, parent_size, l,
                                 component(world, st, st.look.transform, id), scale);
    g.position = parent_pos + glm::vec2(l.x, l.y);
    g.clip = clip;
    g.scale = scale;
    g.visible =
        l.displayed && visible_of(component(world, st, st.look.visibility, id), parent_visible);
    g.camera = camera;
    const Node& s = st.tree.style(id);
    glm::vec4 inner = clip;
    const glm::vec2 half(l.width / 2, l.height / 2);
    const glm::vec2 lo(-half.x + l.border.left, -half.y + l.border.top);
    const glm::vec2 hi(half.x - l.border.right, half.y - l.border.bottom);
    if (s.overflow.x == OverflowAxis::Clip || s.overflow.y == OverflowAxis::Clip) {
        glm::vec4 own = clip_of(g.transform, lo, hi, clip);
        if (s.overflow.x != OverflowAxis::Clip) own.x = clip.x, own.z = clip.z;
        if (s.overflow.y != OverflowAxis::Clip) own.y = clip.y, own.w = clip.w;
        inner = own;
    }
    g.inner = inner;
    for (NodeId c : st.tree.children(id)) {
        if (!st.tree.layout(c).displayed) continue;
        place(world, st, c, g.transform, {l.width, l.height}, g.position, inner, g.visible, scale,
              camera);
    }
}

// Places a root on its target.
void place_root(World& world, UiLayoutState& st, UiLayoutState::Root& root, const UiTarget& t) {
    root.placed_size = t.size;
    root.placed_scale = root.scale;
    if (!st.tree.layout(root.id).displayed) return;
    place(world, st, root.id, Affine2::translate(t.size * 0.5f), t.size, {0, 0},
          {-kNoClip, -kNoClip, kNoClip, kNoClip}, true, root.scale, root.camera);
}

// Places again the marked subtrees under `id`, each from its parent's kept geometry.
void replace_marked(World& world, UiLayoutState& st, NodeId id) {
    for (NodeId c : st.tree.children(id)) {
        if (!st.replace[c] || !st.tree.layout(c).displayed) continue;
        if (st.replace[c] == 2) {
            replace_marked(world, st, c);
            continue;
        }
        const UiLayoutState::Geo& pg = st.geo[id];
        const Layout& pl = st.tree.layout(id);
        place(world, st, c, pg.transform, {pl.width, pl.height}, pg.position, pg.inner, pg.visible,
              pg.scale, pg.camera);
    }
}

// Draw order of a subtree: the node, then its children by local z-index (stable). Children with
// a global z-index leave for the global list.
void stack(UiLayoutState& st, NodeId id, std::vector<NodeId>& out,
           std::vector<UiLayoutState::Layer>& layers, uint32_t& seq, Entity camera) {
    out.push_back(id);
    std::vector<std::pair<int32_t, NodeId>> kids;
    for (NodeId c : st.tree.children(id)) {
        if (!st.tree.layout(c).displayed) continue;
        if (const GlobalZIndex* gz = st.look.global_z[c]) {
            layers.push_back({gz->value, seq++, c, camera});
            continue;
        }
        const ZIndex* z = st.look.z[c];
        kids.push_back({z ? z->value : 0, c});
    }
    std::stable_sort(kids.begin(), kids.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [z, c] : kids) stack(st, c, out, layers, seq, camera);
}

NodeBox box_of(const UiLayoutState& st, NodeId id) {
    const Layout& l = st.tree.layout(id);
    const UiLayoutState::Geo& g = st.geo[id];
    NodeBox box;
    box.size = {l.width, l.height};
    box.transform = g.transform;
    box.border = l.border;
    box.clip = g.clip;
    box.scale = g.scale;
    return box;
}

// The size of an image (none while it is not loaded).
glm::vec2 image_size_of(ImageId img, const Assets<image::Image>* images) {
    if (!images) return glm::vec2(0);
    const image::Image* im = images->get(AssetId<image::Image>{img});
    return im ? glm::vec2(float(im->width), float(im->height)) : glm::vec2(0);
}

void draw_node(World& world, UiLayoutState& st, NodeId id, DrawListBuilder& b, TextEngine* text,
               const Assets<image::Image>* images) {
    const UiLayoutState::Geo& g = st.geo[id];
    if (!g.visible) return;
    const Entity e = st.entity_of[id];
    const Layout& l = st.tree.layout(id);
    const NodeBox box = box_of(st, id);
    if (box.clip.x >= box.clip.z || box.clip.y >= box.clip.w) return;  // clipped away

    DrawListBuilder::NodeLook look;
    look.background = world.get<BackgroundColor>(e);
    look.border_color = world.get<BorderColor>(e);
    look.radius = world.get<BorderRadius>(e);
    look.shadow = world.get<BoxShadow>(e);
    look.gradient = world.get<BackgroundGradient>(e);
    look.image = world.get<ImageNode>(e);
    b.node(box, look, [&](ImageId img) { return image_size_of(img, images); });
    if (const MaterialNode* m = world.get<MaterialNode>(e); m && m->source) {
        const glm::vec4 radius =
            look.radius ? resolve_radius(*look.radius, box.size, box.scale) : glm::vec4(0);
        b.material(box, *m->source, m->uniforms, radius);
    }
    const TextLayoutInfo* info = world.get<TextLayoutInfo>(e);
    const ComputedTextBlock* block = world.get<ComputedTextBlock>(e);
    if (text && info && block && !info->glyphs.empty()) {
        std::vector<GlyphQuad> quads;
        append_glyph_quads(*info, block->block, {0, 0}, world.get<TextShadow>(e), quads);
        const glm::vec2 origin = -box.size * 0.5f + glm::vec2(l.border.left + l.padding.left,
                                                              l.border.top + l.padding.top);
        b.glyphs(box, origin, quads);
    }
}

// Targets follow the window and the cameras: the primary target is the window, and each camera
// draws on its viewport, its image or the window. The pointer is the window's cursor. Without
// a window (headless runs) whoever drives the app keeps UiTargets and UiPointer.
void sync_targets(World& world) {
    UiTargets* targets = world.resource_mut<UiTargets>();
    if (!targets) return;
    if (const window::Window* win = world.resource<window::Window>()) {
        const UiTarget primary{{float(win->physical_width), float(win->physical_height)},
                               win->scale_factor};
        if (targets->primary.size != primary.size ||
            targets->primary.scale_factor != primary.scale_factor) {
            targets->primary = primary;
        }
        if (UiPointer* pointer = world.resource_mut<UiPointer>()) {
            if (pointer->position != win->cursor_position) pointer->position = win->cursor_position;
        }
    }
    for (auto it = targets->cameras.begin(); it != targets->cameras.end();) {
        it = world.alive(it->first) ? std::next(it) : targets->cameras.erase(it);
    }
    const Assets<image::Image>* images = world.resource<Assets<image::Image>>();
    Query<Entity, const render::Camera&> cameras(world);
    for (auto [e, cam] : cameras) {
        UiTarget t = targets->primary;
        if (cam.target.image) {
            t.scale_factor = cam.target.scale_factor;
            const image::Image* im = images ? images->get(*cam.target.image) : nullptr;
            if (im) t.size = {float(im->width), float(im->height)};
        }
        if (cam.viewport) t.size = {float(cam.viewport->size.x), float(cam.viewport->size.y)};
        auto it = targets->cameras.find(e);
        if (it == targets->cameras.end() || it->second.size != t.size ||
            it->second.scale_factor != t.scale_factor) {
            targets->cameras[e] = t;
        }
    }
}

// The watched columns: their places in UiLayoutState::Watched, whose first term is the handle.
enum Watch : uint8_t {
    kTransform = 1,
    kVisibility,
    kZ,
    kGlobalZ,
    kTargetCamera,
    kFirstLook,                         // the looks: a change redraws the node's piece
    kLastPictureLook = kFirstLook + 8,  // TextShadow
    kTextBlock,                         // a look, but no reason to rebuild on its own
    kWatched,
};

// What one walk over the node tables found changed since the last run.
struct NodeChanges {
    bool any[kWatched] = {};
    bool moved = false;          // a node gained or lost a component: it is in another table
    std::vector<NodeId> placed;  // nodes whose transform or visibility changed
    bool picture() const {
        for (int k = kTransform; k <= kLastPictureLook; ++k)
            if (any[k]) return true;
        return false;
    }
};

// One run of the layout, and what its steps hand each other.
struct LayoutRun {
    World& world;
    UiLayoutState& st;
    Tick last, now;
    bool changed;                                     // the picture must be built again
    bool whole = false;                               // the structure changed: place every node
    bool restack = false;                             // stack the nodes again
    std::vector<Entity> fresh{};                      // nodes new in this run
    std::vector<NodeId> laid_out{};                   // nodes whose layout may have changed
    std::vector<NodeId> reclipped{};                  // nodes whose overflow changed
    std::unordered_set<Entity, EntityHash> resync{};  // nodes whose children to take over again
    std::vector<std::pair<Entity, NodeId>> texts{};
    NodeChanges changes{};  // found by scan_nodes
    const UiTargets* targets = nullptr;
    UiTargets fallback{};
};

// 1. Styles: new nodes and changed ones.
void read_styles(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    const Tick last = r.last, now = r.now;
    bool& changed = r.changed;
    std::vector<Entity>& fresh = r.fresh;
    {
        Query<Entity, const Node&, Changed<Node>> q(world, st.styles, last, now);
        for (auto [e, node] : q) {
            bool is_new = false;
            const NodeId id = ensure_node(st, e, node, is_new);
            if (is_new) {
                fresh.push_back(e);
            } else {
                if (st.tree.style(id).overflow != node.overflow) r.reclipped.push_back(id);
                st.tree.set_style(id, node);
            }
            changed = true;
        }
    }
    for (Entity e : fresh) world.insert(e, LayoutHandle{st.node_of.at(e)}, ComputedNode{});
}

// 2. Gone nodes, and nodes whose parent changed.
void forget_gone_nodes(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    bool& changed = r.changed;
    std::unordered_set<Entity, EntityHash>& resync = r.resync;
    // Despawned, or their Node removed. Only looked for when the count of
    // handles says so, or a handle is left without its Node.
    auto forget = [&](Entity e, NodeId id) {
        const NodeId p = st.tree.parent(id);
        if (p != kNoNode) resync.insert(st.entity_of[p]);
        st.tree.remove(id);
        st.entity_of[id] = Entity::null();
        st.measured[id] = 0;
        if (id < st.kept.size()) st.kept[id].built = false;
        st.node_of.erase(e);
        changed = true;
        r.whole = true;
    };
    {
        std::vector<std::pair<Entity, NodeId>> stripped;
        Query<Entity, const LayoutHandle&, Without<Node>> q(world);
        for (auto [e, h] : q) stripped.push_back({e, h.id});
        for (const auto& [e, id] : stripped) {
            world.remove<LayoutHandle>(e);
            if (st.node_of.count(e)) forget(e, id);
        }
        Query<const LayoutHandle&> handles(world);
        if (handles.count() != st.node_of.size()) {
            std::vector<std::pair<Entity, NodeId>> gone;
            for (const auto& [e, id] : st.node_of) {
                if (!world.alive(e)) gone.push_back({e, id});
            }
            for (const auto& [e, id] : gone) forget(e, id);
        }
    }
    // Nodes given another parent: their UI parent follows. (A parent that goes takes its
    // children out of the tree when it is forgotten; one left by remove_parent resyncs through
    // its Children.)
    {
        using Q = Query<Entity, const LayoutHandle&, const Parent&, Changed<Parent>>;
        Q q(world, world.spot_state<Q::State>(), r.last, r.now);
        q.each([&](Entity e, const LayoutHandle& h, const Parent& parent) {
            const NodeId p = st.tree.parent(h.id);
            const Entity have = p == kNoNode ? Entity::null() : st.entity_of[p];
            Entity want = parent.entity;
            if (want == have) return;
            if (!want.is_null() && !st.node_of.count(want)) want = Entity::null();
            if (want == have) return;
            // Resyncing the old parent detaches it; the new one takes it in.
            if (!have.is_null()) resync.insert(have);
            if (!want.is_null()) resync.insert(want);
            (void)e;
        });
    }
}

// 3. Children.
void sync_hierarchy(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    std::unordered_set<Entity, EntityHash>& resync = r.resync;
    {
        Query<Entity, const Children&, With<Node>, Changed<Children>> q(world, st.children, r.last,
                                                                        r.now);
        for (auto [e, kids] : q) {
            (void)kids;
            resync.insert(e);
        }
    }
    for (Entity e : r.fresh) {
        resync.insert(e);
        if (const Parent* p = world.get<Parent>(e)) resync.insert(p->entity);
    }
    for (Entity e : resync) sync_children(world, st, e);
    r.changed |= !resync.empty();
    r.whole |= !resync.empty() || !r.fresh.empty();
}

// 4. Content: texts and images measure themselves.
void measure_content(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    const Tick last = r.last, now = r.now;
    std::vector<std::pair<Entity, NodeId>>& texts = r.texts;
    // Texts whose block changed, and new nodes with a text (their block may be older).
    auto visit = [&](Entity e, const ComputedTextBlock& block, NodeId id) {
        texts.push_back({e, id});
        if (st.measured[id] != 1) {
            st.tree.set_measure(id, text_measure(st.context, e));
            st.measured[id] = 1;
        } else if (block.changed && !st.text_marked[id]) {
            st.tree.mark_dirty(id);
            st.text_marked[id] = 1;
        }
    };
    {
        Query<Entity, const ComputedTextBlock&, const LayoutHandle&, Changed<ComputedTextBlock>> q(
            world, st.texts, last, now);
        for (auto [e, block, handle] : q) visit(e, block, handle.id);
    }
    for (Entity e : r.fresh) {
        const ComputedTextBlock* block = world.get<ComputedTextBlock>(e);
        const LayoutHandle* handle = world.get<LayoutHandle>(e);
        if (block && handle && st.measured[handle->id] != 1) visit(e, *block, handle->id);
    }
    {
        Query<Entity, const ImageNode&, With<Node>, Changed<ImageNode>> q(world, st.images, last,
                                                                          now);
        for (auto [e, img] : q) {
            (void)img;
            auto found = st.node_of.find(e);
            if (found == st.node_of.end()) continue;
            const NodeId id = found->second;
            if (st.measured[id] == 1) continue;
            if (st.measured[id] != 2) {
                st.tree.set_measure(id, image_measure(st.context, e));
                st.measured[id] = 2;
            } else {
                st.tree.mark_dirty(id);
            }
            r.changed = true;
        }
    }
}

// 5. Layout of every root on its target.
void layout_roots(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    const Tick last = r.last, now = r.now;
    bool& changed = r.changed;
    r.targets = world.resource<UiTargets>();
    if (!r.targets) r.targets = &r.fallback;
    const UiTargets* targets = r.targets;
    const UiScale* ui_scale = world.resource<UiScale>();
    const float user_scale = ui_scale ? ui_scale->value : 1.0f;
    // The roots change only with the tree's structure or their target.
    const bool retarget = any_changed<UiTargetCamera>(world, last, now);
    if (r.whole || retarget || st.roots_dirty) {
        st.roots.clear();
        for (const auto& [e, id] : st.node_of) {
            if (st.tree.parent(id) != kNoNode) continue;
            const UiTargetCamera* cam = world.get<UiTargetCamera>(e);
            st.roots.push_back({id, cam ? cam->camera : Entity::null(), 1.0f});
        }
        std::sort(st.roots.begin(), st.roots.end(),
                  [](const auto& a, const auto& b) { return a.id < b.id; });
        st.roots_dirty = false;
        changed |= retarget;
        r.whole = true;
    }
    for (UiLayoutState::Root& root : st.roots) {
        const UiTarget& t = targets->of(root.camera);
        root.scale = user_scale * t.scale_factor;
        changed |= st.tree.compute(root.id, t.size.x, t.size.y, root.scale);
    }
    r.laid_out = st.tree.take_laid_out();
}

// 6. Texts are laid out at their final width.
void layout_texts(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    MeasureContext& ctx = *st.context;
    bool& changed = r.changed;
    if (!ctx.text) return;
    // Every text when the atlas started over, a root's scale changed or the structure did;
    // else the changed texts and those whose node was laid out (its width may differ).
    std::vector<std::pair<NodeId, float>> scales;
    for (const auto& root : st.roots) scales.push_back({root.id, root.scale});
    const uint64_t generation = ctx.text->atlas().generation();
    const bool all = r.whole || scales != st.text_scales || generation != st.text_generation;
    st.text_scales = std::move(scales);
    if (all) {
        r.texts.clear();
        Query<Entity, const ComputedTextBlock&, const LayoutHandle&> q(world, st.all_texts, r.last,
                                                                       r.now);
        for (auto [e, block, handle] : q) r.texts.push_back({e, handle.id});
    } else {
        st.text_seen.assign(st.entity_of.size(), 0);
        for (const auto& [e, id] : r.texts)
            if (id < st.text_seen.size()) st.text_seen[id] = 1;
        for (NodeId id : r.laid_out) {
            if (id >= st.text_seen.size() || st.measured[id] != 1 || st.text_seen[id]) continue;
            st.text_seen[id] = 1;
            r.texts.push_back({st.entity_of[id], id});
        }
    }
    if (const UiDrawLists* lists = world.resource<UiDrawLists>();
        lists && lists->texts_checked != r.texts.size())
        world.resource_mut<UiDrawLists>()->texts_checked = uint32_t(r.texts.size());
    for (const auto& [e, id] : r.texts) {
        const ComputedTextBlock* block = world.get<ComputedTextBlock>(e);
        if (!block || !ctx.text) continue;
        const Layout& l = st.tree.layout(id);
        if (!l.displayed) continue;
        NodeId top = id;
        while (st.tree.parent(top) != kNoNode) top = st.tree.parent(top);
        float scale = 1;
        for (const auto& root : st.roots) {
            if (root.id == top) scale = root.scale;
        }
        const float width = std::max(0.0f, l.width - l.padding.left - l.padding.right -
                                               l.border.left - l.border.right) /
                            scale;
        const bool stale = block->changed || block->laid_out_width != width ||
                           block->laid_out_scale != scale ||
                           block->atlas_generation != ctx.text->atlas().generation();
        if (!stale) continue;
        ComputedTextBlock* cb = world.get_mut<ComputedTextBlock>(e);
        TextLayoutInfo* info = world.get_mut<TextLayoutInfo>(e);
        if (cb && info) changed |= relayout_text(*ctx.text, *cb, *info, width, scale);
        st.text_marked[id] = 0;
    }
    // An atlas that started over while the texts were laid out has every text looked at again.
    st.text_generation = ctx.text->atlas().generation() == generation ? generation : UINT64_MAX;
}

bool same_placement(const Layout& a, const Layout& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           same_edges(a.border, b.border) && same_edges(a.padding, b.padding) &&
           a.displayed == b.displayed;
}

// Where each node lands on its target. After a change of structure every node is placed;
// otherwise only the subtrees under the highest nodes whose layout, transform, visibility or
// overflow changed (and whole roots whose target did), each from its parent's kept geometry.
void place_nodes(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    const UiTargets* targets = r.targets;
    const size_t n = st.entity_of.size();
    st.geo.resize(n);
    st.placed_in.resize(n, 0);
    st.replace.resize(n, 0);
    ++st.run;
    r.restack |= r.whole || r.changes.any[kZ] || r.changes.any[kGlobalZ];
    if (r.whole) {
        gather_placing(world, st.look, n);
        for (UiLayoutState::Root& root : st.roots)
            place_root(world, st, root, targets->of(root.camera));
        return;
    }
    std::vector<NodeId> changed;
    for (NodeId id : r.laid_out) {
        if (id >= n || !st.tree.contains(id)) continue;
        const Layout& l = st.tree.layout(id);
        UiLayoutState::Geo& g = st.geo[id];
        if (same_placement(g.layout, l)) continue;
        r.restack |= g.layout.displayed != l.displayed;
        if (l.displayed) {
            changed.push_back(id);
        } else {
            g.layout = l;  // out of the layout: nothing to place until it is back
        }
    }
    changed.insert(changed.end(), r.changes.placed.begin(), r.changes.placed.end());
    changed.insert(changed.end(), r.reclipped.begin(), r.reclipped.end());
    // Each changed node and the path to its root are marked.
    std::vector<NodeId> marked;
    for (NodeId id : changed) {
        if (st.replace[id] == 1) continue;
        const bool on_path = st.replace[id] == 2;
        st.replace[id] = 1;
        if (!on_path) marked.push_back(id);
        if (on_path) continue;
        for (NodeId p = st.tree.parent(id); p != kNoNode && !st.replace[p]; p = st.tree.parent(p)) {
            st.replace[p] = 2;
            marked.push_back(p);
        }
    }
    for (UiLayoutState::Root& root : st.roots) {
        const UiTarget& t = targets->of(root.camera);
        if (t.size != root.placed_size || root.scale != root.placed_scale) {
            place_root(world, st, root, t);
        } else if (st.replace[root.id] == 1) {
            place_root(world, st, root, t);
        } else if (st.replace[root.id] == 2 && st.tree.layout(root.id).displayed) {
            replace_marked(world, st, root.id);
        }
    }
    for (NodeId id : marked) st.replace[id] = 0;
}

// The order the nodes are stacked in: layers by global z-index, each layer's subtree by local
// z-index. Built again only when the structure, a z-index or what is in the layout changed.
void stack_nodes(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    if (!r.restack) return;
    const size_t n = st.entity_of.size();
    gather(world, st.look.z, n);
    gather(world, st.look.global_z, n);
    std::vector<UiLayoutState::Layer> layers;
    uint32_t seq = 0;
    for (const auto& root : st.roots) {
        const GlobalZIndex* gz = st.look.global_z[root.id];
        layers.push_back({gz ? gz->value : 0, seq++, root.id, root.camera});
    }
    // Order: layers by global z-index, each layer's subtree by local z-index. Stacking a
    // layer may discover more layers, so the list grows while it is walked.
    std::vector<std::pair<Entity, std::vector<NodeId>>> order;
    std::vector<UiLayoutState::Layer> done;
    for (size_t i = 0; i < layers.size(); ++i) {
        UiLayoutState::Layer layer = layers[i];
        std::vector<NodeId> nodes;
        if (st.tree.layout(layer.node).displayed)
            stack(st, layer.node, nodes, layers, seq, layer.camera);
        done.push_back(layer);
        order.push_back({layer.camera, std::move(nodes)});
    }
    std::vector<size_t> by_z(done.size());
    for (size_t i = 0; i < by_z.size(); ++i) by_z[i] = i;
    std::stable_sort(by_z.begin(), by_z.end(), [&](size_t a, size_t b) {
        return done[a].global_z != done[b].global_z ? done[a].global_z < done[b].global_z
                                                    : done[a].seq < done[b].seq;
    });
    st.order.clear();
    for (size_t i : by_z) {
        auto it = std::find_if(st.order.begin(), st.order.end(),
                               [&](const auto& o) { return o.first == order[i].first; });
        if (it == st.order.end()) {
            st.order.push_back({order[i].first, {}});
            it = st.order.end() - 1;
        }
        it->second.insert(it->second.end(), order[i].second.begin(), order[i].second.end());
    }
}

// ComputedNode, written only where it differs: of every node when the nodes were stacked again,
// else of the nodes placed in this run.
void write_computed_nodes(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    const bool all = r.restack;
    if (all && !st.look.gathered) gather(world, st.look.computed, st.entity_of.size());
    st.pick_order.clear();
    std::vector<std::pair<Entity, ComputedNode>> writes;
    for (const auto& [camera, nodes] : st.order) {
        // A camera's UI is under the pointer when the camera draws to the window.
        std::optional<glm::vec2> window_origin;
        if (camera.is_null()) {
            window_origin = glm::vec2(0.0f);
        } else if (const render::Camera* cam = world.get<render::Camera>(camera);
                   cam && !cam->target.image) {
            window_origin = cam->viewport ? glm::vec2(cam->viewport->position) : glm::vec2(0.0f);
        }
        uint32_t index = 0;
        for (NodeId id : nodes) {
            if (window_origin) st.pick_order.push_back({id, *window_origin});
            if (!all && st.placed_in[id] != st.run) {
                ++index;
                continue;
            }
            const Entity e = st.entity_of[id];
            const Layout& l = st.tree.layout(id);
            const UiLayoutState::Geo& g = st.geo[id];
            ComputedNode cn;
            cn.size = {l.width, l.height};
            cn.position = g.position;
            cn.transform = g.transform;
            cn.border = l.border;
            cn.padding = l.padding;
            cn.clip = g.clip;
            cn.stack_index = index++;
            cn.visible = g.visible;
            cn.inverse_scale_factor = g.scale > 0 ? 1.0f / g.scale : 1.0f;
            const ComputedNode* have = all ? st.look.computed[id] : world.get<ComputedNode>(e);
            if (!have || !(*have == cn)) writes.push_back({e, cn});
        }
    }
    for (auto& [e, cn] : writes) {
        if (ComputedNode* c = world.get_mut<ComputedNode>(e)) *c = cn;
    }
}

// Builds the node's piece again when what it is drawn from changed; true when it did. A node
// not placed in this run kept its geometry (and scan_nodes saw its components).
bool refresh_piece(World& world, UiLayoutState& st, NodeId id, bool look_changed, TextEngine* text,
                   const Assets<image::Image>* images) {
    UiLayoutState::Kept& k = st.kept[id];
    const bool placed = st.placed_in[id] == st.run;
    // The image's id is kept with the piece: a new one is a changed ImageNode, marked as a look.
    if (k.built && !look_changed && !placed &&
        (!k.has_image || k.image_size == image_size_of(k.image, images))) {
        return false;
    }
    const Entity e = st.entity_of[id];
    UiLayoutState::Piece& p = st.pieces[id];
    const Layout& l = st.tree.layout(id);
    const UiLayoutState::Geo& g = st.geo[id];
    const NodeBox box = box_of(st, id);
    const detail::EntityMeta* meta = world.meta(e);
    const uint32_t table = meta ? meta->archetype : UINT32_MAX;
    const ImageNode* img = world.get<ImageNode>(e);
    const glm::vec2 image_size = img ? image_size_of(img->image, images) : glm::vec2(0);
    if (k.built && !look_changed && p.visible == g.visible && same_box(p.box, box) &&
        same_edges(p.padding, l.padding) && k.table == table && k.image_size == image_size) {
        return false;
    }
    k.built = true;
    k.table = table;
    k.image = img ? img->image : kWhiteImage;
    k.has_image = img != nullptr;
    k.image_size = image_size;
    p.visible = g.visible;
    p.box = box;
    p.padding = l.padding;
    p.list.clear();
    DrawListBuilder b(p.list);
    draw_node(world, st, id, b, text, images);
    return true;
}

// Appends a piece to a target's list: its gradient rows, materials and uniforms take their
// places after those already there, as if its node had been drawn into the list itself.
void append_piece(DrawList& out, const DrawList& piece) {
    const int32_t ramp_base = out.ramp_count();
    out.ramps.insert(out.ramps.end(), piece.ramps.begin(), piece.ramps.end());
    for (DrawCmd c : piece.cmds) {
        if (c.gradient >= 0) c.gradient += ramp_base;
        if (c.material != 0) {
            const MaterialSource& source = piece.materials[c.material - 1];
            auto it = std::find(out.materials.begin(), out.materials.end(), source);
            if (it == out.materials.end()) {
                out.materials.push_back(source);
                it = out.materials.end() - 1;
            }
            c.material = uint32_t(it - out.materials.begin()) + 1;
            while (out.uniforms.size() % 16) out.uniforms.push_back(0);
            const auto from = piece.uniforms.begin() + c.uniform_offset;
            c.uniform_offset = uint32_t(out.uniforms.size());
            out.uniforms.insert(out.uniforms.end(), from, from + c.uniform_size);
        }
        out.cmds.push_back(c);
    }
}

// One walk over the tables that hold nodes, every run (also when nothing else asks for a
// rebuild) and after the texts are laid out, so that their new glyphs count: it marks the nodes
// whose look changed (kept while a node is out of the layout), the nodes whose piece was built
// in another table, and gathers the nodes to place again. Reading the columns table by table
// touches far less memory than a query per component.
void scan_nodes(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    NodeChanges& out = r.changes;
    std::vector<uint8_t>& looks = st.look_changed;
    looks.resize(st.entity_of.size(), 0);
    st.watched.update(world);
    const auto& tables = world.archetypes();
    std::vector<NodeId> visibility;
    for (const auto& match : st.watched.matches) {
        const detail::Archetype& a = tables[match.archetype];
        const size_t rows = a.entities.size();
        if (rows == 0) continue;
        const auto* handles =
            static_cast<const LayoutHandle*>(a.columns[size_t(match.data[0])].at(0));
        for (size_t row = 0; row < rows; ++row) {
            const NodeId id = handles[row].id;
            if (id >= st.kept.size()) continue;
            UiLayoutState::Kept& k = st.kept[id];
            if (k.built && k.table != match.archetype) {
                k.built = false;  // drawn anew when it is next in the layout
                out.moved = true;
            }
        }
        for (int w = kTransform; w < kWatched; ++w) {
            const int c = match.data[size_t(w)];
            if (c < 0) continue;
            const Tick* ticks = a.columns[size_t(c)].changed.data();
            for (size_t row = 0; row < rows; ++row) {
                if (!tick_newer(ticks[row], r.last)) continue;
                out.any[w] = true;
                const NodeId id = handles[row].id;
                if (id >= looks.size()) continue;
                if (w >= kFirstLook) {
                    looks[id] = 1;
                } else if (w == kTransform) {
                    out.placed.push_back(id);
                } else if (w == kVisibility) {
                    visibility.push_back(id);
                }
            }
        }
    }
    out.placed.insert(out.placed.end(), visibility.begin(), visibility.end());
}

// The draw lists of every target, from the pieces of their nodes in stack order.
void build_draw_lists(LayoutRun& r) {
    World& world = r.world;
    UiLayoutState& st = r.st;
    MeasureContext& ctx = *st.context;
    const UiTargets* targets = r.targets;
    UiDrawLists* lists = world.resource_mut<UiDrawLists>();
    if (!lists) return;
    st.pieces.resize(st.entity_of.size());
    st.kept.resize(st.entity_of.size());
    std::vector<uint8_t>& looks = st.look_changed;
    uint32_t built = 0;
    // The spans hold while the order and the lists are as this system left them.
    const bool kept = !r.restack && lists->generation == st.lists_generation &&
                      lists->targets.size() == st.order.size() &&
                      st.spans.size() == st.order.size();
    // The lists keep their storage from frame to frame.
    lists->targets.resize(st.order.size());
    st.spans.resize(st.order.size());
    uint32_t assembled = 0;
    std::vector<size_t> redrawn;
    size_t slot = 0;
    for (const auto& [camera, nodes] : st.order) {
        std::vector<UiLayoutState::Span>& spans = st.spans[slot];
        UiDrawLists::Target& t = lists->targets[slot++];
        t.camera = camera;
        t.list.target_size = targets->of(camera).size;
        t.list.atlas_pages = ctx.text ? &ctx.text->atlas().pages() : nullptr;
        bool patch = kept && spans.size() == nodes.size();
        redrawn.clear();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const NodeId id = nodes[i];
            const bool fresh = refresh_piece(world, st, id, looks[id] != 0, ctx.text, ctx.images);
            looks[id] = 0;
            if (!fresh) continue;
            ++built;
            if (!patch) continue;
            const DrawList& piece = st.pieces[id].list;
            const UiLayoutState::Span& at = spans[i];
            patch = !at.material && piece.materials.empty() && piece.cmds.size() == at.cmds &&
                    piece.ramp_count() == at.ramps;
            redrawn.push_back(i);
        }
        if (patch) {
            for (size_t i : redrawn) {
                const DrawList& piece = st.pieces[nodes[i]].list;
                const UiLayoutState::Span& at = spans[i];
                for (size_t k = 0; k < piece.cmds.size(); ++k) {
                    DrawCmd c = piece.cmds[k];
                    if (c.gradient >= 0) c.gradient += at.ramp;
                    t.list.cmds[at.cmd + k] = c;
                }
                std::copy(piece.ramps.begin(), piece.ramps.end(),
                          t.list.ramps.begin() + ptrdiff_t(at.ramp) * kRampWidth);
            }
            continue;
        }
        ++assembled;
        t.list.clear();
        spans.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const DrawList& piece = st.pieces[nodes[i]].list;
            UiLayoutState::Span& at = spans[i];
            at.cmd = uint32_t(t.list.cmds.size());
            at.ramp = t.list.ramp_count();
            append_piece(t.list, piece);
            at.cmds = uint32_t(piece.cmds.size());
            at.ramps = piece.ramp_count();
            at.material = !piece.materials.empty();
        }
    }
    lists->lists_assembled = assembled;
    lists->nodes_built = built;
    lists->nodes_placed = st.placed_count;
    ++lists->generation;
    st.lists_generation = lists->generation;
}

}  // namespace

void ui_layout_system(World& world) {
    sync_targets(world);
    UiLayoutState* stp = world.resource_mut<UiLayoutState>();
    if (!stp) return;
    UiLayoutState& st = *stp;
    LayoutRun r{world, st, st.last_run, world.change_tick(), !st.built};
    read_styles(r);
    forget_gone_nodes(r);
    sync_hierarchy(r);
    MeasureContext& ctx = *st.context;
    ctx.world = &world;
    ctx.text = world.resource_mut<TextEngine>();
    ctx.images = world.resource<Assets<image::Image>>();
    measure_content(r);
    layout_roots(r);
    layout_texts(r);
    scan_nodes(r);
    const bool moved = r.changes.moved;
    if (r.changed || moved || r.changes.picture()) {
        r.whole |= moved || !st.built;
        st.built = true;
        st.look.gathered = false;
        st.placed_count = 0;
        place_nodes(r);
        stack_nodes(r);
        write_computed_nodes(r);
        build_draw_lists(r);
    }
    ctx.world = nullptr;
    st.last_run = world.change_tick();
}

void ui_focus_system(World& world) {
    sync_targets(world);
    UiLayoutState* stp = world.resource_mut<UiLayoutState>();
    if (!stp) return;
    UiLayoutState& st = *stp;
    const Tick last = st.focus_last, now = world.change_tick();
    const UiPointer* pointer = world.resource<UiPointer>();
    const ButtonInput<MouseButton>* mouse = world.resource<ButtonInput<MouseButton>>();
    const UiTargets* targets = world.resource<UiTargets>();
    const float factor = targets ? targets->primary.scale_factor : 1.0f;
    const bool just_pressed = mouse && mouse->just_pressed(MouseButton::Left);
    const bool held = mouse && mouse->pressed(MouseButton::Left);
    std::optional<glm::vec2> cursor;
    if (pointer && pointer->position) cursor = *pointer->position * factor;

    // `origin`: where the node's target begins on the window.
    auto local_of = [&](const ComputedNode& cn,
                        glm::vec2 origin = glm::vec2(0.0f)) -> std::optional<glm::vec2> {
        if (!cursor) return std::nullopt;
        const auto inv = cn.transform.inverse();
        if (!inv) return std::nullopt;
        return inv->apply(*cursor - origin);
    };
    auto inside = [&](const ComputedNode& cn, glm::vec2 origin = glm::vec2(0.0f)) {
        if (!cursor || !cn.visible) return false;
        const auto local = local_of(cn, origin);
        if (!local) return false;
        const glm::vec2 half = cn.size * 0.5f;
        if (std::abs(local->x) > half.x || std::abs(local->y) > half.y) return false;
        const glm::vec2 at = *cursor - origin;
        return at.x >= cn.clip.x && at.y >= cn.clip.y && at.x < cn.clip.z && at.y < cn.clip.w;
    };

    // The pointer goes down through the stack from the top until a node blocks it.
    std::unordered_set<Entity, EntityHash> hovered;
    if (cursor) {
        for (auto it = st.pick_order.rbegin(); it != st.pick_order.rend(); ++it) {
            // The geometry of the last layout answers first, without looking entities up.
            const NodeId id = it->id;
            if (id >= st.entity_of.size() || id >= st.geo.size()) continue;
            const Entity e = st.entity_of[id];
            if (e.is_null()) continue;
            ComputedNode probe;
            probe.size = {st.tree.layout(id).width, st.tree.layout(id).height};
            probe.transform = st.geo[id].transform;
            probe.clip = st.geo[id].clip;
            probe.visible = st.geo[id].visible;
            if (!inside(probe, it->origin) || !world.alive(e)) continue;
            const bool interactive = world.has<Interaction>(e);
            if (interactive) hovered.insert(e);
            const FocusPolicy* policy = world.get<FocusPolicy>(e);
            const FocusPolicy p = policy        ? *policy
                                  : interactive ? FocusPolicy::Block
                                                : FocusPolicy::Pass;
            if (p == FocusPolicy::Block) break;
        }
    }

    // A state that other code wrote since this system last ran stands for this frame.
    std::unordered_set<Entity, EntityHash> set_by_code;
    {
        typename Query<Entity, Changed<Interaction>>::State state;
        Query<Entity, Changed<Interaction>> q(world, state, last, now);
        for (Entity e : q) set_by_code.insert(e);
    }
    std::vector<std::pair<Entity, Interaction>> writes;
    {
        Query<Entity, const Interaction&> q(world);
        for (auto [e, cur] : q) {
            if (last != 0 && set_by_code.count(e)) continue;
            Interaction next;
            if (hovered.count(e)) {
                // Pressing acts at once; a press holds while the button is held.
                next = just_pressed || (cur == Interaction::Pressed && held) ? Interaction::Pressed
                                                                             : Interaction::Hovered;
            } else {
                next =
                    cur == Interaction::Pressed && held ? Interaction::Pressed : Interaction::None;
            }
            if (next != cur) writes.push_back({e, next});
        }
    }
    for (const auto& [e, v] : writes) *world.get_mut<Interaction>(e) = v;

    std::vector<std::pair<Entity, RelativeCursorPosition>> rel;
    {
        Query<Entity, const RelativeCursorPosition&, const ComputedNode&> q(world);
        for (auto [e, cur, cn] : q) {
            RelativeCursorPosition next;
            if (const auto local = local_of(cn); local && cn.size.x > 0 && cn.size.y > 0) {
                next.normalized = *local / cn.size;
                next.cursor_over = inside(cn);
            }
            if (!(next == cur)) rel.push_back({e, next});
        }
    }
    for (const auto& [e, v] : rel) *world.get_mut<RelativeCursorPosition>(e) = v;
    st.focus_last = world.change_tick();
}

void UiPlugin::build(App& app) {
    app.insert_resource(UiLayoutState{});
    if (!app.world().contains_resource<UiScale>()) app.insert_resource(UiScale{});
    if (!app.world().contains_resource<UiTargets>()) app.insert_resource(UiTargets{});
    if (!app.world().contains_resource<UiPointer>()) app.insert_resource(UiPointer{});
    app.insert_resource(UiDrawLists{});
    app.add_observer<OnAdd<Button>>([](Trigger<OnAdd<Button>> t, Commands commands) {
        commands.entity(t.target()).insert(Interaction::None);
    });
    app.add_systems(PreUpdate, SystemConfigs(ui_focus_system).in_set(UiSystems::Focus));
    app.add_systems(PostUpdate, SystemConfigs(ui_layout_system)
                                    .in_set(UiSystems::Layout)
                                    .after(TransformSystems{})
                                    .after(TextSystems::Gather));
}

}  // namespace engine::ui
