// The exact step's packed store: when no code outside the library can run during
// the step and every constrained mass is in the active-mass table, the step copies
// what it reads and writes of every active mass into an array by table slot (the
// records of mass_store.h), works there, and writes the masses back at the end. The masses a
// contact touches are then a few bytes apart instead of a few hundred, which is most of the cost of
// a crowded world.
//
// Where a mass's position lives during a packed step, and which copy is true when:
//
//   TMass::posX/posY       stale from the copy-in until the write-back at the end
//                          (a zone's collision reads it: written before, read back after)
//   hot[j].posX/posY       the true position throughout
//   cell lanes x/y         the neighbour test's copy: made anew after each constraint
//                          pass, and after each contact for the two masses it moved
//   allX/allY (grid off)   the all-pairs test's copy, kept the same way
//
// The entry of each slot's registration lives in entry[j] (not in the mass) until
// the write-back; a cell squeezed meanwhile updates it through StepState.
#include <vector>

#include "internal/step_phases.h"

namespace sm::detail {

namespace {

struct PackedConstraint {
    int a, b;  // slots in the active-mass table
    float restLength, stiffness;
};

/// How far the copies in each cell reach, kept for the present pass and grown
/// whenever a copy changes. A cell whose copies all lie beyond the distance test's
/// reach from a mass holds nothing the test would not turn away, so the walk passes
/// it by. The bound holds for any float: subtraction keeps order, so an entry at
/// least as far as the bound computes at least as far.
class Reach {
public:
    void Start(TPhysics& w) {
        if (++pass_ == 0) {  // numbers wrapped: no cell may keep an old one
            for (auto& column : w.shiftgrid) {
                for (GridCell& c : column) ReachOf(c).pass = 0;
            }
            pass_ = 1;
        }
        usable_ = w.internals->gridForeign == 0;
    }
    /// Grows the reach of a cell that has just taken or moved an entry at (x, y). A
    /// copy that is no number is never near: one that comes later leaves the bound as
    /// it was, one that comes first makes it NaN, which never passes a cell by.
    void Add(GridCell& cell, float x, float y) {
        CellReach& c = ReachOf(cell);
        if (c.pass != pass_) {
            c.pass = pass_;
            c.minX = c.maxX = x;
            c.minY = c.maxY = y;
        } else {
            c.minX = x < c.minX ? x : c.minX;
            c.maxX = x > c.maxX ? x : c.maxX;
            c.minY = y < c.minY ? y : c.minY;
            c.maxY = y > c.maxY ? y : c.maxY;
        }
    }
    /// Whether every entry of the cell is farther than rs from (x, y) on an axis.
    bool Beyond(const GridCell& cell, float x, float y, float rs) const {
        if (!usable_) return false;  // a foreign entry's copy bounds nothing
        const CellReach& c = ReachOf(cell);
        if (c.pass != pass_) return true;  // nothing registered since the pass began
        return c.minX - x > rs || x - c.maxX > rs || c.minY - y > rs || y - c.maxY > rs;
    }

private:
    uint32_t pass_ = 0;
    bool usable_ = false;
};

/// The step's copy, by slot of the active-mass table. Kept from step to step, so
/// its arrays grow to the world's size once.
class Store {
public:
    using Events = Recorded;

    /// Copies every active mass and constraint; false when a constraint joins a mass
    /// the table does not hold (the copy has no place for it).
    bool Pack(const TPhysics& w);
    void Begin(const TPhysics& w);
    void End(TPhysics& w);

    int Count() const { return n_; }
    HotMass* Get(int j) { return obj_[j] ? &hot_[j] : nullptr; }
    HotMass& Hot(int j) { return hot_[j]; }
    TMass* Obj(int j) const { return obj_[j]; }
    float Group(int j) const { return group_[j]; }

    void Enter(TPhysics& w, int j) {
        int gx, gy;
        Place(w, j, gx, gy);
    }
    void Reenter(TPhysics& w, int j, int& gx, int& gy) { Place(w, j, gx, gy); }

    template <class F>
    void ForEachConstraint(F f) {
        for (const PackedConstraint& c : constraints_) {
            f(hot_[c.a], hot_[c.b], c.restLength, c.stiffness);
        }
    }

    void Refresh(TPhysics& w) {
        if (!w.gridon) {
            for (int j = 0; j < n_; ++j) {
                allX_[j] = hot_[j].posX;
                allY_[j] = hot_[j].posY;
            }
            return;
        }
        reach_.Start(w);
        for (int j = 0; j < n_; ++j) {
            if (!cell_[j]) continue;
            const float x = hot_[j].posX, y = hot_[j].posY;
            CellMoved(*cell_[j], entry_[j], x, y);
            reach_.Add(*cell_[j], x, y);
        }
    }

    void BeforeMass() const {}
    /// No gas and no breaks: a world that uses them is stepped over the masses.
    void AfterFlush(TPhysics&) const {}
    void AfterStep() const {}

    /// A zone's collision works on the mass itself.
    template <class F>
    void WithMass(int j, F f) {
        CopyMotion(hot_[j], *obj_[j]);
        f(*obj_[j]);
        CopyMotion(*obj_[j], hot_[j]);
    }

    bool Untrusted() const { return false; }
    void WalkMasses(TPhysics&, int, int, int) const {}

    /// Slot j moves with every contact: the reach is asked cell by cell.
    bool Skips(const GridCell& cell, int j) const {
        const HotMass& h = hot_[j];
        return reach_.Beyond(cell, h.posX, h.posY, h.radius + radiusMax_);
    }

    bool Touch(GridCell& cell, int e, int j);

    /// The all-pairs runs cover the padded slots.
    int LaterEnd() const { return static_cast<int>(group_.size()); }
    unsigned NearRun(int b, const Probe& probe) const {
        unsigned near = 0;
        for (int q = 0; q < kAllRun; q += 4) {
            const int e = b + q;
            near |=
                static_cast<unsigned>(probe.Near(&allX_[e], &allY_[e], &allRadius_[e], &group_[e]))
                << q;
        }
        return near;
    }
    /// Only later slots' copies are read, and a contact moves slot j and a later
    /// one, so only the later one's copy is brought up to date.
    bool TouchLater(int j, int k) {
        if (!Collide(j, k)) return false;
        allX_[k] = hot_[k].posX;
        allY_[k] = hot_[k].posY;
        return true;
    }

private:
    /// Slot j against slot k; true when they touched.
    bool Collide(int j, int k) {
        HotMass& h = hot_[j];
        HotMass& o = hot_[k];
        const float overlap = ResolveMasses(h, o);
        if (overlap == 0.0f) return false;
        StepContact(obj_[j], obj_[k], TColEvent::MASS_MASS, (h.posX + o.posX) * 0.5f,
                    (h.posY + o.posY) * 0.5f, overlap);
        return true;
    }

    /// Registers slot j at the end of the cell of its present position.
    void Place(TPhysics& w, int j, int& gx, int& gy);

    int n_ = 0;
    std::vector<HotMass> hot_;
    std::vector<TMass*> obj_;  // null for an empty slot
    /// 0 for an empty slot; padded with empty slots to whole runs of the all-pairs test.
    std::vector<float> group_;
    std::vector<GridCell*> cell_;  // the slot's registration during the step
    std::vector<int> entry_;
    std::vector<PackedConstraint> constraints_;
    float radiusMax_ = 0;  // of the radii that meet others
    Reach reach_;
    /// With the grid off: position and radius of every slot side by side, padded
    /// like group_, for the all-pairs test.
    std::vector<float> allX_, allY_, allRadius_;
};

bool Store::Pack(const TPhysics& w) {
    const int n = masses.count;
    n_ = n;
    hot_.resize(static_cast<size_t>(n));
    obj_.resize(static_cast<size_t>(n));
    group_.assign((static_cast<size_t>(n) + kAllRun - 1) / kAllRun * kAllRun, 0.0f);
    cell_.resize(static_cast<size_t>(n));
    entry_.resize(static_cast<size_t>(n));
    float radiusMax = -INFINITY;
    for (int j = 0; j < n; ++j) {
        TMass* m = masses.items[j].get();
        obj_[j] = m;
        cell_[j] = nullptr;
        if (!m) continue;
        hot_[j] = PackMass(*m);
        // A radius that meets nothing (not finite, or too large) bounds nothing.
        if (m->radius > radiusMax && m->radius <= kMaxContactRadius) radiusMax = m->radius;
        group_[j] = m->colGroup;
        if (GridCell* cell = RegisteredCell(*m, w)) {
            cell_[j] = cell;
            entry_[j] = m->gridSlot;
        }
    }
    radiusMax_ = radiusMax;

    constraints_.clear();
    const auto held = [](const TMass* m) { return m && TableHolds(*m); };
    const int count = constraints.count;
    for (int j = 0; j < count; ++j) {
        const TConstraint* c = constraints.items[j].get();
        if (!c) continue;
        const TMass* a = c->m[0].get();
        const TMass* b = c->m[1].get();
        if (!held(a) || !held(b)) return false;
        constraints_.push_back({a->aIndex, b->aIndex, c->restLength, c->stiffness});
    }
    return true;
}

void Store::Begin(const TPhysics& w) {
    // From here until the masses are written back, squeezing a cell moves the
    // packed record of an entry's place.
    w.internals->step.packedEntry = entry_.data();
    if (w.gridon) return;
    // The all-pairs copies: radii are fixed for the step, positions are made anew
    // after each constraint pass.
    const size_t padded = group_.size();
    allX_.assign(padded, 0.0f);
    allY_.assign(padded, 0.0f);
    allRadius_.assign(padded, 0.0f);
    for (int j = 0; j < n_; ++j) {
        if (obj_[j]) allRadius_[j] = hot_[j].radius;
    }
}

void Store::End(TPhysics& w) {
    w.internals->step.packedEntry = nullptr;
    ++w.internals->gridEdits;
    for (int j = 0; j < n_; ++j) {
        TMass* m = obj_[j];
        if (!m) continue;
        CopyMotion(hot_[j], *m);
        SetRegistration(*m, w, cell_[j], entry_[j], false);
    }
}

void Store::Place(TPhysics& w, int j, int& gx, int& gy) {
    const HotMass& h = hot_[j];
    gx = GridCoord(h.posX, w.ratiox, w.gridsize);
    gy = GridCoord(h.posY, w.ratioy, w.gridsize);
    GridCell& cell = w.shiftgrid[gx][gy];
    if (cell_[j] == &cell && cell.size - 1 - entry_[j] <= kSlideLimit) {
        if (entry_[j] != cell.size - 1) {
            CellToEnd(*w.internals, cell, entry_[j]);
            entry_[j] = cell.size - 1;
        }
        CellStore(cell, entry_[j], h.posX, h.posY, h.radius, group_[j]);
    } else {
        if (cell_[j]) CellRemove(*w.internals, *cell_[j], entry_[j]);
        entry_[j] = CellAppend(*w.internals, cell, obj_[j], j, h.posX, h.posY, h.radius, group_[j]);
        cell_[j] = &cell;
    }
    reach_.Add(cell, h.posX, h.posY);
}

bool Store::Touch(GridCell& cell, int e, int j) {
    HotMass& h = hot_[j];
    const int s = CellSlots(cell)[e];
    bool touched = false;
    if (s >= 0) {
        touched = Collide(j, s);
        if (touched) {
            CellMoved(cell, e, hot_[s].posX, hot_[s].posY);
            reach_.Add(cell, hot_[s].posX, hot_[s].posY);
        }
    } else {
        // A mass the table does not hold: read it, and collide through the masses
        // themselves.
        TMass& o = *CellWho(cell)[e];
        TMass& m = *obj_[j];
        if (o.colGroup != 0.0f && o.colGroup != group_[j]) {
            CopyMotion(h, m);
            touched = CollideMasses(m, o);
            CopyMotion(m, h);
        }
    }
    if (touched) {
        CellMoved(*cell_[j], entry_[j], h.posX, h.posY);
        reach_.Add(*cell_[j], h.posX, h.posY);
    }
    return touched;
}

}  // namespace

/// The copy as its world keeps it from step to step.
class PackedStore {
public:
    Store store;
};

void PackedStoreDelete::operator()(PackedStore* p) const {
    delete p;
}

bool StepPacked(TPhysics& w) {
    auto& kept = w.internals->packed;
    if (!kept) kept.reset(new PackedStore);
    Store& store = kept->store;
    if (!store.Pack(w)) return false;
    store.Begin(w);
    RunStep(w, store);
    store.End(w);
    return true;
}

}  // namespace sm::detail
