#pragma once
// The spatial grid's cells. A cell keeps its entries in registration order, each
// with a copy of what the neighbour test reads (position, radius, group), four to a
// cache line, so a walk over a cell reads a few lines instead of every mass.
//
// One storage block per cell, capacity entries (a multiple of 4):
//
//   lanes  [ x0..x3 | y0..y3 | r0..r3 | g0..g3 ] [ x4..x7 | ... ] ...  capacity/4 lines
//   slots  [ s0 s1 s2 ... ]      slot in the active-mass table, -1: not the table's
//   who    [ m0 m1 m2 ... ]      the masses, null in holes
//
// Entry e is lane e & 3 of line e >> 2, slots[e] and who[e]. A hole has group 0, so
// the neighbour test turns it away without reading who.
//
// An entry's slot is -1 for a mass the table does not hold (a caller may register
// any mass through AddToGrid). Such a foreign entry's copy is at (0, 0) with an
// infinite radius and a group that is no number: it passes the neighbour test for
// every probe whose numbers are finite, so the walk always looks at the mass itself.
#include <cmath>
#include <limits>
#include <new>

#include "internal/world_internals.h"
#include "mass.h"
#include "physics.h"

namespace sm::detail {

/// Four entries of a cell: a copy of what the neighbour test reads of each mass,
/// one cache line.
struct alignas(64) GridLanes {
    float x[4], y[4], r[4], g[4];
};

/// How far the copies of a cell reach, kept by the packed step for the pass
/// numbered `pass` (step_packed.cpp), in the cell's stepData: beside its size and
/// storage pointer, so that passing a cell by reads no line of its own.
struct CellReach {
    uint32_t pass;
    float minX, maxX, minY, maxY;
};
static_assert(sizeof(CellReach) <= sizeof(GridCell::stepData), "the cell's room for the step");

/// The reach record every cell holds from its construction.
inline CellReach& ReachOf(GridCell& cell) {
    return *std::launder(reinterpret_cast<CellReach*>(cell.stepData));
}
inline const CellReach& ReachOf(const GridCell& cell) {
    return *std::launder(reinterpret_cast<const CellReach*>(cell.stepData));
}

inline int* CellSlots(const GridCell& cell) {
    return reinterpret_cast<int*>(cell.lanes + static_cast<unsigned>(cell.capacity) / 4);
}
inline TMass** CellWho(const GridCell& cell) {
    return reinterpret_cast<TMass**>(CellSlots(cell) + cell.capacity);
}

/// Room for one more entry at the end of a cell, and fewer lanes to test: holes are
/// squeezed out once they fill a block and a quarter of the cell; otherwise the
/// storage doubles (only doubles while walking).
void GridMakeRoom(WorldInternals& in, GridCell& cell);

/// Gives back storage of a few cells (the whole grid every MAX_GRID calls): a cell
/// whose entries fill a quarter of its room or less is halved until they fill more
/// (it doubles only when full, so a cell's load must halve twice between the two),
/// and an empty cell outside the grid in use gives back all. Called once per step,
/// outside any walk; entries keep their order, so no result changes.
void GridTrim(TPhysics& w);

/// Grid column or row of a coordinate: the grid starts at world 0 whatever the box,
/// and everything beyond either end lands in the first or last cell.
inline int GridCoord(float pos, float ratio, int size) {
    // The floor of v, clamped; written without floor, which is a library call on
    // plain x86-64. floor(v) > 0 exactly when v >= 1, floor(v) >= n exactly when
    // v >= n for a whole n, and in between truncation is the floor.
    const float v = pos * ratio;
    if (!(v >= 1.0f)) return 0;  // NaN included
    if (v >= static_cast<float>(size - 1)) return size - 1;
    return static_cast<int>(v);
}

inline void CellStore(GridCell& cell, int e, float x, float y, float r, float g) {
    GridLanes& l = cell.lanes[e >> 2];
    const int k = e & 3;
    l.x[k] = x;
    l.y[k] = y;
    l.r[k] = r;
    l.g[k] = g;
}

inline void CellMoved(GridCell& cell, int e, float x, float y) {
    GridLanes& l = cell.lanes[e >> 2];
    l.x[e & 3] = x;
    l.y[e & 3] = y;
}

/// Appends an entry and returns its place.
inline int CellAppend(WorldInternals& in, GridCell& cell, TMass* who, int slot, float x, float y,
                      float r, float g) {
    if (cell.size == cell.capacity || (cell.holes >= 4 && cell.holes * 4 >= cell.size)) {
        GridMakeRoom(in, cell);
    }
    const int e = cell.size++;
    CellWho(cell)[e] = who;
    CellSlots(cell)[e] = slot;
    if (slot < 0) {
        ++in.gridForeign;
        CellStore(cell, e, 0.0f, 0.0f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN());
    } else {
        CellStore(cell, e, x, y, r, g);
    }
    return e;
}

/// Copies entry from over entry to (copy, slot, mass) and tells the mass, or the
/// step's packed record of it, where its registration now is.
inline void CellShift(WorldInternals& in, GridCell& cell, int from, int to) {
    const GridLanes& l = cell.lanes[from >> 2];
    const int k = from & 3;
    CellStore(cell, to, l.x[k], l.y[k], l.r[k], l.g[k]);
    const int slot = CellSlots(cell)[to] = CellSlots(cell)[from];
    TMass* m = CellWho(cell)[to] = CellWho(cell)[from];
    if (in.step.packedEntry && slot >= 0) {
        in.step.packedEntry[slot] = to;
    } else if (m) {
        m->gridSlot = to;
        ++in.gridEdits;
    }
}

/// Entries after which a re-registered mass slides the rest down instead of
/// leaving a hole.
constexpr int kSlideLimit = 4;

/// Moves entry e to the end of its cell by sliding the few entries after it down one
/// place: the others keep their order and no hole is left. The caller stores the
/// moved entry's copy.
inline void CellToEnd(WorldInternals& in, GridCell& cell, int e) {
    const int slot = CellSlots(cell)[e];
    TMass* mass = CellWho(cell)[e];
    const int last = cell.size - 1;
    for (int k = e; k < last; ++k) CellShift(in, cell, k + 1, k);
    CellSlots(cell)[last] = slot;
    CellWho(cell)[last] = mass;
}

/// Leaves a hole at entry e (group 0: the neighbour test turns it away).
inline void CellRemove(WorldInternals& in, GridCell& cell, int e) {
    if (CellSlots(cell)[e] < 0) --in.gridForeign;
    CellWho(cell)[e] = nullptr;
    CellSlots(cell)[e] = -1;
    cell.lanes[e >> 2].g[e & 3] = 0.0f;
    if (e == cell.size - 1) {
        --cell.size;
        while (cell.size > 0 && !CellWho(cell)[cell.size - 1]) {
            --cell.size;
            --cell.holes;
        }
    } else {
        ++cell.holes;
    }
}

}  // namespace sm::detail
