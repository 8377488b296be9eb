// The millisecond clock: the backend's, unless a replay has set the time.
#include "clock.h"

#include <chrono>

#include "host_internal.h"

namespace sm {
namespace {

bool overridden = false;
int overrideMs = 0;

}  // namespace

int ClockMillis() {
    if (overridden) return overrideMs;
    if (GfxBackend* backend = ActiveBackend()) return backend->Millis();
    // Before any backend: time since the first call.
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count());
}

void ClockSetOverride(int ms) {
    overridden = true;
    overrideMs = ms;
}

void ClockClearOverride() {
    overridden = false;
}

}  // namespace sm
