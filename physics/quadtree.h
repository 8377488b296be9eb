#pragma once
/// The region quadtree over a zone's polygon: which cells can hold solid region.
#include <vector>

#include "physics.h"

namespace sm {

class TQuadTree : public Object {
public:
    /// The deepest tree built or kept: a level above it builds (and a stored tree
    /// deeper than it loads) as this many node levels. A filled polygon visits every
    /// cell inside it, up to 4^(level-1); at 8 levels a polygon over a 2048 x 1024
    /// world builds in about 2 ms, and its leaves, 16 x 8 units, are about the size
    /// of a mass. Each level more costs four times as much.
    static constexpr int MAX_LEVEL = 8;

    float posX = 0, posY = 0;
    float sizeX = 0, sizeY = 0;
    std::vector<TQuadTreePtr>
        childList;  // top-left, top-right, bottom-left, bottom-right; absent skipped

    /// The node for cell (x, y, w, h), or null when the cell holds nothing of the zone.
    /// At most min(level, MAX_LEVEL) node levels deep; level 1 or less gives one cell.
    static TQuadTreePtr Create(const std::vector<float>& poly, int style, float x, float y, float w,
                               float h, int level);
    /// Reads a tree written by Write; a truncated tree raises StreamError. Nodes below
    /// MAX_LEVEL are read and dropped, their ancestor at that level kept as a leaf.
    static TQuadTreePtr Read(LEStream& stream);

    /// Non-zero when the square (x, y, size) touches a leaf placed at (ox, oy);
    /// outside is the answer when it misses this node's cell.
    virtual int Collide(float ox, float oy, float x, float y, float size, int outside);
    virtual int Draw(float ox, float oy, int filled);
    virtual int Write(LEStream& stream);
};

/// Whether the closed segments A-B and C-D meet (midpoint form).
bool SegmentsIntersect(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                       float dy);
/// The winding test: true when (px, py) lies inside the closed polygon whose
/// vertices are placed at offset (ox, oy). Either orientation.
bool PointInPolygon(const std::vector<float>& poly, float px, float py, float ox = 0, float oy = 0);

}  // namespace sm
