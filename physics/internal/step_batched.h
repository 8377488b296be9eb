#pragma once
// The batched step (TPhysics::SOLVER_BATCHED): the step's model in another order.
// Internal: not installed.
#include "physics.h"

namespace sm::detail {

/// One step of w in batches, with the breaks, damping and gas (step_extras.h) when
/// `extras`; false when it declines (code outside the library may run during the
/// step, a constraint joins a mass the active-mass table does not hold, or the grid
/// holds such a mass), and the exact step must run instead.
bool StepBatched(TPhysics& w, bool extras);

/// Masses w's batched step solves side by side: 8 (AVX lanes, where the machine has
/// them, else 4; the default), 4 (SIMD lanes, where the machine has them) or 1 (the
/// scalar path alone). All give the same bits; tests hold them to it.
void BatchedSetLanes(TPhysics& w, int lanes);

}  // namespace sm::detail
