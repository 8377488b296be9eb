// The step's store of the masses themselves: every phase reads and writes the
// masses where they lie, and each contact goes through the hook chain. It serves
// every world in which code outside the library may run during the step (a hook on
// the collision events, a zone response of the caller's), which may move any mass,
// register masses anew, or free them; and small worlds, which the packed copy
// would not pay for.
//
// The cells' copies (grid.h) are made anew after each constraint pass. Once outside
// code has run they may be behind the masses (StepState::copiesStale), and the
// neighbour walk reads the masses themselves until the next pass.
#include "internal/step_extras.h"
#include "internal/step_phases.h"

namespace sm::detail {

namespace {

class DirectStore {
public:
    using Events = Raised;

    DirectStore(StepState& step, bool extras) : step(step), extras_(extras) {}

    int Count() const { return masses.count; }
    TMass* Get(int j) {
        cur_ = masses.items[j].get();
        return cur_;
    }
    /// The mass whose turn it is, even when code it ran has let its slot go.
    TMass& Hot(int) const { return *cur_; }
    TMass* Obj(int) const { return cur_; }
    float Group(int) const { return cur_->colGroup; }

    void Enter(TPhysics& w, int j) { GridRegister(*cur_, w, j); }
    void Reenter(TPhysics& w, int, int& gx, int& gy) {
        // code run by its contacts may have let it go
        GridRegister(*cur_, w, TableHolds(*cur_) ? cur_->aIndex : -1);
        gx = cur_->gridx;
        gy = cur_->gridy;
    }

    template <class F>
    void ForEachConstraint(F f) const {
        const int count = constraints.count;
        if (extras_) {
            for (int j = 0; j < count; ++j) {
                TConstraint* c = constraints.items[j].get();
                if (!c || c->brokenAt != 0.0f) continue;
                f(*c->m[0], *c->m[1], c->restLength, c->stiffness);
                if (c->damping > 0.0f) DampConstraint(*c);
            }
            return;
        }
        for (int j = 0; j < count; ++j) {
            if (TConstraint* c = constraints.items[j].get()) {
                f(*c->m[0], *c->m[1], c->restLength, c->stiffness);
            }
        }
    }

    void AfterFlush(TPhysics& w) {
        if (extras_) BreakAndPress(w, broken_);
    }
    void AfterStep() {
        if (!broken_.empty()) FreeBroken(broken_);
    }

    /// Copies every active mass's numbers into its cell.
    void Refresh(const TPhysics& w) const {
        if (!w.gridon) return;
        const int count = masses.count;
        for (int j = 0; j < count; ++j) {
            if (TMass* m = masses.items[j].get()) GridRefresh(*m, w);
        }
        step.copiesStale = false;
    }

    void BeforeMass() const {
        if (HookAny()) step.copiesStale = true;  // the box's events run the hooks
    }

    template <class F>
    void WithMass(int, F f) const {
        f(*cur_);
    }

    bool Untrusted() const { return HookAny() || step.copiesStale; }

    /// The walk of the neighbour cells reading the masses themselves: a hook runs
    /// during it and may move anything or register masses anew. Which costs the
    /// cells' entries, not every mass in the world.
    void WalkMasses(TPhysics& w, int, int gx, int gy) const {
        TMass& m = *cur_;
        ForNeighbourCells(w, gx, gy, [&](GridCell& cell) {
            const float group = m.colGroup;
            step.walking = true;
            for (int e = 0; e < cell.size; ++e) {
                TMass* o = CellWho(cell)[e];
                if (!o) continue;
                const float g = o->colGroup;
                if (g != 0.0f && g != group) CollideMasses(m, *o);
            }
            step.walking = false;
        });
        step.copiesStale = true;
    }

    bool Skips(const GridCell&, int) const { return false; }

    bool Touch(GridCell& cell, int e, int) const {
        TMass& m = *cur_;
        TMass& o = *CellWho(cell)[e];
        const float g = o.colGroup;  // a foreign entry's copy says nothing
        if (g == 0.0f || g == m.colGroup || !CollideMasses(m, o)) return false;
        GridMoved(m);
        GridMoved(o);
        return true;
    }

    /// The all-pairs test reads the masses themselves, as they are when the run is
    /// tested (code run by a contact may have changed any of them, this one too); the
    /// slots and the group are those of when the walk began.
    int LaterEnd() {
        count_ = masses.count;
        group_ = cur_->colGroup;
        return count_;
    }
    unsigned NearRun(int b, const Probe&) const {
        const Probe probe(cur_->posX, cur_->posY, cur_->radius, group_);
        float x[kAllRun], y[kAllRun], r[kAllRun], g[kAllRun];
        for (int q = 0; q < kAllRun; ++q) {
            const TMass* o = b + q < count_ ? masses.items[b + q].get() : nullptr;
            x[q] = o ? o->posX : 0.0f;
            y[q] = o ? o->posY : 0.0f;
            r[q] = o ? o->radius : 0.0f;
            g[q] = o ? o->colGroup : 0.0f;
        }
        unsigned near = 0;
        for (int q = 0; q < kAllRun; q += 4) {
            near |= static_cast<unsigned>(probe.Near(&x[q], &y[q], &r[q], &g[q])) << q;
        }
        return near;
    }
    bool TouchLater(int, int k) const { return CollideMasses(*cur_, *masses.items[k]); }

private:
    StepState& step;
    bool extras_ = false;
    std::vector<TConstraintPtr> broken_;
    TMass* cur_ = nullptr;
    int count_ = 0;
    float group_ = 0;
};

}  // namespace

void StepDirect(TPhysics& w, bool extras) {
    DirectStore store(w.internals->step, extras);
    RunStep(w, store);
}

}  // namespace sm::detail
