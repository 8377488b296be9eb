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
#include "internal/world_internals.h"

namespace sm::detail {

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

void Press(TAdvBody& body, int relaxations, std::vector<TMass*>& ring,
           std::vector<double>& push) {
    if (!Outline(body, ring)) return;
    PressOutline(ring, body.pressure, body.restArea, relaxations, push);
}

}  // namespace

void ExtrasMayRun() {
    if (currentWorld) currentWorld->internals->extrasMaybe = true;
}

bool ExtrasInUse(TPhysics& w) {
    bool& maybe = w.internals->extrasMaybe;
    if (!maybe) return false;
    for (int j = 0; j < constraints.count; ++j) {
        const TConstraint* c = constraints.items[j].get();
        if (c && (c->damping > 0.0f || c->breakStress > 0.0f)) return true;
    }
    for (int j = 0; j < advBodies.count; ++j) {
        const TAdvBody* b = advBodies.items[j].get();
        if (b && b->pressure != 0.0f && b->hull.size() >= 3) return true;
    }
    maybe = false;
    return false;
}

void BreakAndPress(TPhysics& w, std::vector<TConstraintPtr>& broken) {
    {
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
            RaiseBreak(c, (a.posX + b.posX) * 0.5f, (a.posY + b.posY) * 0.5f);
        }
    }
    {
        std::vector<TMass*> ring;
        std::vector<double> push;
        for (int j = 0; j < advBodies.count; ++j) {
            const TAdvBodyPtr b = advBodies.items[j];
            if (b && b->pressure != 0.0f && b->hull.size() >= 3) Press(*b, w.i, ring, push);
        }
    }
}

void RaiseBreak(const TConstraintPtr& c, float x, float y) {
    TColEvent::Emit(TColEvent::Create(c->m[0], c, x, y, c->brokenAt));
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
    DampPair(*c.m[0], *c.m[1], c.damping);
}

}  // namespace sm::detail
