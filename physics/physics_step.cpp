// The simulation step: integrate, flush last step's collision events, then per
// iteration relax the constraints and resolve every mass against the box, the zones
// and the other masses (the phases: step_phases.h).
//
// It runs over one of two stores of the masses, with the same arithmetic in the
// same order and so the same bits: a packed copy of the active masses
// (step_packed.cpp) in a world large enough for the copy to pay when no code
// outside the library can run during the step (no hook on the collision-event id,
// no zone response, no zone of a caller's own class); otherwise the masses
// themselves (step_direct.cpp). The batched solver (batched_step.cpp), when the
// world asks for it, runs the same model in another order.
#include "col_event.h"
#include "internal/continuous.h"
#include "internal/sleep.h"
#include "internal/step_batched.h"
#include "internal/step_extras.h"
#include "internal/step_phases.h"

namespace sm {

namespace {

/// One step of w by the solver it asks for, or the exact one; the solver that ran.
int Step(TPhysics& w) {
    ++w.internals->massMoves;
    detail::GridTrim(w);
    // Breaks, gas and damping: the batched step runs them on its copy; the exact
    // order over the masses themselves.
    const bool extras = detail::ExtrasInUse(w);
    if (w.solver == TPhysics::SOLVER_BATCHED && detail::StepBatched(w, extras))
        return TPhysics::SOLVER_BATCHED;
    if (extras) {
        detail::StepDirect(w, true);
        return TPhysics::SOLVER_EXACT;
    }
    const detail::PackFrom& from = w.internals->packFrom;
    const int packFrom = w.gridon ? from.grid : from.allPairs;
    if (masses.count >= packFrom && !detail::OutsideCodeMayRun() && detail::StepPacked(w))
        return TPhysics::SOLVER_EXACT;
    detail::StepDirect(w);
    return TPhysics::SOLVER_EXACT;
}

}  // namespace

int TPhysics::Update() {
    // Held for the step: a hook may replace or free the world while it runs.
    const TPhysicsPtr keep = currentWorld;
    TPhysics* w = keep.get();
    if (!w) return 0;
    detail::WorldInternals& in = *w->internals;
    in.clock.Start(in.profiling ? &in.profile : nullptr);
    const bool sleeping = in.sleep.on;
    int ran;
    if (sleeping && detail::SleepBefore(*w)) {
        TColEvent::Flush();  // every mass sleeps: only last step's events go
        ran = w->solver == TPhysics::SOLVER_BATCHED ? TPhysics::SOLVER_BATCHED
                                                    : TPhysics::SOLVER_EXACT;
    } else {
        detail::SweepBegin(*w);
        ran = Step(*w);
        detail::SweepEnd(*w);
        if (sleeping) detail::SleepAfter(*w);
    }
    in.clock.Stop(ran);
    return 0;
}

}  // namespace sm
