#include "quadtree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "internal/quadtree_edit.h"
#include "zone.h"

namespace sm {

namespace {

int Quadrant(float vx, float vy, float px, float py) {
    if (vy < py) return vx < px ? 1 : 2;
    return vx < px ? 4 : 3;
}

bool StrictlyInside(float vx, float vy, float x, float y, float w, float h) {
    return x < vx && vx < x + w && y < vy && vy < y + h;
}

// Whether the edge A-B reaches into the cell: crosses one of its closed sides or
// ends strictly inside it.
bool EdgeTouchesCell(float ax, float ay, float bx, float by, float x, float y, float w, float h) {
    const float r = x + w, b = y + h;
    return SegmentsIntersect(ax, ay, bx, by, x, y, r, y) ||
           SegmentsIntersect(ax, ay, bx, by, x, y, x, b) ||
           SegmentsIntersect(ax, ay, bx, by, r, y, r, b) ||
           SegmentsIntersect(ax, ay, bx, by, x, b, r, b) || StrictlyInside(bx, by, x, y, w, h);
}

// tests counts the edges looked at (a point-in-polygon test looks at them all).
bool CellNeeded(const std::vector<float>& poly, int style, float x, float y, float w, float h,
                uint64_t& tests) {
    const size_t n = poly.size() / 2;
    if (n == 0) return false;
    auto X = [&](size_t k) { return poly[2 * k]; };
    auto Y = [&](size_t k) { return poly[2 * k + 1]; };
    switch (style) {
        case TZone::LINE:
            if (StrictlyInside(X(0), Y(0), x, y, w, h)) return true;
            for (size_t k = 0; k + 1 < n; ++k) {
                ++tests;
                if (EdgeTouchesCell(X(k), Y(k), X(k + 1), Y(k + 1), x, y, w, h)) return true;
            }
            return false;
        case TZone::LOOP:
        case TZone::FILL:
        case TZone::HOLE: {
            size_t prev = n - 1;
            for (size_t k = 0; k < n; prev = k++) {
                ++tests;
                if (EdgeTouchesCell(X(prev), Y(prev), X(k), Y(k), x, y, w, h)) return true;
            }
            if (style != TZone::LOOP) tests += n;
            if (style == TZone::FILL) return PointInPolygon(poly, x, y);
            if (style == TZone::HOLE) return !PointInPolygon(poly, x, y);
            return false;
        }
        default:
            return false;
    }
}

TQuadTreePtr Build(const std::vector<float>& poly, int style, float x, float y, float w, float h,
                   int level, uint64_t& tests) {
    if (!CellNeeded(poly, style, x, y, w, h, tests)) return nullptr;
    auto node = std::make_shared<TQuadTree>();
    node->posX = x;
    node->posY = y;
    node->sizeX = w;
    node->sizeY = h;
    const float hw = w / 2, hh = h / 2;
    if (level > 1) {
        --level;
        const float qx[4] = {x, x + hw, x, x + hw};
        const float qy[4] = {y, y, y + hh, y + hh};
        for (int q = 0; q < 4; ++q)
            if (auto child = Build(poly, style, qx[q], qy[q], hw, hh, level, tests))
                node->childList.push_back(std::move(child));
        bool allLeaves = node->childList.size() == 4;
        for (const auto& c : node->childList) allLeaves = allLeaves && c->childList.empty();
        if (allLeaves) node->childList.clear();
    }
    return node;
}

// Whether a cell lies clear of the changed box. Touching counts as not clear: a
// cell corner on the box's edge can change its winding answer.
bool ClearOf(const QuadTreeChange& c, float x, float y, float w, float h) {
    return x > c.maxX || x + w < c.minX || y > c.maxY || y + h < c.minY;
}

TQuadTreePtr Leaf(float x, float y, float w, float h) {
    auto node = std::make_shared<TQuadTree>();
    node->posX = x;
    node->posY = y;
    node->sizeX = w;
    node->sizeY = h;
    return node;
}

// Build's twin for an edited polygon. `old` is the old tree's node for this cell
// when `known`; a cell clear of the change needs what it needed before, and so does
// all of its subtree. The steps and their float results are Build's own, so the
// tree comes out as Build would make it.
TQuadTreePtr Update(const TQuadTreePtr& old, bool known, const std::vector<float>& poly, int style,
                    float x, float y, float w, float h, int level, const QuadTreeChange& change,
                    uint64_t& tests) {
    if (ClearOf(change, x, y, w, h))
        return known ? old : Build(poly, style, x, y, w, h, level, tests);
    if (!CellNeeded(poly, style, x, y, w, h, tests)) return nullptr;
    auto node = Leaf(x, y, w, h);
    const float hw = w / 2, hh = h / 2;
    if (level > 1) {
        --level;
        const float qx[4] = {x, x + hw, x, x + hw};
        const float qy[4] = {y, y, y + hh, y + hh};
        TQuadTreePtr olds[4];
        bool childrenKnown = known && old;
        if (childrenKnown && !old->childList.empty()) {
            for (const TQuadTreePtr& c : old->childList)
                for (int q = 0; q < 4; ++q)
                    if (c->posX == qx[q] && c->posY == qy[q]) olds[q] = c;
        } else if (childrenKnown) {
            // A leaf above the last level: its four quarters were leaves and merged,
            // or none of them was needed. A quarter clear of the change still
            // answers as it did, so one of those tells which; with none clear, the
            // quarters' own clear parts are built afresh.
            int probe = 0;
            while (probe < 4 && !ClearOf(change, qx[probe], qy[probe], hw, hh)) ++probe;
            if (probe == 4)
                childrenKnown = false;
            else if (CellNeeded(poly, style, qx[probe], qy[probe], hw, hh, tests))
                for (int q = 0; q < 4; ++q) olds[q] = Leaf(qx[q], qy[q], hw, hh);
        }
        for (int q = 0; q < 4; ++q)
            if (auto child = Update(olds[q], childrenKnown, poly, style, qx[q], qy[q], hw, hh,
                                    level, change, tests))
                node->childList.push_back(std::move(child));
        bool allLeaves = node->childList.size() == 4;
        for (const auto& c : node->childList) allLeaves = allLeaves && c->childList.empty();
        if (allLeaves) node->childList.clear();
    }
    return node;
}

// Consumes the records of `count` subtrees without keeping them. A count is only
// a counter here, so an inflated one runs into the end of the stream.
void SkipSubtrees(LEStream& stream, int64_t count) {
    for (; count > 0; --count) {
        for (int k = 0; k < 4; ++k) stream.ReadFloat();
        const int32_t children = stream.ReadInt();
        if (children > 0) count += children;
    }
}

TQuadTreePtr ReadNode(LEStream& stream, int depth) {
    auto node = std::make_shared<TQuadTree>();
    node->posX = stream.ReadFloat();
    node->posY = stream.ReadFloat();
    node->sizeX = stream.ReadFloat();
    node->sizeY = stream.ReadFloat();
    const int32_t count = stream.ReadInt();
    // Below the deepest level a tree is built to, children only refine a cell that
    // counts as solid as a whole: the node becomes a leaf, which the gate answers
    // for at least wherever its children did.
    if (depth >= TQuadTree::MAX_LEVEL) {
        SkipSubtrees(stream, count);
        return node;
    }
    // Children are read one at a time, so an inflated count runs into the end of
    // the stream instead of into a huge allocation.
    for (int32_t k = 0; k < count; ++k) node->childList.push_back(ReadNode(stream, depth + 1));
    return node;
}

}  // namespace

bool SegmentsIntersect(float ax, float ay, float bx, float by, float cx, float cy, float dx,
                       float dy) {
    const float t1 = (cx + dx) - (ax + bx);
    const float t2 = (cy + dy) - (ay + by);
    const float d = (by - ay) * (dx - cx) - (dy - cy) * (bx - ax);
    const float n1 = (dx - cx) * t2 - (dy - cy) * t1;
    const float n2 = (bx - ax) * t2 - (by - ay) * t1;
    const float ad = std::fabs(d);
    return std::fabs(n1) <= ad && std::fabs(n2) <= ad;
}

bool PointInPolygon(const std::vector<float>& poly, float px, float py, float ox, float oy) {
    const size_t n = poly.size() / 2;
    if (n == 0) return false;
    float prevX = poly[2 * (n - 1)] + ox, prevY = poly[2 * (n - 1) + 1] + oy;
    int prevQ = Quadrant(prevX, prevY, px, py);
    int sum = 0;
    for (size_t k = 0; k < n; ++k) {
        const float vx = poly[2 * k] + ox, vy = poly[2 * k + 1] + oy;
        const int q = Quadrant(vx, vy, px, py);
        int delta = q - prevQ;
        if (delta == 3)
            delta = -1;
        else if (delta == -3)
            delta = 1;
        else if (delta == 2 || delta == -2) {
            const float xcross = vx - (vy - py) * (prevX - vx) / (prevY - vy);
            if (!(px <= xcross)) delta = -delta;
        }
        sum += delta;
        prevX = vx;
        prevY = vy;
        prevQ = q;
    }
    return sum == 4 || sum == -4;
}

TQuadTreePtr TQuadTree::Create(const std::vector<float>& poly, int style, float x, float y, float w,
                               float h, int level) {
    uint64_t tests = 0;
    return QuadTreeBuild(poly, style, x, y, w, h, level, tests);
}

TQuadTreePtr QuadTreeBuild(const std::vector<float>& poly, int style, float x, float y, float w,
                           float h, int level, uint64_t& tests) {
    return Build(poly, style, x, y, w, h, std::min(level, TQuadTree::MAX_LEVEL), tests);
}

TQuadTreePtr QuadTreeAfterEdit(const TQuadTreePtr& old, const std::vector<float>& poly, int style,
                               float x, float y, float w, float h, int level,
                               const QuadTreeChange& change, uint64_t& tests) {
    return Update(old, true, poly, style, x, y, w, h, std::min(level, TQuadTree::MAX_LEVEL), change,
                  tests);
}

TQuadTreePtr TQuadTree::Read(LEStream& stream) {
    return ReadNode(stream, 1);
}

int TQuadTree::Collide(float ox, float oy, float x, float y, float size, int outside) {
    const float left = ox + posX, top = oy + posY;
    if (left > x + size || left + sizeX < x || top > y + size || top + sizeY < y) return outside;
    if (childList.empty()) return 1;
    for (const auto& c : childList)
        if (c->Collide(ox, oy, x, y, size, 0)) return 1;
    return 0;
}

int TQuadTree::Draw(float ox, float oy, int filled) {
    if (!childList.empty()) {
        for (const auto& c : childList) c->Draw(ox, oy, filled);
        return 0;
    }
    const float X = ox + posX, Y = oy + posY, W = sizeX, H = sizeY;
    if (filled) {
        TPhysics::DrawRect(X, Y, W, H);
    } else {
        TPhysics::DrawLine(X, Y, X + W, Y);
        TPhysics::DrawLine(X + W, Y, X + W, Y + H);
        TPhysics::DrawLine(X + W, Y + H, X, Y + H);
        TPhysics::DrawLine(X, Y + H, X, Y);
        TPhysics::DrawLine(X, Y, X + W, Y + H);
        TPhysics::DrawLine(X, Y + H, X + W, Y);
    }
    return 0;
}

int TQuadTree::Write(LEStream& stream) {
    stream.WriteFloat(posX);
    stream.WriteFloat(posY);
    stream.WriteFloat(sizeX);
    stream.WriteFloat(sizeY);
    stream.WriteInt(static_cast<int32_t>(childList.size()));
    for (const auto& c : childList) c->Write(stream);
    return 0;
}

}  // namespace sm
