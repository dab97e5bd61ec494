#pragma once
// Parent and ordered children; the child's Parent and the parent's Children are kept in step.
#include <string>
#include <vector>

#include "engine/world.hpp"

namespace engine {

struct Parent {
    Entity entity;
};

struct Children {
    std::vector<Entity> list;  // in the order they were added
};

// A readable name on an entity (model nodes carry their node name).
struct Name {
    std::string value;
};

// Makes child the last child of parent, leaving its old parent first. A cycle is refused.
void set_parent(World& w, Entity child, Entity parent);
void remove_parent(World& w, Entity child);
void despawn_children(World& w, Entity parent);
// The topmost ancestor (the entity itself when it has no parent).
Entity root_of(const World& w, Entity e);

}  // namespace engine
