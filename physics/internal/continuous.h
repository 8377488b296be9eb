#pragma once
// Continuous collision (TPhysics::SetContinuous): the step notes where every active
// mass began, and after the solver has run puts back the masses that went through
// an outline or through another mass (continuous.cpp).
namespace sm {
class TPhysics;
}

namespace sm::detail {

/// Before the step: where each active mass is. Nothing while the switch is off.
void SweepBegin(TPhysics& w);
/// After the step: the sweeps against the zones, then between the masses.
void SweepEnd(TPhysics& w);

}  // namespace sm::detail
