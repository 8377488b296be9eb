#pragma once
// Bringing a zone's quadtree up to date after a vertex edit without building it
// all again. Not installed: the zone's own upkeep.
#include <cstdint>
#include <vector>

#include "quadtree.h"

namespace sm {

/// A box in zone-local coordinates that holds everything an edit changed: the old
/// and new positions of the moved, added or removed vertex and its neighbours.
struct QuadTreeChange {
    float minX, minY, maxX, maxY;
};

/// TQuadTree::Create, adding to tests the edges it looked at: the work a build
/// does, which a zone keeps count of (ZoneTreeTests).
TQuadTreePtr QuadTreeBuild(const std::vector<float>& poly, int style, float x, float y, float w,
                           float h, int level, uint64_t& tests);

/// The tree TQuadTree::Create(poly, style, x, y, w, h, level) builds, made from
/// `old`, the tree that call built over the polygon before an edit that changed it
/// only within `change` (same root cell, style and level). Cells clear of the box
/// keep their old nodes, shared and unchanged; only the cells the box touches are
/// tested again. Nothing of `old` is written to: copies of the zone may share it.
TQuadTreePtr QuadTreeAfterEdit(const TQuadTreePtr& old, const std::vector<float>& poly, int style,
                               float x, float y, float w, float h, int level,
                               const QuadTreeChange& change, uint64_t& tests);

/// The edges looked at by the upkeep of the zone's tree since it was made (builds
/// and updates alike): a measure of work that does not depend on the machine.
uint64_t ZoneTreeTests(const TZone& zone);

}  // namespace sm
