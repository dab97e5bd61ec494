#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "engine/detail/core_systems.hpp"
#include "engine/ecs.hpp"

using namespace engine;

namespace {

// Propagation as a walk from every root over the whole hierarchy, each run: at and below a node
// that changed since the last run (its Transform or Visibility, its Parent, a missing
// GlobalTransform or InheritedVisibility, or its being a root anew) everything is made again
// and written where it differs (glm's ==); above, each node hands on what it holds. The
// propagation systems walk less and must leave every bit and every change mark as this does.
class FullWalk {
public:
    void run(World& w) {
        now_ = w.increment_change_tick();
        std::vector<Entity> moved_roots, shown_roots;
        for (Entity e : w.entities()) {
            if (w.has<Parent>(e)) continue;
            if (w.has<Transform>(e)) moved_roots.push_back(e);
            if (w.has<Visibility>(e)) shown_roots.push_back(e);
        }
        std::sort(moved_roots.begin(), moved_roots.end());
        std::sort(shown_roots.begin(), shown_roots.end());
        std::set<Entity> transform_roots, visibility_roots;
        for (Entity e : moved_roots) {
            if (!last_transform_roots_.count(e)) dirty_roots_.insert(e);
            transform_roots.insert(e);
            matrices(w, e, glm::mat4(1.0f), false);
        }
        for (auto& [e, m] : fresh_matrices_) w.insert(e, GlobalTransform{m});
        fresh_matrices_.clear();
        dirty_roots_.clear();
        for (Entity e : shown_roots) {
            if (!last_visibility_roots_.count(e)) dirty_roots_.insert(e);
            visibility_roots.insert(e);
            visibility(w, e, true, false);
        }
        for (auto& [e, v] : fresh_visibility_) w.insert(e, InheritedVisibility{v});
        fresh_visibility_.clear();
        dirty_roots_.clear();
        last_transform_roots_ = transform_roots;
        last_visibility_roots_ = visibility_roots;
        last_ = now_;
    }

private:
    template <class C>
    bool changed(const World& w, Entity e) const {
        const Tick* t = w.changed_tick(e, type_id<C>());
        return t && tick_newer(*t, last_);
    }
    bool dirty_place(const World& w, Entity e) const {
        return changed<Parent>(w, e) || dirty_roots_.count(e);
    }

    void matrices(World& w, Entity e, const glm::mat4& parent, bool below_dirty) {
        const Transform* t = w.get<Transform>(e);
        const GlobalTransform* g = w.get<GlobalTransform>(e);
        const bool dirty = dirty_place(w, e) || changed<Transform>(w, e) || (t && !g);
        glm::mat4 m = parent;
        if (t) {
            if (!g) {
                m = parent * t->matrix();
                fresh_matrices_.push_back({e, m});
            } else if (below_dirty || dirty) {
                m = parent * t->matrix();
                if (!(g->matrix == m)) w.get_mut<GlobalTransform>(e)->matrix = m;
            } else {
                m = g->matrix;
            }
        }
        if (const Children* c = w.get<Children>(e)) {
            const std::vector<Entity> kids = c->list;
            for (Entity k : kids)
                if (w.alive(k)) matrices(w, k, m, below_dirty || dirty);
        }
    }

    void visibility(World& w, Entity e, bool parent_visible, bool below_dirty) {
        const Visibility* v = w.get<Visibility>(e);
        const InheritedVisibility* inherited = w.get<InheritedVisibility>(e);
        const bool dirty =
            dirty_place(w, e) || changed<Visibility>(w, e) || (v && !inherited) || below_dirty;
        bool visible = parent_visible;
        if (!dirty && inherited) {
            visible = inherited->visible;
        } else {
            if (v && *v != Visibility::Inherited) visible = *v == Visibility::Visible;
            if (inherited && inherited->visible != visible)
                w.get_mut<InheritedVisibility>(e)->visible = visible;
            else if (!inherited && v)
                fresh_visibility_.push_back({e, visible});
        }
        if (const Children* c = w.get<Children>(e)) {
            const std::vector<Entity> kids = c->list;
            for (Entity k : kids)
                if (w.alive(k)) visibility(w, k, visible, dirty);
        }
    }

    Tick last_ = 0, now_ = 0;
    std::set<Entity> last_transform_roots_, last_visibility_roots_, dirty_roots_;
    std::vector<std::pair<Entity, glm::mat4>> fresh_matrices_;
    std::vector<std::pair<Entity, bool>> fresh_visibility_;
};

// Few distinct values, so that matrices come out equal often, with -0 beside 0.
Transform some_transform(std::mt19937& rng) {
    const float places[] = {0.0f, -0.0f, 1.0f, -2.5f};
    const glm::quat turns[] = {glm::quat(1, 0, 0, 0), glm::quat(1, -0.0f, 0, -0.0f),
                               glm::angleAxis(0.5f, glm::vec3(0, 1, 0)),
                               glm::angleAxis(-1.25f, glm::normalize(glm::vec3(1, 2, -3)))};
    const float scales[] = {1.0f, -1.0f, 0.0f, 2.0f};
    auto pick = [&](auto& from) { return from[rng() % std::size(from)]; };
    Transform t = Transform::from_xyz(pick(places), pick(places), pick(places));
    t.rotation = pick(turns);
    t.scale = glm::vec3(pick(scales), pick(scales), 1.0f);
    return t;
}

}  // namespace

// Two worlds take the same random edits (moves, moves to the same place, moves between 0 and
// -0, new nodes, nodes without a Transform or a Visibility, parents changed and removed,
// branches despawned, matrices and visibility removed), one propagated by the systems, the
// other by a whole walk; after every run each entity's matrix and visibility are the same to
// the bit, and written in the same runs.
TEST(Propagation, LeavesWhatAWalkOfTheWholeHierarchyLeaves) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        World a, b;
        const SystemId transforms =
            a.register_system_box(make_system(&detail::propagate_transforms));
        const SystemId shown = a.register_system_box(make_system(&detail::propagate_visibility));
        FullWalk walk;
        std::vector<Entity> nodes;
        const auto both = [&](auto&& edit) {
            edit(a);
            edit(b);
        };
        for (int step = 0; step < 150; ++step) {
            const int edits = 1 + static_cast<int>(rng() % 6);
            for (int n = 0; n < edits; ++n) {
                const unsigned kind = rng() % 12;
                const Entity pick = nodes.empty() ? Entity::null() : nodes[rng() % nodes.size()];
                const Entity other = nodes.empty() ? Entity::null() : nodes[rng() % nodes.size()];
                const Transform t = some_transform(rng);
                const auto seen = static_cast<Visibility>(rng() % 3);
                const bool despawn = rng() % 3 == 0;
                if (kind <= 2 || nodes.size() < 4) {
                    const bool placed = kind != 2, visible = rng() % 4 != 0;
                    const bool under = rng() % 5 != 0;
                    Entity made;
                    both([&](World& w) {
                        made = w.spawn_empty();
                        if (placed) w.insert(made, t);
                        if (visible) w.insert(made, seen);
                        if (under && !other.is_null() && w.alive(other)) set_parent(w, made, other);
                    });
                    nodes.push_back(made);
                    continue;
                }
                if (!a.alive(pick)) continue;
                both([&](World& w) {
                    switch (kind) {
                        case 3:
                        case 4:
                            if (w.has<Transform>(pick)) *w.get_mut<Transform>(pick) = t;
                            break;
                        case 5:  // written, the same value
                            if (w.has<Transform>(pick)) (void)w.get_mut<Transform>(pick);
                            break;
                        case 6:
                            if (w.has<Visibility>(pick)) *w.get_mut<Visibility>(pick) = seen;
                            break;
                        case 7:
                            if (w.alive(other)) set_parent(w, pick, other);
                            break;
                        case 8:
                            remove_parent(w, pick);
                            break;
                        case 9:
                            if (despawn) w.despawn_recursive(pick);
                            break;
                        case 10:
                            w.remove<GlobalTransform>(pick);
                            break;
                        case 11:
                            w.remove<InheritedVisibility>(pick);
                            break;
                    }
                });
            }
            const Tick before_a = a.change_tick(), before_b = b.change_tick();
            ASSERT_TRUE(a.run_system(transforms));
            ASSERT_TRUE(a.run_system(shown));
            walk.run(b);
            // The same data, or none in both, and written in both or in neither.
            const auto same = [&](Entity e, auto kind, auto&& equal) {
                using C = decltype(kind);
                const C *in_a = a.get<C>(e), *in_b = b.get<C>(e);
                ASSERT_EQ(!in_a, !in_b) << "seed " << seed << ", step " << step << ", entity " << e;
                if (!in_a) return;
                EXPECT_TRUE(equal(*in_a, *in_b))
                    << "seed " << seed << ", step " << step << ", entity " << e;
                EXPECT_EQ(tick_newer(*a.changed_tick(e, type_id<C>()), before_a),
                          tick_newer(*b.changed_tick(e, type_id<C>()), before_b))
                    << "seed " << seed << ", step " << step << ", entity " << e;
            };
            for (Entity e : nodes) {
                ASSERT_EQ(a.alive(e), b.alive(e));
                same(e, GlobalTransform{}, [](const GlobalTransform& x, const GlobalTransform& y) {
                    return std::memcmp(&x.matrix, &y.matrix, sizeof x.matrix) == 0;
                });
                same(e, InheritedVisibility{},
                     [](const InheritedVisibility& x, const InheritedVisibility& y) {
                         return x.visible == y.visible;
                     });
            }
            if (HasFailure()) return;
            a.increment_change_tick();
            b.increment_change_tick();
        }
    }
}

// A root turned by -0 (a matrix equal to the one it holds, with -0 where it held 0) keeps the
// matrix it holds, and so does its child; the moved grandchild below them is made from the
// matrices as they come out now, -0 and all, not from the ones held.
TEST(Propagation, AMovedNodeBelowEqualMatricesIsMadeFromTheirNewBits) {
    World w;
    const SystemId transforms = w.register_system_box(make_system(&detail::propagate_transforms));
    Transform root_local, child_local, leaf_local = Transform::from_xyz(3, 0, 0);
    root_local.scale = {1, -1, 1};
    child_local.scale = {1, 1, -1};
    const Entity root = w.spawn(root_local), child = w.spawn(child_local);
    const Entity leaf = w.spawn(leaf_local);
    set_parent(w, child, root);
    set_parent(w, leaf, child);
    ASSERT_TRUE(w.run_system(transforms));
    const glm::mat4 held_root = w.get<GlobalTransform>(root)->matrix;
    const glm::mat4 held_child = w.get<GlobalTransform>(child)->matrix;
    w.increment_change_tick();

    root_local.rotation = glm::quat(1, -0.0f, 0, -0.0f);
    *w.get_mut<Transform>(root) = root_local;
    leaf_local = Transform{};
    leaf_local.scale = {1, 1, -1};
    *w.get_mut<Transform>(leaf) = leaf_local;
    ASSERT_TRUE(w.run_system(transforms));
    const glm::mat4 now_child = glm::mat4(1.0f) * root_local.matrix() * child_local.matrix();
    ASSERT_TRUE(now_child == held_child);
    ASSERT_NE(std::memcmp(&now_child, &held_child, sizeof now_child), 0);
    const glm::mat4 want = now_child * leaf_local.matrix();
    EXPECT_EQ(std::memcmp(&w.get<GlobalTransform>(leaf)->matrix, &want, sizeof want), 0);
    EXPECT_EQ(std::memcmp(&w.get<GlobalTransform>(root)->matrix, &held_root, sizeof want), 0);
    EXPECT_EQ(std::memcmp(&w.get<GlobalTransform>(child)->matrix, &held_child, sizeof want), 0);
}

// A node without a Transform moved under a sibling branch while the root was written with the
// same value: nothing above it changes its matrix, but its child now follows the new branch.
TEST(Propagation, ANodeWithoutATransformMovedBelowAnUnchangedRootTakesItsChildAlong) {
    World w;
    const SystemId transforms = w.register_system_box(make_system(&detail::propagate_transforms));
    const Entity root = w.spawn(Transform::from_xyz(0, 1, 0));
    const Entity left = w.spawn(Transform::from_xyz(-2, 0, 0));
    const Entity right = w.spawn(Transform::from_xyz(5, 0, 0));
    const Entity bare = w.spawn(Name{"no transform"});
    const Entity leaf = w.spawn(Transform::from_xyz(0, 0, 3));
    set_parent(w, left, root);
    set_parent(w, right, root);
    set_parent(w, bare, left);
    set_parent(w, leaf, bare);
    ASSERT_TRUE(w.run_system(transforms));
    EXPECT_EQ(w.get<GlobalTransform>(leaf)->translation(), glm::vec3(-2, 1, 3));
    w.increment_change_tick();

    set_parent(w, bare, right);
    *w.get_mut<Transform>(root) = Transform::from_xyz(0, 1, 0);
    ASSERT_TRUE(w.run_system(transforms));
    EXPECT_EQ(w.get<GlobalTransform>(leaf)->translation(), glm::vec3(5, 1, 3));
}
