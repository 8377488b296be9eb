#pragma once
// The simulation step as one list of phases, run over a store of the masses:
//
//   integrate     every active mass: Verlet, then register it in the grid
//   flush         last step's collision events go
//   per iteration
//     constraints   relax every active constraint
//     masses        every active mass: the box, the zones, then the other masses
//                   (its 3 x 3 grid cells, or every later slot with the grid off)
//
// Each phase ends with a lap of the world's step clock (step_clock.h), which reads
// the clock only while profiling is on.
//
// A store says where the numbers of the masses are read and written while the
// phases run: the masses themselves (step_direct.cpp), or a packed copy of them
// (step_packed.cpp). The arithmetic and its order are the phases', so both stores
// give the same bits.
//
// A store provides:
//   Count()                  slots to visit (read again before every walk)
//   Get(j)                   the numbers of slot j (TMass or HotMass), null if empty;
//                            slot j's turn begins
//   Hot(j)                   the numbers of slot j during its turn
//   Obj(j), Group(j)         the mass of slot j, its collision group
//   Enter(w, j)              registers slot j in the cell of its position
//   Reenter(w, j, gx, gy)    the same during a pass; gives the cell
//   ForEachConstraint(f)     f(a, b, restLength, stiffness) in table order
//   Refresh(w)               the neighbour test's copies after the constraint pass
//   AfterFlush(w), AfterStep() the breaks and the gas; the broken constraints freed
//   BeforeMass()             slot j's turn in the mass pass begins
//   WithMass(j, f)           f(TMass&) with the mass up to date, read back after
//   Untrusted()              the copies may not be trusted: WalkMasses instead
//   WalkMasses(w, j, gx, gy) the neighbour cells read through the masses themselves
//   Skips(cell, j)           the cell holds nothing slot j can reach
//   Touch(cell, e, j)        slot j against entry e; true when they touched
//   LaterEnd(), NearRun(b, probe), TouchLater(j, k)
//                            the all-pairs test in runs of kAllRun slots
#include <cmath>
#include <typeinfo>

#include "internal/mass_store.h"
#include "internal/physics_internal.h"
#include "internal/sleep.h"
#include "zone.h"

namespace sm::detail {

/// How a contact reaches the event queue: through the hook chain when code outside
/// the library may be listening, or recorded as it is when it cannot be.
struct Raised {
    static void Contact(TMass* m, Object* o, int kind, float x, float y, float force) {
        RaiseContact(m, o, kind, x, y, force);
    }
};
struct Recorded {
    static void Contact(TMass* m, Object* o, int kind, float x, float y, float force) {
        StepContact(m, o, kind, x, y, force);
    }
};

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

/// Holds one coordinate of a mass of radius r between lo + r and hi - r: true, with
/// the wall's coordinate and the depth, when it was beyond one of them. A mass
/// exactly there is not in contact.
inline bool OffWall(float& pos, float lo, float hi, float r, float& wall, float& depth) {
    const float low = lo + r;
    if (pos < low) {
        depth = low - pos;
        pos = low;
        wall = lo;
        return true;
    }
    const float high = hi - r;
    if (pos > high) {
        depth = pos - high;
        pos = high;
        wall = hi;
        return true;
    }
    return false;
}

/// Holds m inside the box. Only the position across a wall is corrected, so the
/// mass comes to rest against it instead of bouncing. Its contacts go to
/// events.Contact (Raised, Recorded, or a list of the caller's).
template <class Events, class M>
inline void KeepInBox(TPhysics& w, M& m, TMass* who, const Events& events = Events()) {
    float wall, depth;
    if (OffWall(m.posX, w.boundsMinX, w.boundsMaxX, m.radius, wall, depth)) {
        events.Contact(who, &w, TColEvent::MASS_BOUNDS, wall, m.posY, depth);
        BoxFriction(m.posY, m.oldPosY, depth, m.friction, w.friction);
    }
    if (OffWall(m.posY, w.boundsMinY, w.boundsMaxY, m.radius, wall, depth)) {
        events.Contact(who, &w, TColEvent::MASS_BOUNDS, m.posX, wall, depth);
        BoxFriction(m.posX, m.oldPosX, depth, m.friction, w.friction);
    }
}

/// Verlet integration of a free mass.
template <class M>
inline void Integrate(const TPhysics& w, M& m) {
    const float x = m.posX;
    const float y = m.posY;
    m.posX = x + (x - m.oldPosX) + w.gravityX;
    m.posY = y + (y - m.oldPosY) + w.gravityY;
    m.oldPosX = x;
    m.oldPosY = y;
}

/// Whether colliding with z may run code of the caller's: a response of its own, or
/// a zone of its own class.
inline bool RunsCallerCode(const TZone& z) {
    return z.ColResponse || typeid(z) != typeid(TZone);
}

/// Whether code outside the library could run during the step: a hook on the
/// collision events, a zone response, a zone of a caller's own class.
inline bool OutsideCodeMayRun() {
    if (HookAny()) return true;
    for (int k = 0; k < zones.count; ++k) {
        const TZone* z = zones.items[k].get();
        if (z && RunsCallerCode(*z)) return true;
    }
    return false;
}

/// The zones against m. The library's own response moves m alone, whose copy is
/// made anew when it registers again; a caller's may move anything.
inline void CollideZones(TPhysics& w, TMass& m) {
    StepState& step = w.internals->step;
    const int count = zones.count;
    for (int k = 0; k < count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || z->colGroup == 0) continue;
        if (static_cast<float>(z->colGroup) == m.colGroup) continue;
        if (RunsCallerCode(*z)) step.copiesStale = true;
        z->Collide(m);
    }
}

/// The neighbour test, four entries at a time: the entries that may touch the
/// probing mass (a non-zero group other than its own, and near on both axes). The
/// near test is the one ResolveMasses starts with (NearBox), so an entry turned away
/// here is one it would have left at once; a position or radius that is no number is
/// never near. In SIMD lanes where the build has them, else one entry at a time: the
/// same source, the same answers. (Internal linkage, as its lanes.)
namespace {
template <class L>
struct ProbeOf {
    L x, y, r, g;
    ProbeOf(float px, float py, float radius, float group)
        : x(L::Set(px)), y(L::Set(py)), r(L::Set(radius)), g(L::Set(group)) {}
    void Moved(float px, float py) {
        x = L::Set(px);
        y = L::Set(py);
    }
    int Near(const float* ox, const float* oy, const float* oradius, const float* ogroup) const {
        const L zero = L::Set(0.0f);
        int mask = 0;
        for (int k = 0; k < 4; k += L::kWidth) {
            const L og = L::Load(ogroup + k);
            const auto near =
                NearBox(x, y, L::Load(ox + k), L::Load(oy + k), r + L::Load(oradius + k));
            mask |= Bits(near & (og != zero) & (og != g)) << k;
        }
        return mask;
    }
    int Near(const GridLanes& l) const { return Near(l.x, l.y, l.r, l.g); }
};
#if defined(SPRYMESH_LANES4)
using Probe = ProbeOf<Lanes4>;
#else
using Probe = ProbeOf<Lanes1>;
#endif
}  // namespace

/// Slots the all-pairs test takes at a time (whole blocks of four): most runs hold
/// nothing near, and one test of their joined lanes passes them by.
constexpr int kAllRun = 16;

/// The 3 x 3 cells around (gx, gy), columns outer, rows inner.
template <class Visit>
inline void ForNeighbourCells(TPhysics& w, int gx, int gy, Visit visit) {
    const int last = w.gridsize - 1;
    const int x0 = gx > 0 ? gx - 1 : 0, x1 = gx < last ? gx + 1 : last;
    const int y0 = gy > 0 ? gy - 1 : 0, y1 = gy < last ? gy + 1 : last;
    for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) visit(w.shiftgrid[x][y]);
    }
}

/// Slot j against one cell, front to back, four entries at a time from the copies.
/// After a contact slot j has moved, so the rest of the block is tested again.
template <class Store>
inline void CollideCell(GridCell& cell, Store& s, int j, Probe& probe) {
    for (int b = 0, blocks = (cell.size + 3) >> 2; b < blocks; ++b) {
        const GridLanes& lanes = cell.lanes[b];
        int near = probe.Near(lanes);
        while (near) {
            const int k = __builtin_ctz(static_cast<unsigned>(near));
            if (s.Touch(cell, b * 4 + k, j)) {
                const auto& m = s.Hot(j);
                probe.Moved(m.posX, m.posY);
                near = probe.Near(lanes);
            }
            near &= -(2 << k);  // lanes after k
        }
    }
}

/// Slot j against every later slot, a run of kAllRun at a time: each unordered pair
/// once per pass.
template <class Store>
inline void CollideLater(Store& s, int j, Probe& probe) {
    const int end = s.LaterEnd();
    const int first = (j + 1) & -kAllRun;
    for (int b = first; b < end; b += kAllRun) {
        unsigned near = s.NearRun(b, probe);
        if (b == first) near &= ~0u << (j + 1 - b);  // slots after j only
        while (near) {
            const int k = __builtin_ctz(near);
            if (s.TouchLater(j, b + k)) {
                const auto& m = s.Hot(j);
                probe.Moved(m.posX, m.posY);
                near = s.NearRun(b, probe);
            }
            near &= ~1u << k;  // slots after b + k
        }
    }
}

/// Slot j against the other masses: its neighbour cells, or every later slot.
template <class Store>
inline void CollideOthers(TPhysics& w, Store& s, int j) {
    auto& m = s.Hot(j);
    if (!w.gridon) {
        Probe probe(m.posX, m.posY, m.radius, s.Group(j));
        CollideLater(s, j, probe);
        return;
    }
    int gx, gy;
    s.Reenter(w, j, gx, gy);  // m has moved during this pass
    if (s.Untrusted()) {
        s.WalkMasses(w, j, gx, gy);
        return;
    }
    Probe probe(m.posX, m.posY, m.radius, s.Group(j));
    ForNeighbourCells(w, gx, gy, [&](GridCell& c) {
        if (!s.Skips(c, j)) CollideCell(c, s, j, probe);
    });
}

/// One simulation step over store s.
template <class Store>
void RunStep(TPhysics& w, Store& s) {
    for (int j = 0, n = s.Count(); j < n; ++j) {
        auto* m = s.Get(j);
        if (!m) continue;
        if (!m->frozen) Integrate(w, *m);
        s.Enter(w, j);
    }
    WorldInternals& in = *w.internals;
    Lap(in, TStepProfile::INTEGRATE);
    TColEvent::Flush();
    Lap(in, TStepProfile::EVENTS);
    s.AfterFlush(w);  // breaks and gas (step_extras.cpp)

    for (int it = 0, iterations = w.i; it < iterations; ++it) {
        s.ForEachConstraint([](auto& a, auto& b, float restLength, float stiffness) {
            SatisfyPair(a, b, restLength, stiffness);
        });
        s.Refresh(w);  // the constraint pass has moved masses
        Lap(in, TStepProfile::CONSTRAINTS);
        for (int j = 0, n = s.Count(); j < n; ++j) {
            auto* m = s.Get(j);
            if (!m) continue;
            s.BeforeMass();
            // An asleep mass's turn is skipped on the grid: the awake ones meet it
            // on theirs (without the grid only its turn meets the earlier slots).
            if (w.gridon && s.Obj(j)->frozen == kSleepFrozen) continue;
            KeepInBox<typename Store::Events>(w, *m, s.Obj(j));
            if (s.Group(j) == 0.0f) continue;
            if (!m->frozen && zones.count > 0)
                s.WithMass(j, [&w](TMass& o) { CollideZones(w, o); });
            CollideOthers(w, s, j);
        }
        Lap(in, TStepProfile::CONTACTS);
    }
    s.AfterStep();
}

/// The step over the masses themselves; with extras, also the breaks, the gas and
/// the damping (step_extras.cpp).
void StepDirect(TPhysics& w, bool extras = false);
/// The step over the packed copy; false, with nothing done, when a constraint joins
/// a mass the active-mass table does not hold.
bool StepPacked(TPhysics& w);

}  // namespace sm::detail
