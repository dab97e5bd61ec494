/*
 * Keeps both sides of the parent link in step: the child's Parent and its entry in the parent's
 * Children. set_parent refuses bad requests before changing anything, then detaches and attaches.
 * Climbing loops end only because it refuses cycles.
 */
#include "engine/hierarchy.hpp"

#include <algorithm>

namespace engine {

namespace {
void drop_from_children(World& w, Entity parent, Entity child) {
    if (Children* c = w.get_mut<Children>(parent)) {
        auto& l = c->list;
        l.erase(std::remove(l.begin(), l.end(), child), l.end());
    }
}
}  // namespace

void set_parent(World& w, Entity child, Entity parent) {
    if (!w.alive(child) || !w.alive(parent) || child == parent) {
        warn("engine", "cannot parent ", child, " to ", parent);
        return;
    }
    for (Entity a = parent;;) {
        const Parent* p = w.get<Parent>(a);
        if (!p) break;
        if (p->entity == child) {
            warn("engine", "refusing a parent cycle: ", child, " under ", parent);
            return;
        }
        a = p->entity;
    }
    if (const Parent* old = w.get<Parent>(child)) {
        // Setting the same parent again keeps the child's place in the list.
        if (old->entity == parent) return;
        drop_from_children(w, old->entity, child);
    }
    w.insert(child, Parent{parent});
    if (Children* c = w.get_mut<Children>(parent))
        c->list.push_back(child);
    else
        w.insert(parent, Children{{child}});
}

void remove_parent(World& w, Entity child) {
    const Parent* old = w.get<Parent>(child);
    if (!old) return;
    // Must come before the removal, because `old` points into the component being removed.
    drop_from_children(w, old->entity, child);
    w.remove<Parent>(child);
}

void despawn_children(World& w, Entity parent) {
    const Children* c = w.get<Children>(parent);
    if (!c) return;
    // Copied because despawning may change the parent's component during the loop.
    std::vector<Entity> kids = c->list;
    for (Entity k : kids) w.despawn_recursive(k);
}

Entity root_of(const World& w, Entity e) {
    while (const Parent* p = w.get<Parent>(e)) e = p->entity;
    return e;
}

}  // namespace engine
