// The world: creation, settings, slot tables, and the step against the box, the
// grid and the collision groups.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "backend/headless/headless.h"
#include "internal/physics_internal.h"
#include "internal/slot_table_impl.h"
#include "physics_fixture.h"

namespace sm::testing {
namespace {

using World = WorldTest;

TEST_F(World, CreateSetsEverySettingAndFreshTables) {
    TPhysicsPtr w = TPhysics::Create(2048, 1024, 0.1f, 0, 2);
    ASSERT_EQ(w, currentWorld);
    float minX, minY, maxX, maxY;
    TPhysics::GetBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxX, 2048);
    EXPECT_EQ(maxY, 1024);
    EXPECT_FLOAT_EQ(w->gravityY, 0.1f);
    EXPECT_EQ(w->gravityX, 0);
    EXPECT_EQ(w->i, 2);
    EXPECT_EQ(w->friction, 1.0f);
    EXPECT_EQ(w->gridon, 0);
    EXPECT_EQ(w->gridsize, 8);
    EXPECT_EQ(w->ratiox, 0.00390625f);
    EXPECT_EQ(w->ratioy, 0.0078125f);
    EXPECT_EQ(w->drawScale, 1);
    EXPECT_EQ(w->drawOffsetX, 0);
    EXPECT_EQ(w->drawIX, 1);
    EXPECT_EQ(w->drawIY, 0);
    EXPECT_EQ(w->drawJX, 0);
    EXPECT_EQ(w->drawJY, 1);
    EXPECT_EQ(w->centerX, GfxWidth() * 0.5f);
    EXPECT_EQ(masses.items.size(), 1024u);
    EXPECT_EQ(constraints.items.size(), 1024u);
    EXPECT_EQ(zones.items.size(), 1024u);
    EXPECT_EQ(advBodies.items.size(), 1024u);
    EXPECT_EQ(masses.count, 0);
}

TEST_F(World, SettersStoreOrderOrClamp) {
    TPhysics::SetBounds(100, 50, -100, -50);
    float minX, minY, maxX, maxY;
    TPhysics::GetBounds(minX, minY, maxX, maxY);
    EXPECT_EQ(minX, -100);
    EXPECT_EQ(minY, -50);
    EXPECT_EQ(maxX, 100);
    EXPECT_EQ(maxY, 50);
    EXPECT_EQ(currentWorld->ratiox, 8.0f / 2048) << "bounds leave the grid alone";

    struct {
        int asked, got;
    } sizes[] = {{3, 8}, {8, 8}, {64, 64}, {128, 128}, {500, 128}};
    for (auto c : sizes) {
        TPhysics::SetGridSize(c.asked);
        EXPECT_EQ(currentWorld->gridsize, c.got) << c.asked;
        EXPECT_EQ(currentWorld->ratiox, c.got / 200.0f);
        EXPECT_EQ(currentWorld->ratioy, c.got / 100.0f);
    }
    TPhysics::SetFriction(-3);
    EXPECT_EQ(currentWorld->friction, -3);
}

TEST_F(World, FreeEmptiesTablesButLeavesObjectsAlone) {
    TMassPtr m = Active(100, 100);
    TConstraintPtr c = body.conList.front();
    ASSERT_EQ(TMass::CountActive(), 1);
    TPhysics::Free();
    EXPECT_EQ(currentWorld, nullptr);
    EXPECT_EQ(TMass::CountActive(), 0);
    EXPECT_EQ(TConstraint::CountActive(), 0);
    EXPECT_EQ(m->aIndex, 0);
    EXPECT_EQ(c->refCounter, 1);
    // Releasing into the emptied tables changes nothing and must not crash.
    body.Clear();
    EXPECT_EQ(m->refCounter, 0);
    EXPECT_EQ(TMass::CountActive(), 0);
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

TEST_F(World, WithoutAWorldEveryOperationDoesNothingAndReturnsItsDefault) {
    if (!GfxIsOpen()) GfxOpen(800, 600, 0, 60);
    TMassPtr a = Active(100, 100), b = Active(150, 120);
    TConstraintPtr c = TConstraint::Create(a, b, 0, 1);
    TZonePtr line =
        TZone::Create(std::make_shared<std::vector<float>>(std::vector<float>{0, 0, 50, 50}),
                      TZone::LINE, 0, 10, 3);
    TZonePtr fill =
        TZone::Create(std::make_shared<std::vector<float>>(std::vector<float>{0, 0, 9, 0, 9, 9}),
                      TZone::FILL, 0, 10, 3);
    Pixmap px{2, 2, std::vector<uint8_t>(16, 200)};
    const Image image = GfxCreateImage(px, 0);
    TZonePtr pictured = fill->Copy();
    pictured->ImageSet(image);
    const std::vector<float> tri = {0, 0, 9, 0, 9, 9};
    TPhysics::Free();

    GfxSetRotation(12);
    GfxSetScale(2, 3);
    GfxSetOrigin(5, 6);
    headless::ClearPrims();
    struct Case {
        const char* what;
        std::function<float()> op;
    } cases[] = {
        {"SetGravity", [] { return float(TPhysics::SetGravity(1, 2)); }},
        {"SetIterations", [] { return float(TPhysics::SetIterations(4)); }},
        {"SetBounds", [] { return float(TPhysics::SetBounds(0, 0, 5, 5)); }},
        {"SetFriction", [] { return float(TPhysics::SetFriction(0.5f)); }},
        {"UseShiftedGrid", [] { return float(TPhysics::UseShiftedGrid(1)); }},
        {"SetGridSize", [] { return float(TPhysics::SetGridSize(16)); }},
        {"Update", [] { return float(TPhysics::Update()); }},
        {"SetDrawCoords", [] { return float(TPhysics::SetDrawCoords(10, 20)); }},
        {"SetDrawZoom", [] { return float(TPhysics::SetDrawZoom(2)); }},
        {"SetDrawRotation", [] { return float(TPhysics::SetDrawRotation(30)); }},
        {"UpdateTransform", [] { return float(TPhysics::UpdateTransform()); }},
        {"ScreenX", [] { return TPhysics::ScreenX(10, 20); }},
        {"ScreenY", [] { return TPhysics::ScreenY(10, 20); }},
        {"SimX", [] { return TPhysics::SimX(10, 20); }},
        {"SimY", [] { return TPhysics::SimY(10, 20); }},
        {"MouseX", [] { return TPhysics::MouseX(); }},
        {"MouseY", [] { return TPhysics::MouseY(); }},
        {"DrawImage", [&] { return float(TPhysics::DrawImage(image, 1, 2, 0)); }},
        {"DrawPoly", [&] { return float(TPhysics::DrawPoly(tri, 1, 2)); }},
        {"DrawLine", [] { return float(TPhysics::DrawLine(0, 0, 10, 10)); }},
        {"DrawOval", [] { return float(TPhysics::DrawOval(0, 0, 10, 10)); }},
        {"DrawRect", [] { return float(TPhysics::DrawRect(0, 0, 10, 10)); }},
        {"TMass::Draw", [&] { return float(a->Draw()); }},
        {"TConstraint::Draw", [&] { return float(c->Draw()); }},
        {"TZone::Draw, lines", [&] { return float(line->Draw()); }},
        {"TZone::Draw, filled", [&] { return float(fill->Draw()); }},
        {"TZone::Draw, image", [&] { return float(pictured->Draw()); }},
        {"TZone::DrawQuadTree",
         [&] { return float(line->DrawQuadTree(0) + fill->DrawQuadTree(1)); }},
        {"TQuadTree::Draw", [&] { return float(line->quadTree->Draw(0, 0, 0)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.op(), 0.0f);
        EXPECT_EQ(currentWorld, nullptr);
        EXPECT_TRUE(headless::Prims().empty());
        EXPECT_EQ(GfxGetRotation(), 12);
        float sx, sy, ox, oy;
        GfxGetScale(sx, sy);
        GfxGetOrigin(ox, oy);
        EXPECT_EQ(sx, 2);
        EXPECT_EQ(sy, 3);
        EXPECT_EQ(ox, 5);
        EXPECT_EQ(oy, 6);
    }
    float minX = -7, minY = -7, maxX = -7, maxY = -7;
    EXPECT_EQ(TPhysics::GetBounds(minX, minY, maxX, maxY), 0);
    EXPECT_EQ(minX + minY + maxX + maxY, -28);  // left as they were
    GfxResetState();
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

TEST(SlotTableRules, ClaimReleaseReuseResetAndGrowth) {
    SlotTable<Object> t;
    t.Reset();
    std::vector<ObjectPtr> objs;
    for (int k = 0; k < 3; ++k) objs.push_back(std::make_shared<Object>());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.Claim(objs[k]), k);
    EXPECT_TRUE(t.Release(1, objs[1].get()));
    EXPECT_TRUE(t.Release(0, objs[0].get()));
    EXPECT_EQ(t.Claim(objs[0]), 0) << "most recently released first";
    EXPECT_EQ(t.Claim(objs[1]), 1);

    EXPECT_FALSE(t.Release(2, objs[0].get())) << "slot holds another object";
    EXPECT_FALSE(t.Release(7, objs[0].get())) << "slot never handed out";
    EXPECT_EQ(t.Active(), 3);

    for (int k = 0; k < 3; ++k) t.Release(k, objs[k].get());
    EXPECT_EQ(t.count, 0) << "empty table restarts at slot 0";
    EXPECT_EQ(t.freeCount, 0);

    for (int k = 0; k < 1023; ++k) t.Claim(objs[0]);
    EXPECT_EQ(t.items.size(), 1024u);
    t.Claim(objs[0]);
    EXPECT_EQ(t.items.size(), 2048u) << "doubles when count reaches the length";
    EXPECT_EQ(t.freeSlots.size(), 2048u);
    EXPECT_EQ(t.items[5], objs[0]) << "contents kept";
}

TEST(AutoGroups, HandedOutInOrderAndNeverReset) {
    const int first = nextColGroup;
    TMassPtr a = TMass::Create(0, 0, 1, 1, 0, -1);
    TMassPtr b = TMass::Create(0, 0, 1, 1, 0, -1);
    b->SetColGroup(-1);
    EXPECT_EQ(a->GetColGroup(), first);
    EXPECT_EQ(b->GetColGroup(), first - 2);
    EXPECT_EQ(TakeAutoColGroup(), first - 3);
    HostStart(HOST_BACKEND_HEADLESS);
    TPhysics::Create(100, 100, 0, 0, 1);
    EXPECT_EQ(nextColGroup, first - 4);
    TPhysics::Free();
}

TEST_F(World, FreeMassFallsByVerletIntegration) {
    TPhysics::Create(2048, 1024, 0.1f, 0, 2);
    TMassPtr m = Active(100, 100);
    const float expected[] = {100.1f, 100.3f, 100.6f};
    for (float y : expected) {
        TPhysics::Update();
        EXPECT_EQ(m->posX, 100);
        EXPECT_NEAR(m->posY, y, 1e-4);
    }
    EXPECT_NEAR(m->GetVY(), 0.3f, 1e-4);
}

TEST_F(World, BoxContactCorrectsPositionAndReportsDepth) {
    struct Case {
        const char* wall;
        float x, y, endX, endY;
        bool event;
        float ex, ey, force;
    } cases[] = {
        {"left", 2, 100, 5, 100, true, 0, 100, 3},
        {"right", 2046, 100, 2043, 100, true, 2048, 100, 3},
        {"top", 300, 1, 300, 5, true, 300, 0, 4},
        {"bottom", 300, 1022, 300, 1019, true, 300, 1024, 3},
        {"left, touching", 5, 100, 5, 100, false, 0, 0, 0},
        {"bottom, touching", 300, 1019, 300, 1019, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        body.Clear();
        TMassPtr m = Active(c.x, c.y);
        TPhysics::Update();
        EXPECT_EQ(m->posX, c.endX);
        EXPECT_EQ(m->posY, c.endY);
        auto events = Drain();
        ASSERT_EQ(events.size(), c.event ? 1u : 0u);
        if (!c.event) continue;
        EXPECT_EQ(events[0]->GetID(), TColEvent::MASS_BOUNDS);
        EXPECT_EQ(events[0]->obj2, currentWorld);
        EXPECT_EQ(events[0]->GetX(), c.ex);
        EXPECT_EQ(events[0]->GetY(), c.ey);
        EXPECT_EQ(events[0]->GetForce(), c.force);
    }
}

TEST_F(World, BoxFrictionSlowsOrStopsSlidingAndNeverBounces) {
    // Depth 2 into the floor, frictions 0.5 and 1.0: f = 1.5 per step.
    struct {
        float speed, kept;
    } cases[] = {{2, 0.5f}, {-2, -0.5f}, {1.5f, 0}, {1, 0}, {0, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.speed);
        body.Clear();
        TMassPtr m = Active(100, 1021, 1, 5, 0.5f);
        m->SetVelocity(c.speed, 0);
        TPhysics::Update();
        EXPECT_EQ(m->posY, 1019);
        EXPECT_EQ(m->GetVX(), c.kept);
        EXPECT_EQ(m->oldPosY, 1021) << "the old position across the wall stays";
    }
}

TEST_F(World, CornerRaisesSideWallBeforeFloor) {
    std::vector<std::pair<float, float>> seen;
    const int hook = HookAdd(TColEvent::HookId(), [&](int, const ObjectPtr& data, void*) {
        auto e = std::static_pointer_cast<TColEvent>(data);
        seen.emplace_back(e->x, e->y);
        return data;
    });
    TMassPtr m = Active(2, 1022);
    TPhysics::Update();
    HookRemove(TColEvent::HookId(), hook);
    EXPECT_EQ(m->posX, 5);
    EXPECT_EQ(m->posY, 1019);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(0.0f, 1022.0f)) << "side wall first";
    EXPECT_EQ(seen[1], std::make_pair(5.0f, 1024.0f)) << "floor at the corrected x";
    auto events = Drain();
    ASSERT_EQ(events.size(), 1u) << "one pair, one queued event";
    EXPECT_EQ(events[0]->force, 6) << "depths summed";
}

TEST_F(World, CollisionGroupsDecideWhoTouches) {
    struct Case {
        int groupA, groupB;
        bool separated;
    } cases[] = {{1, 2, true}, {3, 3, false}, {0, 2, false}, {2, 0, false}, {0, 0, false}};
    for (int grid : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "grid " << grid << " groups " << c.groupA << "," << c.groupB);
            body.Clear();
            TPhysics::UseShiftedGrid(grid);
            TMassPtr a = Active(100, 100, 1, 5, 0, c.groupA);
            TMassPtr b = Active(106, 100, 1, 5, 0, c.groupB);
            TPhysics::Update();
            EXPECT_EQ(b->posX - a->posX, c.separated ? 10.0f : 6.0f);
            EXPECT_EQ(Drain().size(), c.separated ? 1u : 0u);
        }
    }
}

TEST_F(World, NoIterationsMeansNoConstraintsAndNoCollisions) {
    TPhysics::Create(2048, 1024, 1, 0, 0);
    TMassPtr a = Active(100, 1015, 1, 5, 0, 1);
    TMassPtr b = Active(100, 1016, 1, 5, 0, 2);
    for (int k = 0; k < 10; ++k) TPhysics::Update();
    EXPECT_GT(a->posY, 1024) << "left the box";
    EXPECT_EQ(b->posY - a->posY, 1) << "passed through each other";
    EXPECT_EQ(TColEvent::Peek(), nullptr);
}

TEST_F(World, GridCellsStartAtWorldZeroWhateverTheBox) {
    TPhysics::SetBounds(-100, 0, 100, 200);
    TPhysics::SetGridSize(8);
    ASSERT_EQ(currentWorld->ratiox, 0.04f);
    struct {
        float x;
        int column;
    } cases[] = {{-100, 0}, {-50, 0}, {0, 0}, {24.9f, 0}, {25, 1}, {60, 2}, {99, 3}, {1e9f, 7}};
    std::vector<TMassPtr> all;
    for (auto c : cases) {
        all.push_back(Active(c.x, 10));
        EXPECT_EQ(all.back()->gridx, c.column) << c.x;
        EXPECT_EQ(all.back()->gridy, 0);
    }
    for (int gx = 4; gx < 7; ++gx) EXPECT_TRUE(currentWorld->shiftgrid[gx][0].Masses().empty());
    // Column 0 lists its masses in registration order.
    const std::vector<TMass*> column0 = {all[0].get(), all[1].get(), all[2].get(), all[3].get()};
    EXPECT_EQ(currentWorld->shiftgrid[0][0].Masses(), column0);
}

TEST(GridCoord, IsTheClampedFloorForEveryKindOfFloat) {
    const auto byFloor = [](float v, int size) {
        const float c = std::floor(v);
        if (!(c > 0.0f)) return 0;
        if (c >= static_cast<float>(size - 1)) return size - 1;
        return static_cast<int>(c);
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float below1 = std::nextafter(1.0f, 0.0f), below7 = std::nextafter(7.0f, 0.0f);
    const float values[] = {-inf, -1e30f, -1.5f,  -0.0f, 0.0f, 1e-45f, 0.5f, below1,       1.0f,
                            1.5f, 6.5f,   below7, 7.0f,  7.5f, 1e30f,  inf,  std::nanf("")};
    for (int size : {1, 2, 8, 128}) {
        for (float v : values) {
            EXPECT_EQ(detail::GridCoord(v, 1.0f, size), byFloor(v, size)) << v << " of " << size;
        }
    }
}

TEST_F(World, AMassThatIsNoFiniteNumberMeetsNoOtherMass) {
    // A pile in the top-left corner, where the grid files a position that is no
    // number, and one mass of it made non-finite: every other mass must end bit for
    // bit as when that mass is in group 0 (it meets the box only), grid on or off,
    // on the packed copy, on the masses themselves, and with a hook running.
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float x, y, radius, mass;
    } bads[] = {
        {"x no number", nan, 30, 5, 1},       {"y infinite", 30, inf, 5, 1},
        {"radius no number", 30, 30, nan, 1}, {"radius infinite", 30, 30, inf, 1},
        {"mass no number", 30, 30, 5, nan},   {"mass infinite", 30, 30, 5, -inf},
    };
    enum Way { kPacked, kDirect, kHooked };
    const auto run = [&](const auto& bad, bool grid, Way way, int badGroup) {
        TPhysics::Create(2048, 1024, 0.5f, 0, 2);
        TPhysics::UseShiftedGrid(grid ? 1 : 0);
        TPhysics::SetGridSize(128);  // cells 16 wide
        currentWorld->internals->packFrom =
            way == kPacked ? detail::PackFrom{0, 0} : detail::PackFrom{};
        const int hook = way == kHooked ? HookAdd(TColEvent::HookId(),
                                                  [](int, const ObjectPtr& d, void*) { return d; })
                                        : 0;
        std::vector<TMassPtr> pile;
        for (int k = 0; k < 24; ++k) pile.push_back(Active(6.0f + 9 * (k % 6), 6.0f + 9 * (k / 6)));
        Active(bad.x, bad.y, bad.mass, bad.radius, 0, badGroup);
        for (int k = 0; k < 4; ++k) TPhysics::Update();
        if (hook) HookRemove(TColEvent::HookId(), hook);
        std::vector<float> out;
        for (const TMassPtr& m : pile)
            out.insert(out.end(), {m->posX, m->posY, m->oldPosX, m->oldPosY});
        body.Clear();
        return out;
    };
    for (const auto& bad : bads) {
        for (bool grid : {true, false}) {
            for (Way way : {kPacked, kDirect, kHooked}) {
                SCOPED_TRACE(::testing::Message()
                             << bad.what << (grid ? ", grid on" : ", grid off") << ", way " << way);
                const std::vector<float> alone = run(bad, grid, way, 0);
                const std::vector<float> met = run(bad, grid, way, -1);
                ASSERT_EQ(alone.size(), met.size());
                for (size_t k = 0; k < alone.size(); ++k) {
                    ASSERT_TRUE(std::isfinite(met[k])) << "value " << k;
                    ASSERT_EQ(std::memcmp(&alone[k], &met[k], sizeof(float)), 0)
                        << "value " << k << ": " << alone[k] << " against " << met[k];
                }
            }
        }
    }
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

TEST_F(World, ARadiusThatIsNoNumberDoesNotNarrowTheGridsReach) {
    // The packed copy passes by cells whose masses all lie beyond the largest radius:
    // a radius that is no number must not make that bound the last radius after it.
    // Here the small mass must meet the big one from its own side, as on the masses.
    TPhysics::UseShiftedGrid(1);
    TPhysics::SetGridSize(128);  // cells 16 wide
    std::vector<float> seen[2];
    for (int from : {0, 1 << 30}) {
        currentWorld->internals->packFrom = {from, from};
        TMassPtr small = Active(121, 100, 1, 2);
        TMassPtr big = Active(100, 100, 1, 20);
        Active(500, 500, 1, std::nanf(""));
        Active(900, 500, 1, 1);
        TPhysics::Update();
        const std::vector<TColEventPtr> events = Drain();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->GetMass1().get(), small.get()) << "met from the big mass's side";
        seen[from != 0] = {small->posX, small->oldPosX, big->posX, big->oldPosX};
        body.Clear();
    }
    EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(World, ACallersZoneDoesNotHaveEveryMassCopiedIntoTheGridForEachMass) {
    // Code of the caller's run by a zone may move any mass, so the grid's copies are
    // not trusted after it. Copying every mass again before each mass's walk made a
    // pass cost the square of the masses; the walk reads the masses instead, and
    // the copies are made anew once per pass.
    struct Spy : TZone {
        TMass* far = nullptr;
        std::vector<float> seen;  // far's copied x at each call
        int Collide(TMass&) override {
            float& x = far->gridlink->lanes[far->gridSlot >> 2].x[far->gridSlot & 3];
            seen.push_back(x);
            x = -1;  // a copy no one has made anew since
            return 0;
        }
    };
    TPhysics::UseShiftedGrid(1);
    TMassPtr a = Active(100, 100);
    TMassPtr b = Active(300, 100);
    TMassPtr far = Active(1500, 800);
    auto spy = std::make_shared<Spy>();
    spy->far = far.get();
    spy->Activate();
    TPhysics::Update();
    EXPECT_EQ(spy->seen, (std::vector<float>{1500, -1, -1}));
    spy->DeActivate();
}

TEST_F(World, GridCellsGiveBackRoomTheyNoLongerNeed) {
    // A crowd fills one cell and leaves it; then a coarser grid leaves the cell
    // outside the grid in use. Within a sweep of the grid the room follows the load.
    TPhysics::UseShiftedGrid(1);
    TPhysics::SetGridSize(128);
    const auto sweep = [] {
        for (int k = 0; k < MAX_GRID; ++k) TPhysics::Update();
    };
    TMassPtr a = Active(1000, 500, 1, 5, 0, 0);  // group 0: the crowd stays put
    TMassPtr b = Active(1001, 500, 1, 5, 0, 0);
    GridCell& cell = currentWorld->shiftgrid[62][62];
    {
        TBody crowd;
        std::vector<TMassPtr> held;
        for (int k = 0; k < 100; ++k) {
            held.push_back(TMass::Create(1000.5f + 0.05f * k, 500, 1, 5, 0, 0));
            TConstraint::Create(held.back(), held.back(), 1, 0)->Assign(crowd);
        }
        TPhysics::Update();
        ASSERT_EQ(cell.Masses().size(), 102u);
        ASSERT_GE(cell.capacity, 128);
    }
    sweep();
    EXPECT_EQ(cell.Masses(), (std::vector<TMass*>{a.get(), b.get()}));
    EXPECT_LE(cell.capacity, 8);
    EXPECT_EQ(detail::CellWho(cell)[b->gridSlot], b.get()) << "entries moved with their masses";

    TPhysics::SetGridSize(8);
    sweep();
    EXPECT_EQ(currentWorld->shiftgrid[3][3].Masses(), (std::vector<TMass*>{a.get(), b.get()}));
    EXPECT_EQ(cell.capacity, 0);
    EXPECT_EQ(cell.lanes, nullptr);
}

TEST_F(World, GridRegistrationFollowsActivation) {
    TMassPtr a = Active(10, 10);
    TMassPtr b = Active(20, 10);
    GridCell& cell = currentWorld->shiftgrid[0][0];
    EXPECT_EQ(cell.Masses(), (std::vector<TMass*>{a.get(), b.get()}));
    a->AddToGrid();
    EXPECT_EQ(cell.Masses(), (std::vector<TMass*>{b.get(), a.get()}))
        << "re-registering appends at the end";
    body.Clear();
    EXPECT_TRUE(cell.Masses().empty());
    EXPECT_EQ(a->gridlink, nullptr);
}

TEST_F(World, ReplacedOrFreedWorldIsNeverTouchedThroughOldRegistrations) {
    std::vector<TMassPtr> old;
    for (int k = 0; k < 5; ++k) old.push_back(Active(10.0f * k, 10));
    TBody stale;
    stale.conList.swap(body.conList);  // keeps them "active" across the replacement

    TPhysics::Create(2048, 1024, 0.1f, 0, 2);
    EXPECT_EQ(TMass::CountActive(), 0);
    TMassPtr fresh = Active(30, 10);
    EXPECT_EQ(fresh->aIndex, 0) << "fresh tables";
    old[2]->AddToGrid();  // a stale registration is forgotten, then made anew here
    EXPECT_EQ(currentWorld->shiftgrid[0][0].Masses(),
              (std::vector<TMass*>{fresh.get(), old[2].get()}));
    TPhysics::Update();
    stale.Clear();  // stale slots are not released into the new tables
    EXPECT_EQ(TMass::CountActive(), 1);
    EXPECT_EQ(fresh->aIndex, 0);
    EXPECT_EQ(currentWorld->shiftgrid[0][0].Masses(), std::vector<TMass*>{fresh.get()});

    for (int k = 0; k < 3; ++k) Active(5.0f * k, 5);
    TPhysics::Free();
    old.clear();
    body.Clear();
    fresh.reset();
    TPhysics::Create(2048, 1024, 0, 0, 1);
}

}  // namespace
}  // namespace sm::testing
