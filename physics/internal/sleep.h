#pragma once
// Sleeping (TPhysics::SetSleep): islands of still masses that the step leaves alone.
//
// While a step runs, an asleep mass that is not frozen is marked frozen with the
// value kSleepFrozen, so both solvers treat it as they treat a frozen mass: not
// integrated, moved by no constraint or contact, and met by no other frozen mass
// (so an asleep pair is neither tested for long nor raises an event). The mark is
// taken off when the step ends. A world whose every mass sleeps is not stepped.
namespace sm {
class TPhysics;
class TMass;
}  // namespace sm

namespace sm::detail {

/// The frozen value that marks an asleep mass during a step.
constexpr int kSleepFrozen = 2;

/// Wakes m's island, whole (nothing when it is awake), and restarts m's still count.
void WakeMass(TMass& m);
/// Wakes every asleep mass of the current world.
void WakeAll();
/// Before a step of w with sleeping on: marks the asleep masses; true when every
/// active mass sleeps (the step is then only the events' flush).
bool SleepBefore(TPhysics& w);
/// After the step: takes the marks off, counts the still steps, builds the islands
/// and puts the still ones to sleep, waking the asleep islands an awake mass touched.
void SleepAfter(TPhysics& w);

}  // namespace sm::detail
