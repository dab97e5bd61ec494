#include "engine/transform.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/query.hpp"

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

namespace {
void propagate_down(World& w, Entity e, const glm::mat4& parent) {
    const Transform* t = w.get<Transform>(e);
    glm::mat4 m = parent;
    if (t) {
        m = parent * t->matrix();
        if (GlobalTransform* g = w.get_mut<GlobalTransform>(e))
            g->matrix = m;
        else
            w.insert(e, GlobalTransform{m});
    }
    if (const Children* c = w.get<Children>(e))
        for (Entity k : c->list) propagate_down(w, k, m);
}

void visibility_down(World& w, Entity e, bool parent_visible) {
    bool visible = parent_visible;
    if (const Visibility* v = w.get<Visibility>(e)) {
        if (*v == Visibility::Visible) visible = true;
        if (*v == Visibility::Hidden) visible = false;
    }
    if (const InheritedVisibility* iv = w.get<InheritedVisibility>(e)) {
        if (iv->visible != visible) w.get_mut<InheritedVisibility>(e)->visible = visible;
    } else if (w.has<Visibility>(e)) {
        w.insert(e, InheritedVisibility{visible});
    }
    if (const Children* c = w.get<Children>(e))
        for (Entity k : c->list) visibility_down(w, k, visible);
}
}  // namespace

void propagate_transforms(World& w) {
    std::vector<Entity> roots;
    Query<Entity, With<Transform>, Without<Parent>> q(w);
    for (Entity e : q) roots.push_back(e);
    for (Entity e : roots) propagate_down(w, e, glm::mat4(1.0f));
}

void propagate_visibility(World& w) {
    std::vector<Entity> roots;
    Query<Entity, With<Visibility>, Without<Parent>> q(w);
    for (Entity e : q) roots.push_back(e);
    for (Entity e : roots) visibility_down(w, e, true);
}

}  // namespace engine
