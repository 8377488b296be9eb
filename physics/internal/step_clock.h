#pragma once
// The clock of the step's phases (TPhysics::SetProfiling). A step starts it with
// where its phases go, or with nothing when profiling is off: then a lap is a test
// of one pointer, and no clock is read.
#include <chrono>

#include "physics.h"

namespace sm::detail {

class StepClock {
public:
    /// A step begins; into receives its phases (cleared first), or null.
    void Start(TStepProfile* into) {
        into_ = into;
        if (!into_) return;
        *into_ = TStepProfile();
        start_ = last_ = Clock::now();
    }
    /// The time since the last lap (or the start) is the phase's.
    void Lap(int phase) {
        if (into_) LapOn(phase);
    }
    /// The step has ended, run by solver: what is left since the last lap is the
    /// write-back's, and the whole is the total.
    void Stop(int solver) {
        if (!into_) return;
        LapOn(TStepProfile::WRITE_BACK);
        into_->ms[TStepProfile::TOTAL] = Ms(last_ - start_);
        into_->solver = solver;
        into_ = nullptr;
    }

private:
    using Clock = std::chrono::steady_clock;
    static float Ms(Clock::duration d) {
        return std::chrono::duration<float, std::milli>(d).count();
    }
    void LapOn(int phase) {
        const Clock::time_point now = Clock::now();
        into_->ms[phase] += Ms(now - last_);
        last_ = now;
    }

    TStepProfile* into_ = nullptr;
    Clock::time_point start_, last_;
};

}  // namespace sm::detail
