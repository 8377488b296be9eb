// The simulation step: integrate, flush last step's events, then per iteration
// relax the constraints and resolve every mass against the box, the zones and the
// other masses.
#include <cmath>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        // A zone of the caller's own class may move any mass.
        if (typeid(*z) != typeid(TZone)) detail::gridCopiesStale = true;
    }
}

/// Copies every active mass's numbers into its cell, after code that did not keep
/// the copies (the constraint pass, a hook) has moved masses.
void RefreshCopies(const TPhysics& w) {
    const int count = masses.count;
    for (int j = 0; j < count; ++j) {
        if (TMass* m = masses.items[j].get()) detail::GridRefresh(*m, w);
    }
    detail::gridCopiesStale = false;
}

/// Lanes of a block of four registrations that may touch m: a non-zero group other
/// than m's, and not apart on either axis. The same test Collide starts with, so a
/// lane turned away here is one Collide would have left at once.
#if defined(__SSE2__)
struct Probe {
    __m128 x, y, r, g;
    explicit Probe(const TMass& m)
        : x(_mm_set1_ps(m.posX)),
          y(_mm_set1_ps(m.posY)),
          r(_mm_set1_ps(m.radius)),
          g(_mm_set1_ps(m.colGroup)) {}
    void Moved(const TMass& m) {
        x = _mm_set1_ps(m.posX);
        y = _mm_set1_ps(m.posY);
    }
    int Near(const GridLanes& l) const {
        const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 rsum = _mm_add_ps(r, _mm_load_ps(l.r));
        const __m128 dx = _mm_and_ps(_mm_sub_ps(_mm_load_ps(l.x), x), abs);
        const __m128 dy = _mm_and_ps(_mm_sub_ps(_mm_load_ps(l.y), y), abs);
        const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(dx, rsum), _mm_cmpgt_ps(dy, rsum));
        const __m128 og = _mm_load_ps(l.g);
        const __m128 other = _mm_and_ps(_mm_cmpneq_ps(og, _mm_setzero_ps()), _mm_cmpneq_ps(og, g));
        return _mm_movemask_ps(_mm_andnot_ps(apart, other));
    }
};
#else
struct Probe {
    float x, y, r, g;
    explicit Probe(const TMass& m) : x(m.posX), y(m.posY), r(m.radius), g(m.colGroup) {}
    void Moved(const TMass& m) {
        x = m.posX;
        y = m.posY;
    }
    int Near(const GridLanes& l) const {
        int mask = 0;
        for (int k = 0; k < 4; ++k) {
            const float rsum = r + l.r[k];
            const bool apart = std::fabs(l.x[k] - x) > rsum || std::fabs(l.y[k] - y) > rsum;
            if (!apart && l.g[k] != 0.0f && l.g[k] != g) mask |= 1 << k;
        }
        return mask;
    }
};
#endif

/// One cell front to back, four registrations at a time from the copies. After a
/// contact m has moved, so the rest of the block is tested again.
inline void CollideCell(GridCell& cell, TMass& m, Probe& probe) {
    for (int b = 0, blocks = (cell.size + 3) >> 2; b < blocks; ++b) {
        const GridLanes& lanes = cell.lanes[b];
        int near = probe.Near(lanes);
        while (near) {
            const int k = __builtin_ctz(static_cast<unsigned>(near));
            TMass& o = *cell.who[b * 4 + k];
            if (detail::CollideMasses(m, o)) {
                detail::GridMoved(m);
                detail::GridMoved(o);
                probe.Moved(m);
                near = probe.Near(lanes);
            }
            near &= -(2 << k);  // lanes after k
        }
    }
}

/// The same walk reading the masses themselves, for when code outside the library
/// runs during the walk (a hook) and may move anything or register masses anew.
void CollideCellDirect(GridCell& cell, TMass& m) {
    const float group = m.colGroup;
    detail::gridWalking = true;
    for (int k = 0; k < cell.size; ++k) {
        TMass* o = cell.who[k];
        if (!o) continue;
        const float g = o->colGroup;
        if (g != 0.0f && g != group) detail::CollideMasses(m, *o);
    }
    detail::gridWalking = false;
}

/// The 3 x 3 cells around m, columns outer, rows inner, each front to back.
void CollideGrid(TPhysics& w, TMass& m) {
    detail::GridRegister(m, w);  // m has moved during this pass
    const int last = w.gridsize - 1;
    const int x0 = m.gridx > 0 ? m.gridx - 1 : 0, x1 = m.gridx < last ? m.gridx + 1 : last;
    const int y0 = m.gridy > 0 ? m.gridy - 1 : 0, y1 = m.gridy < last ? m.gridy + 1 : last;
    if (HookAny()) {
        for (int gx = x0; gx <= x1; ++gx) {
            for (int gy = y0; gy <= y1; ++gy) CollideCellDirect(w.shiftgrid[gx][gy], m);
        }
        detail::gridCopiesStale = true;
        return;
    }
    if (detail::gridCopiesStale) RefreshCopies(w);
    Probe probe(m);
    for (int gx = x0; gx <= x1; ++gx) {
        for (int gy = y0; gy <= y1; ++gy) CollideCell(w.shiftgrid[gx][gy], m, probe);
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
    if (w.gridon) RefreshCopies(w);  // the constraint pass has moved masses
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
    // Held for the step: a hook may replace or free the world while it runs.
    const TPhysicsPtr keep = currentWorld;
    TPhysics* w = keep.get();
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
