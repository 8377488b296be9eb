// Whole-body placement, turning, freezing and collision queries.
#include <functional>
#include <memory>

#include "physics_fixture.h"

namespace sm::testing {
namespace {

using BodyMotion = WorldTest;

struct State {
    float x, y, ox, oy;
};

State Of(const TMass& m) {
    return {m.posX, m.posY, m.oldPosX, m.oldPosY};
}

/// Masses at (0, 0) and (10, 0) joined by constraint 0.
TAdvBodyPtr Stick() {
    TAdvBodyPtr b = TAdvBody::Create();
    b->MassAdd(0, 0, 1, 1, 0, 1);
    b->MassAdd(10, 0, 1, 1, 0, 1);
    b->ConAdd(0, 1, -1, 1);
    return b;
}

TEST_F(BodyMotion, PositionAndTheReferenceMass) {
    TAdvBodyPtr b = TAdvBody::Create();
    b->MassAdd(5, 5, 1, 1, 0, 1);
    b->MassAdd(10, 20, 1, 1, 0, 1);
    b->MassAdd(30, 20, 1, 1, 0, 1);
    b->MassRemove(0);
    EXPECT_EQ(b->GetX(), 10) << "the lowest remaining mass";
    b->MassSetVelocity(1, 3, 4);
    b->Position(100, 100);
    EXPECT_EQ(b->MassGetX(1), 100);
    EXPECT_EQ(b->MassGetY(1), 100);
    EXPECT_EQ(b->MassGetX(2), 120);
    EXPECT_EQ(b->MassGetY(2), 100);
    EXPECT_EQ(b->MassGetVelocity(1), 0);
    EXPECT_EQ(b->MassGetVelocity(2), 0);
    float x = -1, y = -1;
    b->GetPosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(b->GetY(), 100);

    // No masses: nothing happens, out values stay, getters give 0.
    TAdvBodyPtr empty = TAdvBody::Create();
    empty->Position(1, 2);
    empty->Rotate(30);
    empty->Spin(30);
    empty->Turn(30);
    x = y = -1;
    empty->GetPosition(x, y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(empty->GetX(), 0);
    EXPECT_EQ(empty->GetRotation(), 0);
}

TEST_F(BodyMotion, RotateIsAbsoluteAboutTheReferenceMass) {
    TAdvBodyPtr b = Stick();
    EXPECT_EQ(b->GetRotation(), 0);
    b->MassSetVelocity(1, 1, 1);
    b->Rotate(90);
    EXPECT_NEAR(b->MassGetX(1), 0, 1e-5);
    EXPECT_NEAR(b->MassGetY(1), 10, 1e-5);
    EXPECT_EQ(b->MassGetX(0), 0) << "the pivot stays";
    EXPECT_EQ(b->MassGetVelocity(1), 0) << "at rest";
    EXPECT_FLOAT_EQ(b->GetRotation(), 90);
    b->Rotate(90);
    EXPECT_NEAR(b->MassGetX(1), 0, 1e-5) << "already there";
    EXPECT_NEAR(b->MassGetY(1), 10, 1e-5);
    b->Rotate(-45);
    EXPECT_NEAR(b->MassGetX(1), 7.0710678, 1e-5);
    EXPECT_NEAR(b->MassGetY(1), -7.0710678, 1e-5);
    EXPECT_NEAR(b->GetRotation(), -45, 1e-4);

    // Without a constraint the rotation reads 0, so Rotate turns by the angle.
    TAdvBodyPtr loose = TAdvBody::Create();
    loose->MassAdd(0, 0, 1, 1, 0, 1);
    loose->MassAdd(0, 10, 1, 1, 0, 1);
    loose->Rotate(90);
    EXPECT_NEAR(loose->MassGetX(1), -10, 1e-5);
    EXPECT_NEAR(loose->MassGetY(1), 0, 1e-5);
}

TEST_F(BodyMotion, RelativeTurnsAndShifts) {
    struct Case {
        const char* name;
        std::function<void(TAdvBody&)> op;
        State second;  // the second mass afterwards (first mass frozen where noted)
        State frozenFirst;
    } cases[] = {
        {"Spin keeps the previous position",
         [](TAdvBody& b) { b.Spin(90); },
         {0, 10, 10, 0},
         {0, 0, 0, 0}},
        {"Turn shifts both", [](TAdvBody& b) { b.Turn(90); }, {0, 10, 0, 10}, {0, 0, 0, 0}},
        {"Move leaves frozen masses",
         [](TAdvBody& b) { b.Move(3, 4); },
         {13, 4, 10, 0},
         {0, 0, 0, 0}},
        {"Translate moves frozen masses",
         [](TAdvBody& b) { b.Translate(3, 4); },
         {13, 4, 13, 4},
         {3, 4, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAdvBodyPtr b = Stick();
        b->MassFreeze(0);
        c.op(*b);
        const State s = Of(*b->MassGet(1)), f = Of(*b->MassGet(0));
        EXPECT_NEAR(s.x, c.second.x, 1e-5);
        EXPECT_NEAR(s.y, c.second.y, 1e-5);
        EXPECT_NEAR(s.ox, c.second.ox, 1e-5);
        EXPECT_NEAR(s.oy, c.second.oy, 1e-5);
        EXPECT_EQ(f.x, c.frozenFirst.x);
        EXPECT_EQ(f.y, c.frozenFirst.y);
        EXPECT_EQ(f.ox, c.frozenFirst.ox);
    }

    // A frozen mass stays under Spin but turns under Turn.
    TAdvBodyPtr b = Stick();
    b->Freeze();
    EXPECT_EQ(b->MassIsFrozen(1), 1);
    b->Spin(90);
    EXPECT_EQ(b->MassGetX(1), 10);
    b->Turn(90);
    EXPECT_NEAR(b->MassGetX(1), 0, 1e-5);
    b->Thaw();
    EXPECT_EQ(b->MassIsFrozen(0), 0);
}

TEST_F(BodyMotion, CollisionQueriesFindTheLastStepsEvents) {
    // Body a: masses at (100, 100) and (120, 100); body b: one mass touching a's
    // second, one far away. Groups keep each body's own masses apart.
    TAdvBodyPtr a = TAdvBody::Create(), b = TAdvBody::Create();
    a->MassAdd(100, 100, 1, 5, 0, 1);
    a->MassAdd(120, 100, 1, 5, 0, 1);
    a->ConAdd(0, 1, -1, 1);
    b->MassAdd(128, 100, 1, 5, 0, 2);
    b->MassAdd(400, 100, 1, 5, 0, 2);
    b->ConAdd(0, 1, -1, 1);
    a->Activate();
    b->Activate();
    FloatArray floor = std::make_shared<std::vector<float>>(
        std::vector<float>{0, 500, 2048, 500, 2048, 600, 0, 600});
    TZonePtr zone = TZone::Create(floor, TZone::FILL, 0, 3, 1);
    TPhysics::Update();

    TColEventList ab = a->CollideAdvBody(b);
    ASSERT_NE(ab, nullptr);
    ASSERT_EQ(ab->size(), 1u);
    EXPECT_EQ((*ab)[0]->GetID(), TColEvent::MASS_MASS);
    TColEventList ba = b->CollideAdvBody(a);
    ASSERT_NE(ba, nullptr);
    EXPECT_EQ((*ba)[0], (*ab)[0]) << "either order finds the pair";
    EXPECT_EQ(a->CollideAdvBody(a), nullptr) << "own masses share a group";
    EXPECT_EQ(a->CollideAdvBody(nullptr), nullptr);
    EXPECT_EQ(a->CollideBounds(), nullptr) << "null, not an empty list";
    EXPECT_EQ(a->CollideZone(zone), nullptr);
    EXPECT_EQ(a->CollideZone(nullptr), nullptr) << "a null zone is not the world box";

    // On the floor zone and against the left wall.
    a->Position(3, 497);
    TPhysics::Update();
    TColEventList bounds = a->CollideBounds();
    ASSERT_NE(bounds, nullptr);
    ASSERT_EQ(bounds->size(), 1u);
    EXPECT_EQ((*bounds)[0]->GetMass1(), a->MassGet(0));
    TColEventList onZone = a->CollideZone(zone);
    ASSERT_NE(onZone, nullptr);
    EXPECT_EQ(onZone->size(), 2u);
    EXPECT_EQ((*onZone)[1]->GetMass1(), a->MassGet(1));
    EXPECT_EQ(a->CollideAdvBody(b), nullptr);
    zone->Free();
}

}  // namespace
}  // namespace sm::testing
