#pragma once
// What the step does for the features a world may not use at all: breakable and
// damped constraints, and bodies holding a gas. While no constraint has a damping or
// a break stress and no body a pressure, none of it runs and the step is what it
// always was, to the bit. Internal: not installed.
#include <vector>

#include "physics.h"

namespace sm::detail {

/// Whether an active constraint has a damping or a break stress, or a registered
/// body a pressure on an outline: the step then runs in the exact order over the
/// masses themselves.
bool ExtrasInUse();

/// After the integration, before the first relaxation: breaks the constraints
/// stretched past their break stress (each raises its event and is added to broken),
/// then lets every gas push its outline.
void BreakAndPress(TPhysics& w, std::vector<TConstraintPtr>& broken);

/// At the end of the step: frees each broken constraint from every body holding it.
void FreeBroken(std::vector<TConstraintPtr>& broken);

/// Takes the constraint's damping share of its masses' relative velocity along it.
void DampConstraint(TConstraint& c);

/// The signed area of the outline through the given masses (shoelace), in double;
/// false when one of them is missing.
bool OutlineArea(const std::vector<TMass*>& outline, double& area);

}  // namespace sm::detail
