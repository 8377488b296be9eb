// Storage of the spatial grid's cells.
#include "internal/grid.h"

#include <cstring>

#include "mass.h"

namespace sm {

namespace detail {

namespace {

/// One block of storage per cell: the reach, the lane blocks, then the slots, then
/// the masses, so that a walk and a removal read neighbouring lines.
size_t StorageBytes(int capacity) {
    const auto c = static_cast<size_t>(capacity);
    return sizeof(GridLanes) * (c / 4) + sizeof(int) * c + sizeof(TMass*) * c;
}

void FreeStorage(GridCell& cell) {
    if (cell.lanes) ::operator delete(cell.lanes, std::align_val_t(alignof(GridLanes)));
}

/// New storage of capacity entries (at least the cell's size, a multiple of 4).
void Resize(GridCell& cell, int capacity) {
    void* raw = ::operator new(StorageBytes(capacity), std::align_val_t(alignof(GridLanes)));
    std::memset(raw, 0, StorageBytes(capacity));
    GridCell grown;
    grown.lanes = static_cast<GridLanes*>(raw);
    grown.capacity = capacity;
    if (cell.size > 0) {
        const auto n = static_cast<size_t>(cell.size);
        std::memcpy(grown.lanes, cell.lanes, sizeof(GridLanes) * ((n + 3) / 4));
        std::memcpy(CellSlots(grown), CellSlots(cell), sizeof(int) * n);
        std::memcpy(CellWho(grown), CellWho(cell), sizeof(TMass*) * n);
    }
    FreeStorage(cell);
    cell.lanes = grown.lanes;
    cell.capacity = capacity;
    grown.lanes = nullptr;
}

/// Moves the entries to the front, in order, and clears what is left behind.
void Squeeze(WorldInternals& in, GridCell& cell) {
    int to = 0;
    for (int from = 0; from < cell.size; ++from) {
        if (!CellWho(cell)[from]) continue;
        if (from != to) CellShift(in, cell, from, to);
        ++to;
    }
    for (int e = to; e < cell.size; ++e) {
        CellWho(cell)[e] = nullptr;
        cell.lanes[e >> 2].g[e & 3] = 0.0f;
    }
    cell.size = to;
    cell.holes = 0;
}

/// Cells looked at per step: the whole grid every MAX_GRID steps.
constexpr int kTrimCells = MAX_GRID;
/// The least storage of a cell that has any: one block of four lanes.
constexpr int kLeastCapacity = 4;

void Trim(WorldInternals& in, GridCell& cell, bool inUse) {
    const int live = cell.size - cell.holes;
    int capacity = cell.capacity;
    while (capacity > kLeastCapacity && live * 4 <= capacity) capacity /= 2;
    if (live == 0 && !inUse) capacity = 0;
    if (capacity == cell.capacity) return;
    if (cell.holes > 0) Squeeze(in, cell);
    if (capacity > 0) {
        Resize(cell, capacity);
    } else {
        FreeStorage(cell);
        cell.lanes = nullptr;
        cell.capacity = 0;
        cell.size = 0;
    }
}

}  // namespace

void GridTrim(TPhysics& w) {
    WorldInternals& in = *w.internals;
    for (int k = 0; k < kTrimCells; ++k) {
        const int x = in.trimCursor / MAX_GRID, y = in.trimCursor % MAX_GRID;
        in.trimCursor = (in.trimCursor + 1) % (MAX_GRID * MAX_GRID);
        GridCell& cell = w.shiftgrid[x][y];
        if (cell.capacity > 0) Trim(in, cell, x < w.gridsize && y < w.gridsize);
    }
}

void GridMakeRoom(WorldInternals& in, GridCell& cell) {
    if (!in.step.walking && cell.holes > 0 && cell.holes * 4 >= cell.size) {
        Squeeze(in, cell);
    } else if (cell.size == cell.capacity) {
        Resize(cell, cell.capacity ? cell.capacity * 2 : 4);
    }
}

}  // namespace detail

GridCell::GridCell() {
    new (stepData) detail::CellReach{};
}

GridCell::~GridCell() {
    detail::FreeStorage(*this);
}

std::vector<TMass*> GridCell::Masses() const {
    std::vector<TMass*> out;
    TMass* const* who = detail::CellWho(*this);
    for (int e = 0; e < size; ++e) {
        if (who[e]) out.push_back(who[e]);
    }
    return out;
}

}  // namespace sm
