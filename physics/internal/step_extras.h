#pragma once
// What the step does for the features a world may not use at all: breakable and
// damped constraints, and bodies holding a gas. While no constraint has a damping or
// a break stress and no body a pressure, none of it runs and the step is what it
// always was, to the bit. Both steps run them: the exact step over the masses
// themselves (step_extras.cpp), the batched step over its copy (batched_extras.cpp);
// the arithmetic below is shared, written once over any record with a mass's names.
// Internal: not installed.
#include <algorithm>
#include <cmath>
#include <vector>

#include "physics.h"

namespace sm::detail {

/// Whether an active constraint has a damping or a break stress, or a registered
/// body a pressure on an outline: looked for only while w.internals says one may be
/// (ExtrasMayRun), which a look that finds none clears.
bool ExtrasInUse(TPhysics& w);

/// After the integration, before the first relaxation: breaks the constraints
/// stretched past their break stress (each raises its event and is added to broken),
/// then lets every gas push its outline.
void BreakAndPress(TPhysics& w, std::vector<TConstraintPtr>& broken);

/// Raises the event of a constraint broken this step (brokenAt set) at (x, y), the
/// middle of its masses.
void RaiseBreak(const TConstraintPtr& c, float x, float y);

/// At the end of the step: frees each broken constraint from every body holding it.
void FreeBroken(std::vector<TConstraintPtr>& broken);

/// Takes the constraint's damping share of its masses' relative velocity along it.
void DampConstraint(TConstraint& c);

/// The signed area of the outline through the given masses (shoelace), in double;
/// false when one of them is missing.
template <class M>
bool OutlineArea(const std::vector<M*>& outline, double& area) {
    area = 0;
    const size_t n = outline.size();
    for (size_t k = 0; k < n; ++k) {
        const M* a = outline[k];
        const M* b = outline[k + 1 == n ? 0 : k + 1];
        if (!a || !b) return false;
        area += static_cast<double>(a->posX) * b->posY - static_cast<double>(b->posX) * a->posY;
    }
    area *= 0.5;
    return true;
}

/// The stress at which a constraint of this rest length between a and b stands (as
/// TConstraint::GetStress reads it).
template <class M>
float StressOf(const M& a, const M& b, float restLength) {
    const float dx = a.posX - b.posX;
    const float dy = a.posY - b.posY;
    return std::sqrt(dx * dx + dy * dy) / restLength;
}

/// Takes `damping` of the relative velocity of a and b along the line between them,
/// shared by their masses (all of it from the free one when the other is frozen).
template <class M>
void DampPair(M& a, M& b, float damping) {
    if (a.frozen && b.frozen) return;
    const float dx = a.posX - b.posX;
    const float dy = a.posY - b.posY;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.0001f) return;  // no direction to damp along
    const float nx = dx / d, ny = dy / d;
    const float vrel = ((a.posX - a.oldPosX) - (b.posX - b.oldPosX)) * nx +
                       ((a.posY - a.oldPosY) - (b.posY - b.oldPosY)) * ny;
    const float k = vrel * damping;  // the relative speed taken off
    float shareA, shareB;
    if (a.frozen) {
        shareA = 0.0f;
        shareB = 1.0f;
    } else if (b.frozen) {
        shareA = 1.0f;
        shareB = 0.0f;
    } else {
        const float msum = a.mass + b.mass;
        if (msum == 0.0f) return;
        shareA = b.mass / msum;
        shareB = a.mass / msum;
    }
    // Velocity is position minus old position: moving the old position by v slows
    // the mass by v.
    a.oldPosX += nx * k * shareA;
    a.oldPosY += ny * k * shareA;
    b.oldPosX -= nx * k * shareB;
    b.oldPosY -= ny * k * shareB;
}

// The gas's limits: the present area counts as no less than this share of the rest
// area, and a push moves a mass no farther than a share of its shorter edge that grows
// with the relaxations of a step (kPushPerRelaxation each, kMostPush at most). A push
// is taken back only by the relaxations of the hull's links; one larger than they can
// take back in a step is not a stronger gas but a pump: at four relaxations and a
// quarter of an edge, a bare rim breathes between 1.3 and 2.4 times its area.
constexpr double kLeastArea = 0.25;
constexpr double kMostPush = 0.25;
constexpr double kPushPerRelaxation = 1.0 / 64;

/// The gas of pressure `pressure` and rest area `restArea` pushing the outline `ring`
/// (at least three masses) out: every edge's push summed first (into the scratch
/// `push`), then applied, each mass's limited.
template <class M>
void PressOutline(const std::vector<M*>& ring, float pressure, float restArea, int relaxations,
                  std::vector<double>& push) {
    double area;
    if (!OutlineArea(ring, area)) return;
    const double rest = std::fabs(static_cast<double>(restArea));
    const double present = std::max(std::fabs(area), rest * kLeastArea);
    if (!(present > 0) || !std::isfinite(present)) return;
    const double p = static_cast<double>(pressure) * rest / present;
    // Outward: the edge's normal on the side away from the inside, which the sign
    // of the area tells.
    const double side = area >= 0 ? 1.0 : -1.0;
    const size_t n = ring.size();
    push.assign(3 * n, 0.0);  // x, y, shorter edge
    for (size_t k = 0; k < n; ++k) push[3 * k + 2] = INFINITY;
    for (size_t k = 0; k < n; ++k) {
        const size_t j = k + 1 == n ? 0 : k + 1;
        const double ex = static_cast<double>(ring[j]->posX) - ring[k]->posX;
        const double ey = static_cast<double>(ring[j]->posY) - ring[k]->posY;
        // p x length along the unit normal is p x (ey, -ex); half to each end.
        const double fx = side * p * ey * 0.5, fy = -side * p * ex * 0.5;
        push[3 * k] += fx;
        push[3 * k + 1] += fy;
        push[3 * j] += fx;
        push[3 * j + 1] += fy;
        const double len = std::sqrt(ex * ex + ey * ey);
        push[3 * k + 2] = std::min(push[3 * k + 2], len);
        push[3 * j + 2] = std::min(push[3 * j + 2], len);
    }
    const double share = std::min(kMostPush, std::max(relaxations, 1) * kPushPerRelaxation);
    for (size_t k = 0; k < n; ++k) {
        M& m = *ring[k];
        if (m.frozen || !(m.mass > 0.0f)) continue;
        double vx = push[3 * k] / m.mass, vy = push[3 * k + 1] / m.mass;
        const double v = std::sqrt(vx * vx + vy * vy), most = push[3 * k + 2] * share;
        if (!std::isfinite(v)) continue;
        if (v > most) {
            vx *= most / v;
            vy *= most / v;
        }
        m.posX = static_cast<float>(m.posX + vx);
        m.posY = static_cast<float>(m.posY + vy);
    }
}

}  // namespace sm::detail
