#pragma once
// What a world keeps for its step between calls, made and destroyed with the world
// (TPhysics::internals): nothing of the step lives in the process, so a world that
// replaces another starts as a fresh process would.
#include <cstdint>
#include <memory>
#include <vector>

#include "internal/step_clock.h"

namespace sm {
class TMass;
}

namespace sm::detail {

/// What the running step tells the grid and its own phases. Idle (all cleared)
/// between steps; code that runs during a step (a hook registering a mass anew, a
/// cell squeezed to make room) reads it to know what it may move.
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

/// Active-mass table sizes from which the exact step works on a packed copy of the
/// masses (a smaller world is stepped where it lies); the results are the same either
/// way. With the grid the copy pays once the masses outgrow the caches; without it the
/// all-pairs test reads the copy four masses at a time, which pays almost at once.
struct PackFrom {
    int grid = 1024;
    int allPairs = 32;
};

/// What the queries measured of the masses: the box they lie in, and with the grid,
/// how far they lie from the cells they are registered in and the masses no cell of
/// this world holds. Made anew by the first query after anything moved a mass or
/// changed the grid.
struct QueryIndex {
    // What it was measured for.
    uint64_t generation = 0, moves = ~0ull, edits = ~0ull;
    bool grid = false;
    int gridsize = 0;
    float ratiox = 0, ratioy = 0;
    // The measure. The box holds every mass that can be hit (a finite position, a
    // radius that is a number), its radius included; empty (min above max) for none.
    double minX = 0, minY = 0, maxX = -1, maxY = -1;
    double maxRadius = 0;
    double driftX = 0, driftY = 0;
    std::vector<TMass*> strays;
};

/// A mass as the sleeping's contact search reads it: position, radius, group, its
/// place among the awake masses (-1 asleep), its island, its hash cell.
struct SleepPoint {
    float x, y, r, group;
    int local, island;
    uint32_t key;
};

/// Sleeping (TPhysics::SetSleep): its settings, the asleep islands (the table slots
/// of their masses; a free island's list is empty) and the bookkeeping's scratch.
struct SleepState {
    bool on = false;
    float speed = 0.02f;
    int steps = 60;
    int asleep = 0;  // masses asleep
    std::vector<std::vector<int>> islands;
    std::vector<int> freeIslands;
    // Scratch of the bookkeeping after a step.
    std::vector<int> local, parent, awake, cellStart, order, wake;
    std::vector<unsigned char> still;
    std::vector<SleepPoint> points, sorted;
};

class PackedStore;
struct BatchedState;
struct PackedStoreDelete {
    void operator()(PackedStore* p) const;
};
struct BatchedStateDelete {
    void operator()(BatchedState* p) const;
};

struct WorldInternals {
    StepState step;
    /// Entries of masses the active-mass table does not hold in this world's cells.
    int gridForeign = 0;
    /// Counts the changes to masses' registrations (gridlink, gridSlot, gridWorld,
    /// gridx, gridy) made while this world is current by anything but the batched
    /// step, which keeps its own record of the registrations it made while this does
    /// not move.
    uint64_t gridEdits = 0;
    /// Whether an active constraint may have a damping or a break stress, or a
    /// registered body a gas (step_extras.h): set by whatever may make one so while the
    /// world is current (and by the world's making), cleared by a step that finds none.
    bool extrasMaybe = true;
    /// The next cell the grid's trim looks at.
    int trimCursor = 0;
    /// Where the exact step starts to work on its packed copy.
    PackFrom packFrom;
    /// Masses the batched step solves side by side: 8 (AVX lanes, where the machine
    /// has them, else 4; the default), 4 (SIMD lanes) or 1 (one at a time). All give
    /// the same bits.
    int lanes = 8;
    /// The exact step's packed copy and the batched step's state (with its worker
    /// threads), made by their first step.
    std::unique_ptr<PackedStore, PackedStoreDelete> packed;
    std::unique_ptr<BatchedState, BatchedStateDelete> batched;
    /// The queries' measure of the cells, and the count of the steps and the caller's
    /// moves of masses it is measured against.
    QueryIndex query;
    uint64_t massMoves = 0;
    /// The timing of the step's phases: whether it is on, the last step's.
    bool profiling = false;
    TStepProfile profile;
    StepClock clock;
    SleepState sleep;
    /// Continuous collision (TPhysics::SetContinuous), and where the masses began
    /// the running step (continuous.cpp).
    bool continuous = false;
    std::vector<float> sweepFrom;
    std::vector<const TMass*> sweepWho;
};

/// The running step's phase has ended (the step's clock, when profiling).
inline void Lap(WorldInternals& in, int phase) {
    in.clock.Lap(phase);
}

}  // namespace sm::detail
