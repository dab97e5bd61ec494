// Sweeping spheres and upright capsules against the faces.
//
// The distance from the shape's axis to a face is a convex function of how far the shape has
// moved, so stepping by (gap / approach speed) from the start never overshoots the first contact
// and converges on it: in one step against a face's interior, in a few against an edge or a
// corner. Continuous, so fast shapes cannot pass through thin walls.
#include <cmath>

#include "col/tree.hpp"

namespace vorl::col {

namespace {

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

constexpr float contact_gap = 1e-5f;  // a gap this small counts as touching
constexpr float tie = 1e-4f;          // contacts this close count as simultaneous
constexpr int max_steps = 24;

// Closest point of the triangle to p (barycentric regions).
glm::vec3 closest_on_triangle(const glm::vec3& p, const Tri& t) {
    const glm::vec3 &a = t.a, &b = t.b, &c = t.c;
    const glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return a;
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Closest points of segments p1q1 and p2q2.
void closest_on_segments(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2, glm::vec3& c1,
                         glm::vec3& c2) {
    const glm::vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-12f && e <= 1e-12f) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

#if defined(__SSE__)
// How far the point x lies outside each of the face's edges, in its plane (negative inside), an
// edge a lane: dot(edge_out, x - edge_from).
__m128 outside_edges(const Tri& t, glm::vec3 x) {
    const __m128 rx = _mm_sub_ps(_mm_set1_ps(x.x), _mm_load_ps(t.edge_from[0]));
    const __m128 ry = _mm_sub_ps(_mm_set1_ps(x.y), _mm_load_ps(t.edge_from[1]));
    const __m128 rz = _mm_sub_ps(_mm_set1_ps(x.z), _mm_load_ps(t.edge_from[2]));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(t.edge_out[0]), rx),
                                 _mm_mul_ps(_mm_load_ps(t.edge_out[1]), ry)),
                      _mm_mul_ps(_mm_load_ps(t.edge_out[2]), rz));
}

// closest_on_segments() of the segment p + axis * s against the face's three edges at once, one
// edge a lane, with the same operations in the same order as one edge alone; its branches become
// selections between values all worked out. Only for dot(axis, axis) > 1e-12.
struct EdgePoints {
    alignas(16) float seg[3][4];  // per axis: the closest point on the segment, an edge a lane
    alignas(16) float tri[3][4];  // the closest point on that edge
    alignas(16) float d2[4];      // their squared distance
};

void closest_on_edges(glm::vec3 p, glm::vec3 axis, const Tri& t, EdgePoints& out) {
    const auto select = [](__m128 mask, __m128 yes, __m128 no) {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    };
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    // std::clamp(v, 0, 1): v < 0 ? 0 : (1 < v ? 1 : v).
    const auto clamp01 = [&](__m128 v) {
        const __m128 low = select(_mm_cmplt_ps(v, zero), zero, v);
        return select(_mm_cmplt_ps(one, low), one, low);
    };
    const auto dot = [](__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
    };
    const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
    const __m128 dx = _mm_set1_ps(axis.x), dy = _mm_set1_ps(axis.y), dz = _mm_set1_ps(axis.z);
    const __m128 a = _mm_set1_ps(glm::dot(axis, axis));
    const __m128 fx = _mm_load_ps(t.edge_from[0]), fy = _mm_load_ps(t.edge_from[1]),
                 fz = _mm_load_ps(t.edge_from[2]);
    const __m128 gx = _mm_load_ps(t.edge_along[0]), gy = _mm_load_ps(t.edge_along[1]),
                 gz = _mm_load_ps(t.edge_along[2]);
    const __m128 e = _mm_load_ps(t.edge_length2);

    const __m128 rx = _mm_sub_ps(px, fx), ry = _mm_sub_ps(py, fy), rz = _mm_sub_ps(pz, fz);
    const __m128 f = dot(gx, gy, gz, rx, ry, rz);
    const __m128 c = dot(dx, dy, dz, rx, ry, rz);
    const __m128 b = dot(dx, dy, dz, gx, gy, gz);
    const __m128 denom = _mm_sub_ps(_mm_mul_ps(a, e), _mm_mul_ps(b, b));
    const __m128 inner = clamp01(_mm_div_ps(_mm_sub_ps(_mm_mul_ps(b, f), _mm_mul_ps(c, e)), denom));
    const __m128 s_free = select(_mm_cmpgt_ps(denom, zero), inner, zero);
    const __m128 t_free = _mm_div_ps(_mm_add_ps(_mm_mul_ps(b, s_free), f), e);
    // Past the edge's start or end: the segment's point nearest that end.
    const __m128 s_start = clamp01(_mm_div_ps(_mm_xor_ps(c, _mm_set1_ps(-0.0f)), a));
    const __m128 s_end = clamp01(_mm_div_ps(_mm_sub_ps(b, c), a));
    const __m128 before = _mm_cmplt_ps(t_free, zero);
    const __m128 after = _mm_cmpgt_ps(t_free, one);
    __m128 s = select(before, s_start, select(after, s_end, s_free));
    __m128 tt = select(before, zero, select(after, one, t_free));
    // A point-like edge: the segment's point nearest its start.
    const __m128 point = _mm_cmple_ps(e, _mm_set1_ps(1e-12f));
    s = select(point, s_start, s);
    tt = select(point, zero, tt);

    const __m128 sx = _mm_add_ps(px, _mm_mul_ps(dx, s)), sy = _mm_add_ps(py, _mm_mul_ps(dy, s)),
                 sz = _mm_add_ps(pz, _mm_mul_ps(dz, s));
    const __m128 ex = _mm_add_ps(fx, _mm_mul_ps(gx, tt)), ey = _mm_add_ps(fy, _mm_mul_ps(gy, tt)),
                 ez = _mm_add_ps(fz, _mm_mul_ps(gz, tt));
    const __m128 wx = _mm_sub_ps(sx, ex), wy = _mm_sub_ps(sy, ey), wz = _mm_sub_ps(sz, ez);
    _mm_store_ps(out.seg[0], sx);
    _mm_store_ps(out.seg[1], sy);
    _mm_store_ps(out.seg[2], sz);
    _mm_store_ps(out.tri[0], ex);
    _mm_store_ps(out.tri[1], ey);
    _mm_store_ps(out.tri[2], ez);
    _mm_store_ps(out.d2, dot(wx, wy, wz, wx, wy, wz));
}
#endif

// Closest points of segment pq and the triangle; false when the segment pierces it. Without
// `shortcut` every candidate is worked out.
bool closest_segment_triangle(glm::vec3 p, glm::vec3 q, const Tri& t, glm::vec3& on_seg,
                              glm::vec3& on_tri, bool shortcut) {
    if (p == q) {
        on_seg = p;
        on_tri = closest_on_triangle(p, t);
        return on_seg != on_tri;
    }
    const float dp = glm::dot(t.n, p - t.a), dq = glm::dot(t.n, q - t.a);
    if ((dp <= 0.0f && dq >= 0.0f) || (dp >= 0.0f && dq <= 0.0f)) {
        if (dp != dq) {
            const glm::vec3 x = p + (q - p) * (dp / (dp - dq));
            if (glm::dot(glm::cross(t.b - t.a, x - t.a), t.n) >= 0.0f &&
                glm::dot(glm::cross(t.c - t.b, x - t.b), t.n) >= 0.0f &&
                glm::dot(glm::cross(t.a - t.c, x - t.c), t.n) >= 0.0f)
                return false;
        }
    }
    // The five candidates in order; the first of the nearest wins.
    float best = 3.4028235e38f;
    const auto consider = [&](glm::vec3 s, glm::vec3 f) {
        const glm::vec3 d = s - f;
        const float d2 = glm::dot(d, d);
        if (d2 < best) {
            best = d2;
            on_seg = s;
            on_tri = f;
        }
    };
    // An end whose distance from the face's plane alone, less a millimetre, is more than the
    // other end's distance from the face cannot be the nearer one, and its closest point is not
    // worked out: that point lies in the plane to within rounding (a corner plus the edges times
    // weights in [0, 1]), and the millimetre is many times the rounding at any map's scale. Left
    // out or not, the other end's candidate decides, and the state the edges start from is the
    // same.
    const auto out_of_reach = [shortcut](float plane_distance, float d2) {
        const float beyond = std::fabs(plane_distance) - 1e-3f;
        return shortcut && beyond > 0.0f && beyond * beyond > d2;
    };
    if (std::fabs(dp) <= std::fabs(dq)) {
        consider(p, closest_on_triangle(p, t));
        if (!out_of_reach(dq, best)) consider(q, closest_on_triangle(q, t));
    } else {
        const glm::vec3 from_q = closest_on_triangle(q, t);
        const glm::vec3 dq_to = q - from_q;
        if (!out_of_reach(dp, glm::dot(dq_to, dq_to))) consider(p, closest_on_triangle(p, t));
        consider(q, from_q);
    }
#if defined(__SSE__)
    // Both ends on one side of the plane over the face's inside, at least `inset` from every
    // edge: the segment is too, and its nearest point to any edge lies farther than the nearer
    // end lies from the plane, by the inset, so no edge can give the nearest pair. The inset asked
    // for (squared: a thousandth of the distance squared plus a centimetre squared) is many times
    // the rounding of the candidates' distances up to kilometres from the origin.
    if (shortcut && ((dp > 0.0f && dq > 0.0f) || (dp < 0.0f && dq < 0.0f))) {
        alignas(16) float most[4];
        _mm_store_ps(most, _mm_max_ps(outside_edges(t, p), outside_edges(t, q)));
        const float inset = -std::max(std::max(most[0], most[1]), most[2]);
        if (inset > 0.0f && inset * inset > 1e-3f * best + 1e-4f) return best > 0.0f;
    }
    const glm::vec3 axis = q - p;
    if (glm::dot(axis, axis) > 1e-12f) {
        EdgePoints e;
        closest_on_edges(p, axis, t, e);
        for (int l = 0; l < 3; ++l) {
            if (e.d2[l] < best) {
                best = e.d2[l];
                on_seg = glm::vec3(e.seg[0][l], e.seg[1][l], e.seg[2][l]);
                on_tri = glm::vec3(e.tri[0][l], e.tri[1][l], e.tri[2][l]);
            }
        }
        return best > 0.0f;
    }
#endif
    const glm::vec3 edges[3][2] = {{t.a, t.b}, {t.b, t.c}, {t.c, t.a}};
    for (const auto& e : edges) {
        glm::vec3 s, f;
        closest_on_segments(p, q, e[0], e[1], s, f);
        consider(s, f);
    }
    return best > 0.0f;
}

// Whether the face's box lies so far from the box of the swept axis, on one axis, that the steps
// below could only end without a contact: farther than the radius plus a sixteenth of the limit,
// so that each step covers more than that sixteenth and the limit is passed within sixteen steps.
// Cheaper than the first step, and exact: it turns away only faces the steps turn away too.
bool apart(const Tri& tri, const Shape& shape, glm::vec3 dir, float limit) {
    const glm::vec3 from = shape.centre, to = shape.centre + dir * limit;
    const glm::vec3 reach(0.0f, shape.half, 0.0f);
    const glm::vec3 low = glm::min(from, to) - reach, high = glm::max(from, to) + reach;
    const glm::vec3 tri_low = glm::min(tri.a, glm::min(tri.b, tri.c));
    const glm::vec3 tri_high = glm::max(tri.a, glm::max(tri.b, tri.c));
    const float margin = shape.radius + limit * (1.0f / 16.0f) + contact_gap;
    for (int i = 0; i < 3; ++i)
        if (tri_low[i] - high[i] > margin || low[i] - tri_high[i] > margin) return true;
    return false;
}

}  // namespace

// Whether the swept axis lies, all of it, so far outside one of the face's edges that the steps
// below could only end without a contact. Every point of the face is at least as far from a point
// x as dot(out, x - from) for an edge's outward normal `out` in the face's plane, and over the
// axis moved from 0 to `limit` that is least at a corner of the parallelogram it sweeps. When it
// is more than the radius plus a sixteenth of the limit at every point, the steps see a gap above
// that sixteenth at each step and pass the limit within sixteen steps, as for apart(); the
// millimetre on top covers the rounding of this bound and of the steps' distance many times
// over, so only faces the steps turn away are turned away here.
bool outside_edge(const Tri& tri, const Shape& shape, glm::vec3 dir, float limit) {
    const float margin = shape.radius + limit * (1.0f / 16.0f) + contact_gap + 1e-3f;
#if defined(__SSE__)
    const __m128 mx = _mm_load_ps(tri.edge_out[0]), my = _mm_load_ps(tri.edge_out[1]),
                 mz = _mm_load_ps(tri.edge_out[2]);
    const __m128 at = outside_edges(tri, shape.centre);
    const __m128 along = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(mx, _mm_set1_ps(dir.x)), _mm_mul_ps(my, _mm_set1_ps(dir.y))),
        _mm_mul_ps(mz, _mm_set1_ps(dir.z)));
    const __m128 reach = _mm_mul_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), my), _mm_set1_ps(shape.half));
    const __m128 nearest = _mm_add_ps(
        _mm_sub_ps(at, reach), _mm_min_ps(_mm_mul_ps(along, _mm_set1_ps(limit)), _mm_setzero_ps()));
    return (_mm_movemask_ps(_mm_cmpgt_ps(nearest, _mm_set1_ps(margin))) & 7) != 0;
#else
    for (int e = 0; e < 3; ++e) {
        const glm::vec3 out(tri.edge_out[0][e], tri.edge_out[1][e], tri.edge_out[2][e]);
        const glm::vec3 from(tri.edge_from[0][e], tri.edge_from[1][e], tri.edge_from[2][e]);
        const float nearest = glm::dot(out, shape.centre - from) - std::fabs(out.y) * shape.half +
                              std::min(glm::dot(out, dir) * limit, 0.0f);
        if (nearest > margin) return true;
    }
    return false;
#endif
}

bool sweep_face(const Tri& tri, const Shape& shape, glm::vec3 dir, float limit, Contact& out,
                bool cull) {
    const glm::vec3 up(0.0f, shape.half, 0.0f);
    // The swept axis is the hull of four points; when all of them lie farther than the radius
    // on one side of the face's plane, nothing can touch.
    const float dc = glm::dot(tri.n, shape.centre - tri.a);
    const float dy = std::fabs(tri.n.y) * shape.half;
    const float dm = glm::dot(tri.n, dir) * limit;
    const float lo = dc - dy + std::min(dm, 0.0f);
    const float hi = dc + dy + std::max(dm, 0.0f);
    if (lo > shape.radius || hi < -shape.radius) return false;
    if (cull && (outside_edge(tri, shape, dir, limit) || apart(tri, shape, dir, limit)))
        return false;

    float s = 0.0f;
    for (int step = 0; step < max_steps; ++step) {
        const glm::vec3 centre = shape.centre + dir * s;
        glm::vec3 on_axis, on_tri;
        // Pierced through: a deep overlap no contact normal describes; let the shape leave.
        if (!closest_segment_triangle(centre - up, centre + up, tri, on_axis, on_tri, cull))
            return false;
        const glm::vec3 d = on_axis - on_tri;
        const float dist = glm::length(d);
        if (!(dist > 0.0f)) return false;
        const glm::vec3 n = d / dist;
        const float approach = -glm::dot(dir, n);
        // Moving away or along: the distance never shrinks again.
        if (approach <= 1e-6f) return false;
        const float gap = dist - shape.radius;
        if (gap <= contact_gap) {
            out.distance = s;
            out.point = on_tri;
            out.normal = n;
            return true;
        }
        s += gap / approach;
        if (s > limit) return false;
    }
    // Not settled (a grazing pass along an edge): stop short rather than risk passing through.
    out.distance = s;
    const glm::vec3 centre = shape.centre + dir * s;
    glm::vec3 on_axis, on_tri;
    if (!closest_segment_triangle(centre - up, centre + up, tri, on_axis, on_tri, cull))
        return false;
    out.point = on_tri;
    out.normal = glm::normalize(on_axis - on_tri);
    return true;
}

bool sweep_shape(const Tree& tree, const Shape& shape, glm::vec3 dir, float length, Contact& out) {
    if (!(shape.radius > 0.0f) || !(length > 0.0f)) return false;
    bool found = false;
    float best = length;
    const glm::vec3 pad(shape.radius, shape.half + shape.radius, shape.radius);
    traverse(tree, shape.centre, dir, pad, best, [&](std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i) {
            const Tri& tri = tree.tris[i];
            Contact c;
            if (!sweep_face(tri, shape, dir, best, c)) continue;
            const glm::vec3 face = glm::dot(tri.n, c.normal) >= 0.0f ? tri.n : -tri.n;
            const bool walkable_face = face.y >= walkable;
            if (!found || c.distance < out.distance - tie) {
                out = c;
                out.walkable_face = walkable_face;
            } else {
                const bool keep = out.walkable_face || walkable_face;
                if (c.distance < out.distance) out = c;
                out.walkable_face = keep;
            }
            found = true;
            best = std::min(length, out.distance + tie);
        }
    });
    if (found && out.distance > length) found = false;
    return found;
}

std::optional<SweepHit> sweep_spheres(const MapCollision& collision, glm::vec3 start,
                                      glm::vec3 displacement, float radius,
                                      std::span<const float> up_offsets) {
    if (!collision.tree || !finite(start) || !finite(displacement)) return std::nullopt;
    if (!(radius >= 0.0f) || !std::isfinite(radius)) return std::nullopt;
    const float length = glm::length(displacement);
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    const glm::vec3 dir = displacement / length;

    std::optional<SweepHit> best;
    for (const float offset : up_offsets) {
        if (!std::isfinite(offset)) continue;
        const glm::vec3 centre = start + glm::vec3(0.0f, offset, 0.0f);
        SweepHit hit;
        if (radius == 0.0f) {
            const auto ray = raycast(collision, centre, dir, length);
            if (!ray) continue;
            hit = SweepHit{ray->distance, ray->point, ray->normal};
        } else {
            Contact c;
            if (!sweep_shape(*collision.tree, Shape{centre, 0.0f, radius}, dir, length, c))
                continue;
            hit = SweepHit{c.distance, c.point, c.normal};
        }
        if (!best || hit.distance < best->distance) best = hit;
    }
    return best;
}

std::optional<SweepHit> sweep_sphere(const MapCollision& collision, glm::vec3 start, glm::vec3 end,
                                     float radius) {
    const float offset = 0.0f;
    return sweep_spheres(collision, start, end - start, radius, std::span<const float>(&offset, 1));
}

}  // namespace vorl::col
