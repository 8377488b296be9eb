// Continuous collision: fast masses put back where they first met a zone's outline or
// another mass, after the solver (either one) has run the step.
//
// The contacts of the step see where a mass ends, not the way it went: a mass whose
// centre went across a line, or across a wall thinner than its motion, or past the
// centre of another mass, is pushed on out on the far side. With the switch on the
// step notes where every active mass began, and afterwards:
//
// - Zones. A mass whose motion in the step (from where it began to where the solver
//   left it) is longer than half its radius is swept along it against the zones it
//   collides with, as a thin ray through each zone's quadtree. The contacts keep a
//   centre about a radius off an outline (a pile presses it in by far less than half
//   a radius), so a shorter motion cannot carry it across. The first outline the
//   centre crossed decides: the mass goes back along its motion to where it was one
//   radius off that edge, and there meets the zone with a depth of its motion into the
//   outline, its velocity kept: the zone's response (its own or the default push with
//   friction) takes that motion off as it does for any contact, and the contact's
//   event is raised.
// - Masses. A pair of colliding masses, one of them that fast, apart when the step
//   began (touching pairs are the contacts' own), whose relative motion brought
//   them within the sum of their radii and ended with one centre behind the
//   other along the normal where they first touched, has passed through itself. Both
//   go back along their motion to where they first touched, and their motion along
//   that normal is made common, shared by their masses as the contacts share a
//   correction (perfectly inelastic along the normal, the rest of the motion kept).
//   The pair's contact is raised, and merges into the pair's event as every contact
//   does. Pairs are taken in the order they touched; a mass put back is seen where
//   it now is by the pairs after it, and the pass runs again while it puts any back
//   (at most a few times).
//
// Candidate pairs come from the boxes around each mass's motion, sorted along x.
// Nothing here runs while the switch is off, so the step's bits are the solver's own.
#include "internal/continuous.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "col_event.h"
#include "internal/physics_internal.h"
#include "internal/world_internals.h"
#include "mass.h"
#include "query.h"
#include "zone.h"

namespace sm {

namespace detail {
int RayAgainstZone(TZone& zone, double sx, double sy, double dx, double dy, double r,
                   TQueryHit& hit);
}

int TPhysics::SetContinuous(int on) {
    if (currentWorld) currentWorld->internals->continuous = on != 0;
    return 0;
}

int TPhysics::GetContinuous() {
    return currentWorld && currentWorld->internals->continuous ? 1 : 0;
}

namespace detail {

namespace {

/// A motion longer than this share of the radius is swept.
constexpr double kSweepShare = 0.5;
/// Passes of the pair sweep at most.
constexpr int kPairPasses = 4;

struct Sweep {
    TPhysics& w;
    WorldInternals& in;
    int count;

    /// The mass in slot j, when it is the one noted there before the step.
    TMass* At(int j) const {
        if (j >= count || j >= masses.count) return nullptr;
        TMass* m = masses.items[j].get();
        return m && m == in.sweepWho[j] ? m : nullptr;
    }
    double X0(int j) const { return in.sweepFrom[2 * j]; }
    double Y0(int j) const { return in.sweepFrom[2 * j + 1]; }
    static bool Fast(const TMass& m, double dx, double dy) {
        const double reach = kSweepShare * std::fabs(static_cast<double>(m.radius));
        return dx * dx + dy * dy > reach * reach;
    }

    bool Zones();
    bool Pairs();
};

bool Sweep::Zones() {
    bool moved = false;
    for (int j = 0; j < count; ++j) {
        TMass* m = At(j);
        if (!m || m->frozen) continue;
        const double x0 = X0(j), y0 = Y0(j);
        const double dx = m->posX - x0, dy = m->posY - y0;
        if (!std::isfinite(dx) || !std::isfinite(dy) || !Fast(*m, dx, dy)) continue;
        TQueryHit first;
        double t = 2;
        for (int k = 0; k < zones.count; ++k) {
            TZone* z = zones.items[k].get();
            if (!z || z->colGroup == 0 || static_cast<float>(z->colGroup) == m->colGroup)
                continue;
            TQueryHit hit;
            // A start in the solid (edge -1) is the contacts' to resolve.
            if (!RayAgainstZone(*z, x0, y0, dx, dy, 0, hit) || hit.edge < 0) continue;
            if (hit.fraction < t) {
                t = hit.fraction;
                first = hit;
            }
        }
        if (t > 1) continue;
        const double nx = first.nx, ny = first.ny;  // toward where the mass began
        const double into = -(dx * nx + dy * ny);
        if (!(into > 0)) continue;
        const double r = std::fabs(static_cast<double>(m->radius));
        const double tc = std::max(0.0, t - r / into);
        const double cx = x0 + dx * tc, cy = y0 + dy * tc;
        const TMassPtr keepMass = std::static_pointer_cast<TMass>(m->weak_from_this().lock());
        const TZonePtr zone = first.zone;
        const float fnx = static_cast<float>(nx), fny = static_cast<float>(ny);
        const float depth = static_cast<float>(into);
        m->posX = static_cast<float>(cx - nx * into);
        m->posY = static_cast<float>(cy - ny * into);
        m->oldPosX = static_cast<float>(m->posX - dx);
        m->oldPosY = static_cast<float>(m->posY - dy);
        if (zone->ColResponse)
            zone->ColResponse(*zone, *m, fnx, fny, depth);
        else
            TZone::ColDefault(*zone, *m, fnx, fny, depth);
        TColEvent::Raise(m, zone.get(), static_cast<float>(cx - nx * r),
                         static_cast<float>(cy - ny * r), depth);
        moved = true;
    }
    return moved;
}

/// Where the pair (a from slot i, b from slot k) first touched along this step's
/// motion, when it ended behind that contact: the fraction and the normal from a to b.
bool Crossed(const Sweep& s, int i, int k, double& t, double& nx, double& ny) {
    const TMass* a = s.At(i);
    const TMass* b = s.At(k);
    if (!a || !b || (a->frozen && b->frozen)) return false;
    const double ax = s.X0(i), ay = s.Y0(i), bx = s.X0(k), by = s.Y0(k);
    const double d0x = bx - ax, d0y = by - ay;
    const double d1x = b->posX - a->posX, d1y = b->posY - a->posY;
    const double ex = d1x - d0x, ey = d1y - d0y;
    const double R = std::fabs(static_cast<double>(a->radius)) + std::fabs(b->radius);
    const double A = ex * ex + ey * ey, B = d0x * ex + d0y * ey;
    const double C = d0x * d0x + d0y * d0y - R * R;
    if (!(B < 0) || !(A > 0)) return false;  // not closing (or no numbers)
    // A pair that began the step touching is the contacts' own.
    if (!(C > 0)) return false;
    const double disc = B * B - A * C;
    if (disc < 0) return false;
    t = (-B - std::sqrt(disc)) / A;
    if (!(t <= 1)) return false;
    double cx = d0x + ex * t, cy = d0y + ey * t;
    const double l = std::sqrt(cx * cx + cy * cy);
    if (!(l > 0)) return false;
    nx = cx / l;
    ny = cy / l;
    return d1x * nx + d1y * ny < 0;
}

bool Sweep::Pairs() {
    struct Box {
        double x0, x1, y0, y1;
        int j;
        bool fast;
    };
    std::vector<Box> boxes;
    for (int j = 0; j < count; ++j) {
        TMass* m = At(j);
        if (!m || m->colGroup == 0.0f || !MeetsMasses(m->mass, m->radius)) continue;
        const double x0 = X0(j), y0 = Y0(j), x1 = m->posX, y1 = m->posY;
        const double r = std::fabs(static_cast<double>(m->radius));
        Box b{std::min(x0, x1) - r, std::max(x0, x1) + r, std::min(y0, y1) - r,
              std::max(y0, y1) + r, j, Fast(*m, x1 - x0, y1 - y0)};
        if (std::isfinite(b.x0 + b.x1 + b.y0 + b.y1)) boxes.push_back(b);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& p, const Box& q) {
        return p.x0 < q.x0 || (p.x0 == q.x0 && p.j < q.j);
    });
    struct Pair {
        double t;
        int i, k;
    };
    std::vector<Pair> pairs;
    for (size_t p = 0; p < boxes.size(); ++p) {
        const Box& a = boxes[p];
        for (size_t q = p + 1; q < boxes.size() && boxes[q].x0 <= a.x1; ++q) {
            const Box& b = boxes[q];
            if (!(a.fast || b.fast) || b.y0 > a.y1 || b.y1 < a.y0) continue;
            if (At(a.j)->colGroup == At(b.j)->colGroup) continue;
            double t, nx, ny;
            if (Crossed(*this, a.j, b.j, t, nx, ny))
                pairs.push_back({t, std::min(a.j, b.j), std::max(a.j, b.j)});
        }
    }
    if (pairs.empty()) return false;
    std::sort(pairs.begin(), pairs.end(), [](const Pair& p, const Pair& q) {
        return p.t < q.t || (p.t == q.t && (p.i < q.i || (p.i == q.i && p.k < q.k)));
    });
    bool moved = false;
    for (int pass = 0; pass < kPairPasses; ++pass) {
        bool any = false;
        for (const Pair& p : pairs) {
            double t, nx, ny;
            if (!Crossed(*this, p.i, p.k, t, nx, ny)) continue;
            TMass& a = *At(p.i);
            TMass& b = *At(p.k);
            const double vax = a.posX - X0(p.i), vay = a.posY - Y0(p.i);
            const double vbx = b.posX - X0(p.k), vby = b.posY - Y0(p.k);
            const double close = (vbx - vax) * nx + (vby - vay) * ny;  // negative
            double sa = 0.5, sb = 0.5;
            if (a.frozen) {
                sa = 0, sb = 1;
            } else if (b.frozen) {
                sa = 1, sb = 0;
            } else if (a.mass + b.mass != 0.0f) {
                sa = b.mass / (static_cast<double>(a.mass) + b.mass);
                sb = 1 - sa;
            }
            const TMassPtr keepA = std::static_pointer_cast<TMass>(a.weak_from_this().lock());
            const TMassPtr keepB = std::static_pointer_cast<TMass>(b.weak_from_this().lock());
            auto put = [t, nx, ny](TMass& m, double x0, double y0, double vx, double vy,
                                   double share) {
                if (m.frozen) return;
                vx += nx * share, vy += ny * share;
                const double x = x0 + (m.posX - x0) * t, y = y0 + (m.posY - y0) * t;
                m.posX = static_cast<float>(x);
                m.posY = static_cast<float>(y);
                m.oldPosX = static_cast<float>(x - vx);
                m.oldPosY = static_cast<float>(y - vy);
            };
            put(a, X0(p.i), Y0(p.i), vax, vay, close * sa);
            put(b, X0(p.k), Y0(p.k), vbx, vby, -close * sb);
            RaiseContact(&a, &b, TColEvent::MASS_MASS, (a.posX + b.posX) * 0.5f,
                         (a.posY + b.posY) * 0.5f, static_cast<float>(-close));
            any = moved = true;
        }
        if (!any) break;
    }
    return moved;
}

}  // namespace

void SweepBegin(TPhysics& w) {
    WorldInternals& in = *w.internals;
    if (!in.continuous) return;
    const int count = masses.count;
    in.sweepFrom.resize(2 * static_cast<size_t>(count));
    in.sweepWho.resize(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        const TMass* m = masses.items[j].get();
        in.sweepWho[j] = m;
        in.sweepFrom[2 * j] = m ? m->posX : 0.0f;
        in.sweepFrom[2 * j + 1] = m ? m->posY : 0.0f;
    }
}

void SweepEnd(TPhysics& w) {
    WorldInternals& in = *w.internals;
    if (!in.continuous) return;
    Sweep s{w, in, static_cast<int>(in.sweepWho.size())};
    bool moved = zones.count > 0 && s.Zones();
    moved = s.Pairs() || moved;
    if (moved) ++in.massMoves;
    in.sweepWho.clear();
}

}  // namespace detail

}  // namespace sm
