#pragma once
/// The world: settings, the simulation step, the view transform, and the
/// library-wide state (slot tables, automatic collision groups).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "slot_table.h"

namespace sm {

class TPhysics;
class TMass;
class TConstraint;
class TBody;
class TZone;
class TQuadTree;
class TColEvent;
class TAdvBody;
class TRig;
struct TQueryHit;

using TObject = Object;
using TPhysicsPtr = std::shared_ptr<TPhysics>;
using TMassPtr = std::shared_ptr<TMass>;
using TConstraintPtr = std::shared_ptr<TConstraint>;
using TBodyPtr = std::shared_ptr<TBody>;
using TZonePtr = std::shared_ptr<TZone>;
using TQuadTreePtr = std::shared_ptr<TQuadTree>;
using TColEventPtr = std::shared_ptr<TColEvent>;
using TAdvBodyPtr = std::shared_ptr<TAdvBody>;
using TRigPtr = std::shared_ptr<TRig>;
/// A shared array of 32-bit reals (vertex arrays: x0, y0, x1, y1, ...).
using FloatArray = std::shared_ptr<std::vector<float>>;

/// The largest number of grid cells along one axis.
constexpr int MAX_GRID = 128;

namespace detail {
struct GridLanes;
struct WorldInternals;
}  // namespace detail

/// One cell of the spatial grid: its masses in registration order (`Masses`). A
/// mass that leaves leaves a hole that is squeezed out later; the last entry is
/// never a hole. Its storage is the library's own (see grid.h).
struct GridCell {
    detail::GridLanes* lanes = nullptr;  // the storage block
    int size = 0;                        // entries in use, holes included
    int holes = 0;
    int capacity = 0;
    /// Room for the step's own record of the cell, kept beside the fields above so
    /// that a walk reads one line per cell; its layout is the library's (grid.h).
    alignas(4) unsigned char stepData[20];

    GridCell();
    GridCell(const GridCell&) = delete;
    GridCell& operator=(const GridCell&) = delete;
    ~GridCell();

    /// The registered masses, front to back.
    std::vector<TMass*> Masses() const;
};

/// The last step's time per phase in milliseconds (TPhysics::SetProfiling), indexed
/// by Phase. The phases cover the step without gaps: they add up to TOTAL. A phase
/// the solver that ran does not have reads 0; for the exact step those are PAIRS,
/// COLOUR and ZONES (it finds its pairs and meets the zones inside its mass pass,
/// which CONTACTS times).
struct TStepProfile {
    /// The parts a step is timed in.
    enum Phase {
        /// Verlet integration and the grid's registrations; the copy of the masses
        /// the step works on
        INTEGRATE,
        /// batched: the pairs within reach, found (and coloured) by cells
        PAIRS,
        /// batched: the constraints coloured and put in the step's order
        COLOUR,
        /// every iteration's constraint pass (with breaks and the gas)
        CONSTRAINTS,
        /// every iteration's contacts: exact, the mass pass (box, zones, masses);
        /// batched, the pair sweeps
        CONTACTS,
        /// batched: the box and the zones
        ZONES,
        /// last step's events flushed; batched: this step's pair events raised
        EVENTS,
        /// the copy written back to the masses, and the step's close
        WRITE_BACK,
        /// the whole of TPhysics::Update
        TOTAL,
        PHASES
    };
    /// Milliseconds per phase.
    float ms[PHASES] = {};
    /// The solver that ran the step (the batched one hands some steps to the exact one).
    int solver = 0;
    /// The phase's name ("integrate", "pairs", ...), or "" for another number.
    static const char* Name(int phase);
};

/// The world. All operations are class-level and act on currentWorld.
class TPhysics : public Object {
public:
    float boundsMaxX = 0, boundsMaxY = 0, boundsMinX = 0, boundsMinY = 0;
    float friction = 0;
    float gravityX = 0, gravityY = 0;
    int i = 0;
    int gridon = 0;
    int solver = 0, threads = 1;  // SetSolver, SetThreads
    GridCell shiftgrid[MAX_GRID][MAX_GRID];
    int gridsize = 0;
    float ratiox = 0, ratioy = 0;
    float drawOffsetX = 0, drawOffsetY = 0;
    float drawScale = 1;
    float centerX = 0, centerY = 0;
    float drawRot = 0;
    float drawIX = 1, drawIY = 0, drawJX = 0, drawJY = 1;
    /// Identity of this world's grid; a mass registered under another value holds a
    /// stale registration of a discarded world and must not touch its cells.
    uint64_t generation = 0;
    /// What the step keeps between calls (its caches, its worker threads); the
    /// library's own, made and destroyed with the world.
    std::unique_ptr<detail::WorldInternals> internals;

    TPhysics();
    ~TPhysics() override;
    TPhysics(const TPhysics&) = delete;
    TPhysics& operator=(const TPhysics&) = delete;

    /// A new current world; note the order: vertical gravity before horizontal.
    static TPhysicsPtr Create(float width, float height, float gravityY, float gravityX,
                              int iterations);
    static int Free();
    static int SetGravity(float x, float y);
    static int SetIterations(int n);
    static int SetBounds(float x1, float y1, float x2, float y2);
    static int GetBounds(float& minX, float& minY, float& maxX, float& maxY);
    static int SetFriction(float f);
    static int UseShiftedGrid(int flag);
    static int SetGridSize(int n);
    /// One simulation step.
    static int Update();

    /// Solvers of the step. SOLVER_EXACT (the default) solves every constraint and
    /// contact in one fixed order, each starting from where the one before left its
    /// masses. SOLVER_BATCHED solves the same model (integration, box, zones, contacts
    /// with friction, constraints with their stiffness, the same iterations, an event
    /// for every contact, merged per pair) in colours of constraints and contacts that
    /// share no mass, eight or four at a time and on SetThreads threads: faster on large worlds,
    /// with other bits than the exact order but the same bits run to run and for any
    /// number of threads. Its pairs of masses are found once a step, after the first
    /// constraint pass, by cells of its own (whatever the grid's size): those within
    /// the largest radius of touching; a pair that drifts farther apart and has not
    /// touched is dropped for the rest of the step. Its events come in its own order:
    /// the box's as they happen, then one per pair of masses that touched, its
    /// contacts merged as the event mode merges them. A step during which code of the
    /// caller's may run (a hook on the collision-event id, a zone response, a zone of
    /// the caller's own class), or whose grid holds a mass the active-mass table does
    /// not, runs wholly in the exact order; so does a step of a world that uses
    /// damping, break stress (TConstraint) or a gas (TAdvBody::SetPressure).
    enum { SOLVER_EXACT = 0, SOLVER_BATCHED = 1 };
    /// Sets the current world's solver (another value is taken as SOLVER_EXACT).
    static int SetSolver(int solver);
    static int GetSolver();
    /// Threads the batched solver runs on, the calling one included (1 to 64); with 1
    /// no thread is started.
    static int SetThreads(int n);
    static int GetThreads();

    /// Turns the timing of the step's phases on (non-zero) or off (the default),
    /// clearing the last profile. Off, it costs a step no clock read; on or off, the
    /// step's results are the same bits.
    static int SetProfiling(int on);
    /// 1 while profiling is on, else 0.
    static int GetProfiling();
    /// The last step's phases while profiling is on; all 0 when it is off.
    static TStepProfile GetStepProfile();
    /// One phase of it (a TStepProfile::Phase), 0 for another number.
    static float GetPhaseTime(int phase);

    /// Sleeping, off (0) by default. On, masses joined by active constraints or
    /// touching in a step form islands; an island whose every mass has moved less
    /// than the sleep speed in each of the last sleep-steps steps (a frozen mass
    /// counts as still) falls asleep: it is not integrated, its constraints not
    /// relaxed, its pairs with other asleep masses not tested and raise no contact
    /// event, and it keeps its position bits and its grid registration. It wakes,
    /// whole, when an awake mass touches it, when the caller moves, positions, sets
    /// the velocity of, freezes or thaws one of its masses or changes one of its
    /// constraints, or changes gravity, the box or the iterations. Off, the step is
    /// the same bits as without it; turning it off wakes every mass.
    static int SetSleep(int on);
    static int GetSleep();
    /// The speed (units per step) below which a mass counts as still; 0.02 by default.
    static int SetSleepSpeed(float unitsPerStep);
    static float GetSleepSpeed();
    /// The still steps in a row after which an island falls asleep; 60 by default.
    static int SetSleepSteps(int steps);
    static int GetSleepSteps();
    /// Active masses that are not asleep.
    static int AwakeMassCount();

    /// Continuous collision on (non-zero) or off (the default). On, a mass whose
    /// motion in a step is longer than half its radius is swept from where the step
    /// began against the zones and put back at the first outline its centre would
    /// have crossed, the zone's response applied there; and two masses whose centres
    /// passed each other within the step are put back where they first touched, their
    /// closing motion taken off. Off, the step is as without it, bit for bit.
    static int SetContinuous(int on);
    /// 1 while continuous collision is on, else 0.
    static int GetContinuous();

    // Queries (query.h): they never change the world.
    /// The closest hit of a ray (radius 0) or a thick ray (radius > 0: a moving
    /// circle) from (x1, y1) to (x2, y2): 1 with hit filled, or 0.
    static int RayCast(float x1, float y1, float x2, float y2, float radius, int group,
                       TQueryHit& hit);
    /// Every object the ray hits, once each, in no promised order; fn returns the
    /// fraction to clip the ray to (0 stops, 1 goes on unclipped, the hit's own
    /// fraction keeps only closer hits). The number of hits reported.
    static int RayCastAll(float x1, float y1, float x2, float y2, float radius, int group,
                          const std::function<float(const TQueryHit&)>& fn);
    /// The nearest mass or zone surface within maxDistance of (x, y) (the smallest
    /// signed distance: inside a solid wins): 1 with hit filled, or 0.
    static int QueryPoint(float x, float y, float maxDistance, int group, TQueryHit& hit);
    /// Every mass whose circle and every zone whose solid region overlaps the box
    /// (corners in any order); fn returns 0 to stop. The number reported.
    static int QueryBox(float x1, float y1, float x2, float y2, int group,
                        const std::function<int(const TQueryHit&)>& fn);

    // View transform and world-space drawing.
    static int SetDrawCoords(float x, float y);
    static int SetDrawZoom(float z);
    static int SetDrawRotation(float degrees);
    static int UpdateTransform();
    static float ScreenX(float x, float y);
    static float ScreenY(float x, float y);
    static float SimX(float sx, float sy);
    static float SimY(float sx, float sy);
    static float MouseX();
    static float MouseY();
    static int DrawImage(const Image& image, float x, float y, int frame);
    static int DrawPoly(const std::vector<float>& xy, float x, float y);
    static int DrawLine(float x1, float y1, float x2, float y2);
    static int DrawOval(float x, float y, float w, float h);
    static int DrawRect(float x, float y, float w, float h);
};

/// The current world, or null.
extern TPhysicsPtr currentWorld;

/// Active masses, constraints and zones; the advanced-body registry.
extern SlotTable<TMass> masses;
extern SlotTable<TConstraint> constraints;
extern SlotTable<TZone> zones;
extern SlotTable<TAdvBody> advBodies;

/// The next automatic collision group (-2, -3, ...), shared by masses and zones.
extern int nextColGroup;
/// Hands out the next automatic group.
int TakeAutoColGroup();

/// Library start-up: host services and the collision-event state. Runs once; later
/// calls do nothing.
void LibraryStart();

}  // namespace sm
