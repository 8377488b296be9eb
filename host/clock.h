#pragma once
/// The millisecond clock.
namespace sm {

/// Milliseconds since the host started (from the backend's clock, or the override).
int ClockMillis();
/// While set, ClockMillis returns ms (replays set the recorded value per frame).
void ClockSetOverride(int ms);
void ClockClearOverride();

}  // namespace sm
