// Queries: the measure of the masses, and point and box queries over the masses and
// zones (ray casts: query_ray.cpp).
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
// Points walk rings of cells outward until the ring lies farther than the nearest
// surface found. Zones are passed by on the quadtree: the exact test runs only when
// the point or box reaches one of its leaves (or, for a hole, leaves the root cell,
// beyond which all is solid).
#include "query.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "internal/query_shared.h"

namespace sm {

namespace detail {
void MassesMoved() {
    if (currentWorld) ++currentWorld->internals->massMoves;
}

// --- What the cells hold, measured once per change ----------------------------

const MassIndex& Measure(TPhysics& w) {
    MassIndex& x = w.internals->query;
    const bool grid = GridUsable(w);
    if (x.generation == w.generation && x.moves == w.internals->massMoves &&
        x.edits == w.internals->gridEdits && x.grid == grid && x.gridsize == w.gridsize &&
        x.ratiox == w.ratiox && x.ratioy == w.ratioy) {
        return x;
    }
    x.generation = w.generation;
    x.moves = w.internals->massMoves;
    x.edits = w.internals->gridEdits;
    x.grid = grid;
    x.gridsize = w.gridsize;
    x.ratiox = w.ratiox;
    x.ratioy = w.ratioy;
    x.minX = x.minY = kInf;
    x.maxX = x.maxY = -kInf;
    x.maxRadius = 0;
    x.driftX = x.driftY = 0;
    x.strays.clear();
    const int n = w.gridsize;
    for (int j = 0; j < masses.count; ++j) {
        TMass* m = masses.items[j].get();
        if (!m) continue;
        const double r = std::fabs(static_cast<double>(m->radius));
        if (Finite(m->posX) && Finite(m->posY) && r == r) {
            x.minX = std::min(x.minX, m->posX - r);
            x.maxX = std::max(x.maxX, m->posX + r);
            x.minY = std::min(x.minY, m->posY - r);
            x.maxY = std::max(x.maxY, m->posY + r);
        }
        if (!grid) continue;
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
    if (grid) {
        x.driftX += 1e-3 / w.ratiox;
        x.driftY += 1e-3 / w.ratioy;
    }
    return x;
}

}  // namespace detail

using namespace detail;

namespace {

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

int TPhysics::QueryPoint(float x, float y, float maxDistance, int group, TQueryHit& hit) {
    const TPhysicsPtr keep = currentWorld;
    if (!keep) return 0;
    TPhysics& w = *keep;
    const double px = x, py = y;
    double best = maxDistance;  // signed distances up to it
    // No number finds nothing.
    if (!(best == best) || !(px == px) || !(py == py)) return 0;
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
    const MassIndex& ix = Measure(w);
    if (ix.grid) {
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
    if (!(x1 == x1 && y1 == y1 && x2 == x2 && y2 == y2)) return 0;  // no number finds nothing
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
    const MassIndex& ix = Measure(w);
    if (ix.grid) {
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
