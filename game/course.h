#pragma once
/// The built-in course.
namespace orb {

/// Builds the course into the global level, in this order: 8 lifts, the bridge,
/// 2 platforms, 12 scenery polygons.
void BuildCourse();

}  // namespace orb
