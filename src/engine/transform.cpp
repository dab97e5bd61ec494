#include "engine/transform.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/detail/core_systems.hpp"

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

using Nodes = Query<const Transform*, GlobalTransform*, const Children*>;
void propagate_down(Nodes& nodes, Commands& commands, Entity e, const glm::mat4& parent) {
    auto node = nodes.get(e);
    if (!node) return;
    auto [t, g, children] = *node;
    glm::mat4 m = parent;
    if (t) {
        m = parent * t->matrix();
        if (!g)
            commands.entity(e).insert(GlobalTransform{m});
        else if (g.get().matrix != m)
            g->matrix = m;
    }
    if (children)
        for (Entity k : children->list) propagate_down(nodes, commands, k, m);
}

using Seen = Query<const Visibility*, InheritedVisibility*, const Children*>;
void visibility_down(Seen& nodes, Commands& commands, Entity e, bool parent_visible) {
    auto node = nodes.get(e);
    if (!node) return;
    auto [v, inherited, children] = *node;
    bool visible = parent_visible;
    if (v) {
        if (*v == Visibility::Visible) visible = true;
        if (*v == Visibility::Hidden) visible = false;
    }
    if (inherited) {
        if (inherited.get().visible != visible) inherited->visible = visible;
    } else if (v) {
        commands.entity(e).insert(InheritedVisibility{visible});
    }
    if (children)
        for (Entity k : children->list) visibility_down(nodes, commands, k, visible);
}

}  // namespace

void propagate_transforms(Query<Entity, With<Transform>, Without<Parent>> roots, Nodes nodes,
                          Commands commands) {
    for (Entity e : roots) propagate_down(nodes, commands, e, glm::mat4(1.0f));
}

void propagate_visibility(Query<Entity, With<Visibility>, Without<Parent>> roots, Seen nodes,
                          Commands commands) {
    for (Entity e : roots) visibility_down(nodes, commands, e, true);
}

void count_frame(ResMut<FrameCount> frames) {
    ++frames->value;
}

}  // namespace engine::detail
