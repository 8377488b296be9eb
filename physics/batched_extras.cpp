// The batched step's breaks, damping and gas: the exact step's (step_extras.h), on the
// batched step's copy of the masses. Breaks and gas act once, after the integration, on
// the calling thread in table order; damping follows a constraint's relaxation in its
// colour, where no mass appears twice, so who damps which member changes no bit.
#include "internal/batched.h"
#include "internal/step_extras.h"

namespace sm::detail {

void BreakAndPressBatched(TPhysics& w, BatchedState& s) {
    Constraints& c = s.cons;
    c.damp.assign(c.rest.size(), 0.0f);
    c.damped = false;
    // The packed constraints are the table's, empty slots left out, in table order
    // before c.order puts them in colour order; the ends are still slots of pt.
    const int count = constraints.count;
    for (int j = 0, i = 0; j < count; ++j) {
        TConstraint* con = constraints.items[j].get();
        if (!con) continue;
        const int at = c.order[i++];
        bool skip = con->brokenAt != 0.0f;
        if (!skip && con->breakStress > 0.0f) {
            const float stress = StressOf(s.pt[c.slotA[at]], s.pt[c.slotB[at]], con->restLength);
            if (stress > con->breakStress) {
                con->brokenAt = stress;
                s.broken.push_back(constraints.items[j]);
                skip = true;
            }
        }
        if (skip) {
            // Out of this step's passes: a share of 0 moves neither end. The layout
            // is made anew next step (FreeBrokenBatched).
            c.wA[at] = c.wB[at] = 0.0f;
            c.key.clear();
            continue;
        }
        if (con->damping > 0.0f) {
            c.damp[at] = con->damping;
            c.damped = true;
        }
    }
    // Raised after the walk, as the exact step raises them.
    for (const TConstraintPtr& con : s.broken) {
        const HotMass& a = s.pt[con->m[0]->aIndex];
        const HotMass& b = s.pt[con->m[1]->aIndex];
        RaiseBreak(con, (a.posX + b.posX) * 0.5f, (a.posY + b.posY) * 0.5f);
    }
    for (int j = 0; j < advBodies.count; ++j) {
        const TAdvBodyPtr body = advBodies.items[j];
        if (!body || body->pressure == 0.0f || body->hull.size() < 3) continue;
        std::vector<HotMass*>& ring = s.outline;
        ring.clear();
        for (int slot : body->hull) {
            const TMassPtr m = body->MassGet(slot);
            if (!m || !TableHolds(*m)) break;
            ring.push_back(&s.pt[m->aIndex]);
        }
        if (ring.size() != body->hull.size()) continue;
        PressOutline(ring, body->pressure, body->restArea, w.i, s.push);
    }
}

void DampConstraints(HotMass* pt, const Constraints& c, int i, int end) {
    const float* damp = c.damp.data();
    for (; i < end; ++i) {
        if (damp[i] > 0.0f) DampPair(pt[c.a[i]], pt[c.b[i]], damp[i]);
    }
}

void FreeBrokenBatched(BatchedState& s) {
    if (!s.broken.empty()) FreeBroken(s.broken);
}

}  // namespace sm::detail
