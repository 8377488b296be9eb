#pragma once
// What the queries share (query.cpp: the measure of the masses, points and boxes;
// query_ray.cpp: rays, thin and thick): the measure's name, the cells' walk, the
// groups a query skips, and the geometry of segments, boxes and zone outlines.
// The arithmetic is done in double and stored as float.
#include <algorithm>
#include <cmath>
#include <limits>

#include "internal/physics_internal.h"
#include "internal/world_internals.h"
#include "quadtree.h"
#include "zone.h"

namespace sm::detail {

constexpr double kInf = std::numeric_limits<double>::infinity();

using MassIndex = detail::QueryIndex;

inline bool Finite(double v) {
    return std::isfinite(v);
}

/// The world span of grid column (or row) c: the first and last reach to infinity.
inline void CellSpan(int c, int size, double ratio, double& lo, double& hi) {
    lo = c == 0 ? -kInf : c / ratio;
    hi = c == size - 1 ? kInf : (c + 1) / ratio;
}

inline bool GridUsable(const TPhysics& w) {
    return w.gridon && w.ratiox > 0 && w.ratioy > 0 && std::isfinite(w.ratiox) &&
           std::isfinite(w.ratioy) && w.gridsize >= 1 && w.gridsize <= MAX_GRID;
}

/// Calls f(TMass*) for every active mass of the cell (not the caller's group).
template <class F>
inline bool VisitCell(const GridCell& cell, F& f) {
    TMass* const* who = detail::CellWho(cell);
    const int* slots = detail::CellSlots(cell);
    for (int e = 0; e < cell.size; ++e) {
        TMass* m = who[e];
        if (!m || slots[e] < 0) continue;
        if (!f(m)) return false;
    }
    return true;
}

inline bool Skipped(const TMass& m, int group) {
    return group != 0 && m.colGroup == static_cast<float>(group);
}
inline bool Skipped(const TZone& z, int group) {
    return group != 0 && z.colGroup == group;
}

/// The point of segment A-B nearest (px, py).
inline void Nearest(double ax, double ay, double bx, double by, double px, double py, double& qx,
                    double& qy) {
    const double ex = bx - ax, ey = by - ay;
    const double e2 = ex * ex + ey * ey;
    double t = e2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / e2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    qx = ax + ex * t;
    qy = ay + ey * t;
}

/// Fraction range [t0, t1] of the part of the ray whose coordinate (start s, step d)
/// lies within [lo, hi]; false when none.
inline bool Clip(double s, double d, double lo, double hi, double& t0, double& t1) {
    if (d == 0) return s >= lo && s <= hi;
    double a = (lo - s) / d, b = (hi - s) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}

/// Edges of a zone as its collision sees them: f(k, ax, ay, bx, by) for edge k (vertex
/// k to k + 1, the last back to 0 unless the style is LINE).
template <class F>
inline void ForEdges(const TZone& z, F f) {
    const std::vector<float>& a = *z.area;
    const size_t n = a.size() / 2;
    if (n < 2 && z.style == TZone::LINE) return;
    const double ox = z.offsetX, oy = z.offsetY;
    const size_t edges = z.style == TZone::LINE ? n - 1 : n;
    for (size_t k = 0; k < edges; ++k) {
        const size_t j = k + 1 == n ? 0 : k + 1;
        f(static_cast<int>(k), a[2 * k] + ox, a[2 * k + 1] + oy, a[2 * j] + ox, a[2 * j + 1] + oy);
    }
}

/// Whether (x, y) lies in the zone's solid region (FILL inside, HOLE outside).
inline bool InSolid(const TZone& z, double x, double y) {
    if (z.style != TZone::FILL && z.style != TZone::HOLE) return false;
    const bool inside =
        PointInPolygon(*z.area, static_cast<float>(x), static_cast<float>(y), z.offsetX, z.offsetY);
    return inside == (z.style == TZone::FILL);
}

/// A small margin for the quadtree's cells, whose edges were found in float.
inline double TreeSlack(const TQuadTree& root) {
    return 1e-3 * (std::fabs(root.sizeX) + std::fabs(root.sizeY)) + 1e-4;
}

/// Every mass: the table in slot order (the grid off).
template <class Visit>
inline void WalkAll(Visit visit) {
    for (int j = 0; j < masses.count; ++j) {
        TMass* m = masses.items[j].get();
        if (m && !visit(m)) return;
    }
}

/// The masses' measure for the current world, made anew after any change (query.cpp).
const MassIndex& Measure(TPhysics& w);

}  // namespace sm::detail
