// Queries: ray casts, point and box queries over the masses and zones.
//
// Masses are found through the grid's cells. A mass sits in the cell of where it
// was last registered (every step registers every active mass), but it may have
// moved since: later contacts of the same pass, or the caller's Move or Position.
// So before the first query after anything moved, one walk over the active masses
// measures how far any of them lies outside its cell (the drift) and the largest
// radius, and lists those the cells cannot be trusted with (not registered in this
// world, no finite numbers): the strays, tested by every query. The cells are then
// searched with the drift and the largest radius as margins. A walk of the masses
// costs about what the step's integration costs, once per change of the world, so
// a run of queries between two steps pays it once.
//
// Rays walk the grid's columns in the ray's direction and, in each column, the rows
// the ray's stretch there can reach; a column or row that begins beyond the closest
// hit so far ends the walk. Points walk rings of cells outward until the ring lies
// farther than the nearest surface found. Zones are passed by on the quadtree: the
// exact test runs only when the ray, point or box reaches one of its leaves (or, for
// a hole, leaves the root cell, beyond which all is solid).
//
// The arithmetic is done in double and stored as float.
#include "query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "internal/physics_internal.h"
#include "quadtree.h"
#include "zone.h"

namespace sm {

namespace detail {
uint64_t massMoves = 0;
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// --- What the cells hold, measured once per change ----------------------------

using MassIndex = detail::QueryIndex;

bool Finite(double v) {
    return std::isfinite(v);
}

/// The world span of grid column (or row) c: the first and last reach to infinity.
inline void CellSpan(int c, int size, double ratio, double& lo, double& hi) {
    lo = c == 0 ? -kInf : c / ratio;
    hi = c == size - 1 ? kInf : (c + 1) / ratio;
}

bool GridUsable(const TPhysics& w) {
    return w.gridon && w.ratiox > 0 && w.ratioy > 0 && std::isfinite(w.ratiox) &&
           std::isfinite(w.ratioy) && w.gridsize >= 1 && w.gridsize <= MAX_GRID;
}

const MassIndex& Measure(TPhysics& w) {
    MassIndex& x = w.internals->query;
    if (x.generation == w.generation && x.moves == detail::massMoves &&
        x.edits == w.internals->gridEdits && x.gridsize == w.gridsize && x.ratiox == w.ratiox &&
        x.ratioy == w.ratioy) {
        return x;
    }
    x.generation = w.generation;
    x.moves = detail::massMoves;
    x.edits = w.internals->gridEdits;
    x.gridsize = w.gridsize;
    x.ratiox = w.ratiox;
    x.ratioy = w.ratioy;
    x.maxRadius = 0;
    x.driftX = x.driftY = 0;
    x.strays.clear();
    const int n = w.gridsize;
    for (int j = 0; j < masses.count; ++j) {
        TMass* m = masses.items[j].get();
        if (!m) continue;
        const bool inCell = m->gridlink && m->gridWorld == w.generation && m->gridx >= 0 &&
                            m->gridx < n && m->gridy >= 0 && m->gridy < n &&
                            m->gridlink == &w.shiftgrid[m->gridx][m->gridy];
        if (!inCell) {
            x.strays.push_back(m);
            continue;
        }
        // An infinite radius widens every search to the whole grid; a position or
        // radius that is no number meets nothing.
        x.maxRadius = std::max(x.maxRadius, std::fabs(static_cast<double>(m->radius)));
        if (!Finite(m->posX) || !Finite(m->posY)) continue;
        double lo, hi;
        CellSpan(m->gridx, n, w.ratiox, lo, hi);
        x.driftX = std::max({x.driftX, lo - m->posX, m->posX - hi});
        CellSpan(m->gridy, n, w.ratioy, lo, hi);
        x.driftY = std::max({x.driftY, lo - m->posY, m->posY - hi});
    }
    // The cell of a coordinate is found in float: a little slack for its rounding.
    x.driftX += 1e-3 / w.ratiox;
    x.driftY += 1e-3 / w.ratioy;
    return x;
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

// --- Geometry ------------------------------------------------------------------

struct Ray {
    double sx, sy, dx, dy, r;
    double len2() const { return dx * dx + dy * dy; }
};

/// Where the ray first comes within R of (cx, cy): the fraction, or -1.
inline double RayCircle(const Ray& ray, double cx, double cy, double R) {
    const double fx = ray.sx - cx, fy = ray.sy - cy;
    const double c = fx * fx + fy * fy - R * R;
    if (c <= 0) return 0;
    const double a = ray.len2();
    const double b = fx * ray.dx + fy * ray.dy;
    if (a == 0 || b >= 0) return -1;
    const double disc = b * b - a * c;
    if (disc < 0) return -1;
    const double t = (-b - std::sqrt(disc)) / a;
    return t <= 1 ? std::max(t, 0.0) : -1;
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

/// Where the thin ray crosses segment A-B: the fraction, or -1.
inline double RaySegment(const Ray& ray, double ax, double ay, double bx, double by) {
    const double ex = bx - ax, ey = by - ay;
    const double denom = ray.dx * ey - ray.dy * ex;
    const double wx = ax - ray.sx, wy = ay - ray.sy;
    if (denom == 0) {
        // Parallel: a hit only along the same line, where the overlap begins.
        if (wx * ray.dy - wy * ray.dx != 0) return -1;
        const double a = ray.len2();
        if (a == 0) return -1;
        const double ta = (wx * ray.dx + wy * ray.dy) / a;
        const double tb = ((bx - ray.sx) * ray.dx + (by - ray.sy) * ray.dy) / a;
        const double lo = std::min(ta, tb), hi = std::max(ta, tb);
        if (hi < 0 || lo > 1) return -1;
        return std::max(lo, 0.0);
    }
    const double t = (wx * ey - wy * ex) / denom;
    const double u = (wx * ray.dy - wy * ray.dx) / denom;
    if (t < 0 || t > 1 || u < 0 || u > 1) return -1;
    return t;
}

/// Where the ray (of radius ray.r) first touches segment A-B: the fraction, or -1.
inline double RayEdge(const Ray& ray, double ax, double ay, double bx, double by) {
    if (ray.r <= 0) return RaySegment(ray, ax, ay, bx, by);
    double qx, qy;
    Nearest(ax, ay, bx, by, ray.sx, ray.sy, qx, qy);
    const double sx = ray.sx - qx, sy = ray.sy - qy;
    if (sx * sx + sy * sy <= ray.r * ray.r) return 0;
    double best = -1;
    auto take = [&](double t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
    };
    take(RayCircle(ray, ax, ay, ray.r));
    take(RayCircle(ray, bx, by, ray.r));
    const double ex = bx - ax, ey = by - ay;
    const double el = std::sqrt(ex * ex + ey * ey);
    if (el > 0) {
        const double ox = -ey / el * ray.r, oy = ex / el * ray.r;
        take(RaySegment(ray, ax + ox, ay + oy, bx + ox, by + oy));
        take(RaySegment(ray, ax - ox, ay - oy, bx - ox, by - oy));
    }
    return best;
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

/// Whether the stretch [0, tmax] of the ray, grown by margin, meets box (x, y, w, h).
inline bool RayMeetsBox(const Ray& ray, double tmax, double x, double y, double w, double h,
                        double margin) {
    double t0 = 0, t1 = tmax;
    return Clip(ray.sx, ray.dx, x - margin, x + w + margin, t0, t1) &&
           Clip(ray.sy, ray.dy, y - margin, y + h + margin, t0, t1);
}

bool TreeMeetsRay(const TQuadTree& node, double ox, double oy, const Ray& ray, double tmax,
                  double margin) {
    if (!RayMeetsBox(ray, tmax, ox + node.posX, oy + node.posY, node.sizeX, node.sizeY, margin))
        return false;
    if (node.childList.empty()) return true;
    for (const auto& c : node.childList)
        if (c && TreeMeetsRay(*c, ox, oy, ray, tmax, margin)) return true;
    return false;
}

inline double BoxDistance(double px, double py, double x, double y, double w, double h) {
    const double dx = std::max({x - px, 0.0, px - (x + w)});
    const double dy = std::max({y - py, 0.0, py - (y + h)});
    return std::sqrt(dx * dx + dy * dy);
}

bool TreeNear(const TQuadTree& node, double ox, double oy, double px, double py, double reach) {
    if (BoxDistance(px, py, ox + node.posX, oy + node.posY, node.sizeX, node.sizeY) > reach)
        return false;
    if (node.childList.empty()) return true;
    for (const auto& c : node.childList)
        if (c && TreeNear(*c, ox, oy, px, py, reach)) return true;
    return false;
}

inline bool BoxesMeet(double ax0, double ay0, double ax1, double ay1, double bx, double by,
                      double bw, double bh, double margin) {
    return ax0 <= bx + bw + margin && ax1 >= bx - margin && ay0 <= by + bh + margin &&
           ay1 >= by - margin;
}

bool TreeMeetsBox(const TQuadTree& node, double ox, double oy, double x0, double y0, double x1,
                  double y1, double margin) {
    if (!BoxesMeet(x0, y0, x1, y1, ox + node.posX, oy + node.posY, node.sizeX, node.sizeY, margin))
        return false;
    if (node.childList.empty()) return true;
    for (const auto& c : node.childList)
        if (c && TreeMeetsBox(*c, ox, oy, x0, y0, x1, y1, margin)) return true;
    return false;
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

// --- Hits -------------------------------------------------------------------------

void Against(const Ray& ray, double& nx, double& ny) {
    const double l = std::sqrt(ray.len2());
    nx = l > 0 ? -ray.dx / l : 0;
    ny = l > 0 ? -ray.dy / l : 0;
}

/// The ray against one mass: fills hit and returns true when it is hit.
bool HitMass(const Ray& ray, TMass* m, TQueryHit& hit, double tmax = 1) {
    const double cx = m->posX, cy = m->posY, r = std::fabs(static_cast<double>(m->radius));
    const double t = RayCircle(ray, cx, cy, r + ray.r);
    if (t < 0 || t > tmax) return false;
    hit = TQueryHit();
    hit.mass = std::static_pointer_cast<TMass>(m->weak_from_this().lock());
    hit.fraction = static_cast<float>(t);
    double nx, ny;
    const double fx = ray.sx - cx, fy = ray.sy - cy;
    if (t == 0 && fx * fx + fy * fy <= (r + ray.r) * (r + ray.r)) {
        Against(ray, nx, ny);
        hit.x = static_cast<float>(ray.sx);
        hit.y = static_cast<float>(ray.sy);
    } else {
        const double px = ray.sx + ray.dx * t - cx, py = ray.sy + ray.dy * t - cy;
        const double l = std::sqrt(px * px + py * py);
        nx = l > 0 ? px / l : 0;
        ny = l > 0 ? py / l : 0;
        hit.x = static_cast<float>(cx + nx * r);
        hit.y = static_cast<float>(cy + ny * r);
    }
    hit.nx = static_cast<float>(nx);
    hit.ny = static_cast<float>(ny);
    return true;
}

/// The ray (its stretch up to tmax) against one zone.
bool HitZone(const Ray& ray, double tmax, TZone* z, TQueryHit& hit) {
    const TQuadTreePtr& tree = z->QuadTree();
    if (!tree) return false;
    const double slack = TreeSlack(*tree) + ray.r;
    if (z->style == TZone::HOLE) {
        // Beyond the root cell all is solid: only a ray wholly inside it may miss.
        const double x0 = std::min(ray.sx, ray.sx + ray.dx * tmax) - ray.r;
        const double x1 = std::max(ray.sx, ray.sx + ray.dx * tmax) + ray.r;
        const double y0 = std::min(ray.sy, ray.sy + ray.dy * tmax) - ray.r;
        const double y1 = std::max(ray.sy, ray.sy + ray.dy * tmax) + ray.r;
        const double rx = z->offsetX + tree->posX, ry = z->offsetY + tree->posY;
        const bool within = x0 > rx && y0 > ry && x1 < rx + tree->sizeX && y1 < ry + tree->sizeY;
        if (within && !TreeMeetsRay(*tree, z->offsetX, z->offsetY, ray, tmax, slack)) return false;
    } else if (!TreeMeetsRay(*tree, z->offsetX, z->offsetY, ray, tmax, slack)) {
        return false;
    }
    const auto self = std::static_pointer_cast<TZone>(z->weak_from_this().lock());
    if (InSolid(*z, ray.sx, ray.sy)) {
        hit = TQueryHit();
        hit.zone = self;
        hit.x = static_cast<float>(ray.sx);
        hit.y = static_cast<float>(ray.sy);
        double nx, ny;
        Against(ray, nx, ny);
        hit.nx = static_cast<float>(nx);
        hit.ny = static_cast<float>(ny);
        return true;
    }
    double best = -1;
    int bestEdge = -1;
    double ba[4] = {0, 0, 0, 0};
    ForEdges(*z, [&](int k, double ax, double ay, double bx, double by) {
        const double t = RayEdge(ray, ax, ay, bx, by);
        if (t >= 0 && t <= tmax && (best < 0 || t < best)) {
            best = t;
            bestEdge = k;
            ba[0] = ax, ba[1] = ay, ba[2] = bx, ba[3] = by;
        }
    });
    if (best < 0) return false;
    hit = TQueryHit();
    hit.zone = self;
    hit.edge = bestEdge;
    hit.fraction = static_cast<float>(best);
    const double px = ray.sx + ray.dx * best, py = ray.sy + ray.dy * best;
    double qx, qy;
    Nearest(ba[0], ba[1], ba[2], ba[3], px, py, qx, qy);
    double nx = px - qx, ny = py - qy;
    double l = std::sqrt(nx * nx + ny * ny);
    if (ray.r <= 0 || l < 1e-9) {
        // A thin ray (or a touch in the ray's start): the edge's own normal, toward
        // the start; along the edge, against the ray.
        const double ex = ba[2] - ba[0], ey = ba[3] - ba[1];
        nx = -ey;
        ny = ex;
        if (nx * ray.dx + ny * ray.dy > 0) nx = -nx, ny = -ny;
        l = std::sqrt(nx * nx + ny * ny);
        if (nx * ray.dx + ny * ray.dy == 0 || l == 0) {
            Against(ray, nx, ny);
            l = 1;
        }
        if (ray.r <= 0) qx = px, qy = py;
    }
    hit.x = static_cast<float>(qx);
    hit.y = static_cast<float>(qy);
    hit.nx = static_cast<float>(nx / l);
    hit.ny = static_cast<float>(ny / l);
    return true;
}

/// Calls visit(TMass*) for the masses the ray (its stretch up to *limit) may hit, in
/// the order of the cells along it; a column or row that begins beyond *limit (which
/// visit may lower) ends the walk. visit returns false to stop.
template <class Visit>
void WalkRay(TPhysics& w, const MassIndex& x, const Ray& ray, const double* limit, Visit visit) {
    for (TMass* m : x.strays)
        if (!visit(m)) return;
    const int n = w.gridsize;
    const double reach = x.maxRadius + ray.r;
    const double padX = reach + x.driftX, padY = reach + x.driftY;
    const double ex = ray.sx + ray.dx;
    const int c0 = detail::GridCoord(static_cast<float>(std::min(ray.sx, ex) - padX), w.ratiox, n);
    const int c1 = detail::GridCoord(static_cast<float>(std::max(ray.sx, ex) + padX), w.ratiox, n);
    const int cstep = ray.dx < 0 ? -1 : 1;
    const int cfirst = cstep > 0 ? c0 : c1, clast = cstep > 0 ? c1 : c0;
    for (int c = cfirst;; c += cstep) {
        double lo, hi;
        CellSpan(c, n, w.ratiox, lo, hi);
        double ta = 0, tb = 1;
        if (Clip(ray.sx, ray.dx, lo - padX, hi + padX, ta, tb)) {
            if (ta > *limit) return;
            tb = std::min(tb, *limit);
            const double ya = ray.sy + ray.dy * ta, yb = ray.sy + ray.dy * tb;
            const int r0 =
                detail::GridCoord(static_cast<float>(std::min(ya, yb) - padY), w.ratioy, n);
            const int r1 =
                detail::GridCoord(static_cast<float>(std::max(ya, yb) + padY), w.ratioy, n);
            const int rstep = ray.dy < 0 ? -1 : 1;
            const int rfirst = rstep > 0 ? r0 : r1, rlast = rstep > 0 ? r1 : r0;
            for (int r = rfirst;; r += rstep) {
                double rlo, rhi;
                CellSpan(r, n, w.ratioy, rlo, rhi);
                double sa = ta, sb = tb;
                if (Clip(ray.sy, ray.dy, rlo - padY, rhi + padY, sa, sb)) {
                    if (sa > *limit) break;
                    if (!VisitCell(w.shiftgrid[c][r], visit)) return;
                }
                if (r == rlast) break;
            }
        }
        if (c == clast) break;
    }
}

/// Every mass: the table in slot order (the grid off).
template <class Visit>
void WalkAll(Visit visit) {
    for (int j = 0; j < masses.count; ++j) {
        TMass* m = masses.items[j].get();
        if (m && !visit(m)) return;
    }
}

template <class Visit>
void WalkRayMasses(TPhysics& w, const Ray& ray, const double* limit, Visit visit) {
    if (GridUsable(w))
        WalkRay(w, Measure(w), ray, limit, visit);
    else
        WalkAll(visit);
}

Ray MakeRay(float x1, float y1, float x2, float y2, float radius) {
    Ray ray;
    ray.sx = x1;
    ray.sy = y1;
    ray.dx = static_cast<double>(x2) - x1;
    ray.dy = static_cast<double>(y2) - y1;
    ray.r = radius > 0 ? radius : 0;
    return ray;
}

/// The signed distance from (px, py) to the zone's surface within reach, with the
/// nearest point and the normal out of the solid.
bool PointZone(TZone* z, double px, double py, double reach, TQueryHit& hit) {
    const TQuadTreePtr& tree = z->QuadTree();
    if (!tree) return false;
    const double rx = z->offsetX + tree->posX, ry = z->offsetY + tree->posY;
    const bool beyondRoot = BoxDistance(px, py, rx, ry, tree->sizeX, tree->sizeY) > 0;
    if (!(z->style == TZone::HOLE && beyondRoot) && reach >= 0 &&
        !TreeNear(*tree, z->offsetX, z->offsetY, px, py, reach + TreeSlack(*tree)))
        return false;
    double best = kInf, qx = 0, qy = 0;
    int edge = -1;
    double ea[4] = {0, 0, 0, 0};
    ForEdges(*z, [&](int k, double ax, double ay, double bx, double by) {
        double cx, cy;
        Nearest(ax, ay, bx, by, px, py, cx, cy);
        const double d2 = (px - cx) * (px - cx) + (py - cy) * (py - cy);
        if (d2 < best) {
            best = d2;
            qx = cx, qy = cy;
            edge = k;
            ea[0] = ax, ea[1] = ay, ea[2] = bx, ea[3] = by;
        }
    });
    if (edge < 0) return false;
    const bool solid = InSolid(*z, px, py);
    double d = std::sqrt(best);
    double nx = px - qx, ny = py - qy;
    if (d > 0) {
        nx /= d;
        ny /= d;
    } else {
        // On the outline: the edge's normal, out of the solid where there is one.
        const double ex = ea[2] - ea[0], ey = ea[3] - ea[1];
        const double l = std::sqrt(ex * ex + ey * ey);
        nx = l > 0 ? -ey / l : 0;
        ny = l > 0 ? ex / l : -1;
        if (InSolid(*z, qx + nx * 1e-3, qy + ny * 1e-3)) nx = -nx, ny = -ny;
    }
    if (solid) {
        d = -d;
        nx = -nx;
        ny = -ny;
    }
    hit = TQueryHit();
    hit.zone = std::static_pointer_cast<TZone>(z->weak_from_this().lock());
    hit.edge = edge;
    hit.x = static_cast<float>(qx);
    hit.y = static_cast<float>(qy);
    hit.nx = static_cast<float>(nx);
    hit.ny = static_cast<float>(ny);
    hit.distance = static_cast<float>(d);
    return true;
}

double PointMassDistance(const TMass* m, double px, double py) {
    const double dx = px - m->posX, dy = py - m->posY;
    return std::sqrt(dx * dx + dy * dy) - std::fabs(static_cast<double>(m->radius));
}

void FillPointMass(TMass* m, double px, double py, double d, TQueryHit& hit) {
    const double r = std::fabs(static_cast<double>(m->radius));
    double nx = px - m->posX, ny = py - m->posY;
    const double l = std::sqrt(nx * nx + ny * ny);
    if (l > 0) {
        nx /= l;
        ny /= l;
    } else {
        nx = 0;
        ny = -1;  // at the centre: any way out is as near; up
    }
    hit = TQueryHit();
    hit.mass = std::static_pointer_cast<TMass>(m->weak_from_this().lock());
    hit.x = static_cast<float>(m->posX + nx * r);
    hit.y = static_cast<float>(m->posY + ny * r);
    hit.nx = static_cast<float>(nx);
    hit.ny = static_cast<float>(ny);
    hit.distance = static_cast<float>(d);
}

/// Whether segment A-B meets the box [x0, x1] x [y0, y1].
bool SegmentMeetsBox(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                     double y1) {
    double t0 = 0, t1 = 1;
    return Clip(ax, bx - ax, x0, x1, t0, t1) && Clip(ay, by - ay, y0, y1, t0, t1);
}

bool ZoneMeetsBox(TZone* z, double x0, double y0, double x1, double y1) {
    const TQuadTreePtr& tree = z->QuadTree();
    if (!tree) return false;
    const double rx = z->offsetX + tree->posX, ry = z->offsetY + tree->posY;
    const bool withinRoot = x0 > rx && y0 > ry && x1 < rx + tree->sizeX && y1 < ry + tree->sizeY;
    if (z->style == TZone::HOLE && !withinRoot) return true;
    if (!TreeMeetsBox(*tree, z->offsetX, z->offsetY, x0, y0, x1, y1, TreeSlack(*tree)))
        return false;
    bool meets = false;
    ForEdges(*z, [&](int, double ax, double ay, double bx, double by) {
        if (!meets && SegmentMeetsBox(ax, ay, bx, by, x0, y0, x1, y1)) meets = true;
    });
    if (meets) return true;
    // No edge in the box: the box lies wholly in the solid or wholly out of it.
    return InSolid(*z, (x0 + x1) * 0.5, (y0 + y1) * 0.5);
}

}  // namespace

// --- The operations -------------------------------------------------------------

int TPhysics::RayCast(float x1, float y1, float x2, float y2, float radius, int group,
                      TQueryHit& hit) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep) return 0;
    const Ray ray = MakeRay(x1, y1, x2, y2, radius);
    double limit = 1;
    bool found = false;
    TQueryHit one;
    auto closer = [&](const TQueryHit& h) {
        if (!found || h.fraction < hit.fraction) {
            hit = h;
            found = true;
            limit = h.fraction;
        }
    };
    WalkRayMasses(*keep, ray, &limit, [&](TMass* m) {
        if (!Skipped(*m, group) && HitMass(ray, m, one, limit)) closer(one);
        return true;
    });
    for (int k = 0; k < zones.count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || Skipped(*z, group)) continue;
        if (HitZone(ray, limit, z, one)) closer(one);
    }
    return found ? 1 : 0;
}

int TPhysics::RayCastAll(float x1, float y1, float x2, float y2, float radius, int group,
                         const std::function<float(const TQueryHit&)>& fn) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep || !fn) return 0;
    const Ray ray = MakeRay(x1, y1, x2, y2, radius);
    double limit = 1;
    bool closed = true;  // a hit at the limit itself counts (until the caller clips)
    bool stopped = false;
    int count = 0;
    TQueryHit one;
    auto report = [&](const TQueryHit& h) {
        const double t = h.fraction;
        if (t > limit || (t == limit && !closed)) return;
        ++count;
        const double f = fn(h);
        if (!(f > 0)) {
            stopped = true;
        } else if (f < limit) {
            limit = f;
            closed = false;
        }
    };
    // The masses first, then the zones; the objects are held for the walk, as the
    // caller's function may let them go.
    std::vector<TMassPtr> held;
    WalkRayMasses(*keep, ray, &limit, [&](TMass* m) {
        if (!Skipped(*m, group)) {
            double t = RayCircle(ray, m->posX, m->posY, std::fabs(m->radius) + ray.r);
            if (t >= 0 && t <= limit)
                held.push_back(std::static_pointer_cast<TMass>(m->weak_from_this().lock()));
        }
        return true;
    });
    for (const TMassPtr& m : held) {
        if (stopped) return count;
        if (HitMass(ray, m.get(), one)) report(one);
    }
    std::vector<TZonePtr> zs;
    for (int k = 0; k < zones.count; ++k) {
        if (TZone* z = zones.items[k].get(); z && !Skipped(*z, group))
            zs.push_back(std::static_pointer_cast<TZone>(z->weak_from_this().lock()));
    }
    for (const TZonePtr& z : zs) {
        if (stopped) return count;
        if (HitZone(ray, limit, z.get(), one)) report(one);
    }
    return count;
}

int TPhysics::QueryPoint(float x, float y, float maxDistance, int group, TQueryHit& hit) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep) return 0;
    TPhysics& w = *keep;
    const double px = x, py = y;
    double best = maxDistance;  // signed distances up to it
    if (!(best == best)) return 0;
    bool found = false;
    TMass* bestMass = nullptr;
    auto take = [&](TMass* m) {
        if (Skipped(*m, group)) return;
        const double d = PointMassDistance(m, px, py);
        if (d <= best && (!found || d < best)) {
            best = d;
            found = true;
            bestMass = m;
        }
    };
    if (GridUsable(w)) {
        const MassIndex& ix = Measure(w);
        for (TMass* m : ix.strays) take(m);
        const int n = w.gridsize;
        const int pcx = detail::GridCoord(x, w.ratiox, n), pcy = detail::GridCoord(y, w.ratioy, n);
        const double drift = std::max(ix.driftX, ix.driftY);
        auto visit = [&](TMass* m) {
            take(m);
            return true;
        };
        for (int k = 0;; ++k) {
            if (k > 0) {
                // The cells of ring k lie outside the block of rings below it.
                const int bx0 = std::max(pcx - k + 1, 0), bx1 = std::min(pcx + k - 1, n - 1);
                const int by0 = std::max(pcy - k + 1, 0), by1 = std::min(pcy + k - 1, n - 1);
                double lo, hi, ylo, yhi, unused;
                CellSpan(bx0, n, w.ratiox, lo, unused);
                CellSpan(bx1, n, w.ratiox, unused, hi);
                CellSpan(by0, n, w.ratioy, ylo, unused);
                CellSpan(by1, n, w.ratioy, unused, yhi);
                const double out = std::min({px - lo, hi - px, py - ylo, yhi - py});
                if (out - drift - ix.maxRadius > best) break;
                if (pcx - k < 0 && pcx + k > n - 1 && pcy - k < 0 && pcy + k > n - 1) break;
            }
            for (int c = pcx - k; c <= pcx + k; ++c) {
                if (c < 0 || c >= n) continue;
                const bool edgeColumn = c == pcx - k || c == pcx + k;
                for (int r = pcy - k; r <= pcy + k; r += edgeColumn ? 1 : 2 * k) {
                    if (r >= 0 && r < n) VisitCell(w.shiftgrid[c][r], visit);
                    if (k == 0) break;
                }
            }
        }
    } else {
        WalkAll([&](TMass* m) {
            take(m);
            return true;
        });
    }
    if (bestMass) FillPointMass(bestMass, px, py, best, hit);
    TQueryHit one;
    for (int k = 0; k < zones.count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || Skipped(*z, group)) continue;
        if (PointZone(z, px, py, best, one) && one.distance <= best &&
            (!found || one.distance < best)) {
            best = one.distance;
            found = true;
            hit = one;
        }
    }
    return found ? 1 : 0;
}

int TPhysics::QueryBox(float x1, float y1, float x2, float y2, int group,
                       const std::function<int(const TQueryHit&)>& fn) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep || !fn) return 0;
    TPhysics& w = *keep;
    const double x0 = std::min(x1, x2), x3 = std::max(x1, x2);
    const double y0 = std::min(y1, y2), y3 = std::max(y1, y2);
    std::vector<TMassPtr> held;
    auto take = [&](TMass* m) {
        if (Skipped(*m, group)) return true;
        const double r = std::fabs(static_cast<double>(m->radius));
        const double cx = std::clamp(static_cast<double>(m->posX), x0, x3);
        const double cy = std::clamp(static_cast<double>(m->posY), y0, y3);
        const double dx = m->posX - cx, dy = m->posY - cy;
        if (dx * dx + dy * dy <= r * r)
            held.push_back(std::static_pointer_cast<TMass>(m->weak_from_this().lock()));
        return true;
    };
    if (GridUsable(w)) {
        const MassIndex& ix = Measure(w);
        for (TMass* m : ix.strays) take(m);
        const int n = w.gridsize;
        const double padX = ix.maxRadius + ix.driftX, padY = ix.maxRadius + ix.driftY;
        const int c0 = detail::GridCoord(static_cast<float>(x0 - padX), w.ratiox, n);
        const int c1 = detail::GridCoord(static_cast<float>(x3 + padX), w.ratiox, n);
        const int r0 = detail::GridCoord(static_cast<float>(y0 - padY), w.ratioy, n);
        const int r1 = detail::GridCoord(static_cast<float>(y3 + padY), w.ratioy, n);
        for (int c = c0; c <= c1; ++c)
            for (int r = r0; r <= r1; ++r) VisitCell(w.shiftgrid[c][r], take);
    } else {
        WalkAll(take);
    }
    std::vector<TZonePtr> zs;
    for (int k = 0; k < zones.count; ++k) {
        TZone* z = zones.items[k].get();
        if (z && !Skipped(*z, group) && ZoneMeetsBox(z, x0, y0, x3, y3))
            zs.push_back(std::static_pointer_cast<TZone>(z->weak_from_this().lock()));
    }
    int count = 0;
    for (const TMassPtr& m : held) {
        TQueryHit h;
        h.mass = m;
        h.x = m->posX;
        h.y = m->posY;
        ++count;
        if (!fn(h)) return count;
    }
    for (const TZonePtr& z : zs) {
        TQueryHit h;
        h.zone = z;
        ++count;
        if (!fn(h)) return count;
    }
    return count;
}

}  // namespace sm

namespace sm::detail {

/// The ray from (sx, sy) along (dx, dy), of radius r, against one zone as the ray
/// casts see it (the zone's quadtree first): 1 with hit filled, or 0.
int RayAgainstZone(TZone& zone, double sx, double sy, double dx, double dy, double r,
                   TQueryHit& hit) {
    return HitZone(Ray{sx, sy, dx, dy, r}, 1, &zone, hit) ? 1 : 0;
}

}  // namespace sm::detail
