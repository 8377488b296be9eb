// Region quadtrees over zone polygons: shapes per style, queries, the segment and
// winding tests, and the binary form.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "internal/quadtree_edit.h"
#include "quadtree.h"
#include "zone.h"
#include "zone_fixture.h"

namespace sm {
namespace {

const std::vector<float> kSquare = {0, 0, 10, 0, 10, 10, 0, 10};

// The tree over a polygon built as a zone builds it: bounding box grown by 1.
TQuadTreePtr TreeOf(const std::vector<float>& poly, int style, int level) {
    float minX = poly[0], maxX = poly[0], minY = poly[1], maxY = poly[1];
    for (size_t k = 2; k < poly.size(); k += 2) {
        minX = std::min(minX, poly[k]);
        maxX = std::max(maxX, poly[k]);
        minY = std::min(minY, poly[k + 1]);
        maxY = std::max(maxY, poly[k + 1]);
    }
    return TQuadTree::Create(poly, style, minX - 1, minY - 1, maxX - minX + 2, maxY - minY + 2,
                             level);
}

void ExpectCell(const TQuadTreePtr& t, float x, float y, float w, float h) {
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(t->posX, x);
    EXPECT_FLOAT_EQ(t->posY, y);
    EXPECT_FLOAT_EQ(t->sizeX, w);
    EXPECT_FLOAT_EQ(t->sizeY, h);
}

TEST(QuadTreeShape, FilledSquareCollapsesToOneLeafAtEveryLevel) {
    // Every quarter down to cells of 1.5 units is crossed by an edge or lies
    // inside, so each level merges into its parent.
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        auto t = TreeOf(kSquare, TZone::FILL, level);
        ExpectCell(t, -1, -1, 12, 12);
        EXPECT_TRUE(t->childList.empty());
    }
}

TEST(QuadTreeShape, OpenLineKeepsOnlyTheQuartersItCrosses) {
    const std::vector<float> line = {0, 0, 10, 0, 10, 10};
    auto t = TreeOf(line, TZone::LINE, 2);
    ExpectCell(t, -1, -1, 12, 12);
    ASSERT_EQ(t->childList.size(), 3u);
    ExpectCell(t->childList[0], -1, -1, 6, 6);  // top-left
    ExpectCell(t->childList[1], 5, -1, 6, 6);   // top-right
    ExpectCell(t->childList[2], 5, 5, 6, 6);    // bottom-right; bottom-left absent
    for (const auto& c : t->childList) EXPECT_TRUE(c->childList.empty());

    EXPECT_EQ(t->Collide(0, 0, 0, 8, 1, TZone::LINE), 0);
    EXPECT_NE(t->Collide(0, 0, 8, 8, 1, TZone::LINE), 0);
    EXPECT_EQ(t->Collide(0, 0, 100, 100, 1, TZone::LINE), 0);  // beyond the root
    // The offset moves the tree: the empty quarter follows it.
    EXPECT_EQ(t->Collide(50, 50, 50, 58, 1, TZone::LINE), 0);
    EXPECT_NE(t->Collide(50, 50, 58, 58, 1, TZone::LINE), 0);
    // Touching edges count as touching.
    EXPECT_NE(t->Collide(0, 0, 11, 11, 1, TZone::LINE), 0);
    EXPECT_EQ(t->Collide(0, 0, 11.01f, 11, 1, TZone::LINE), 0);
}

TEST(QuadTreeShape, HoleLosesTheCellsInsideIt) {
    auto t = TreeOf(kSquare, TZone::HOLE, 3);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->childList.size(), 4u);
    // The one quarter of each quarter that lies nearest the centre is empty: the
    // bottom-right of the top-left, and so on.
    const float missingX[4] = {2, 5, 2, 5}, missingY[4] = {2, 2, 5, 5};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        const auto& quarter = t->childList[q];
        ASSERT_EQ(quarter->childList.size(), 3u);
        for (const auto& c : quarter->childList) {
            EXPECT_TRUE(c->childList.empty());
            EXPECT_FALSE(c->posX == missingX[q] && c->posY == missingY[q]);
        }
    }
    EXPECT_EQ(t->Collide(0, 0, 4, 4, 1, TZone::HOLE), 0);
    EXPECT_EQ(t->Collide(0, 0, 100, 100, 1, TZone::HOLE), TZone::HOLE);
    EXPECT_NE(t->Collide(0, 0, 0.5f, 0.5f, 1, TZone::HOLE), 0);
}

TEST(QuadTreeShape, EmptyCellsAndUnknownStylesGiveNoNode) {
    EXPECT_FALSE(TQuadTree::Create(kSquare, TZone::LINE, 100, 100, 5, 5, 3));
    EXPECT_FALSE(TQuadTree::Create(kSquare, TZone::FILL, 100, 100, 5, 5, 3));
    EXPECT_TRUE(TQuadTree::Create(kSquare, TZone::HOLE, 100, 100, 5, 5, 3));
    EXPECT_FALSE(TreeOf(kSquare, 4, 3));
    // A hollow square's interior holds nothing; a filled one's does.
    EXPECT_FALSE(TQuadTree::Create(kSquare, TZone::LOOP, 3, 3, 4, 4, 2));
    EXPECT_TRUE(TQuadTree::Create(kSquare, TZone::FILL, 3, 3, 4, 4, 2));
}

TEST(SegmentsIntersect, Cases) {
    struct Case {
        const char* what;
        float ax, ay, bx, by, cx, cy, dx, dy;
        bool meet;
    } cases[] = {
        {"crossing", 0, 0, 10, 10, 0, 10, 10, 0, true},
        {"T-junction", 0, 0, 10, 0, 5, 0, 5, 5, true},
        {"meeting at an end", 0, 0, 10, 0, 10, 0, 10, 10, true},
        {"collinear, overlapping", 0, 0, 10, 0, 5, 0, 15, 0, true},
        {"collinear, apart", 0, 0, 1, 0, 5, 0, 6, 0, true},
        {"parallel, another line", 0, 0, 10, 0, 0, 1, 10, 1, false},
        {"lines cross beyond one segment", 0, 0, 10, 0, 5, 1, 5, 5, false},
        {"lines cross beyond both", 0, 0, 1, 1, 5, 0, 4, 1, false},
        {"just short of an end", 0, 0, 10, 0, 10.01f, -1, 10.01f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SegmentsIntersect(c.ax, c.ay, c.bx, c.by, c.cx, c.cy, c.dx, c.dy), c.meet);
        // Symmetric in the two segments and in their directions.
        EXPECT_EQ(SegmentsIntersect(c.cx, c.cy, c.dx, c.dy, c.ax, c.ay, c.bx, c.by), c.meet);
        EXPECT_EQ(SegmentsIntersect(c.bx, c.by, c.ax, c.ay, c.dx, c.dy, c.cx, c.cy), c.meet);
    }
}

TEST(PointInPolygon, EitherOrientationAndConcaveShapes) {
    // An L-shape: the notch at the top right is outside.
    const std::vector<float> ell = {0, 0, 5, 0, 5, 5, 10, 5, 10, 10, 0, 10};
    std::vector<float> reversed;
    for (size_t k = ell.size(); k >= 2; k -= 2) {
        reversed.push_back(ell[k - 2]);
        reversed.push_back(ell[k - 1]);
    }
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{2, 2, true},   {8, 8, true},   {2, 8, true},   {8, 2, false},
                 {-1, 5, false}, {11, 5, false}, {5, -3, false}, {5, 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PointInPolygon(ell, c.x, c.y), c.inside);
        EXPECT_EQ(PointInPolygon(reversed, c.x, c.y), c.inside);
        EXPECT_EQ(PointInPolygon(ell, c.x + 100, c.y - 50, 100, -50), c.inside);
    }
    EXPECT_FALSE(PointInPolygon({}, 0, 0));
}

using zonetest::ExpectSameTree;

TEST(QuadTreeFile, WriteThenReadGivesTheSameTree) {
    for (int style : {TZone::LINE, TZone::LOOP, TZone::FILL, TZone::HOLE}) {
        SCOPED_TRACE(style);
        auto t = TreeOf({0, 0, 30, 5, 12, 40, 3, 17}, style, 5);
        auto mem = std::make_shared<MemoryStream>();
        LEStream out(mem);
        t->Write(out);
        mem->Seek(0);
        LEStream in(mem);
        ExpectSameTree(TQuadTree::Read(in), t);
        EXPECT_EQ(mem->Pos(), static_cast<long>(mem->Bytes().size()));
    }
}

TEST(QuadTreeFile, SingleNodeIsTwentyBytes) {
    auto t = TreeOf(kSquare, TZone::FILL, 3);
    auto mem = std::make_shared<MemoryStream>();
    LEStream out(mem);
    t->Write(out);
    const std::vector<uint8_t> expected = {0,    0,    0x80, 0xBF, 0,    0,    0x80, 0xBF, 0, 0,
                                           0x40, 0x41, 0,    0,    0x40, 0x41, 0,    0,    0, 0};
    EXPECT_EQ(mem->Bytes(), expected);
}

// A chain of nodes, each with one child, depth nodes deep; the last is a leaf.
std::vector<uint8_t> Chain(int depth, int32_t lastCount = 0) {
    auto mem = std::make_shared<MemoryStream>();
    LEStream out(mem);
    for (int k = 0; k < depth; ++k) {
        for (int f = 0; f < 4; ++f) out.WriteFloat(1);
        out.WriteInt(k + 1 < depth ? 1 : lastCount);
    }
    return mem->Bytes();
}

TEST(QuadTreeFile, HostileTreesRaiseTheReadError) {
    std::vector<uint8_t> cut = Chain(1);
    cut.pop_back();
    const std::vector<uint8_t> deepCut = Chain(100000);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut inside a node", cut},
        {"a child count past the end", Chain(1, 2000000000)},
        {"a deep chain cut short", std::vector<uint8_t>(deepCut.begin(), deepCut.end() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LEStream in(std::make_shared<MemoryStream>(c.bytes));
        try {
            TQuadTree::Read(in);
            ADD_FAILURE() << "no error";
        } catch (const StreamError& e) {
            EXPECT_STREQ(e.what(), "Error reading from stream");
        }
    }
    // A negative count is a leaf; a deep but plausible chain reads.
    LEStream neg(std::make_shared<MemoryStream>(Chain(1, -5)));
    EXPECT_TRUE(TQuadTree::Read(neg)->childList.empty());
    LEStream deep(std::make_shared<MemoryStream>(Chain(32)));
    EXPECT_TRUE(TQuadTree::Read(deep));
}

// A diagonal keeps a quarter that touches it only at a corner beside it on every
// level, so nothing merges and a tree is as deep as the level it was built with.
const std::vector<float> kDiagonal = {0, 0, 100, 100};

class QuadTreeLevel : public zonetest::ZoneTest {};

TEST_F(QuadTreeLevel, BuildsNoDeeperThanTheBoundWhateverTheLevelAsked) {
    constexpr int kMax = TQuadTree::MAX_LEVEL;
    struct Case {
        int level, depth;
    } cases[] = {{INT_MIN, 1}, {-5, 1},          {0, 1},     {1, 1},         {3, 3},
                 {kMax, kMax}, {kMax + 1, kMax}, {30, kMax}, {INT_MAX, kMax}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(zonetest::TreeDepth(TreeOf(kDiagonal, TZone::LINE, c.level)), c.depth);
        TZonePtr z = Make(kDiagonal, TZone::LINE);
        z->CalcQuadTree(c.level);
        EXPECT_EQ(zonetest::TreeDepth(z->quadTree), c.depth);
        EXPECT_EQ(z->GetQTLevel(), std::min(c.level, kMax));
        z->Free();
    }
}

// After every kind of vertex edit the zone's quadTree field is the tree a fresh
// build over the edited polygon gives, cell for cell, for each style; the tree from
// before the edit, which a copy still shares, is left as it was. A small move
// inside the bounding box keeps the untouched subtrees (updated in place of a
// rebuild); a move that grows the box builds the tree whole.
TEST_F(QuadTreeLevel, EveryVertexEditLeavesTheTreeAFreshBuildGives) {
    constexpr int kLevel = 6;
    std::vector<float> wavy;
    for (int k = 0; k < 64; ++k) {
        const double a = 360.0 * k / 64;
        const double r = 100 + 30 * SinDeg(a * 5) + (k % 7 == 3 ? -40 : 0);
        wavy.push_back(static_cast<float>(200 + r * CosDeg(a)));
        wavy.push_back(static_cast<float>(150 + r * SinDeg(a)));
    }
    // Nodes of `after` that are nodes of `before` too, shared rather than rebuilt.
    auto shared = [](const TQuadTreePtr& before, const TQuadTreePtr& after) {
        std::vector<const TQuadTree*> old, now;
        std::function<void(const TQuadTreePtr&, std::vector<const TQuadTree*>&)> walk =
            [&](const TQuadTreePtr& t, std::vector<const TQuadTree*>& out) {
                out.push_back(t.get());
                for (const auto& c : t->childList) walk(c, out);
            };
        walk(before, old);
        walk(after, now);
        std::sort(old.begin(), old.end());
        int n = 0;
        for (const TQuadTree* t : now) n += std::binary_search(old.begin(), old.end(), t);
        return n;
    };
    struct Edit {
        const char* what;
        std::function<void(TZone&)> op;
        bool sharesNodes;  // the update keeps subtrees of the tree before
    } edits[] = {
        {"nudge a vertex",
         [](TZone& z) { z.VertPosition(5, z.VertGetX(5) + 3, z.VertGetY(5) - 2); }, true},
        {"pull a vertex across the middle", [](TZone& z) { z.VertPosition(20, 190, 160); }, true},
        {"insert between two", [](TZone& z) { z.VertInsert(33, 160, 60); }, true},
        {"remove one", [](TZone& z) { z.VertRemove(40); }, true},
        {"put it back", [](TZone& z) { z.VertPosition(40, z.VertGetX(39), z.VertGetY(39)); }, true},
        {"move the first vertex", [](TZone& z) { z.VertPosition(0, 250, 150); }, true},
        {"move the last vertex", [](TZone& z) { z.VertPosition(z.VertCount() - 1, 280, 120); },
         true},
        {"add first", [](TZone& z) { z.VertAddFirst(260, 140); }, true},
        {"add last", [](TZone& z) { z.VertAddLast(275, 145); }, true},
        {"remove first", [](TZone& z) { z.VertRemoveFirst(); }, true},
        {"remove last", [](TZone& z) { z.VertRemoveLast(); }, true},
        {"grow the box", [](TZone& z) { z.VertPosition(10, 500, 400); }, false},
        {"shrink it back", [](TZone& z) { z.VertPosition(10, 210, 160); }, false},
    };
    for (int style : {TZone::LINE, TZone::LOOP, TZone::FILL, TZone::HOLE}) {
        SCOPED_TRACE(style);
        TZonePtr z = Make(wavy, style, kLevel);
        z->SetScale(1.25f, 0.75f);
        z->Rotate(20);
        for (const Edit& e : edits) {
            SCOPED_TRACE(e.what);
            const TQuadTreePtr before = z->quadTree;
            const TQuadTreePtr beforeFresh = TreeOf(*z->area, style, kLevel);
            TZonePtr copy = z->Copy();  // shares the tree
            e.op(*z);
            zonetest::ExpectSameTree(z->quadTree, TreeOf(*z->area, style, kLevel));
            zonetest::ExpectSameTree(copy->quadTree, beforeFresh);
            EXPECT_EQ(shared(before, z->quadTree) > 0, e.sharesNodes);
            copy->Free();
        }
        // A tree the caller set (or loaded) is never patched: the next edit builds.
        z->quadTree = TreeOf(*z->area, style, 2);
        z->VertPosition(3, z->VertGetX(3) + 1, z->VertGetY(3));
        zonetest::ExpectSameTree(z->quadTree, TreeOf(*z->area, style, kLevel));
        // A new style leaves the tree; the next edit builds for that style.
        z->SetStyle(style == TZone::FILL ? TZone::HOLE : TZone::FILL);
        z->VertPosition(3, z->VertGetX(3) - 1, z->VertGetY(3));
        zonetest::ExpectSameTree(z->quadTree, TreeOf(*z->area, z->style, kLevel));
        z->Free();
    }
}

// A polygon grown one vertex at a time costs about what one build of it costs: the
// edits are taken into the tree when it is read, not one by one. Counted in edges
// looked at, which no machine changes: 16,000 appends cost less than 12 times
// 2,000 (a tree built whole at each append costs 64 times as much).
TEST_F(QuadTreeLevel, AVertexAtATimeCostsInProportionToTheVertices) {
    auto grow = [](int n, int readEvery) {
        TZonePtr z = TZone::Create(zonetest::Floats({600, 300, 599, 305}), TZone::LOOP, 0, 10, 4);
        for (int k = 2; k < n; ++k) {
            const double a = 360.0 * k / n;
            const double r = 300 + 20 * SinDeg(a * 40);
            z->VertAddLast(static_cast<float>(300 + r * CosDeg(a)),
                           static_cast<float>(300 + r * SinDeg(a)));
            if (readEvery && k % readEvery == 0) {
                EXPECT_TRUE(z->quadTree);
            }
        }
        zonetest::ExpectSameTree(z->quadTree, TreeOf(*z->area, TZone::LOOP, 4));
        return z;
    };
    const uint64_t small = ZoneTreeTests(*grow(2000, 0));
    const uint64_t large = ZoneTreeTests(*grow(16000, 0));
    EXPECT_LT(large, 12 * small) << small << " and " << large << " edges looked at";
    // Read as it grows, the tree is the one a build gives at every read.
    grow(300, 7);
}

TEST(QuadTreeFile, NodesBelowTheBoundAreReadAndDropped) {
    // A chain far deeper than any tree reads to its end; the node at the deepest
    // level keeps its cell as a leaf.
    auto mem = std::make_shared<MemoryStream>(Chain(100000));
    LEStream in(mem);
    TQuadTreePtr t = TQuadTree::Read(in);
    EXPECT_EQ(zonetest::TreeDepth(t), TQuadTree::MAX_LEVEL);
    EXPECT_EQ(mem->Pos(), static_cast<long>(mem->Bytes().size()));
    // A tree of the deepest level reads back whole.
    auto full = TreeOf(kDiagonal, TZone::LINE, TQuadTree::MAX_LEVEL);
    auto out = std::make_shared<MemoryStream>();
    LEStream w(out);
    full->Write(w);
    out->Seek(0);
    LEStream r(out);
    zonetest::ExpectSameTree(TQuadTree::Read(r), full);
}

}  // namespace
}  // namespace sm
