// Distance constraints and the body base.
#include "physics_fixture.h"

namespace sm::testing {
namespace {

using Constraint = WorldTest;

TMassPtr At(float x, float y, float mass = 1) {
    return TMass::Create(x, y, mass, 1, 0, 0);
}

TEST(ConstraintState, RestLengthAndStiffnessRules) {
    TMassPtr a = At(0, 0), b = At(3, 4);
    TConstraintPtr c = TConstraint::Create(a, b, 0, 0.5f);
    EXPECT_EQ(c->GetName(), "Con");
    EXPECT_EQ(c->GetRestLength(), 5) << "non-positive takes the present distance";
    EXPECT_EQ(TConstraint::Create(a, b, 7, 0.5f)->GetRestLength(), 7);
    EXPECT_EQ(TConstraint::Create(a, b, -2, 0.5f)->GetRestLength(), 5);
    c = TConstraint::Create(a, b, 10, 1.5f);
    EXPECT_EQ(c->GetStiffness(), 1.5f) << "Create does not clamp";
    c->SetStiffness(1.5f);
    EXPECT_EQ(c->GetStiffness(), 1);
    c->SetStiffness(-1);
    EXPECT_EQ(c->GetStiffness(), 0);
    b->Position(8, 0);
    c->SetRestLength(-1);
    EXPECT_EQ(c->GetRestLength(), 8);
    c->SetRestLength(6);
    EXPECT_FLOAT_EQ(c->GetStress(), 8.0f / 6.0f);
    EXPECT_EQ(c->GetLength(), 8);
    EXPECT_EQ(c->GetMass1(), a);
    EXPECT_EQ(c->GetMass2(), b);
}

TEST(ConstraintState, AngleFromMassOneToMassTwo) {
    struct {
        float bx, by, angle;
    } cases[] = {{10, 0, 0}, {0, 10, 90}, {-10, 0, 180}, {0, -10, -90}, {5, 5, 45}};
    TMassPtr a = At(0, 0);
    for (auto c : cases) {
        TMassPtr b = At(c.bx, c.by);
        EXPECT_FLOAT_EQ(TConstraint::Create(a, b, 1, 1)->GetAngle(), c.angle)
            << c.bx << "," << c.by;
    }
}

TEST(ConstraintState, SatisfySplitsByMassAndSparesFrozenEnds) {
    // a at 0 and b at 10 on the x axis.
    struct Case {
        const char* name;
        float ma, mb, rest, stiffness;
        bool aFrozen, bFrozen;
        float endA, endB;
    } cases[] = {
        {"half stiff", 1, 1, 6, 0.5f, false, false, 1, 9},
        {"a frozen", 1, 1, 6, 0.5f, true, false, 0, 8},
        {"b frozen", 1, 1, 6, 0.5f, false, true, 2, 10},
        {"both frozen", 1, 1, 6, 0.5f, true, true, 0, 10},
        {"masses 1 and 3", 1, 3, 6, 1, false, false, 3, 9},
        {"compressed", 1, 1, 14, 1, false, false, -2, 12},
        {"weightless pair", 0, 0, 6, 1, false, false, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMassPtr a = At(0, 0, c.ma), b = At(10, 0, c.mb);
        if (c.aFrozen) a->Freeze();
        if (c.bFrozen) b->Freeze();
        TConstraintPtr con = TConstraint::Create(a, b, c.rest, c.stiffness);
        con->Satisfy();
        EXPECT_FLOAT_EQ(a->posX, c.endA);
        EXPECT_FLOAT_EQ(b->posX, c.endB);
        EXPECT_EQ(a->oldPosX, 0) << "only positions move";
        EXPECT_EQ(a->posY, 0);
    }
}

TEST_F(Constraint, AssignAndFreeCountBodies) {
    TMassPtr a = At(0, 0), b = At(5, 0);
    TConstraintPtr c = TConstraint::Create(a, b, 0, 1);
    TBody one, two, stranger;
    c->Assign(one);
    c->Assign(one);
    EXPECT_EQ(c->refCounter, 1);
    EXPECT_EQ(one.conList.size(), 1u);
    EXPECT_EQ(a->refCounter, 1) << "one reference per active constraint";
    c->Assign(two);
    EXPECT_EQ(c->refCounter, 2);
    EXPECT_EQ(a->refCounter, 1);
    c->Free(stranger);
    EXPECT_EQ(c->refCounter, 2);
    c->Free(one);
    EXPECT_EQ(c->IsActive(), 1);
    EXPECT_EQ(one.conList.size(), 0u);
    c->Free(two);
    EXPECT_EQ(c->IsActive(), 0);
    EXPECT_EQ(c->aIndex, -1);
    EXPECT_EQ(a->IsActive(), 0);
    EXPECT_EQ(TConstraint::CountActive(), 0);
}

TEST_F(Constraint, BodyClearReleasesEveryConstraintAndItsMasses) {
    TMassPtr a = At(0, 0), b = At(5, 0), c = At(9, 0);
    TConstraintPtr ab = TConstraint::Create(a, b, 0, 1);
    TConstraintPtr bc = TConstraint::Create(b, c, 0, 1);
    {
        auto owner = std::make_unique<TBody>();
        ab->Assign(*owner);
        bc->Assign(*owner);
        EXPECT_EQ(a->refCounter, 1);
        EXPECT_EQ(b->refCounter, 2);
        EXPECT_EQ(c->refCounter, 1);
        EXPECT_EQ(TConstraint::CountActive(), 2);

        std::list<TConstraintPtr> copy = owner->GetConstraints();
        copy.clear();
        EXPECT_EQ(owner->conList.size(), 2u) << "a copy, not the list";
        owner->Clear();
        EXPECT_EQ(owner->conList.size(), 0u);
        EXPECT_EQ(TMass::CountActive(), 0);
        EXPECT_EQ(TConstraint::CountActive(), 0);

        ab->Assign(*owner);  // discarding the body releases too
    }
    EXPECT_EQ(ab->IsActive(), 0);
    EXPECT_EQ(a->IsActive(), 0);
}

TEST_F(Constraint, StepRelaxesInSlotOrder) {
    // A chain a-b-c, all free: the second constraint sees the first's correction.
    TMassPtr a = At(0, 100), b = At(10, 100), c = At(20, 100);
    TConstraint::Create(a, b, 6, 1)->Assign(body);
    TConstraint::Create(b, c, 10, 1)->Assign(body);
    TPhysics::Update();
    EXPECT_FLOAT_EQ(a->posX, 2);
    EXPECT_FLOAT_EQ(b->posX, 9) << "moved to 8 by a-b, then pulled by b-c";
    EXPECT_FLOAT_EQ(c->posX, 19);
}

}  // namespace
}  // namespace sm::testing
