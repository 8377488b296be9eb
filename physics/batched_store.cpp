// The batched step's store of the masses (mass_store.h): packed by slot at the start
// of the step, sorted into the step's order once the pairs are found, written back
// with their grid registrations at the end.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "internal/batched.h"

namespace sm::detail {

void PackMasses(const TPhysics& w, BatchedState& s) {
    const int n = s.n = masses.count;
    // Where each mass is registered, for the write-back (nothing but the step touches
    // a registration during it): as the last write-back left it where that still
    // holds and the slot holds the same mass, read from the mass otherwise.
    const bool kept = w.internals->gridEdits == s.editsSeen && static_cast<int>(s.obj.size()) == n;
    s.cellWas.resize(static_cast<size_t>(n));
    s.entryWas.resize(static_cast<size_t>(n));
    s.obj.resize(static_cast<size_t>(n));
    s.group.resize(static_cast<size_t>(n));
    // Whether a constraint's shares may have changed since last step: the points still
    // hold last step's masses and frozen states.
    std::atomic<bool> propsSame{static_cast<int>(s.pt.size()) == n};
    s.pt.resize(static_cast<size_t>(n));
    std::mutex merge;
    float radiusMax = 0.0f;
    ForRanges(s.pool, n, 16, [&](int begin, int end) {
        bool same = true;
        float rmax = 0.0f;
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(masses.items[j + kAheadObject].get());
            TMass* m = masses.items[j].get();
            const bool known = kept && s.obj[j] == m;
            s.obj[j] = m;
            if (!known) s.cellWas[j] = nullptr;
            HotMass& q = s.pt[j];
            if (!m) {  // an empty slot counts as frozen
                same = same && q.frozen == 1.0f;
                q = {0, 0, 0, 0, 0, 0, 0, 1};
                s.group[j] = 0.0f;
                continue;
            }
            const HotMass h = PackMass(*m);
            same = same && q.mass == h.mass && q.frozen == h.frozen;
            rmax = std::max(rmax, h.radius);  // a radius that is no number stays out, as in the box
            q = h;
            s.group[j] = m->colGroup;
            if (known) continue;
            // The cell is emptied by the write-back; no place in it counts as kept (the
            // entry may name the mass under another slot).
            if (GridCell* was = RegisteredCell(*m, w)) {
                s.cellWas[j] = was;
                s.entryWas[j] = -1;
            }
        }
        if (!same) propsSame.store(false, std::memory_order_relaxed);
        std::lock_guard<std::mutex> lock(merge);  // the same whatever the order
        radiusMax = std::max(radiusMax, rmax);
    });
    s.propsSame = propsSame.load();
    s.radiusMax = radiusMax;
}

/// The step's order: the masses that meet others cell after cell (s.cellOf, whose
/// cells start at s.cellStart), then the rest in slot order. The search reads its own
/// copies of what it tests, padded with entries that are never near (a position that
/// is no number).
void SortMasses(BatchedState& s, int meeting) {
    const int n = s.n;
    s.sorted.resize(static_cast<size_t>(n));
    s.rank.resize(static_cast<size_t>(n));
    s.sp.resize(static_cast<size_t>(n));
    s.sobj.resize(static_cast<size_t>(n));
    for (auto* v : {&s.sx, &s.sy, &s.sr, &s.sg}) v->resize(static_cast<size_t>(meeting) + 4);
    for (int e = meeting; e < meeting + 4; ++e) {
        s.sx[e] = s.sy[e] = NAN;
        s.sr[e] = s.sg[e] = 0.0f;
    }
    s.sf.resize(static_cast<size_t>(meeting));
    {
        std::vector<int>& next = s.tmp;
        next.assign(s.cellStart.begin(), s.cellStart.end() - 1);
        int rest = meeting;
        for (int j = 0; j < n; ++j) {
            const int e = s.cellOf[j] < 0 ? rest++ : next[s.cellOf[j]]++;
            s.sorted[e] = j;
            s.rank[j] = e;
        }
    }
    ForRanges(s.pool, n, 16, [&](int begin, int end) {
        for (int e = begin; e < end; ++e) {
            if (e + kAheadScattered < end) Prefetch(&s.pt[s.sorted[e + kAheadScattered]]);
            const int j = s.sorted[e];
            s.sp[e] = s.pt[j];
            s.sobj[e] = s.obj[j];
            if (e < meeting) {
                s.sx[e] = s.pt[j].posX;
                s.sy[e] = s.pt[j].posY;
                s.sr[e] = s.pt[j].radius;
                s.sg[e] = s.group[j];
                s.sf[e] = s.pt[j].frozen != 0.0f;
            }
        }
    });
}

/// Each mass's motion back to it, and every active mass registered in the cell of
/// its position, the cells listing their masses in slot order (as the exact step
/// leaves them). Every entry of the cells is an active mass's (the step declines
/// otherwise), so the cells the masses were in are emptied and filled anew: the
/// entries' places handed out cell by cell in slot order, then the masses and their
/// entries written, side by side.
void WriteBack(TPhysics& w, BatchedState& s) {
    const GridCell* first = &w.shiftgrid[0][0];
    s.cellNow.resize(static_cast<size_t>(s.n));
    s.entry.resize(static_cast<size_t>(s.n));
    // The cells, by slot, found in the step's order: the points are read in turn and
    // the cells written apart (a store does not wait).
    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int e = begin; e < end; ++e) {
            const HotMass& h = s.sp[e];
            s.cellNow[s.sorted[e]] = s.sobj[e] ? &CellOf(w, h.posX, h.posY) : nullptr;
        }
    });
    // The places, cell by cell in slot order: each thread takes the cells of a run of
    // grid columns, all of them, so who takes which changes nothing.
    const int owners = s.pool.Size();
    const auto owner = [&](const GridCell* cell) {
        return static_cast<int>((cell - first) * owners / (MAX_GRID * MAX_GRID));
    };
    s.pool.For(owners, [&](int k) {
        // An emptied cell's old entries are made holes (group 0) as they were: the
        // exact step tests a cell's entries four at a time, past its end up to the
        // block's, so none may keep the copy of a mass once the cell ends before it.
        for (GridCell* was : s.cellWas) {
            if (!was || owner(was) != k) continue;
            for (int e = 0; e < was->size; ++e) was->lanes[e >> 2].g[e & 3] = 0.0f;
            was->size = was->holes = 0;
        }
        for (int j = 0; j < s.n; ++j) {
            GridCell* cell = s.cellNow[j];
            if (!cell || owner(cell) != k) continue;
            if (cell->size == cell->capacity) GridMakeRoom(*w.internals, *cell);
            s.entry[j] = cell->size++;
        }
    });
    // Each mass written once: its motion, and its registration where that changed (a
    // mass that keeps its cell and its place there only has its entry renewed, from
    // the step's own numbers; the mass itself is not read again).
    ForRanges(s.pool, s.n, 16, [&](int begin, int end) {
        for (int j = begin; j < end; ++j) {
            if (j + kAheadObject < end) PrefetchObject(s.obj[j + kAheadObject]);
            if (j + kAheadScattered < end) Prefetch(&s.sp[s.rank[j + kAheadScattered]]);
            GridCell* cell = s.cellNow[j];
            if (!cell) continue;
            const int e = s.entry[j];
            const HotMass& h = s.sp[s.rank[j]];
            TMass* m = s.obj[j];
            CopyMotion(h, *m);
            CellStore(*cell, e, h.posX, h.posY, h.radius, s.group[j]);
            // The same mass in the same slot keeping its place (as the last write-back
            // left it, nothing changed since): the entry already names it.
            if (cell == s.cellWas[j] && e == s.entryWas[j]) continue;
            CellWho(*cell)[e] = m;
            CellSlots(*cell)[e] = j;
            SetRegistration(*m, w, cell, e, cell == s.cellWas[j]);
        }
    });
    // Where the masses are registered now, for the next step.
    s.cellWas.swap(s.cellNow);
    s.entryWas.swap(s.entry);
    s.editsSeen = w.internals->gridEdits;
}

}  // namespace sm::detail
