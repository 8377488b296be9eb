// Storage of the spatial grid's cells.
#include "grid.h"

#include <cstring>

#include "mass.h"

namespace sm {

namespace detail {

int* gridPackedEntry = nullptr;
bool gridWalking = false;
int gridForeign = 0;

namespace {

/// One block of storage per cell: the lane blocks, then the slots, then the masses,
/// so that a walk and a removal read neighbouring lines.
size_t StorageBytes(int capacity) {
    const auto c = static_cast<size_t>(capacity);
    return sizeof(GridLanes) * (c / 4) + sizeof(int) * c + sizeof(TMass*) * c;
}

void FreeStorage(GridCell& cell) {
    if (cell.lanes) ::operator delete(cell.lanes, std::align_val_t(alignof(GridLanes)));
}

void Resize(GridCell& cell, int capacity) {
    void* raw = ::operator new(StorageBytes(capacity), std::align_val_t(alignof(GridLanes)));
    std::memset(raw, 0, StorageBytes(capacity));
    GridCell grown;
    grown.lanes = static_cast<GridLanes*>(raw);
    grown.capacity = capacity;
    if (cell.size > 0) {
        const auto n = static_cast<size_t>(cell.size);
        std::memcpy(grown.lanes, cell.lanes,
                    sizeof(GridLanes) * static_cast<size_t>(cell.capacity / 4));
        std::memcpy(grown.Slots(), cell.Slots(), sizeof(int) * n);
        std::memcpy(grown.Who(), cell.Who(), sizeof(TMass*) * n);
    }
    FreeStorage(cell);
    cell.lanes = grown.lanes;
    cell.capacity = capacity;
    grown.lanes = nullptr;
}

/// Moves the entries to the front, in order, and clears what is left behind.
void Squeeze(GridCell& cell) {
    int to = 0;
    for (int from = 0; from < cell.size; ++from) {
        if (!cell.Who()[from]) continue;
        if (from != to) CellShift(cell, from, to);
        ++to;
    }
    for (int e = to; e < cell.size; ++e) {
        cell.Who()[e] = nullptr;
        cell.lanes[e >> 2].g[e & 3] = 0.0f;
    }
    cell.size = to;
    cell.holes = 0;
}

}  // namespace

void GridMakeRoom(GridCell& cell) {
    if (!gridWalking && cell.holes > 0 && cell.holes * 4 >= cell.size) {
        Squeeze(cell);
    } else if (cell.size == cell.capacity) {
        Resize(cell, cell.capacity ? cell.capacity * 2 : 4);
    }
}

}  // namespace detail

GridCell::~GridCell() {
    detail::FreeStorage(*this);
}

std::vector<TMass*> GridCell::Masses() const {
    std::vector<TMass*> out;
    TMass* const* who = Who();
    for (int e = 0; e < size; ++e) {
        if (who[e]) out.push_back(who[e]);
    }
    return out;
}

}  // namespace sm
