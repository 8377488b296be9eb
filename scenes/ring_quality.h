#pragma once
// How well a step keeps the soft rings apart: figures measured on the scene's state,
// the same for any solver.
#include "soft_rings.h"

namespace sm::scenes {

struct RingQuality {
    /// Overlap (sum of radii minus distance) of touching masses of different rings:
    /// the largest, and the mean over the touching pairs (0 when none touch).
    double overlapMax = 0, overlapMean = 0;
    int touching = 0;
    /// The largest distance a mass centre lies outside the box it may occupy (the
    /// world box inset by the mass's radius).
    double outsideMax = 0;
    /// Masses whose centre lies beyond a wall of the world box (or is no number): those
    /// that left the box.
    int escaped = 0;
    /// Rings with a mass inside another ring's rim.
    int ringsInside = 0;
};

RingQuality MeasureQuality(const SoftRings& scene);

/// The masses whose centre lies beyond a wall of the world box now (RingQuality's
/// escaped), for a check after every step.
int CountEscaped(const SoftRings& scene);

}  // namespace sm::scenes
