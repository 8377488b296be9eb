#pragma once
// What the running step tells the grid and its own phases. One object, idle (all
// cleared) between steps; code that runs during a step (a hook registering a mass
// anew, a cell squeezed to make room) reads it to know what it may move.
namespace sm::detail {

struct StepState {
    /// The packed store is running: its record of each table slot's entry in the
    /// grid, kept up to date when a cell is squeezed. Null otherwise.
    int* packedEntry = nullptr;
    /// A walk over the cells reads the masses themselves, and code outside the
    /// library may register masses in the middle of it: cells keep their entries in
    /// place (no squeeze, no slide).
    bool walking = false;
    /// Code outside the library (a collision-event hook, a zone response) may have
    /// moved masses behind the cells' copies: they are not trusted until the next
    /// pass makes them anew.
    bool copiesStale = false;
};

/// The state of the step that is running (idle between steps).
extern StepState step;

}  // namespace sm::detail
