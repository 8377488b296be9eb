// The simulation step: integrate, flush last step's events, then per iteration
// relax the constraints and resolve every mass against the box, the zones and the
// other masses.
#include <cmath>

#include "physics_internal.h"
#include "zone.h"

namespace sm {

namespace {

/// Verlet integration of every free active mass, and a fresh grid registration for
/// every active one.
void Integrate(TPhysics& w) {
    const int count = masses.count;
    for (int j = 0; j < count; ++j) {
        TMass* m = masses.items[j].get();
        if (!m) continue;
        if (!m->frozen) {
            const float x = m->posX;
            const float y = m->posY;
            m->posX = x + (x - m->oldPosX) + w.gravityX;
            m->posY = y + (y - m->oldPosY) + w.gravityY;
            m->oldPosX = x;
            m->oldPosY = y;
        }
        detail::GridRegister(*m, w);
    }
}

void SatisfyConstraints() {
    const int count = constraints.count;
    for (int j = 0; j < count; ++j) {
        if (TConstraint* c = constraints.items[j].get()) detail::SatisfyConstraint(*c);
    }
}

/// Friction of a box wall on the motion along it: the speed drops by f, or the
/// motion stops when it is slower than f.
inline void BoxFriction(float pos, float& oldPos, float depth, float massFriction,
                        float worldFriction) {
    const float f = depth * (massFriction + worldFriction) * 0.5f;
    const float v = pos - oldPos;
    if (f <= std::fabs(v)) {
        oldPos += v > 0.0f ? f : (v < 0.0f ? -f : 0.0f);
    } else {
        oldPos = pos;
    }
}

/// Holds m inside the box. Only the position across a wall is corrected, so the
/// mass comes to rest against it instead of bouncing.
inline void KeepInBox(TPhysics& w, TMass& m) {
    const float left = w.boundsMinX + m.radius;
    if (m.posX < left) {
        const float depth = left - m.posX;
        m.posX = left;
        detail::RaiseContact(&m, &w, TColEvent::MASS_BOUNDS, w.boundsMinX, m.posY, depth);
        BoxFriction(m.posY, m.oldPosY, depth, m.friction, w.friction);
    } else {
        const float right = w.boundsMaxX - m.radius;
        if (m.posX > right) {
            const float depth = m.posX - right;
            m.posX = right;
            detail::RaiseContact(&m, &w, TColEvent::MASS_BOUNDS, w.boundsMaxX, m.posY, depth);
            BoxFriction(m.posY, m.oldPosY, depth, m.friction, w.friction);
        }
    }
    const float top = w.boundsMinY + m.radius;
    if (m.posY < top) {
        const float depth = top - m.posY;
        m.posY = top;
        detail::RaiseContact(&m, &w, TColEvent::MASS_BOUNDS, m.posX, w.boundsMinY, depth);
        BoxFriction(m.posX, m.oldPosX, depth, m.friction, w.friction);
    } else {
        const float bottom = w.boundsMaxY - m.radius;
        if (m.posY > bottom) {
            const float depth = m.posY - bottom;
            m.posY = bottom;
            detail::RaiseContact(&m, &w, TColEvent::MASS_BOUNDS, m.posX, w.boundsMaxY, depth);
            BoxFriction(m.posX, m.oldPosX, depth, m.friction, w.friction);
        }
    }
}

void CollideZones(TMass& m) {
    const int count = zones.count;
    for (int k = 0; k < count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || z->colGroup == 0) continue;
        if (static_cast<float>(z->colGroup) == m.colGroup) continue;
        z->Collide(m);
    }
}

/// The 3 x 3 cells around m, columns outer, rows inner, each front to back.
void CollideGrid(TPhysics& w, TMass& m) {
    detail::GridRegister(m, w);  // m has moved during this pass
    const int last = w.gridsize - 1;
    const int x0 = m.gridx > 0 ? m.gridx - 1 : 0, x1 = m.gridx < last ? m.gridx + 1 : last;
    const int y0 = m.gridy > 0 ? m.gridy - 1 : 0, y1 = m.gridy < last ? m.gridy + 1 : last;
    const float group = m.colGroup;
    for (int gx = x0; gx <= x1; ++gx) {
        for (int gy = y0; gy <= y1; ++gy) {
            for (TMass* o = w.shiftgrid[gx][gy].head; o; o = o->gridNext) {
                // Most neighbours are turned away here. The tests are combined without
                // branches (the group test alone is unpredictable); the distance test
                // is the one Collide starts with, so nothing it would do is skipped.
                const float g = o->colGroup;
                const float rsum = m.radius + o->radius;
                const int apart = static_cast<int>(std::fabs(o->posX - m.posX) > rsum) |
                                  static_cast<int>(std::fabs(o->posY - m.posY) > rsum);
                const int other = static_cast<int>(g != 0.0f) & static_cast<int>(g != group);
                if (other & (apart ^ 1)) detail::CollideMasses(m, *o);
            }
        }
    }
}

/// Every later slot: each unordered pair once per pass.
void CollideLaterSlots(TMass& m, int j) {
    const int count = masses.count;
    const float group = m.colGroup;
    for (int k = j + 1; k < count; ++k) {
        TMass* o = masses.items[k].get();
        if (o && o->colGroup != 0.0f && o->colGroup != group) detail::CollideMasses(m, *o);
    }
}

void ResolveMasses(TPhysics& w) {
    const int count = masses.count;
    for (int j = 0; j < count; ++j) {
        TMass* m = masses.items[j].get();
        if (!m) continue;
        KeepInBox(w, *m);
        if (m->colGroup == 0.0f) continue;
        if (!m->frozen) CollideZones(*m);
        if (w.gridon) {
            CollideGrid(w, *m);
        } else {
            CollideLaterSlots(*m, j);
        }
    }
}

}  // namespace

int TPhysics::Update() {
    TPhysics* w = currentWorld.get();
    if (!w) return 0;
    Integrate(*w);
    TColEvent::Flush();
    const int iterations = w->i;
    for (int it = 0; it < iterations; ++it) {
        SatisfyConstraints();
        ResolveMasses(*w);
    }
    return 0;
}

}  // namespace sm
