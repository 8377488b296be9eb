// Zones as data: creation, the slot table, automatic groups, vertex editing, the
// transform, copying and drawing.
#include <cmath>
#include <functional>

#include "zone_fixture.h"

namespace sm::zonetest {
namespace {

using headless::PrimKind;

// The unit square of side 100 as flat x,y pairs.
const std::vector<float> kSquare = {0, 0, 100, 0, 100, 100, 0, 100};

TEST_F(ZoneTest, CreateRefusesOddOrTinyArraysAndKeepsTheCallersArray) {
    // An odd count, here 3 floats, is refused.
    EXPECT_FALSE(TZone::Create(Floats({0, 0, 1}), TZone::LINE, 0, 10, 1));
    EXPECT_FALSE(TZone::Create(Floats({0, 0, 1, 1, 2}), TZone::LINE, 0, 10, 1));
    // A null array is refused too, and none of the refused calls takes a slot.
    EXPECT_FALSE(TZone::Create(nullptr, TZone::LINE, 0, 10, 1));
    EXPECT_EQ(TZone::CountActive(), 0);

    FloatArray mine = Floats({0, 0, 10, 0});
    // Style 7 is kept as given, and friction 2.5 is clamped to 1.0.
    TZonePtr z = TZone::Create(mine, 7, 2.5f, 10, 1);
    ASSERT_TRUE(z);
    EXPECT_EQ(TZone::CountActive(), 1);
    EXPECT_EQ(z->aIndex, 0);
    EXPECT_EQ(z->GetName(), "Zone");
    EXPECT_EQ(z->GetStyle(), 7);
    EXPECT_EQ(z->GetFriction(), 1.0f);
    // Counts pairs: 4 floats make 2 vertices.
    EXPECT_EQ(z->VertCount(), 2);
    // origArea is the caller's own array; area is a separate array for transformed values.
    EXPECT_EQ(z->origArea, mine);
    EXPECT_NE(z->area, mine);
    // Moving a vertex writes through to the caller's array; adding one replaces it.
    z->VertPosition(1, 20, 5);
    EXPECT_EQ(*mine, (std::vector<float>{0, 0, 20, 5}));
    // After adding, origArea is a new array, and the caller's keeps its 4 floats.
    z->VertAddLast(30, 30);
    EXPECT_NE(z->origArea, mine);
    EXPECT_EQ(mine->size(), 4u);
}

TEST_F(ZoneTest, AutomaticGroupsAreSharedWithMasses) {
    // Automatic groups come from the shared counter nextColGroup, one lower per request, for zones
    // and masses alike.
    const int next = nextColGroup;
    TZonePtr a = TZone::Create(Floats(kSquare), TZone::FILL, 0, -1, 1);
    TZonePtr b = TZone::Create(Floats(kSquare), TZone::FILL, 0, -1, 1);
    TMassPtr m = TMass::Create(0, 0, 1, 1, 0, -1);
    EXPECT_EQ(a->GetColGroup(), next);
    EXPECT_EQ(b->GetColGroup(), next - 1);
    EXPECT_EQ(m->GetColGroup(), next - 2);
    // -1 asks for another automatic group, while -7 is stored as given.
    a->SetColGroup(-1);
    EXPECT_EQ(a->GetColGroup(), next - 3);
    a->SetColGroup(-7);
    EXPECT_EQ(a->GetColGroup(), -7);
}

TEST_F(ZoneTest, SlotsAreRecycledAndTheTableResetsWhenEmpty) {
    std::vector<TZonePtr> z;
    for (int k = 0; k < 5; ++k) z.push_back(Make(kSquare, TZone::FILL));
    for (int k = 0; k < 5; ++k) EXPECT_EQ(z[k]->aIndex, k);

    // Deactivating frees slot 3 and sets aIndex to -1. The next zone made takes that freed slot.
    z[3]->DeActivate();
    EXPECT_EQ(z[3]->aIndex, -1);
    EXPECT_EQ(TZone::CountActive(), 4);
    TZonePtr newcomer = Make(kSquare, TZone::LINE);
    EXPECT_EQ(newcomer->aIndex, 3);
    // Slots 0 to 4 are full again, so reactivation appends at 5.
    z[3]->Activate();
    EXPECT_EQ(z[3]->aIndex, 5);
    z[3]->Activate();  // already active: no second slot
    EXPECT_EQ(TZone::CountActive(), 6);

    // Slot order, and a visit that frees the zone it is given.
    std::vector<TZone*> seen;
    // Visits in slot order, even though each call frees the zone it is given. The callback returns
    // Free's result.
    TZone::ApplyToActive([&](const TZonePtr& zone) {
        seen.push_back(zone.get());
        return zone->Free();
    });
    EXPECT_EQ(seen, (std::vector<TZone*>{z[0].get(), z[1].get(), z[2].get(), newcomer.get(),
                                         z[4].get(), z[3].get()}));
    EXPECT_EQ(TZone::CountActive(), 0);
    // With every zone freed, the table resets, and the next activation gets slot 0 rather than 6.
    z[2]->Activate();
    EXPECT_EQ(z[2]->aIndex, 0);
}

TEST_F(ZoneTest, MovingTouchesNeitherVerticesNorTree) {
    TZonePtr z = Make(kSquare, TZone::FILL, 3);
    TQuadTreePtr tree = z->quadTree;
    // Position and Move change only the offset. The transformed area and the tree pointer stay the
    // same.
    z->Position(50, 60);
    z->Move(-5, 5);
    EXPECT_EQ(z->GetX(), 45);
    EXPECT_EQ(z->GetPositionY(), 65);
    EXPECT_EQ(*z->GetArea(), kSquare);
    EXPECT_EQ(z->quadTree, tree);
}

TEST_F(ZoneTest, TransformScalesInTheZonesAxesThenRotates) {
    // Rotate sets an absolute angle and Turn adds to the current one. For example, "then turn 90"
    // goes from 90 to 180, taking (10, 0) to (-10, 0). With scale 2,1 the vertex becomes (20, 0)
    // before rotating to (0, 20).
    struct Step {
        const char* what;
        float scaleX, scaleY;
        bool turn;  // Turn by angle instead of Rotate to it
        float angle;
        float x, y;  // where vertex (10, 0) ends up
    } steps[] = {
        {"rotate 90", 1, 1, false, 90, 0, 10},
        {"then turn 90", 1, 1, true, 90, -10, 0},
        {"rotate -90", 1, 1, false, -90, 0, -10},
        {"scale 2,1 then 90", 2, 1, false, 90, 0, 20},
        {"scale 1,3 has no effect on x", 1, 3, false, 0, 10, 0},
        {"rotate 45", 1, 1, false, 45, 7.0710678f, 7.0710678f},
    };
    // A two-vertex line whose second vertex is the origin, so only vertex 0 moves.
    TZonePtr z = Make({10, 0, 0, 0}, TZone::LINE, 2);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Held so that the rebuild can be detected.
        TQuadTreePtr before = z->QuadTree();
        z->SetScale(s.scaleX, s.scaleY);
        if (s.turn)
            z->Turn(s.angle);
        else
            z->Rotate(s.angle);
        FloatArray a = z->GetArea();
        EXPECT_NEAR((*a)[0], s.x, 1e-4);
        EXPECT_NEAR((*a)[1], s.y, 1e-4);
        EXPECT_EQ((*a)[2], 0.0f);  // the origin stays put
        EXPECT_EQ((*a)[3], 0.0f);
        EXPECT_EQ(z->VertGetX(0), 10.0f);  // untransformed values are kept
        // The tree is rebuilt around the moved vertex.
        EXPECT_NE(z->QuadTree(), before);
        // The root sits 1 below the smallest coordinate. For example, after "rotate -90" the
        // vertex is at (0, -10), so posX = -1 and posY = -11.
        EXPECT_NEAR(z->QuadTree()->posX, std::min(s.x, 0.0f) - 1, 1e-4);
        EXPECT_NEAR(z->QuadTree()->posY, std::min(s.y, 0.0f) - 1, 1e-4);
    }
    // The final Rotate(45) sets the angle outright.
    EXPECT_EQ(z->GetRotation(), 45);
}

TEST_F(ZoneTest, VertexEditingStaysInBoundsAndKeepsTwoVertices) {
    TZonePtr z = Make({0, 0, 10, 0}, TZone::LINE);
    z->Rotate(90);  // new vertices are transformed as they arrive
    // Removals that would leave fewer than two vertices, and indices below 0 or past the end,
    // leave the vertices unchanged. An insert at index count appends.
    struct Op {
        const char* what;
        std::function<int(TZone&)> op;
        std::vector<float> orig;
    } ops[] = {
        {"remove last of two", [](TZone& t) { return t.VertRemoveLast(); }, {0, 0, 10, 0}},
        {"remove first of two", [](TZone& t) { return t.VertRemoveFirst(); }, {0, 0, 10, 0}},
        {"remove 0 of two", [](TZone& t) { return t.VertRemove(0); }, {0, 0, 10, 0}},
        {"insert at count appends",
         [](TZone& t) { return t.VertInsert(2, 20, 0); },
         {0, 0, 10, 0, 20, 0}},
        {"insert past count", [](TZone& t) { return t.VertInsert(4, 9, 9); }, {0, 0, 10, 0, 20, 0}},
        {"insert at -1", [](TZone& t) { return t.VertInsert(-1, 9, 9); }, {0, 0, 10, 0, 20, 0}},
        {"add first",
         [](TZone& t) { return t.VertAddFirst(-10, 0); },
         {-10, 0, 0, 0, 10, 0, 20, 0}},
        {"insert in the middle",
         [](TZone& t) { return t.VertInsert(1, -5, 0); },
         {-10, 0, -5, 0, 0, 0, 10, 0, 20, 0}},
        {"remove -1",
         [](TZone& t) { return t.VertRemove(-1); },
         {-10, 0, -5, 0, 0, 0, 10, 0, 20, 0}},
        {"remove count",
         [](TZone& t) { return t.VertRemove(5); },
         {-10, 0, -5, 0, 0, 0, 10, 0, 20, 0}},
        {"remove 1", [](TZone& t) { return t.VertRemove(1); }, {-10, 0, 0, 0, 10, 0, 20, 0}},
        {"remove first", [](TZone& t) { return t.VertRemoveFirst(); }, {0, 0, 10, 0, 20, 0}},
        {"remove last", [](TZone& t) { return t.VertRemoveLast(); }, {0, 0, 10, 0}},
        {"position out of range", [](TZone& t) { return t.VertPosition(2, 5, 5); }, {0, 0, 10, 0}},
        {"position", [](TZone& t) { return t.VertPosition(1, 30, 0); }, {0, 0, 30, 0}},
    };
    for (const Op& o : ops) {
        SCOPED_TRACE(o.what);
        // Every operation returns 0, whether it was applied or ignored.
        EXPECT_EQ(o.op(*z), 0);
        EXPECT_EQ(*z->origArea, o.orig);
        ASSERT_EQ(z->area->size(), o.orig.size());
        for (size_t k = 0; k < o.orig.size(); k += 2) {
            // Every vertex lies on the x axis, so a 90 degree turn puts it on y.
            EXPECT_NEAR((*z->area)[k], 0, 1e-4);
            EXPECT_NEAR((*z->area)[k + 1], o.orig[k], 1e-4);
        }
        // The tree always covers the edited polygon.
        float lo = 0, hi = 0;
        for (size_t k = 0; k < o.orig.size(); k += 2) {
            lo = std::min(lo, o.orig[k]);
            hi = std::max(hi, o.orig[k]);
        }
        // After the 90-degree turn each original x lies on y. The root's posY is the minimum minus
        // 1 and sizeY is the range plus 2: for {-10..20}, posY = -11 and sizeY = 32. lo and hi
        // start at 0 because every list contains x = 0.
        EXPECT_NEAR(z->QuadTree()->posY, lo - 1, 1e-4);
        EXPECT_NEAR(z->QuadTree()->sizeY, hi - lo + 2, 1e-4);
    }
    float x = -1, y = -1;
    // Index 2 is out of range, so x keeps its -1.
    z->VertGetPosition(2, x, y);
    EXPECT_EQ(x, -1);
    z->VertGetPosition(1, x, y);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 0);
}

// Two zones take the same operations: `lazy` is read only at the checks, `eager`
// after every operation. Every reader of the one must see what the other has.
TEST_F(ZoneTest, TwoZonesEditedAlikeAgreeInTreeFileCollisionAndDrawing) {
    // Both are level-4 filled squares.
    TZonePtr lazy = Make(kSquare, TZone::FILL, 4), eager = Make(kSquare, TZone::FILL, 4);
    auto bytes = [](TZone& z) {
        auto mem = std::make_shared<MemoryStream>();
        EXPECT_EQ(z.Save(StreamSource(mem), 0, 1), 0);
        return mem->Bytes();
    };
    // The mass's position after Collide stands for the collision result.
    auto contact = [](TZone& z) {
        TMassPtr m = TMass::Create(-3, 40, 1, 6, 0, 2);
        z.Collide(*m);
        return std::vector<float>{m->posX, m->posY};
    };
    using Op = std::function<void(TZone&)>;
    struct Step {
        const char* what;
        Op op;
        std::function<void(TZone& lazy, TZone& eager)> check;  // empty: no read
    } steps[] = {
        {"add last", [](TZone& z) { z.VertAddLast(120, 50); }, {}},
        {"insert", [](TZone& z) { z.VertInsert(1, 50, -20); }, {}},
        {"style after edits: the tree keeps the old style's cells",
         [](TZone& z) { z.SetStyle(TZone::HOLE); },
         [](TZone& l, TZone& e) { ExpectSameTree(l.QuadTree(), e.QuadTree()); }},
        {"move a vertex", [](TZone& z) { z.VertPosition(0, -10, -10); }, {}},
        {"rotating rebuilds at once", [](TZone& z) { z.Rotate(30); },
         [](TZone& l, TZone& e) { ExpectSameTree(l.quadTree, e.QuadTree()); }},
        {"scale, then copy", [](TZone& z) { z.SetScale(1.5f, 0.5f); },
         [](TZone& l, TZone& e) {
             TZonePtr c = l.Copy();
             ExpectSameTree(c->quadTree, e.QuadTree());
             c->Free();
         }},
        {"remove, then a new area",
         [](TZone& z) {
             z.VertRemove(2);
             z.UpdateArea();
         },
         [](TZone& l, TZone& e) { ExpectSameTree(l.quadTree, e.QuadTree()); }},
        {"add first, then collide",
         [](TZone& z) {
             z.VertAddFirst(0, 200);
             z.Turn(-75);
         },
         [&](TZone& l, TZone& e) { EXPECT_EQ(contact(l), contact(e)); }},
        {"remove last, then save", [](TZone& z) { z.VertRemoveLast(); },
         [&](TZone& l, TZone& e) {
             EXPECT_EQ(bytes(l), bytes(e));
             EXPECT_EQ(l.GetQTLevel(), e.GetQTLevel());
         }},
        {"remove first, then draw the tree", [](TZone& z) { z.VertRemoveFirst(); },
         [](TZone& l, TZone& e) {
             headless::ClearPrims();
             l.DrawQuadTree(1);
             const std::vector<headless::Prim> drawn = headless::Prims();
             headless::ClearPrims();
             e.DrawQuadTree(1);
             ASSERT_EQ(drawn.size(), headless::Prims().size());
             for (size_t k = 0; k < drawn.size(); ++k)
                 EXPECT_EQ(drawn[k].pts, headless::Prims()[k].pts);
         }},
    };
    // Re-taken after each checked step, so only unchecked steps are held to the same array.
    const std::vector<float>* vertices = lazy->origArea.get();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.op(*lazy);
        s.op(*eager);
        // Only eager has its tree read through QuadTree() after each step. The checks then show
        // that lazy, read later or by field, agrees.
        eager->QuadTree();
        if (!s.check) {
            EXPECT_EQ(lazy->origArea.get(), vertices);  // edited in place
            ExpectSameTree(lazy->quadTree, eager->quadTree);
            continue;
        }
        s.check(*lazy, *eager);
        EXPECT_EQ(*lazy->origArea, *eager->origArea);
        EXPECT_EQ(*lazy->area, *eager->area);
        vertices = lazy->origArea.get();
    }
}

TEST_F(ZoneTest, ColoursClampAndReadBackExactly) {
    TZonePtr z = Make(kSquare, TZone::FILL);
    // Each channel is clamped to 0..255 and stored as a fraction of 255.
    z->SetColor(300, -5, 128);
    EXPECT_EQ(z->red, 1.0f);
    EXPECT_EQ(z->green, 0.0f);
    EXPECT_EQ(z->blue, 128.0f / 255.0f);
    int r, g, b;
    // Every integer from 0 to 255 reads back exactly through the fraction.
    for (int c = 0; c <= 255; ++c) {
        z->SetColor(c, 255 - c, c);
        z->GetColor(r, g, b);
        ASSERT_EQ(r, c);
        ASSERT_EQ(g, 255 - c);
    }
    // Alpha is not clamped.
    z->SetAlpha(3.5f);
    EXPECT_EQ(z->GetAlpha(), 3.5f);
}

TEST_F(ZoneTest, CopyIsActiveAndSharesTreeAndImage) {
    TZonePtr z = Make(kSquare, TZone::HOLE, 3, 0.25f);
    z->SetName("cave");
    z->Position(5, 6);
    z->SetScale(2, 3);
    z->Rotate(30);
    z->SetColor(10, 20, 30);
    z->SetAlpha(0.5f);
    z->SetBlend(BLEND_ALPHA);
    z->ImageSet(GfxCreateImage(Pixmap{2, 2, std::vector<uint8_t>(16, 255)}, 0));
    z->ImageSetScale(4, 5);
    z->DeActivate();

    // Copying an inactive zone gives an active copy, and the original stays inactive.
    TZonePtr c = z->Copy();
    EXPECT_GE(c->aIndex, 0);
    EXPECT_EQ(z->aIndex, -1);
    // Tree and image are shared by pointer, while both vertex arrays are copied.
    EXPECT_EQ(c->quadTree, z->quadTree);
    EXPECT_EQ(c->image, z->image);
    EXPECT_NE(c->origArea, z->origArea);
    EXPECT_NE(c->area, z->area);
    EXPECT_EQ(*c->area, *z->area);
    EXPECT_EQ(c->GetName(), "cave");
    EXPECT_EQ(c->GetStyle(), TZone::HOLE);
    EXPECT_EQ(c->GetFriction(), 0.25f);
    EXPECT_EQ(c->GetRotation(), 30);
    EXPECT_EQ(c->GetQTLevel(), 3);
    EXPECT_EQ(c->GetColGroup(), 10);
    EXPECT_EQ(c->GetBlend(), BLEND_ALPHA);
    float sx, sy;
    c->ImageGetScale(sx, sy);
    EXPECT_EQ(sx, 4);
    EXPECT_EQ(sy, 5);
    c->GetScale(sx, sy);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 3);

    // Both draw the same.
    z->Draw();
    c->Draw();
    const auto& prims = headless::Prims();
    // One primitive each, and both at the same points.
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_EQ(prims[0].pts, prims[1].pts);
}

// The primitive kinds drawn, in order.
std::vector<PrimKind> Kinds() {
    std::vector<PrimKind> out;
    for (const auto& p : headless::Prims()) out.push_back(p.kind);
    return out;
}

// With three vertices, LINE draws 2 edges, LOOP and HOLE close the shape with 3, FILL draws one
// polygon, and style 4 draws nothing. Each starts at the offset (100, 200).
TEST_F(ZoneTest, DrawsEachStyleAtItsOffset) {
    const std::vector<float> tri = {0, 0, 10, 0, 10, 10};
    struct Case {
        int style;
        std::vector<PrimKind> kinds;
    } cases[] = {
        {TZone::LINE, {PrimKind::Line, PrimKind::Line}},
        {TZone::LOOP, {PrimKind::Line, PrimKind::Line, PrimKind::Line}},
        {TZone::HOLE, {PrimKind::Line, PrimKind::Line, PrimKind::Line}},
        {TZone::FILL, {PrimKind::Poly}},
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        TZonePtr z = Make(tri, c.style);
        z->Position(100, 200);
        headless::ClearPrims();
        z->Draw();
        EXPECT_EQ(Kinds(), c.kinds);
        if (c.kinds.empty()) continue;
        const auto& first = headless::Prims()[0];
        EXPECT_EQ(first.pts[0], 100);
        EXPECT_EQ(first.pts[1], 200);
        if (c.style == TZone::LOOP) {  // the closing edge runs back to vertex 0
            // Vertex (10, 10) plus the offset (100, 200) gives (110, 210).
            EXPECT_EQ(headless::Prims()[2].pts, (std::vector<float>{110, 210, 100, 200}));
        }
    }
}

// The caller's colour, alpha, blend, rotation and scale are set first, so the checks show what
// Draw combines with them and what it restores.
TEST_F(ZoneTest, DrawModulatesTheCallersColourAndRestoresState) {
    GfxSetColor(200, 100, 50);
    GfxSetAlpha(0.8f);
    GfxSetBlend(BLEND_LIGHT);
    GfxSetRotation(30);
    GfxSetScale(2, 3);
    Image img = GfxCreateImage(Pixmap{4, 4, std::vector<uint8_t>(64, 255)}, 0);
    for (bool withImage : {false, true}) {
        SCOPED_TRACE(withImage);
        TZonePtr z = Make(kSquare, TZone::FILL);
        z->SetColor(128, 255, 0);
        z->SetAlpha(0.5f);
        z->SetBlend(BLEND_ALPHA);
        if (withImage) z->ImageSet(img);
        headless::ClearPrims();
        z->Draw();
        ASSERT_EQ(headless::Prims().size(), 1u);
        const auto& p = headless::Prims()[0];
        // 200 * 128/255 = 100.39, truncated to 100. Green is 100 * 1 = 100 and blue 50 * 0 = 0.
        EXPECT_EQ(p.r, static_cast<int>(200 * (128 / 255.0f)));
        EXPECT_EQ(p.g, 100);
        EXPECT_EQ(p.b, 0);
        // The caller's 0.8 times the zone's 0.5.
        EXPECT_FLOAT_EQ(p.alpha, 0.4f);
        // The zone's blend is used for the primitive, and the caller's BLEND_LIGHT is restored
        // afterwards.
        EXPECT_EQ(p.blend, BLEND_ALPHA);

        int r, g, b;
        GfxGetColor(r, g, b);
        EXPECT_EQ(r, 200);
        EXPECT_EQ(g, 100);
        EXPECT_EQ(b, 50);
        EXPECT_EQ(GfxGetAlpha(), 0.8f);
        EXPECT_EQ(GfxGetBlend(), BLEND_LIGHT);
        EXPECT_EQ(GfxGetRotation(), 30);
        float sx, sy;
        GfxGetScale(sx, sy);
        EXPECT_EQ(sx, 2);
        EXPECT_EQ(sy, 3);
    }
}

// A 10 x 10 image times zone scale (2, 1) times image scale (1.5, 2) gives a 30 x 20 box at (300,
// 200).
TEST_F(ZoneTest, FilledZoneWithImageDrawsOnlyTheImageTurnedAndScaled) {
    Image img = GfxCreateImage(Pixmap{10, 10, std::vector<uint8_t>(400, 255)}, 0);
    TZonePtr z = Make(kSquare, TZone::FILL);
    z->ImageSet(img);
    z->Position(300, 200);
    z->SetScale(2, 1);
    z->ImageSetScale(1.5f, 2);
    z->Draw();
    ASSERT_EQ(Kinds(), std::vector<PrimKind>{PrimKind::Image});
    const auto& p = headless::Prims()[0];
    EXPECT_EQ(p.image, img.get());
    // Corners: top-left, top-right, bottom-right, bottom-left of a 30 x 20 box.
    EXPECT_EQ(p.pts, (std::vector<float>{300, 200, 330, 200, 330, 220, 300, 220}));

    // After the 90-degree turn the top-right corner lies 30 below the top-left: (300, 230).
    z->Rotate(90);
    headless::ClearPrims();
    z->Draw();
    ASSERT_EQ(Kinds(), std::vector<PrimKind>{PrimKind::Image});
    EXPECT_EQ(headless::Prims()[0].rotation, 90);
    EXPECT_NEAR(headless::Prims()[0].pts[2], 300, 1e-3);  // the right edge now points down
    EXPECT_NEAR(headless::Prims()[0].pts[3], 230, 1e-3);
}

TEST_F(ZoneTest, QuadTreeDrawsEachLeafAtTheZonesPlace) {
    TZonePtr z = Make({0, 0, 10, 0, 10, 10}, TZone::LINE, 2);  // three leaves
    z->Position(100, 100);
    z->DrawQuadTree(1);
    EXPECT_EQ(Kinds(), std::vector<PrimKind>(3, PrimKind::Rect));
    // The first leaf's corner is -1 in zone space, plus the offset 100, giving 99.
    EXPECT_EQ(headless::Prims()[0].pts[0], 99);
    EXPECT_EQ(headless::Prims()[0].pts[1], 99);
    headless::ClearPrims();
    // Argument 0 draws lines instead of rectangles.
    z->DrawQuadTree(0);
    EXPECT_EQ(Kinds(), std::vector<PrimKind>(18, PrimKind::Line));
}

}  // namespace
}  // namespace sm::zonetest
