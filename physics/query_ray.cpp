// Ray casts, thin and thick, over the masses and zones.
//
// A ray that reaches far beyond everything that can be hit (the masses' box, from
// the measure of query.cpp; the zones' root cells) is cut first to its stretch near
// it, the cut's ends found from the nearer of the ray's own ends; circles are met
// where the ray passes nearest their centre, found relative to it. So a ray from
// 1e20 away keeps the precision of the distances near what it hits, and the grid's
// walk and the test of every mass see the same stretch.
//
// Rays walk the grid's columns in the ray's direction and, in each column, the rows
// the ray's stretch there can reach; a column or row that begins beyond the closest
// hit so far ends the walk. Zones are passed by on the quadtree: the exact test runs
// only when the ray reaches one of its leaves (or, for a hole, leaves the root cell,
// beyond which all is solid).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "internal/query_shared.h"
#include "query.h"

namespace sm {

using namespace detail;

namespace {

// --- Geometry ------------------------------------------------------------------

/// The stretch of the caller's ray that is tested: from (sx, sy) along (dx, dy), of
/// radius r. A ray that reaches far beyond everything that can be hit is cut to the
/// stretch near it (see Cut), and a fraction t of the stretch is t0 + span * t of the
/// caller's ray.
struct Ray {
    double sx, sy, dx, dy, r;
    double t0 = 0, span = 1;
    /// The caller's start, and whether it lies before the stretch: outside everything
    /// that can be hit but a hole's solid. With nothing along the ray at all, the
    /// stretch is empty and only the start is tested.
    float ox = 0, oy = 0;
    bool startCut = false, empty = false;
    double len2() const { return dx * dx + dy * dy; }
    /// The caller's fraction of the stretch's fraction t.
    float Fraction(double t) const { return static_cast<float>(t0 + span * t); }
};

/// Where the ray first comes within R of (cx, cy): the fraction, or -1. The point of
/// nearest approach is found relative to the centre, so that a ray that starts far
/// away keeps the precision of the distances near the circle.
inline double RayCircle(const Ray& ray, double cx, double cy, double R) {
    const double fx = ray.sx - cx, fy = ray.sy - cy;
    const double R2 = R * R;
    if (fx * fx + fy * fy <= R2) return 0;
    const double a = ray.len2();
    const double b = fx * ray.dx + fy * ray.dy;
    if (a == 0 || b >= 0) return -1;
    const double tc = -b / a;
    const double qx = fx + ray.dx * tc, qy = fy + ray.dy * tc;
    const double h2 = qx * qx + qy * qy;
    if (!(h2 <= R2)) return -1;
    const double t = tc - std::sqrt((R2 - h2) / a);
    return t <= 1 ? std::max(t, 0.0) : -1;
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

// --- Hits -------------------------------------------------------------------------

void Against(const Ray& ray, double& nx, double& ny) {
    const double l = std::sqrt(ray.len2());
    nx = l > 0 ? -ray.dx / l : 0;
    ny = l > 0 ? -ray.dy / l : 0;
}

/// The ray against one mass: fills hit and returns the stretch's fraction where it
/// is hit, or -1.
double HitMass(const Ray& ray, TMass* m, TQueryHit& hit, double tmax = 1) {
    if (ray.empty) return -1;
    const double cx = m->posX, cy = m->posY, r = std::fabs(static_cast<double>(m->radius));
    const double t = RayCircle(ray, cx, cy, r + ray.r);
    if (t < 0 || t > tmax) return -1;
    hit = TQueryHit();
    hit.mass = std::static_pointer_cast<TMass>(m->weak_from_this().lock());
    hit.fraction = ray.Fraction(t);
    double nx, ny;
    const double fx = ray.sx - cx, fy = ray.sy - cy;
    if (t == 0 && fx * fx + fy * fy <= (r + ray.r) * (r + ray.r)) {
        Against(ray, nx, ny);
        hit.x = static_cast<float>(ray.sx);
        hit.y = static_cast<float>(ray.sy);
    } else {
        const double px = fx + ray.dx * t, py = fy + ray.dy * t;
        const double l = std::sqrt(px * px + py * py);
        nx = l > 0 ? px / l : 0;
        ny = l > 0 ? py / l : 0;
        hit.x = static_cast<float>(cx + nx * r);
        hit.y = static_cast<float>(cy + ny * r);
    }
    hit.nx = static_cast<float>(nx);
    hit.ny = static_cast<float>(ny);
    return t;
}

/// The ray at its start inside a zone's solid.
void HitAtStart(const Ray& ray, TZone* z, TQueryHit& hit) {
    hit = TQueryHit();
    hit.zone = std::static_pointer_cast<TZone>(z->weak_from_this().lock());
    hit.x = ray.ox;
    hit.y = ray.oy;
    double nx, ny;
    Against(ray, nx, ny);
    hit.nx = static_cast<float>(nx);
    hit.ny = static_cast<float>(ny);
}

/// The ray (its stretch up to tmax) against one zone: fills hit and sets at to the
/// stretch's fraction where it is hit (below every fraction for a start in a hole's
/// solid before the stretch).
bool HitZone(const Ray& ray, double tmax, TZone* z, TQueryHit& hit, double& at) {
    const TQuadTreePtr& tree = z->QuadTree();
    if (!tree) return false;
    if (ray.startCut) {
        // The start lies outside every zone's root cell: in the solid of a hole only.
        if (z->style != TZone::HOLE) {
            if (ray.empty) return false;
        } else {
            HitAtStart(ray, z, hit);
            at = -kInf;
            return true;
        }
    }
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
    if (!ray.startCut && InSolid(*z, ray.sx, ray.sy)) {
        HitAtStart(ray, z, hit);
        at = 0;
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
    hit.zone = std::static_pointer_cast<TZone>(z->weak_from_this().lock());
    hit.edge = bestEdge;
    hit.fraction = ray.Fraction(best);
    at = best;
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

template <class Visit>
void WalkRayMasses(TPhysics& w, const MassIndex& x, const Ray& ray, const double* limit,
                   Visit visit) {
    if (ray.empty) return;
    if (x.grid)
        WalkRay(w, x, ray, limit, visit);
    else
        WalkAll(visit);
}

/// Where a ray from s to e crosses the line where its coordinate a (0: x, 1: y) is
/// side: its fraction t from the start and u = 1 - t from the end, each found from its
/// own end, so that a crossing near either end keeps its precision however far the
/// other end lies.
struct Crossing {
    double t = 0, u = 1;
    int axis = -1;  // -1: the ray's own end
    double side = 0;
    /// Whether this crossing comes before c along the ray.
    bool Before(const Crossing& c) const { return t <= 0.5 || c.t <= 0.5 ? t < c.t : u > c.u; }
};

Crossing Cross(const double s[2], const double e[2], int a, double side) {
    const double d = e[a] - s[a];
    Crossing c;
    c.t = (side - s[a]) / d;
    c.u = (e[a] - side) / d;
    c.axis = a;
    c.side = side;
    return c;
}

/// The point of a crossing, found from the nearer end: its error is that of its
/// distance from there, not of the ray's length.
void PointAt(const double s[2], const double e[2], const Crossing& c, double p[2]) {
    const int a = c.axis, o = 1 - a;
    const double dO = e[o] - s[o];
    p[a] = c.side;
    p[o] = c.t <= 0.5 ? s[o] + dO * c.t : e[o] - dO * c.u;
}

/// Cuts a ray that reaches far beyond the box [x0, x1] x [y0, y1] (which holds all the
/// ray can hit) to its stretch inside the box grown by its larger side on every side.
/// A ray within the grown box is left as given; so is every ray when the box is not
/// finite. The box is grown so much that the cut stretch's ends lie far from all
/// that can be hit, and the rays a caller casts across a world are tested as given.
void Cut(Ray& ray, float x2, float y2, double x0, double y0, double x1, double y1) {
    if (!(x0 <= x1 && y0 <= y1)) {  // nothing at all to hit
        ray.empty = ray.startCut = true;
        return;
    }
    if (!Finite(x0) || !Finite(x1) || !Finite(y0) || !Finite(y1)) return;
    const double grow = std::max(x1 - x0, y1 - y0) + 1;
    const double lo[2] = {x0 - grow, y0 - grow}, hi[2] = {x1 + grow, y1 + grow};
    const double s[2] = {ray.ox, ray.oy}, e[2] = {x2, y2};
    if (std::min(s[0], e[0]) >= lo[0] && std::max(s[0], e[0]) <= hi[0] &&
        std::min(s[1], e[1]) >= lo[1] && std::max(s[1], e[1]) <= hi[1])
        return;
    // Where the ray enters and leaves the grown box: the last side it enters by and
    // the first it leaves by, each side chosen by the ray's direction.
    Crossing in, out;
    in.t = 0, in.u = 1;
    out.t = 1, out.u = 0;
    for (int a = 0; a < 2; ++a) {
        const double d = e[a] - s[a];
        if (d == 0) {
            if (s[a] < lo[a] || s[a] > hi[a]) {  // beside the box all along
                ray.empty = ray.startCut = true;
                return;
            }
            continue;
        }
        const Crossing enter = Cross(s, e, a, d > 0 ? lo[a] : hi[a]);
        const Crossing leave = Cross(s, e, a, d > 0 ? hi[a] : lo[a]);
        if (in.Before(enter)) in = enter;
        if (leave.Before(out)) out = leave;
    }
    if (out.Before(in)) {
        ray.empty = ray.startCut = true;
        return;
    }
    double p0[2] = {s[0], s[1]}, p1[2] = {e[0], e[1]};
    if (in.axis >= 0) PointAt(s, e, in, p0);
    if (out.axis >= 0) PointAt(s, e, out, p1);
    ray.sx = p0[0];
    ray.sy = p0[1];
    ray.dx = p1[0] - p0[0];
    ray.dy = p1[1] - p0[1];
    ray.t0 = in.t;
    ray.span = in.t > 0.5 ? in.u - out.u : out.t - in.t;
    ray.startCut = in.axis >= 0;
}

/// The ray as the caller gives it, cut to where it can hit (masses by the measure,
/// zones by their root cells, those of the caller's group skipped); false for an
/// end point that is no finite number (such a ray meets nothing).
bool MakeRay(float x1, float y1, float x2, float y2, float radius, int group,
             const MassIndex& masses, Ray& ray) {
    if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return false;
    ray.sx = ray.ox = x1;
    ray.sy = ray.oy = y1;
    ray.dx = static_cast<double>(x2) - x1;
    ray.dy = static_cast<double>(y2) - y1;
    ray.r = radius > 0 ? radius : 0;
    double x0 = masses.minX, y0 = masses.minY, x3 = masses.maxX, y3 = masses.maxY;
    for (int k = 0; k < zones.count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || Skipped(*z, group)) continue;
        const TQuadTreePtr& tree = z->QuadTree();
        if (!tree) continue;
        const double slack = TreeSlack(*tree);
        const double rx = z->offsetX + tree->posX, ry = z->offsetY + tree->posY;
        x0 = std::min(x0, rx - slack);
        y0 = std::min(y0, ry - slack);
        x3 = std::max(x3, rx + tree->sizeX + slack);
        y3 = std::max(y3, ry + tree->sizeY + slack);
    }
    Cut(ray, x2, y2, x0 - ray.r, y0 - ray.r, x3 + ray.r, y3 + ray.r);
    return true;
}

}  // namespace

// --- The operations -------------------------------------------------------------

int TPhysics::RayCast(float x1, float y1, float x2, float y2, float radius, int group,
                      TQueryHit& hit) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep) return 0;
    const MassIndex& ix = Measure(*keep);
    Ray ray;
    if (!MakeRay(x1, y1, x2, y2, radius, group, ix, ray)) return 0;
    // The closest hit by the stretch's fraction (limit), a mass before a zone at the
    // same fraction and the mass of the lower slot before another: the same answer
    // whichever order the masses are found in.
    double limit = 1;
    bool found = false;
    int slot = 0;
    TQueryHit one;
    WalkRayMasses(*keep, ix, ray, &limit, [&](TMass* m) {
        if (Skipped(*m, group)) return true;
        const double t = HitMass(ray, m, one, limit);
        if (t >= 0 && (!found || t < limit || (t == limit && m->aIndex < slot))) {
            hit = one;
            found = true;
            limit = t;
            slot = m->aIndex;
        }
        return true;
    });
    for (int k = 0; k < zones.count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || Skipped(*z, group)) continue;
        double t;
        if (HitZone(ray, limit, z, one, t) && (!found || t < limit)) {
            hit = one;
            found = true;
            limit = t;
        }
    }
    return found ? 1 : 0;
}

int TPhysics::RayCastAll(float x1, float y1, float x2, float y2, float radius, int group,
                         const std::function<float(const TQueryHit&)>& fn) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep || !fn) return 0;
    const MassIndex& ix = Measure(*keep);
    Ray ray;
    if (!MakeRay(x1, y1, x2, y2, radius, group, ix, ray)) return 0;
    // The caller's fraction up to which hits count.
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
    WalkRayMasses(*keep, ix, ray, &limit, [&](TMass* m) {
        if (!Skipped(*m, group)) {
            double t = RayCircle(ray, m->posX, m->posY, std::fabs(m->radius) + ray.r);
            if (t >= 0 && t <= 1)
                held.push_back(std::static_pointer_cast<TMass>(m->weak_from_this().lock()));
        }
        return true;
    });
    for (const TMassPtr& m : held) {
        if (stopped) return count;
        if (HitMass(ray, m.get(), one) >= 0) report(one);
    }
    std::vector<TZonePtr> zs;
    for (int k = 0; k < zones.count; ++k) {
        if (TZone* z = zones.items[k].get(); z && !Skipped(*z, group))
            zs.push_back(std::static_pointer_cast<TZone>(z->weak_from_this().lock()));
    }
    for (const TZonePtr& z : zs) {
        if (stopped) return count;
        // The closest crossing of a zone is the one reported, whether the caller's
        // limit is that of the stretch or not.
        double t;
        if (HitZone(ray, ray.span == 1 && ray.t0 == 0 ? limit : 1, z.get(), one, t)) report(one);
    }
    return count;
}

}  // namespace sm

namespace sm::detail {

/// The ray from (sx, sy) along (dx, dy), of radius r, against one zone as the ray
/// casts see it (the zone's quadtree first): 1 with hit filled, or 0.
int RayAgainstZone(TZone& zone, double sx, double sy, double dx, double dy, double r,
                   TQueryHit& hit) {
    double at = 0;
    return HitZone(Ray{sx, sy, dx, dy, r}, 1, &zone, hit, at) ? 1 : 0;
}

}  // namespace sm::detail
