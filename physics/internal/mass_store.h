#pragma once
// What a step that works on a copy of the masses keeps of each one, and how the copy
// is made and written back: one record per mass (read and written by the step's hot
// loops), the mass's registration in the grid looked up when the step begins and
// written back with the motion at its end. The exact step's packed store
// (step_packed.cpp) and the batched step (batched_store.cpp) both work this way.
//
//   TMass --PackMass--> HotMass {posX, posY, oldPosX, oldPosY,    32 bytes: one fetch
//                                mass, radius, friction, frozen}  per mass
//   TMass <--WriteBackMass-- HotMass, and the cell and entry the step registered it in
#include "internal/grid.h"
#include "internal/hot_mass.h"
#include "mass.h"

namespace sm::detail {

/// Copies what the step moves of a mass (position and old position) from one store's
/// record to another's.
template <class From, class To>
inline void CopyMotion(const From& from, To& to) {
    to.posX = from.posX;
    to.posY = from.posY;
    to.oldPosX = from.oldPosX;
    to.oldPosY = from.oldPosY;
}

/// The record of a mass.
inline HotMass PackMass(const TMass& m) {
    return {m.posX, m.posY,   m.oldPosX,  m.oldPosY,
            m.mass, m.radius, m.friction, m.frozen ? 1.0f : 0.0f};
}

/// The cell of w's grid a position falls in.
inline GridCell& CellOf(TPhysics& w, float x, float y) {
    return w.shiftgrid[GridCoord(x, w.ratiox, w.gridsize)][GridCoord(y, w.ratioy, w.gridsize)];
}

/// The cell of w's grid m is registered in, or null (unregistered, or registered in a
/// world since replaced).
inline GridCell* RegisteredCell(const TMass& m, const TPhysics& w) {
    const GridCell* first = &w.shiftgrid[0][0];
    GridCell* cell = m.gridlink;
    if (!cell || m.gridWorld != w.generation) return nullptr;
    return cell >= first && cell < first + MAX_GRID * MAX_GRID ? cell : nullptr;
}

/// Tells m where the step registered it: entry `entry` of `cell` in w. The cell's
/// column and row are written unless the cell is the one m was in already.
inline void SetRegistration(TMass& m, const TPhysics& w, GridCell* cell, int entry, bool sameCell) {
    if (!sameCell) {
        const int at = static_cast<int>(cell - &w.shiftgrid[0][0]);
        m.gridx = at / MAX_GRID;
        m.gridy = at % MAX_GRID;
    }
    m.gridlink = cell;
    m.gridSlot = entry;
    m.gridWorld = w.generation;
}

}  // namespace sm::detail
