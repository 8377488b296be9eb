// Breaks, damping and gas in the step (step_extras.h).
//
// Breaks are decided once per step, on the lengths the integration left, before any
// relaxation: so the answer does not depend on the order the constraints are relaxed
// in. A broken constraint stays in the table until the step ends (the tables are not
// changed under the walks of the step) but is neither relaxed nor damped again.
//
// The gas acts once per step, as gravity does: a change of velocity, through the
// position alone. Every edge's push is summed first and applied after, so the order
// of the outline does not matter either.
#include "internal/step_extras.h"

#include <algorithm>
#include <cmath>

#include "adv_body.h"
#include "body.h"
#include "col_event.h"
#include "constraint.h"
#include "mass.h"
#include "internal/physics_internal.h"

namespace sm::detail {

int extraConstraints = 0;
int pressureBodies = 0;

namespace {

/// The outline's masses, or false when a slot is empty or its mass is out of the
/// world (the body has not been activated, or lost a mass).
bool Outline(TAdvBody& body, std::vector<TMass*>& out) {
    out.clear();
    for (int slot : body.hull) {
        TMassPtr m = body.MassGet(slot);
        if (!m || !TableHolds(*m)) return false;
        out.push_back(m.get());
    }
    return out.size() >= 3;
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

void Press(TAdvBody& body, int relaxations, std::vector<TMass*>& ring,
           std::vector<double>& push) {
    if (!Outline(body, ring)) return;
    double area;
    if (!OutlineArea(ring, area)) return;
    const double rest = std::fabs(static_cast<double>(body.restArea));
    const double present = std::max(std::fabs(area), rest * kLeastArea);
    if (!(present > 0) || !std::isfinite(present)) return;
    const double p = static_cast<double>(body.pressure) * rest / present;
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
        TMass& m = *ring[k];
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

}  // namespace

bool OutlineArea(const std::vector<TMass*>& outline, double& area) {
    area = 0;
    const size_t n = outline.size();
    for (size_t k = 0; k < n; ++k) {
        const TMass* a = outline[k];
        const TMass* b = outline[k + 1 == n ? 0 : k + 1];
        if (!a || !b) return false;
        area += static_cast<double>(a->posX) * b->posY - static_cast<double>(b->posX) * a->posY;
    }
    area *= 0.5;
    return true;
}

bool ExtrasInUse() {
    if (extraConstraints > 0) {
        for (int j = 0; j < constraints.count; ++j) {
            const TConstraint* c = constraints.items[j].get();
            if (c && (c->damping > 0.0f || c->breakStress > 0.0f)) return true;
        }
    }
    if (pressureBodies > 0) {
        for (int j = 0; j < advBodies.count; ++j) {
            const TAdvBody* b = advBodies.items[j].get();
            if (b && b->pressure != 0.0f && b->hull.size() >= 3) return true;
        }
    }
    return false;
}

void BreakAndPress(TPhysics& w, std::vector<TConstraintPtr>& broken) {
    if (extraConstraints > 0) {
        const int count = constraints.count;
        for (int j = 0; j < count; ++j) {
            TConstraint* c = constraints.items[j].get();
            if (!c || !(c->breakStress > 0.0f) || c->brokenAt != 0.0f) continue;
            const float stress = c->GetStress();
            if (!(stress > c->breakStress)) continue;
            c->brokenAt = stress;
            broken.push_back(constraints.items[j]);
        }
        // Raised after the walk: a hook may change the table.
        for (const TConstraintPtr& c : broken) {
            const TMass& a = *c->m[0];
            const TMass& b = *c->m[1];
            TColEvent::Emit(TColEvent::Create(c->m[0], c, (a.posX + b.posX) * 0.5f,
                                              (a.posY + b.posY) * 0.5f, c->brokenAt));
        }
    }
    if (pressureBodies > 0) {
        std::vector<TMass*> ring;
        std::vector<double> push;
        for (int j = 0; j < advBodies.count; ++j) {
            const TAdvBodyPtr b = advBodies.items[j];
            if (b && b->pressure != 0.0f && b->hull.size() >= 3) Press(*b, w.i, ring, push);
        }
    }
}

void FreeBroken(std::vector<TConstraintPtr>& broken) {
    for (const TConstraintPtr& c : broken) {
        // Free edits the holders: walk a copy.
        const std::vector<TBody*> holders = c->holders;
        for (TBody* body : holders) c->Free(*body);
        while (c->refCounter > 0) c->SubRef();  // activated by hand: out all the same
        // Left whole for whoever assigns it again; the event and GetStress tell.
        c->brokenAt = 0.0f;
    }
    broken.clear();
}

void DampConstraint(TConstraint& c) {
    TMass& a = *c.m[0];
    TMass& b = *c.m[1];
    if (a.frozen && b.frozen) return;
    const float dx = a.posX - b.posX;
    const float dy = a.posY - b.posY;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.0001f) return;  // no direction to damp along
    const float nx = dx / d, ny = dy / d;
    const float vrel = ((a.posX - a.oldPosX) - (b.posX - b.oldPosX)) * nx +
                       ((a.posY - a.oldPosY) - (b.posY - b.oldPosY)) * ny;
    const float k = vrel * c.damping;  // the relative speed taken off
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

}  // namespace sm::detail
