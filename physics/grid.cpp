// Storage of the spatial grid's cells.
#include <algorithm>
#include <cstring>
#include <new>

#include "mass.h"
#include "physics_internal.h"

namespace sm {

namespace detail {

bool gridWalking = false;
bool gridCopiesStale = false;

namespace {

void Resize(GridCell& cell, int capacity) {
    auto* lanes = new GridLanes[static_cast<size_t>(capacity / 4)]();
    auto** who = new TMass*[static_cast<size_t>(capacity)]();
    if (cell.size > 0) {
        std::memcpy(lanes, cell.lanes, sizeof(GridLanes) * static_cast<size_t>(cell.capacity / 4));
        std::memcpy(who, cell.who, sizeof(TMass*) * static_cast<size_t>(cell.size));
    }
    delete[] cell.lanes;
    delete[] cell.who;
    cell.lanes = lanes;
    cell.who = who;
    cell.capacity = capacity;
}

/// Moves the registrations to the front, in order, and clears what is left behind.
void Squeeze(GridCell& cell) {
    int to = 0;
    for (int from = 0; from < cell.size; ++from) {
        TMass* m = cell.who[from];
        if (!m) continue;
        if (from != to) {
            cell.who[to] = m;
            GridLanes& a = cell.lanes[to >> 2];
            const GridLanes& b = cell.lanes[from >> 2];
            a.x[to & 3] = b.x[from & 3];
            a.y[to & 3] = b.y[from & 3];
            a.r[to & 3] = b.r[from & 3];
            a.g[to & 3] = b.g[from & 3];
            m->gridSlot = to;
        }
        ++to;
    }
    for (int k = to; k < cell.size; ++k) {
        cell.who[k] = nullptr;
        cell.lanes[k >> 2].g[k & 3] = 0.0f;
    }
    cell.size = to;
    cell.holes = 0;
}

}  // namespace

void GridMakeRoom(GridCell& cell) {
    if (!gridWalking && cell.holes * 2 >= cell.size && cell.holes > 0) {
        Squeeze(cell);
    } else {
        Resize(cell, cell.capacity ? cell.capacity * 2 : 4);
    }
}

}  // namespace detail

GridCell::~GridCell() {
    delete[] lanes;
    delete[] who;
}

std::vector<TMass*> GridCell::Masses() const {
    std::vector<TMass*> out;
    for (int k = 0; k < size; ++k) {
        if (who[k]) out.push_back(who[k]);
    }
    return out;
}

}  // namespace sm
