#pragma once
// Soft rings: a scene shared by the tests, the benchmarks, the tools and the testbed.
#include <memory>
#include <vector>

#include "sprymesh.h"

namespace sm::scenes {

/// Soft rings piled by gravity: each ring 24 masses on a circle of radius 24 held by
/// a rim and 12 spokes, one collision group and one body per ring. The rings start at
/// rest on a 64-unit square lattice filled row by row from the top, each row centred,
/// in a box W wide (at least 2048, and 104 sqrt(R) rounded up to 64) and W/2 tall.
class SoftRings {
public:
    static constexpr int kRingMasses = 24;
    static constexpr float kRingRadius = 24;
    static constexpr float kPitch = 64;

    /// Builds the scene in a fresh current world (needs LibraryStart).
    SoftRings(int rings, bool grid);
    ~SoftRings();
    SoftRings(const SoftRings&) = delete;
    SoftRings& operator=(const SoftRings&) = delete;

    void Step() { TPhysics::Update(); }
    int MassCount() const { return static_cast<int>(masses.size()); }
    /// Box width for a number of rings.
    static float Width(int rings);

    float width = 0, height = 0;
    std::vector<std::unique_ptr<TBody>> bodies;  // one per ring
    std::vector<TMassPtr> masses;                // ring after ring
};

}  // namespace sm::scenes
