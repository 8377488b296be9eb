// The simulation step: integrate, flush last step's events, then per iteration
// relax the constraints and resolve every mass against the box, the zones and the
// other masses.
//
// The step runs one of two ways, with the same arithmetic in the same order and so
// the same bits. In a world of a thousand masses or more, when no code outside the
// library can run during the step (no hook on the collision-event id, no zone
// response, no zone of a caller's own class) and every constrained mass is in the
// active-mass table, it copies what it needs of every active mass into a packed
// array, works there, and writes the masses back at the end: the masses a contact
// touches are then a few bytes apart instead of a few hundred, which is most of the
// cost of a crowded world. Otherwise it works on the masses themselves.
#include <cmath>
#include <typeinfo>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "physics_internal.h"
#include "step_batched.h"
#include "zone.h"

namespace sm {

detail::PackFrom detail::stepPackFrom;

namespace {

using detail::HotMass;

// ---------------------------------------------------------------------------
// Pieces both ways share.

/// How a contact reaches the event queue: through the hook chain when code outside
/// the library may be listening, or recorded as it is when it cannot be.
struct Raised {
    static void Contact(TMass* m, Object* o, int kind, float x, float y, float force) {
        detail::RaiseContact(m, o, kind, x, y, force);
    }
};
struct Recorded {
    static void Contact(TMass* m, Object* o, int kind, float x, float y, float force) {
        detail::StepContact(m, o, kind, x, y, force);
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
/// mass comes to rest against it instead of bouncing.
template <class Events, class M>
inline void KeepInBox(TPhysics& w, M& m, TMass* who) {
    float wall, depth;
    if (OffWall(m.posX, w.boundsMinX, w.boundsMaxX, m.radius, wall, depth)) {
        Events::Contact(who, &w, TColEvent::MASS_BOUNDS, wall, m.posY, depth);
        BoxFriction(m.posY, m.oldPosY, depth, m.friction, w.friction);
    }
    if (OffWall(m.posY, w.boundsMinY, w.boundsMaxY, m.radius, wall, depth)) {
        Events::Contact(who, &w, TColEvent::MASS_BOUNDS, m.posX, wall, depth);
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

/// Set when code outside the library (a collision-event hook, a zone response) may
/// have moved masses behind the cells' copies.
bool copiesStale = false;

/// The zones against m. The library's own response moves m alone, whose copy is
/// made anew when it registers again; a caller's may move anything.
void CollideZones(TMass& m) {
    const int count = zones.count;
    for (int k = 0; k < count; ++k) {
        TZone* z = zones.items[k].get();
        if (!z || z->colGroup == 0) continue;
        if (static_cast<float>(z->colGroup) == m.colGroup) continue;
        if (RunsCallerCode(*z)) copiesStale = true;
        z->Collide(m);
    }
}

/// Lanes of a block of four entries that may touch the probing mass: a non-zero
/// group other than its own, and near on both axes. The same test Collide starts
/// with, so a lane turned away here is one Collide would have left at once; a
/// position or radius that is no number is never near.
#if defined(__SSE2__)
struct Probe {
    __m128 x, y, r, g;
    Probe(float px, float py, float radius, float group)
        : x(_mm_set1_ps(px)), y(_mm_set1_ps(py)), r(_mm_set1_ps(radius)), g(_mm_set1_ps(group)) {}
    void Moved(float px, float py) {
        x = _mm_set1_ps(px);
        y = _mm_set1_ps(py);
    }
    /// Four entries from four arrays of copies.
    int Near(const float* ox, const float* oy, const float* oradius, const float* ogroup) const {
        const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 rsum = _mm_add_ps(r, _mm_loadu_ps(oradius));
        const __m128 dx = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(ox), x), abs);
        const __m128 dy = _mm_and_ps(_mm_sub_ps(_mm_loadu_ps(oy), y), abs);
        const __m128 near = _mm_and_ps(_mm_cmple_ps(dx, rsum), _mm_cmple_ps(dy, rsum));
        const __m128 og = _mm_loadu_ps(ogroup);
        const __m128 other = _mm_and_ps(_mm_cmpneq_ps(og, _mm_setzero_ps()), _mm_cmpneq_ps(og, g));
        return _mm_movemask_ps(_mm_and_ps(near, other));
    }
    int Near(const GridLanes& l) const { return Near(l.x, l.y, l.r, l.g); }
};
#else
struct Probe {
    float x, y, r, g;
    Probe(float px, float py, float radius, float group) : x(px), y(py), r(radius), g(group) {}
    void Moved(float px, float py) {
        x = px;
        y = py;
    }
    int Near(const float* ox, const float* oy, const float* oradius, const float* ogroup) const {
        int mask = 0;
        for (int k = 0; k < 4; ++k) {
            const float rsum = r + oradius[k];
            const bool near = std::fabs(ox[k] - x) <= rsum && std::fabs(oy[k] - y) <= rsum;
            if (near && ogroup[k] != 0.0f && ogroup[k] != g) mask |= 1 << k;
        }
        return mask;
    }
    int Near(const GridLanes& l) const { return Near(l.x, l.y, l.r, l.g); }
};
#endif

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

// ---------------------------------------------------------------------------
// The step on the masses themselves.

/// Copies every active mass's numbers into its cell.
void RefreshCopies(const TPhysics& w) {
    const int count = masses.count;
    for (int j = 0; j < count; ++j) {
        if (TMass* m = masses.items[j].get()) detail::GridRefresh(*m, w);
    }
    copiesStale = false;
}

/// One cell front to back, four entries at a time from the copies. After a contact
/// m has moved, so the rest of the block is tested again.
void CollideCell(GridCell& cell, TMass& m, Probe& probe) {
    for (int b = 0, blocks = (cell.size + 3) >> 2; b < blocks; ++b) {
        const GridLanes& lanes = cell.lanes[b];
        int near = probe.Near(lanes);
        while (near) {
            const int k = __builtin_ctz(static_cast<unsigned>(near));
            TMass& o = *cell.Who()[b * 4 + k];
            const float g = o.colGroup;  // a foreign entry's copy says nothing
            if (g != 0.0f && g != m.colGroup && detail::CollideMasses(m, o)) {
                detail::GridMoved(m);
                detail::GridMoved(o);
                probe.Moved(m.posX, m.posY);
                near = probe.Near(lanes);
            }
            near &= -(2 << k);  // lanes after k
        }
    }
}

/// The same walk reading the masses themselves, for when a hook runs during it and
/// may move anything or register masses anew.
void CollideCellDirect(GridCell& cell, TMass& m) {
    const float group = m.colGroup;
    detail::gridWalking = true;
    for (int e = 0; e < cell.size; ++e) {
        TMass* o = cell.Who()[e];
        if (!o) continue;
        const float g = o->colGroup;
        if (g != 0.0f && g != group) detail::CollideMasses(m, *o);
    }
    detail::gridWalking = false;
}

void CollideGrid(TPhysics& w, TMass& m) {
    // m has moved during this pass (and code run by its contacts may have let it go)
    detail::GridRegister(m, w, detail::TableHolds(m) ? m.aIndex : -1);
    // Once code outside the library may have moved masses, the copies are not to be
    // trusted until the next pass makes them all anew: the walk reads the masses,
    // which costs the cells' entries and not every mass in the world.
    if (HookAny() || copiesStale) {
        ForNeighbourCells(w, m.gridx, m.gridy, [&](GridCell& c) { CollideCellDirect(c, m); });
        copiesStale = true;
        return;
    }
    Probe probe(m.posX, m.posY, m.radius, m.colGroup);
    ForNeighbourCells(w, m.gridx, m.gridy, [&](GridCell& c) { CollideCell(c, m, probe); });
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

void StepObjects(TPhysics& w) {
    int count = masses.count;
    for (int j = 0; j < count; ++j) {
        TMass* m = masses.items[j].get();
        if (!m) continue;
        if (!m->frozen) Integrate(w, *m);
        detail::GridRegister(*m, w, j);
    }
    TColEvent::Flush();
    const int iterations = w.i;
    for (int it = 0; it < iterations; ++it) {
        count = constraints.count;
        for (int j = 0; j < count; ++j) {
            if (TConstraint* c = constraints.items[j].get()) detail::SatisfyConstraint(*c);
        }
        if (w.gridon) RefreshCopies(w);  // the constraint pass has moved masses
        count = masses.count;
        for (int j = 0; j < count; ++j) {
            TMass* m = masses.items[j].get();
            if (!m) continue;
            if (HookAny()) copiesStale = true;  // the box's events run the hooks
            KeepInBox<Raised>(w, *m, m);
            if (m->colGroup == 0.0f) continue;
            if (!m->frozen && zones.count > 0) CollideZones(*m);
            if (w.gridon) {
                CollideGrid(w, *m);
            } else {
                CollideLaterSlots(*m, j);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The step on a packed copy of the masses.

struct PackedConstraint {
    int a, b;  // slots in the active-mass table
    float restLength, stiffness;
};

/// How far the copies in each cell reach, kept in the cell for the present pass and
/// grown whenever a copy changes. A cell whose copies all lie beyond the distance
/// test's reach from a mass holds nothing the test would not turn away, so the walk
/// passes it by. The bound holds for any float: subtraction keeps order, so an entry
/// at least as far as the bound computes at least as far.
struct Reach {
    uint32_t pass = 0;
    bool usable = false;  // no foreign entry anywhere

    void Start(TPhysics& w) {
        if (++pass == 0) {  // numbers wrapped: no cell may keep an old one
            for (auto& column : w.shiftgrid) {
                for (GridCell& c : column) c.reachPass = 0;
            }
            pass = 1;
        }
        usable = detail::gridForeign == 0;
    }
    /// A copy that is no number is never near: one that comes later leaves the bound
    /// as it was, one that comes first makes it NaN, which never passes a cell by.
    void Add(GridCell& c, float x, float y) {
        if (c.reachPass != pass) {
            c.reachPass = pass;
            c.reachMinX = c.reachMaxX = x;
            c.reachMinY = c.reachMaxY = y;
        } else {
            c.reachMinX = x < c.reachMinX ? x : c.reachMinX;
            c.reachMaxX = x > c.reachMaxX ? x : c.reachMaxX;
            c.reachMinY = y < c.reachMinY ? y : c.reachMinY;
            c.reachMaxY = y > c.reachMaxY ? y : c.reachMaxY;
        }
    }
    /// Whether every entry of c is farther than rs from (x, y) on an axis.
    bool Beyond(const GridCell& c, float x, float y, float rs) const {
        if (c.reachPass != pass) return true;  // nothing registered since the pass began
        return c.reachMinX - x > rs || x - c.reachMaxX > rs || c.reachMinY - y > rs ||
               y - c.reachMaxY > rs;
    }
};

/// Slots the all-pairs test takes at a time (whole blocks of four): most runs hold
/// nothing near, and one test of their joined lanes passes them by.
constexpr int kAllRun = 16;

/// The step's copy, by slot of the active-mass table.
struct Packed {
    std::vector<HotMass> hot;
    std::vector<TMass*> obj;  // null for an empty slot
    /// 0 for an empty slot; padded with empty slots to whole runs of the all-pairs test.
    std::vector<float> group;
    std::vector<GridCell*> cell;  // the slot's registration during the step
    std::vector<int> entry;
    std::vector<PackedConstraint> constraints;
    float radiusMax = 0;  // of the finite radii
    Reach reach;
    /// With the grid off: position and radius of every slot side by side, padded
    /// like group, for the all-pairs test.
    std::vector<float> allX, allY, allRadius;
};

Packed& ThePack() {
    static Packed pack;
    return pack;
}

/// Whether code outside the library could run during the step: a hook on the
/// collision events, a zone response, a zone of a caller's own class.
bool OutsideCodeMayRun() {
    if (HookAny()) return true;
    for (int k = 0; k < zones.count; ++k) {
        const TZone* z = zones.items[k].get();
        if (z && RunsCallerCode(*z)) return true;
    }
    return false;
}

/// Copies every active mass (reading only).
void PackMasses(const TPhysics& w, Packed& p) {
    const int n = masses.count;
    p.hot.resize(static_cast<size_t>(n));
    p.obj.resize(static_cast<size_t>(n));
    p.group.assign((static_cast<size_t>(n) + kAllRun - 1) / kAllRun * kAllRun, 0.0f);
    p.cell.resize(static_cast<size_t>(n));
    p.entry.resize(static_cast<size_t>(n));
    float radiusMax = -INFINITY;
    for (int j = 0; j < n; ++j) {
        TMass* m = masses.items[j].get();
        p.obj[j] = m;
        p.cell[j] = nullptr;
        if (!m) continue;
        p.hot[j] = {m->posX, m->posY,   m->oldPosX,  m->oldPosY,
                    m->mass, m->radius, m->friction, m->frozen};
        // A radius that is no finite number meets nothing and bounds nothing.
        if (m->radius > radiusMax && m->radius != INFINITY) radiusMax = m->radius;
        p.group[j] = m->colGroup;
        if (m->gridlink && m->gridWorld == w.generation) {
            p.cell[j] = m->gridlink;
            p.entry[j] = m->gridSlot;
        }
    }
    p.radiusMax = radiusMax;
}

/// Copies every active constraint; false when one joins a mass the table does not
/// hold (the copy has no place for it).
bool PackConstraints(Packed& p) {
    p.constraints.clear();
    const auto held = [](const TMass* m) { return m && detail::TableHolds(*m); };
    const int count = constraints.count;
    for (int j = 0; j < count; ++j) {
        const TConstraint* c = constraints.items[j].get();
        if (!c) continue;
        const TMass* a = c->m[0].get();
        const TMass* b = c->m[1].get();
        if (!held(a) || !held(b)) return false;
        p.constraints.push_back({a->aIndex, b->aIndex, c->restLength, c->stiffness});
    }
    return true;
}

/// Registers slot j at the end of the cell of its present position; returns the cell.
inline GridCell& Place(TPhysics& w, Packed& p, int j, int& gx, int& gy) {
    const HotMass& h = p.hot[j];
    gx = detail::GridCoord(h.posX, w.ratiox, w.gridsize);
    gy = detail::GridCoord(h.posY, w.ratioy, w.gridsize);
    GridCell& cell = w.shiftgrid[gx][gy];
    p.reach.Add(cell, h.posX, h.posY);
    if (p.cell[j] == &cell && cell.size - 1 - p.entry[j] <= detail::kSlideLimit) {
        if (p.entry[j] != cell.size - 1) {
            detail::CellToEnd(cell, p.entry[j]);
            p.entry[j] = cell.size - 1;
        }
        detail::CellStore(cell, p.entry[j], h.posX, h.posY, h.radius, p.group[j]);
        return cell;
    }
    if (p.cell[j]) detail::CellRemove(*p.cell[j], p.entry[j]);
    p.entry[j] = detail::CellAppend(cell, p.obj[j], j, h.posX, h.posY, h.radius, p.group[j]);
    p.cell[j] = &cell;
    return cell;
}

inline void Store(const HotMass& h, TMass& m) {
    m.posX = h.posX;
    m.posY = h.posY;
    m.oldPosX = h.oldPosX;
    m.oldPosY = h.oldPosY;
}

inline void Load(HotMass& h, const TMass& m) {
    h.posX = m.posX;
    h.posY = m.posY;
    h.oldPosX = m.oldPosX;
    h.oldPosY = m.oldPosY;
}

/// Slot j against slot k of the packed copy; true when they touched.
inline bool CollidePacked(Packed& p, int j, int k) {
    HotMass& h = p.hot[j];
    HotMass& o = p.hot[k];
    const float overlap = detail::ResolveMasses(h, o);
    if (overlap == 0.0f) return false;
    detail::StepContact(p.obj[j], p.obj[k], TColEvent::MASS_MASS, (h.posX + o.posX) * 0.5f,
                        (h.posY + o.posY) * 0.5f, overlap);
    return true;
}

/// One cell front to back for slot j, four entries at a time.
void CollideCellPacked(GridCell& cell, Packed& p, int j, Probe& probe) {
    HotMass& h = p.hot[j];
    for (int b = 0, blocks = (cell.size + 3) >> 2; b < blocks; ++b) {
        const GridLanes& lanes = cell.lanes[b];
        int near = probe.Near(lanes);
        while (near) {
            const int k = __builtin_ctz(static_cast<unsigned>(near));
            const int e = b * 4 + k;
            const int s = cell.Slots()[e];
            bool touched = false;
            if (s >= 0) {
                touched = CollidePacked(p, j, s);
                if (touched) {
                    detail::CellMoved(cell, e, p.hot[s].posX, p.hot[s].posY);
                    p.reach.Add(cell, p.hot[s].posX, p.hot[s].posY);
                }
            } else {
                // A mass the table does not hold: read it, and collide through the
                // masses themselves.
                TMass& o = *cell.Who()[e];
                TMass& m = *p.obj[j];
                if (o.colGroup != 0.0f && o.colGroup != p.group[j]) {
                    Store(h, m);
                    touched = detail::CollideMasses(m, o);
                    Load(h, m);
                }
            }
            if (touched) {
                detail::CellMoved(*p.cell[j], p.entry[j], h.posX, h.posY);
                p.reach.Add(*p.cell[j], h.posX, h.posY);
                probe.Moved(h.posX, h.posY);
                near = probe.Near(lanes);
            }
            near &= -(2 << k);  // lanes after k
        }
    }
}

/// Copies every slot's radius for the all-pairs test (fixed for the step).
void SpreadAll(Packed& p) {
    const size_t n = p.obj.size(), padded = p.group.size();
    p.allX.assign(padded, 0.0f);
    p.allY.assign(padded, 0.0f);
    p.allRadius.assign(padded, 0.0f);
    for (size_t j = 0; j < n; ++j) {
        if (p.obj[j]) p.allRadius[j] = p.hot[j].radius;
    }
}

/// Slot j against every later slot, four at a time: each unordered pair once per
/// pass. Only later slots' copies are read, and a contact moves slot j and a later
/// one, so only the later one's copy is brought up to date.
void CollideLaterPacked(Packed& p, int j, Probe& probe) {
    HotMass& h = p.hot[j];
    const int padded = static_cast<int>(p.group.size());
    const int first = (j + 1) & -kAllRun;
    for (int b = first; b < padded; b += kAllRun) {
        const auto nearRun = [&] {
            unsigned near = 0;
            for (int q = 0; q < kAllRun; q += 4) {
                const int e = b + q;
                near |= static_cast<unsigned>(
                            probe.Near(&p.allX[e], &p.allY[e], &p.allRadius[e], &p.group[e]))
                        << q;
            }
            return near;
        };
        unsigned near = nearRun();
        if (b == first) near &= ~0u << (j + 1 - b);  // slots after j only
        while (near) {
            const int k = __builtin_ctz(near);
            const int s = b + k;
            if (CollidePacked(p, j, s)) {
                p.allX[s] = p.hot[s].posX;
                p.allY[s] = p.hot[s].posY;
                probe.Moved(h.posX, h.posY);
                near = nearRun();
            }
            near &= ~1u << k;  // slots after s
        }
    }
}

void StepPacked(TPhysics& w, Packed& p) {
    const int n = static_cast<int>(p.obj.size());
    // From here until the masses are written back, squeezing a cell moves the
    // packed record of an entry's place.
    detail::gridPackedEntry = p.entry.data();
    int gx, gy;
    for (int j = 0; j < n; ++j) {
        if (!p.obj[j]) continue;
        if (!p.hot[j].frozen) Integrate(w, p.hot[j]);
        Place(w, p, j, gx, gy);
    }
    TColEvent::Flush();
    if (!w.gridon) SpreadAll(p);

    const int iterations = w.i;
    for (int it = 0; it < iterations; ++it) {
        for (const PackedConstraint& c : p.constraints) {
            detail::SatisfyPair(p.hot[c.a], p.hot[c.b], c.restLength, c.stiffness);
        }
        if (w.gridon) {
            p.reach.Start(w);
            for (int j = 0; j < n; ++j) {
                if (!p.cell[j]) continue;
                const float x = p.hot[j].posX, y = p.hot[j].posY;
                detail::CellMoved(*p.cell[j], p.entry[j], x, y);
                p.reach.Add(*p.cell[j], x, y);
            }
        } else {
            for (int j = 0; j < n; ++j) {
                p.allX[j] = p.hot[j].posX;
                p.allY[j] = p.hot[j].posY;
            }
        }
        for (int j = 0; j < n; ++j) {
            TMass* m = p.obj[j];
            if (!m) continue;
            HotMass& h = p.hot[j];
            KeepInBox<Recorded>(w, h, m);
            const float group = p.group[j];
            if (group == 0.0f) continue;
            if (!h.frozen && zones.count > 0) {
                Store(h, *m);
                CollideZones(*m);
                Load(h, *m);
            }
            if (w.gridon) {
                Place(w, p, j, gx, gy);  // m has moved during this pass
                Probe probe(h.posX, h.posY, h.radius, group);
                ForNeighbourCells(w, gx, gy, [&](GridCell& c) {
                    // m moves with every contact: the reach is asked cell by cell.
                    if (p.reach.usable &&
                        p.reach.Beyond(c, h.posX, h.posY, h.radius + p.radiusMax)) {
                        return;
                    }
                    CollideCellPacked(c, p, j, probe);
                });
            } else {
                Probe probe(h.posX, h.posY, h.radius, group);
                CollideLaterPacked(p, j, probe);
            }
        }
    }

    detail::gridPackedEntry = nullptr;
    const GridCell* first = &w.shiftgrid[0][0];
    for (int j = 0; j < n; ++j) {
        TMass* m = p.obj[j];
        if (!m) continue;
        Store(p.hot[j], *m);
        const int at = static_cast<int>(p.cell[j] - first);
        m->gridlink = p.cell[j];
        m->gridSlot = p.entry[j];
        m->gridWorld = w.generation;
        m->gridx = at / MAX_GRID;
        m->gridy = at % MAX_GRID;
    }
}

}  // namespace

int TPhysics::Update() {
    // Held for the step: a hook may replace or free the world while it runs.
    const TPhysicsPtr keep = currentWorld;
    TPhysics* w = keep.get();
    if (!w) return 0;
    detail::GridTrim(*w);
    if (w->solver == SOLVER_BATCHED && detail::StepBatched(*w)) return 0;
    const int packFrom = w->gridon ? detail::stepPackFrom.grid : detail::stepPackFrom.allPairs;
    if (masses.count >= packFrom && !OutsideCodeMayRun()) {
        Packed& p = ThePack();
        PackMasses(*w, p);
        if (PackConstraints(p)) {
            StepPacked(*w, p);
            return 0;
        }
    }
    StepObjects(*w);
    return 0;
}

}  // namespace sm
