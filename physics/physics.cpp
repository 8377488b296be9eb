#include "physics.h"

#include <algorithm>
#include <utility>

#include "col_event.h"
#include "internal/physics_internal.h"
#include "internal/sleep.h"
#include "internal/slot_table_impl.h"
#include "internal/world_internals.h"

namespace sm {

// Definition order matters at program exit: globals of one file are destroyed in
// reverse order, and discarding a table's objects may call back into the tables
// defined before it (an advanced body releases constraints, a constraint its
// masses, a mass its grid registration in currentWorld).
TPhysicsPtr currentWorld;
SlotTable<TMass> masses;
SlotTable<TConstraint> constraints;
SlotTable<TZone> zones;
SlotTable<TAdvBody> advBodies;

int nextColGroup = -2;

namespace {

// Destroyed just before the tables above (globals go in reverse order): from then on
// bodies and masses that a caller's own globals discard at program exit leave the
// tables and the grid alone.
bool tablesGone = false;
struct TablesGoneMark {
    ~TablesGoneMark() { tablesGone = true; }
} tablesGoneMark;

/// The most threads the batched solver runs on.
constexpr int kMaxThreads = 64;

uint64_t lastGeneration = 0;

/// Swaps fresh tables in before the old ones are dropped, so objects discarded with
/// them release into the fresh tables, where their slots are never found.
template <class T>
void ReplaceTable(SlotTable<T>& table, bool withSlots) {
    SlotTable<T> old = std::move(table);
    table = SlotTable<T>();
    if (withSlots) table.Reset();
}

}  // namespace

bool detail::TablesGone() {
    return tablesGone;
}

int TakeAutoColGroup() {
    return nextColGroup--;
}

void LibraryStart() {
    static bool started = false;
    if (started) return;
    started = true;
    HostStart();  // does nothing when the program has started the host itself
    ColEventStart();
}

TPhysics::TPhysics() : internals(std::make_unique<detail::WorldInternals>()) {}

TPhysics::~TPhysics() = default;

TPhysicsPtr TPhysics::Create(float width, float height, float gravityY, float gravityX,
                             int iterations) {
    if (colEventUnsettled) ColEventSettle();  // events of the old world take references
    auto w = std::make_shared<TPhysics>();
    w->drawScale = 1.0f;
    w->centerX = static_cast<float>(GfxWidth()) * 0.5f;
    w->centerY = static_cast<float>(GfxHeight()) * 0.5f;
    w->drawRot = 0;
    w->drawIX = static_cast<float>(CosDeg(w->drawRot) * w->drawScale);
    w->drawIY = static_cast<float>(-SinDeg(w->drawRot) * w->drawScale);
    w->drawJX = static_cast<float>(SinDeg(w->drawRot) * w->drawScale);
    w->drawJY = static_cast<float>(CosDeg(w->drawRot) * w->drawScale);
    w->generation = ++lastGeneration;

    // The old world stays alive until its tables are gone: masses discarded with
    // them see a stale registration and leave the old cells alone.
    TPhysicsPtr old = std::move(currentWorld);
    currentWorld = w;
    ReplaceTable(masses, true);
    ReplaceTable(constraints, true);
    ReplaceTable(zones, true);
    ReplaceTable(advBodies, true);

    w->boundsMinX = 0;
    w->boundsMinY = 0;
    w->boundsMaxX = width;
    w->boundsMaxY = height;
    w->gravityY = gravityY;
    w->gravityX = gravityX;
    w->i = iterations;
    w->friction = 1.0f;
    w->gridsize = 8;
    w->ratiox = 8.0f / width;
    w->ratioy = 8.0f / height;
    return w;
}

int TPhysics::Free() {
    if (colEventUnsettled) ColEventSettle();
    TPhysicsPtr w = std::move(currentWorld);
    if (!w) return 0;
    w->boundsMinX = w->boundsMinY = w->boundsMaxX = w->boundsMaxY = 0;
    w->gravityX = w->gravityY = 0;
    w->i = 0;
    w->friction = 0;
    ReplaceTable(masses, false);
    ReplaceTable(constraints, false);
    ReplaceTable(zones, false);
    return 0;
}

// With no world (before Create, after Free) the settings below do nothing, and
// GetBounds leaves its outputs as they were.

int TPhysics::SetGravity(float x, float y) {
    if (!currentWorld) return 0;
    if (x != currentWorld->gravityX || y != currentWorld->gravityY) detail::WakeAll();
    currentWorld->gravityX = x;
    currentWorld->gravityY = y;
    return 0;
}

int TPhysics::SetIterations(int n) {
    if (!currentWorld) return 0;
    if (n != currentWorld->i) detail::WakeAll();
    currentWorld->i = n;
    return 0;
}

int TPhysics::SetBounds(float x1, float y1, float x2, float y2) {
    if (!currentWorld) return 0;
    TPhysics& w = *currentWorld;
    const float minX = w.boundsMinX, minY = w.boundsMinY, maxX = w.boundsMaxX,
                maxY = w.boundsMaxY;
    w.boundsMinX = std::min(x1, x2);
    w.boundsMinY = std::min(y1, y2);
    w.boundsMaxX = std::max(x1, x2);
    w.boundsMaxY = std::max(y1, y2);
    if (w.boundsMinX != minX || w.boundsMinY != minY || w.boundsMaxX != maxX ||
        w.boundsMaxY != maxY)
        detail::WakeAll();  // a change of the box wakes every island
    return 0;
}

int TPhysics::GetBounds(float& minX, float& minY, float& maxX, float& maxY) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    minX = w.boundsMinX;
    minY = w.boundsMinY;
    maxX = w.boundsMaxX;
    maxY = w.boundsMaxY;
    return 0;
}

int TPhysics::SetFriction(float f) {
    if (!currentWorld) return 0;
    currentWorld->friction = f;
    return 0;
}

int TPhysics::UseShiftedGrid(int flag) {
    if (!currentWorld) return 0;
    currentWorld->gridon = flag;
    return 0;
}

int TPhysics::SetGridSize(int n) {
    if (!currentWorld) return 0;
    TPhysics& w = *currentWorld;
    w.gridsize = n < 8 ? 8 : (n > MAX_GRID ? MAX_GRID : n);
    w.ratiox = static_cast<float>(w.gridsize) / (w.boundsMaxX - w.boundsMinX);
    w.ratioy = static_cast<float>(w.gridsize) / (w.boundsMaxY - w.boundsMinY);
    return 0;
}

int TPhysics::SetSolver(int solver) {
    if (!currentWorld) return 0;
    currentWorld->solver = solver == SOLVER_BATCHED ? SOLVER_BATCHED : SOLVER_EXACT;
    return 0;
}

int TPhysics::GetSolver() {
    return currentWorld ? currentWorld->solver : SOLVER_EXACT;
}

int TPhysics::SetThreads(int n) {
    if (!currentWorld) return 0;
    currentWorld->threads = n < 1 ? 1 : (n > kMaxThreads ? kMaxThreads : n);
    return 0;
}

int TPhysics::GetThreads() {
    return currentWorld ? currentWorld->threads : 1;
}

int TPhysics::SetProfiling(int on) {
    if (!currentWorld) return 0;
    detail::WorldInternals& in = *currentWorld->internals;
    in.profiling = on != 0;
    in.profile = TStepProfile();
    return 0;
}

int TPhysics::GetProfiling() {
    return currentWorld && currentWorld->internals->profiling ? 1 : 0;
}

TStepProfile TPhysics::GetStepProfile() {
    if (!currentWorld || !currentWorld->internals->profiling) return TStepProfile();
    return currentWorld->internals->profile;
}

float TPhysics::GetPhaseTime(int phase) {
    if (phase < 0 || phase >= TStepProfile::PHASES) return 0;
    return GetStepProfile().ms[phase];
}

const char* TStepProfile::Name(int phase) {
    static const char* const names[PHASES] = {"integrate",   "pairs",      "colour",
                                              "constraints", "contacts",   "zones",
                                              "events",      "write-back", "total"};
    return phase >= 0 && phase < PHASES ? names[phase] : "";
}

}  // namespace sm
