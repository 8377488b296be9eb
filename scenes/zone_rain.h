#pragma once
// Zone rain: masses over a level of zones, the scene of the zone tests and
// benchmarks.
#include <memory>
#include <vector>

#include "sprymesh.h"

namespace sm::scenes {

/// A zone's polygon as the shared array the library takes.
FloatArray Floats(std::vector<float> v);

/// A fixed cloud of drops (masses of radius 5, group 2, at rest and inactive) spread
/// over a 2048 x 1024 level of filled zones, none starting inside a zone: every
/// contact is a drop touching a surface, as rain landing. A small LCG places the
/// drops, so the scene is the same on every run. Two grounds:
/// - Course: the game's course, its eight lifts at rest as 100-wide rectangles
///   (friction 1, group 20) and its twelve scenery polygons (friction 1, group 10);
/// - Terrain: one zone of 1,000 vertices, a rolling ground line across the level
///   closed along the bottom (friction 1, group 10).
class ZoneRain {
public:
    enum class Ground { Course, Terrain };
    static constexpr float kWidth = 2048, kHeight = 1024;
    static constexpr float kDropRadius = 5;

    /// Builds the scene in a fresh current world with no gravity and one iteration
    /// (needs LibraryStart). level is the zones' quadtree level.
    ZoneRain(Ground ground, int level, int drops);
    ZoneRain(const ZoneRain&) = delete;
    ZoneRain& operator=(const ZoneRain&) = delete;

    std::vector<TZonePtr> zones;  // lifts, then scenery; or the one terrain
    std::vector<TMassPtr> drops;
};

}  // namespace sm::scenes
