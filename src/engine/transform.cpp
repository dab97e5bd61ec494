#include "engine/transform.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/detail/core_systems.hpp"
#include "engine/detail/world_matrix.hpp"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine {

glm::mat4 Transform::matrix() const {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

Transform& Transform::look_at(glm::vec3 target, glm::vec3 up) {
    glm::vec3 back = translation - target;  // +Z points away from the target
    if (glm::dot(back, back) < 1e-12f) return *this;
    back = glm::normalize(back);
    glm::vec3 r = glm::cross(up, back);
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight along `up`: any perpendicular right will do.
        r = glm::cross(glm::abs(back.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), back);
    }
    r = glm::normalize(r);
    glm::vec3 u = glm::cross(back, r);
    rotation = glm::quat_cast(glm::mat3(r, u, back));
    return *this;
}

Transform Transform::mul(const Transform& c) const {
    Transform out;
    out.translation = transform_point(c.translation);
    out.rotation = rotation * c.rotation;
    out.scale = scale * c.scale;
    return out;
}

Transform GlobalTransform::to_transform() const {
    Transform t;
    t.translation = glm::vec3(matrix[3]);
    glm::vec3 c0(matrix[0]), c1(matrix[1]), c2(matrix[2]);
    t.scale = {glm::length(c0), glm::length(c1), glm::length(c2)};
    if (glm::determinant(glm::mat3(c0, c1, c2)) < 0) t.scale.x = -t.scale.x;
    glm::mat3 r(c0 / t.scale.x, c1 / t.scale.y, c2 / t.scale.z);
    t.rotation = glm::quat_cast(r);
    return t;
}

}  // namespace engine

namespace engine::detail {

namespace {

// Whether the rotation is (1, +0, +0, +0) to the bit: glm's mat3_cast of it gives the identity
// (its sums and differences of +0 products stay +0, and 1 - 2 * 0 is 1). Most of a character's
// nodes hold it. A -0 among them may give a -0 entry, so those take the general path.
bool unturned(const glm::quat& q) {
    return std::bit_cast<std::uint32_t>(q.w) == 0x3f800000u &&
           (std::bit_cast<std::uint32_t>(q.x) | std::bit_cast<std::uint32_t>(q.y) |
            std::bit_cast<std::uint32_t>(q.z)) == 0u;
}

// world_matrix's work, made in the walk and in the function the tests call. The walk keeps the
// product's columns in registers for the compare and writes them once, where they go.
#if defined(__SSE__)
struct Product {
    __m128 column[4];
};
Product columns_of(const glm::mat4& m) {
    return {{_mm_loadu_ps(&m[0][0]), _mm_loadu_ps(&m[1][0]), _mm_loadu_ps(&m[2][0]),
             _mm_loadu_ps(&m[3][0])}};
}
void store(const Product& p, glm::mat4& out) {
    for (int c = 0; c < 4; ++c) _mm_storeu_ps(&out[c][0], p.column[c]);
}
// As same_matrix: entry by entry, as glm compares (0 equals -0, NaN equals nothing).
bool same(const glm::mat4& a, const Product& p) {
    __m128 all = _mm_cmpeq_ps(_mm_loadu_ps(&a[0][0]), p.column[0]);
    for (int c = 1; c < 4; ++c)
        all = _mm_and_ps(all, _mm_cmpeq_ps(_mm_loadu_ps(&a[c][0]), p.column[c]));
    return _mm_movemask_ps(all) == 0xf;
}
#else
struct Product {
    glm::mat4 matrix;
};
Product columns_of(const glm::mat4& m) {
    return {m};
}
void store(const Product& p, glm::mat4& out) {
    out = p.matrix;
}
bool same(const glm::mat4& a, const Product& p) {
    return a == p.matrix;
}
#endif

[[gnu::always_inline]] inline Product product(const glm::mat4& parent, const Transform& local) {
    // The local matrix's columns as Transform::matrix makes them: the rotation's, each scaled by
    // its axis's scale (the fourth entry too: 0 times the scale, which may be -0), and the
    // translation.
    const glm::mat3 r = unturned(local.rotation) ? glm::mat3(1.0f) : glm::mat3_cast(local.rotation);
    const glm::vec3 s = local.scale, t = local.translation;
    Product out;
#if defined(__SSE__)
    const __m128 column[4] = {
        _mm_mul_ps(_mm_setr_ps(r[0][0], r[0][1], r[0][2], 0.0f), _mm_set1_ps(s.x)),
        _mm_mul_ps(_mm_setr_ps(r[1][0], r[1][1], r[1][2], 0.0f), _mm_set1_ps(s.y)),
        _mm_mul_ps(_mm_setr_ps(r[2][0], r[2][1], r[2][2], 0.0f), _mm_set1_ps(s.z)),
        _mm_setr_ps(t.x, t.y, t.z, 1.0f),
    };
    // Each column of the product: the parent's columns times the local column's entries, added
    // from the first to the last, as glm's operator* adds them; one lane per row.
    const __m128 p0 = _mm_loadu_ps(&parent[0][0]), p1 = _mm_loadu_ps(&parent[1][0]);
    const __m128 p2 = _mm_loadu_ps(&parent[2][0]), p3 = _mm_loadu_ps(&parent[3][0]);
    for (int c = 0; c < 4; ++c) {
        const __m128 l = column[c];
        __m128 sum = _mm_mul_ps(p0, _mm_shuffle_ps(l, l, _MM_SHUFFLE(0, 0, 0, 0)));
        sum = _mm_add_ps(sum, _mm_mul_ps(p1, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(p2, _mm_shuffle_ps(l, l, _MM_SHUFFLE(2, 2, 2, 2))));
        sum = _mm_add_ps(sum, _mm_mul_ps(p3, _mm_shuffle_ps(l, l, _MM_SHUFFLE(3, 3, 3, 3))));
        out.column[c] = sum;
    }
#else
    const glm::vec4 column[4] = {glm::vec4(r[0], 0.0f) * s.x, glm::vec4(r[1], 0.0f) * s.y,
                                 glm::vec4(r[2], 0.0f) * s.z, glm::vec4(t, 1.0f)};
    for (int c = 0; c < 4; ++c)
        out.matrix[c] = parent[0] * column[c][0] + parent[1] * column[c][1] +
                        parent[2] * column[c][2] + parent[3] * column[c][3];
#endif
    return out;
}

}  // namespace

glm::mat4 world_matrix(const glm::mat4& parent, const Transform& local) {
    glm::mat4 out;
    store(product(parent, local), out);
    return out;
}

bool same_matrix(const glm::mat4& a, const glm::mat4& b) {
    return same(a, columns_of(b));
}

namespace {

[[gnu::noinline]] void make_marks(Propagation& s, Entity e) {
    s.marks.resize(e.index + 1);
}
// An entity's marks, made when first asked for; a reference lasts until the next call.
Propagation::Marks& marks_of(Propagation& s, Entity e) {
    if (e.index >= s.marks.size()) make_marks(s, e);
    return s.marks[e.index];
}
bool dirty(const Propagation& s, Entity e) {
    return e.index < s.marks.size() && s.marks[e.index].dirty == s.run;
}
bool worth_a_visit(const Propagation::Marks& m, std::uint32_t run) {
    return m.dirty == run || m.on_path == run;
}
bool worth_a_visit(const Propagation& s, Entity e) {
    return e.index < s.marks.size() && worth_a_visit(s.marks[e.index], s.run);
}

// Starts a run: a new stamp, so that the marks of earlier runs need no clearing.
void begin_run(Propagation& s) {
    if (++s.run == 0) {
        s.marks.assign(s.marks.size(), Propagation::Marks{});
        // 0 stands for "no run": the run before this one must not be 0.
        s.run = 2;
    }
}

// A node to bring up to date, and the way to it from its root, starting from its parent (null
// for a root). The way stops at an ancestor marked already: one on the way to another node has
// its way marked, and so has a dirty one, below which everything is brought up to date anyway
// (a character's bones all move, and most of them find their parent marked).
void mark_dirty(Propagation& s, Query<const Parent&>& parents, Entity e, const Parent* parent) {
    marks_of(s, e).dirty = s.run;
    for (const Parent* p = parent; p;) {
        if (worth_a_visit(s, p->entity)) break;
        marks_of(s, p->entity).on_path = s.run;
        auto up = parents.get(p->entity);
        p = up ? &*up : nullptr;
    }
}
void mark_dirty(Propagation& s, Query<const Parent&>& parents, Entity e) {
    auto parent = parents.get(e);
    mark_dirty(s, parents, e, parent ? &*parent : nullptr);
}

// Asks for a child list's first line ahead of the work on its node, so that the wait for it
// overlaps that work (every bone of every character is visited every frame).
void read_ahead(const Children* children) {
#if defined(__GNUC__) || defined(__clang__)
    if (children && !children->list.empty()) __builtin_prefetch(children->list.data());
#else
    (void)children;
#endif
}

// The roots of this run worth a visit; those that were not roots in the last run are dirty (they
// may have just lost their parent). Sorted when the walk will queue commands, so that they are
// queued in an order of their own; a walk that only writes the nodes' data may take any order.
template <class Roots>
void note_roots(Propagation& s, Roots& roots, bool sorted) {
    const std::uint32_t run = s.run, last = run - 1;
    s.roots.clear();
    // Every root is asked every run: the marks' place and length are kept at hand, and read again
    // where making them may have moved them. A root has no way up to mark.
    Propagation::Marks* marks = s.marks.data();
    std::size_t count = s.marks.size();
    roots.each([&](Entity e) {
        if (e.index >= count) {
            make_marks(s, e);
            marks = s.marks.data();
            count = s.marks.size();
        }
        Propagation::Marks* m = &marks[e.index];
        if (m->root_run != last || m->root_id != e) m->dirty = run;
        m->root_run = run;
        m->root_id = e;
        if (worth_a_visit(*m, run)) s.roots.push_back(e);
    });
    if (!sorted) return;
    std::sort(s.roots.begin(), s.roots.end(),
              [](Entity a, Entity b) { return a.bits() < b.bits(); });
}

using Nodes = Query<const Transform*, GlobalTransform*, const Children*>;
// What every visit of one run shares, passed as one argument so that the rest go in registers.
struct Walk {
    Nodes& nodes;
    Commands& commands;
    const Propagation& s;
};
// One node and the branch below it. At and below a dirty node every matrix visited is made again
// (a node without a Transform hands its parent's matrix on); above, the nodes' own matrices are
// read on the way to the dirty ones. Below a node whose matrix came out as it was (or that hands
// on a matrix that did not change), every matrix would come out as it is too, only equal in
// glm's sense, where it would not be written: only the way to the marked nodes there is walked.
// `changed`: the parent's matrix differs from the one its children were last made from.
void propagate_down(const Walk& w, Entity e, const glm::mat4& parent, bool below_dirty,
                    bool parent_changed) {
    const Propagation& s = w.s;
    auto node = w.nodes.get(e);
    if (!node) return;
    auto& [t, g, children] = *node;
    read_ahead(children);
    // Below a dirty node a matrix is made again whatever the node's own mark, and a node with a
    // Transform tells its children by the matrix made whether it changed: there the mark is not
    // needed, and not read.
    const bool own = below_dirty && t ? false : dirty(s, e);
    const bool recompute = below_dirty || own;
    // What the children are made from: the parent's matrix, handed on through a node without a
    // Transform, or the node's own, made again or read.
    const glm::mat4* hand_on = &parent;
    glm::mat4 m;
    bool changed = parent_changed || own;
    if (t) {
        if (!g) {
            store(product(parent, *t), m);
            w.commands.entity(e).insert(GlobalTransform{m});
            hand_on = &m;
            changed = true;
        } else if (recompute) {
            const Product made = product(parent, *t);
            changed = !same(g.get().matrix, made);
            // Written, and marked, only where it differs; else the children are made from the
            // new bits all the same (they may differ in the sign of a zero).
            glm::mat4& into = changed ? g->matrix : m;
            store(made, into);
            hand_on = &into;
        } else {
            hand_on = &g.get().matrix;
            changed = false;
        }
    }
    if (children)
        for (Entity k : children->list)
            if (changed || worth_a_visit(s, k)) propagate_down(w, k, *hand_on, recompute, changed);
}

using Seen = Query<const Visibility*, InheritedVisibility*, const Children*>;
void visibility_down(Seen& nodes, Commands& commands, const Propagation& s, Entity e,
                     bool parent_visible, bool recompute) {
    auto node = nodes.get(e);
    if (!node) return;
    auto [v, inherited, children] = *node;
    read_ahead(children);
    recompute = recompute || dirty(s, e);
    bool visible = parent_visible;
    if (!recompute && inherited) {
        visible = inherited.get().visible;
    } else {
        if (v) {
            if (*v == Visibility::Visible) visible = true;
            if (*v == Visibility::Hidden) visible = false;
        }
        if (inherited) {
            if (inherited.get().visible != visible) inherited->visible = visible;
        } else if (v) {
            commands.entity(e).insert(InheritedVisibility{visible});
        }
    }
    if (children)
        for (Entity k : children->list)
            if (recompute || worth_a_visit(s, k))
                visibility_down(nodes, commands, s, k, visible, recompute);
}

}  // namespace

void propagate_transforms(Query<Entity, With<Transform>, Without<Parent>> roots, Nodes nodes,
                          Query<Entity, const Parent*, Changed<Transform>> moved,
                          Query<Entity, const Parent&, Changed<Parent>> moved_under,
                          Query<Entity, With<Transform>, Without<GlobalTransform>> fresh,
                          Query<const Parent&> parents, Local<Propagation> state,
                          Commands commands) {
    Propagation& s = *state;
    begin_run(s);
    moved.each([&](Entity e, const Parent* parent) { mark_dirty(s, parents, e, parent); });
    moved_under.each([&](Entity e, const Parent& parent) { mark_dirty(s, parents, e, &parent); });
    bool any_fresh = false;  // from the one pass over the tables, not a second
    fresh.each([&](Entity e) {
        mark_dirty(s, parents, e);
        any_fresh = true;
    });
    note_roots(s, roots, any_fresh);
    const Walk walk{nodes, commands, s};
    const glm::mat4 identity(1.0f);
    for (Entity e : s.roots) propagate_down(walk, e, identity, false, false);
}

void propagate_visibility(Query<Entity, With<Visibility>, Without<Parent>> roots, Seen nodes,
                          Query<Entity, const Parent*, Changed<Visibility>> shown,
                          Query<Entity, const Parent&, Changed<Parent>> moved_under,
                          Query<Entity, With<Visibility>, Without<InheritedVisibility>> fresh,
                          Query<const Parent&> parents, Local<Propagation> state,
                          Commands commands) {
    Propagation& s = *state;
    begin_run(s);
    shown.each([&](Entity e, const Parent* parent) { mark_dirty(s, parents, e, parent); });
    moved_under.each([&](Entity e, const Parent& parent) { mark_dirty(s, parents, e, &parent); });
    bool any_fresh = false;  // from the one pass over the tables, not a second
    fresh.each([&](Entity e) {
        mark_dirty(s, parents, e);
        any_fresh = true;
    });
    note_roots(s, roots, any_fresh);
    for (Entity e : s.roots) visibility_down(nodes, commands, s, e, true, false);
}

void count_frame(ResMut<FrameCount> frames) {
    ++frames->value;
}

}  // namespace engine::detail
