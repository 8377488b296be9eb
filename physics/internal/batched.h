#pragma once
// The batched step's state and the parts of it that its files share. The step is
// split by concern:
//
//   batched_step.cpp     the step and its scheduling: which work runs in which order
//                        and on which thread (constraint groups, bands, colours,
//                        sweeps), the box and the zones, the events
//   batched_kernels.h    the kernels, once each over a lane type (lanes.h); their
//                        runs at 1 and 4 lanes in batched_kernels.cpp, at 8 (AVX) in
//                        batched_kernels_avx.cpp
//   batched_colour.cpp   the constraints: read, coloured in blocks, cached between steps
//   batched_pairs.cpp    the pairs of masses within reach: found by cells, coloured
//   batched_extras.cpp   breaks, damping and gas, for the worlds that use them
//   batched_store.cpp    the masses: packed, sorted into the step's order, written back
//                        with their grid registrations (mass_store.h)
//
// Where the numbers live during the step:
//
//   TMass objects --pack--> pt[slot]   HotMass records (mass_store.h)
//                  --sort--> sp[entry]  the same records in the step's order: the
//                                       masses that meet others cell after cell
//                                       (sorted[entry] = slot, rank[slot] = entry)
//   constraints ---------> cons: block after block of table order,   {a, b, restLength,
//                           each colour after colour                    stiffness, wA, wB}
//                           (blocks sharing no mass solved side by side; cached colouring)
//   near pairs ----------> bands of cell rows, each its pairs colour    {a, b, force, x, y}
//                           after colour, a run per colour (a and b entries of sp)
//
//         band 0  | c0 c1 c2 ... | band 1 | c0 c1 ... | band 2 | ...
//         even bands are solved side by side, then odd ones: a band's pairs
//         reach into the next band down only, so bands two apart share no mass
//
//   pt is the truth from the pack to the first constraint pass, sp from then to the
//   write-back at the end of the step; a zone's Collide works on the TMass, so sp is
//   stored into it before and loaded from it after.
#include <cstdint>
#include <vector>

#include "internal/batched_kernels.h"
#include "internal/mass_store.h"
#include "internal/physics_internal.h"
#include "internal/worker_pool.h"

namespace sm::detail {

/// How far apart (beyond touching) two masses may be, as a share of the largest
/// radius, and still make a pair: the pairs are found once a step, after the first
/// constraint pass, and a sweep moves masses far less than that, so pairs that come
/// to touch later are among them. After each sweep a pair farther apart than this is
/// dropped for the rest of the step (unless it touched), so the later sweeps work on
/// the pairs that touch or nearly do. Found this way the pairs leave fewer pairs
/// ending the step touching without their event than the exact order does; found
/// before the first constraint pass, twice the margin was needed for that.
constexpr float kReachShare = 1.0f;
/// Constraints in a block, in table order, at the least (a block runs on to where its
/// masses end, at most twice as far): a sixteenth of them, kBlockMin to kBlock, so
/// that a world of a few thousand still has blocks to share out between threads.
constexpr int kBlock = 2048;
constexpr int kBlockMin = 512;
/// Colours the greedy colouring hands out; a pair or constraint that finds all taken
/// goes to a last run solved one at a time.
constexpr int kColours = 64;

/// Constraints in blocks of about kBlock in table order (a body's constraints are mostly
/// neighbours there, and so are their masses), each block colour after colour: run
/// (block, c) is [start[block * (kColours + 1) + c], the next start). Blocks are
/// grouped so that the blocks of a group share no mass: group g is blocks
/// [groupStart[g], groupStart[g + 1]), solved side by side, the groups in turn.
struct Constraints {
    std::vector<int> start, groupStart;
    std::vector<int> slotA, slotB;  // the masses' slots
    std::vector<int> a, b;          // the same, then their entries in the step's order
    std::vector<float> rest, stiff, wA, wB;
    /// Each constraint's damping this step (batched_extras.cpp), read while `damped`.
    std::vector<float> damp;
    bool damped = false;
    // The colouring, kept while the constraints join the same slots in the same order.
    std::vector<uint64_t> key;  // (a, b) by table order
    std::vector<int> order;     // table order -> colour order
    bool dense = false;         // no empty table slots: key j is table slot j's

    ConstraintRun Run() const {
        return {a.data(), b.data(), rest.data(), stiff.data(), wA.data(), wB.data()};
    }
};

/// Bands a step's pairs are cut into, of about as many masses each: enough that
/// the bands of a parity share out evenly between threads.
constexpr int kBandsWanted = 16;

/// One band of cell rows: its pairs colour after colour. Run c holds the pairs
/// [start[c], live[c]): all those found at first; each sweep closes up a run over
/// the pairs it keeps (near, or touched this step), so live[c] only falls. The
/// arrays have room for four past the last pair: the lanes read whole groups.
struct Band {
    int rowBegin = 0, rowEnd = 0;
    int start[kColours + 1] = {};
    int live[kColours + 1] = {};
    std::vector<int> a, b;
    // The pair's contacts so far this step, merged as the events merge them: the
    // overlaps summed (or the last one kept, with `replace`; 0: none yet) and the
    // last point. Raised once, at the end of the step.
    std::vector<float> force, x, y;
    std::vector<float> rs;  // the sum of the pair's radii (fixed through the step)
    std::vector<int> near;  // scratch of a sweep: the pairs of a run that may touch
    // At the end of the step: how many of its pairs touched, and where their events go.
    int hits = 0;
    StepContactRecord* into = nullptr;
    // Scratch of the search: pairs in found order, (first << 32 | second), and their
    // colours.
    std::vector<uint64_t> found;
    std::vector<uint8_t> colour;

    PairRun Run() {
        return {a.data(), b.data(), force.data(), x.data(), y.data(), rs.data(), near.data()};
    }
};

struct Pairs {
    std::vector<Band> bands;
    int count = 0;         // bands in use this step
    bool replace = false;  // the event mode keeps a pair's last contact
    float keep = 0.0f;     // reach beyond touching that keeps a pair for the next sweep
};

/// The batched step's state, kept from step to step by its world (WorldInternals).
struct BatchedState {
    WorkerPool pool;
    /// This step's kernel runs, widest first, the 1-lane one last.
    const KernelRuns* runs[3] = {};
    int n = 0;
    std::vector<HotMass> pt;
    std::vector<TMass*> obj;
    std::vector<float> group;  // by slot (the rest of a mass's numbers are in pt)
    Constraints cons;
    std::vector<uint64_t> key;      // this step's constraints, as read
    std::vector<uint64_t> seenKey;  // by table slot: the key it had last step
    bool propsSame = false;         // the masses' masses and frozen states as last step
    float radiusMax = 0.0f;         // the largest radius of a mass this step (0 for none)
    std::vector<float> rest, stiff;
    Pairs pairs;
    // The step's order of the masses (those that meet others cell after cell, then
    // the rest): sorted[e] is the slot of entry e, rank[slot] its entry; sp holds the
    // points in that order, and the step solves there.
    std::vector<int> cellOf, cellStart, sorted, rank;
    std::vector<uint8_t> meets;  // by slot: takes part in mass-against-mass contacts
    /// A piece's box contacts, on lines of its own: the threads add to theirs side by side.
    struct alignas(64) BoxContacts {
        std::vector<StepContactRecord> list;
        std::vector<int> near;  // the piece's points beyond a wall, found in lanes
    };
    std::vector<BoxContacts> boxContacts;  // by piece of the box pass
    std::vector<int> escaped;              // the masses whose centre ends beyond a wall
    std::vector<HotMass> sp;
    std::vector<TMass*> sobj;  // the masses in the step's order
    std::vector<float> sx, sy, sr, sg;
    std::vector<uint8_t> sf;           // frozen
    std::vector<uint64_t> colourUsed;  // per entry: colours taken
    // The write-back's registrations, by slot: the cell a mass was in and the one it
    // goes to, and its place there. Those it made are kept for the next step, good
    // while no registration has changed since (gridEdits).
    std::vector<GridCell*> cellWas, cellNow;
    std::vector<int> entryWas, entry;
    uint64_t editsSeen = ~0ull;
    std::vector<int> colourOf, blockOf, tmp;
    /// The constraints broken this step, freed at its end; the gas's scratch.
    std::vector<TConstraintPtr> broken;
    std::vector<HotMass*> outline;
    std::vector<double> push;
};

/// Objects fetched ahead of their turn in a walk over a table: the walk is bound by
/// how many fetches are in flight, not by the work per object.
constexpr int kAheadObject = 48;
/// The same for a walk that reads a table of the step's own out of order.
constexpr int kAheadScattered = 16;

inline void Prefetch(const void* p) {
    __builtin_prefetch(p);
}

/// The first two lines of a library object: the fields the step reads of a mass or
/// a constraint straddle them.
inline void PrefetchObject(const void* p) {
    if (!p) return;  // an empty slot
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char*>(p) + 64);
}

/// The first colour neither side has taken (kColours when all are), taken for both.
inline int TakeColour(uint64_t& usedA, uint64_t& usedB) {
    const uint64_t taken = usedA | usedB;
    if (taken == ~0ull) return kColours;
    const int col = __builtin_ctzll(~taken);
    usedA |= 1ull << col;
    usedB |= 1ull << col;
    return col;
}

// batched_store.cpp
/// Copies every active mass into s.pt, by slot, with where it is registered.
void PackMasses(const TPhysics& w, BatchedState& s);
/// Sorts the masses into the step's order (s.sp), cell after cell of the search.
void SortMasses(BatchedState& s, int meeting);
/// Writes each mass's motion back and registers every active mass in the cell of its
/// position, the cells listing their masses in slot order.
void WriteBack(TPhysics& w, BatchedState& s);

// batched_colour.cpp
/// Copies the active constraints in colour order; false when one joins a mass the
/// table does not hold.
bool PackConstraints(BatchedState& s);
/// The constraints' masses named by their entries in the step's order instead of
/// their slots.
void PlaceConstraints(BatchedState& s);

// batched_extras.cpp
/// After the integration, on pt by slot: breaks the constraints stretched past their
/// break stress (raising their events; each is neither relaxed nor damped again this
/// step), reads the dampings, and lets every gas push its outline, as the exact step
/// does (step_extras.h).
void BreakAndPressBatched(TPhysics& w, BatchedState& s);
/// The damping of constraints [i, end) (in colour order) of a colour, after their
/// relaxation.
void DampConstraints(HotMass* pt, const Constraints& c, int i, int end);
/// At the end of the step: frees the constraints broken in it.
void FreeBrokenBatched(BatchedState& s);

// batched_pairs.cpp
/// Every pair of masses that touch or are within the margin of touching, in an order
/// fixed by the positions alone, coloured, in bands of cell rows; the masses sorted
/// into the step's order.
void FindPairs(BatchedState& s);

}  // namespace sm::detail
