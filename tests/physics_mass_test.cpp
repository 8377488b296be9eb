// Point masses: state operations, mass-against-mass contact, activation.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "physics_fixture.h"

namespace sm::testing {
namespace {

using Mass = WorldTest;

// A plain TEST with no world: friction is clamped into 0..1 on creation (1.7 becomes 1) and by
// SetFriction (-0.5 becomes 0), while mass and radius keep even negative values. The collision
// group is a float field read back as an int.
TEST(MassState, CreateClampsFrictionAndStartsInactiveAtRest) {
    TMassPtr m = TMass::Create(10, 20, 1, 5, 1.7f, 0);
    EXPECT_EQ(m->GetName(), "Mass");
    EXPECT_EQ(m->GetFriction(), 1);
    EXPECT_EQ(m->GetVelocity(), 0);
    EXPECT_EQ(m->oldPosX, 10);
    EXPECT_EQ(m->oldPosY, 20);
    EXPECT_EQ(m->aIndex, -1);
    EXPECT_EQ(m->IsActive(), 0);
    EXPECT_EQ(m->GetAdvBody(), nullptr);
    m->SetFriction(-0.5f);
    EXPECT_EQ(m->GetFriction(), 0);
    m->SetMass(-4);
    m->SetRadius(-2);
    EXPECT_EQ(m->GetMass(), -4) << "stored without limits";
    EXPECT_EQ(m->GetRadius(), -2);
    m->SetColGroup(3);
    EXPECT_EQ(m->GetColGroup(), 3);
    m->colGroup = -2.7f;
    EXPECT_EQ(m->GetColGroup(), -2) << "truncated toward zero";
}

TEST(MassState, GroupBeyondTheIntRangeSaturates) {
    const float inf = std::numeric_limits<float>::infinity();
    // One float step below 2^31 is still exact, so it converts to 2147483520 and does not
    // saturate.
    const float belowTop = std::nextafter(2147483648.0f, 0.0f);  // 2^31 - 128
    const struct {
        float group;
        int expected;
    } cases[] = {
        {belowTop, 2147483520}, {2147483648.0f, INT32_MAX},  {1e30f, INT32_MAX},
        {inf, INT32_MAX},       {-2147483648.0f, INT32_MIN}, {-3e9f, INT32_MIN},
        {-inf, INT32_MIN},      {std::nanf(""), 0},          {-0.5f, 0},
    };
    // The group is written straight into colGroup, bypassing SetColGroup, so GetColGroup alone
    // must handle every float. Values at or past either int bound saturate, and NaN gives 0.
    TMassPtr m = TMass::Create(0, 0, 1, 1, 0, 1);
    for (const auto& c : cases) {
        m->colGroup = c.group;
        EXPECT_EQ(m->GetColGroup(), c.expected) << c.group;
    }
}

// Velocity is pos minus oldPos. Starting from (10, 10) moving (1, 2), oldPos is (9, 8). Move
// shifts only pos, so velocity becomes (4, 6). Translate shifts both, keeping velocity.
// SetVelocity(3, 0) puts oldPos at (7, 10), and AddVelocity(3, 0) subtracts from oldPos, giving
// (6, 8).
TEST(MassState, MotionOperationsOnFreeAndFrozenMasses) {
    // Each starts from a mass at (10, 10) moving by (1, 2) per step.
    struct Case {
        const char* name;
        std::function<void(TMass&)> op;
        float free[4], frozen[4];  // posX, posY, oldPosX, oldPosY
    } cases[] = {
        {"Move", [](TMass& m) { m.Move(3, 4); }, {13, 14, 9, 8}, {10, 10, 10, 10}},
        {"Translate", [](TMass& m) { m.Translate(3, 4); }, {13, 14, 12, 12}, {13, 14, 13, 14}},
        {"Position", [](TMass& m) { m.Position(3, 4); }, {3, 4, 3, 4}, {3, 4, 3, 4}},
        {"SetVelocity", [](TMass& m) { m.SetVelocity(3, 0); }, {10, 10, 7, 10}, {10, 10, 10, 10}},
        {"AddVelocity", [](TMass& m) { m.AddVelocity(3, 0); }, {10, 10, 6, 8}, {10, 10, 10, 10}},
    };
    for (const Case& c : cases) {
        for (bool frozen : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (frozen ? " frozen" : " free"));
            TMassPtr m = TMass::Create(10, 10, 1, 1, 0, 0);
            m->SetVelocity(1, 2);
            // Freeze puts oldPos at pos, so a frozen mass starts at rest. Move and both velocity
            // setters then change nothing, while Translate and Position still place it.
            if (frozen) m->Freeze();
            c.op(*m);
            const float* want = frozen ? c.frozen : c.free;
            EXPECT_EQ(m->posX, want[0]);
            EXPECT_EQ(m->posY, want[1]);
            EXPECT_EQ(m->oldPosX, want[2]);
            EXPECT_EQ(m->oldPosY, want[3]);
        }
    }
    TMassPtr m = TMass::Create(0, 0, 1, 1, 0, 0);
    m->SetVelocity(3, 4);
    // GetVelocity is the length of (3, 4), which is 5.
    EXPECT_EQ(m->GetVelocity(), 5);
    m->Freeze();
    EXPECT_EQ(m->IsFrozen(), 1);
    m->Thaw();
    EXPECT_EQ(m->IsFrozen(), 0);
    // Because Freeze zeroed the velocity, Thaw leaves the mass at rest.
    EXPECT_EQ(m->GetVX(), 0) << "thawed at rest";
}

TEST(MassState, CopyIsAnInactiveTwin) {
    TMassPtr m = TMass::Create(1, 2, 3, 4, 0.5f, 7);
    m->SetName("rim");
    m->SetVelocity(1, 1);
    m->Freeze();
    m->index = 9;
    m->abID = 2;
    m->refCounter = 4;
    m->aIndex = 3;
    // The copy keeps name, state, frozen flag and index. It drops every tie to the world: no
    // advanced body, no references, no active slot and no grid link.
    TMassPtr c = m->Copy();
    EXPECT_EQ(c->name, "rim");
    EXPECT_EQ(c->posX, 1);
    EXPECT_EQ(c->oldPosY, 2);
    EXPECT_EQ(c->mass, 3);
    EXPECT_EQ(c->radius, 4);
    EXPECT_EQ(c->friction, 0.5f);
    EXPECT_EQ(c->colGroup, 7);
    EXPECT_EQ(c->frozen, 1);
    EXPECT_EQ(c->index, 9);
    EXPECT_EQ(c->abID, -1);
    EXPECT_EQ(c->refCounter, 0);
    EXPECT_EQ(c->aIndex, -1);
    EXPECT_EQ(c->gridlink, nullptr);
}

// Radii 5 and 5 with o at 8 overlap by 2, and the force is that overlap. With masses 1 and 3, a
// takes three quarters (-1.5) and o one quarter (+0.5). A frozen partner pushes the whole 2 onto
// the free one. The distance must be strictly below 10 for an event. At the same point, neither
// moves and the force is just under 10.
TEST_F(Mass, CollideSplitsByMassOrMovesOnlyTheFreeOne) {
    // Radii 5 and 5 on the x axis: a at 0, o at ox.
    struct Case {
        const char* name;
        float ma, mo, ox;
        bool aFrozen, oFrozen;
        float endA, endO;
        bool event;
        float ex, force;
    } cases[] = {
        {"masses 1 and 3", 1, 3, 8, false, false, -1.5f, 8.5f, true, 3.5f, 2},
        {"o frozen", 1, 3, 8, false, true, -2, 8, true, 3, 2},
        {"a frozen", 1, 3, 8, true, false, 0, 10, true, 5, 2},
        {"both frozen", 1, 3, 8, true, true, 0, 8, false, 0, 0},
        {"touching", 1, 1, 10, false, false, 0, 10, false, 0, 0},
        {"apart", 1, 1, 10.5f, false, false, 0, 10.5f, false, 0, 0},
        {"same point", 1, 1, 0, false, false, 0, 0, true, 0, 10 - 0.0001f},
        {"weightless pair", 0, 0, 8, false, false, 0, 8, true, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TColEvent::Flush();
        TMassPtr a = TMass::Create(0, 0, c.ma, 5, 0, 1);
        TMassPtr o = TMass::Create(c.ox, 0, c.mo, 5, 0, 2);
        if (c.aFrozen) a->Freeze();
        if (c.oFrozen) o->Freeze();
        // Collide returns 0 whether or not the masses touch.
        EXPECT_EQ(a->Collide(o.get()), 0);
        EXPECT_FLOAT_EQ(a->posX, c.endA);
        EXPECT_FLOAT_EQ(o->posX, c.endO);
        EXPECT_EQ(a->posY, 0);
        EXPECT_EQ(o->posY, 0);
        // Seek finds the MASS_MASS event queued by this Collide. The Flush at the top of each case
        // keeps an earlier case's event from being found.
        TColEventPtr e = TColEvent::Seek(a, o);
        ASSERT_EQ(e != nullptr, c.event);
        if (!c.event) continue;
        EXPECT_EQ(e->GetID(), TColEvent::MASS_MASS);
        EXPECT_EQ(e->GetMass1(), a);
        EXPECT_EQ(e->GetMass2(), o);
        EXPECT_FLOAT_EQ(e->GetX(), c.ex);
        EXPECT_FLOAT_EQ(e->GetForce(), c.force);
    }
}

// Budget 0.5 (coefficients 0.25) takes 0.5 from a and gives it to o, leaving 1.5 and 0.5. Budget 2
// only brings the pair to a shared 1, never past it. Against a frozen partner, budget 1 slows 2 to
// 1 and stops 0.5 at 0 without reversing it.
TEST_F(Mass, CollideFrictionCutsTangentialMotion) {
    // a at 0 moving 2 down per step, o at 8 at rest, radii 5, overlap 2, so the
    // friction budget is 2 x the mean of the two coefficients.
    struct Case {
        const char* name;
        float fa, fo, aSpeed;
        bool oFrozen;
        float aVy, oVy;
    } cases[] = {
        {"pair, slides", 0.25f, 0.25f, 2, false, 1.5f, 0.5f},
        {"pair, averages", 1, 1, 2, false, 1, 1},
        {"frozen partner, slides", 0.5f, 0.5f, 2, true, 1, 0},
        {"frozen partner, stops", 0.5f, 0.5f, 0.5f, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMassPtr a = TMass::Create(0, 0, 1, 5, c.fa, 1);
        TMassPtr o = TMass::Create(8, 0, 1, 5, c.fo, 2);
        a->SetVelocity(0, c.aSpeed);
        if (c.oFrozen) o->Freeze();
        a->Collide(o.get());
        EXPECT_FLOAT_EQ(a->GetVY(), c.aVy);
        EXPECT_FLOAT_EQ(o->GetVY(), c.oVy);
    }
}

TEST_F(Mass, ActivationCountsReferencesAndReusesSlots) {
    TMassPtr a = TMass::Create(0, 0, 1, 1, 0, 0);
    TMassPtr b = TMass::Create(5, 0, 1, 1, 0, 0);
    TMassPtr c = TMass::Create(9, 0, 1, 1, 0, 0);
    TBody one, two;
    TConstraintPtr ab = TConstraint::Create(a, b, 0, 1);
    TConstraintPtr bc = TConstraint::Create(b, c, 0, 1);
    // Each Assign adds a reference to both ends of its constraint, so b, shared by ab and bc,
    // holds 2. Slots are handed out in order of first activation.
    ab->Assign(one);
    bc->Assign(two);
    EXPECT_EQ(b->refCounter, 2);
    EXPECT_EQ(TMass::CountActive(), 3);
    EXPECT_EQ(a->aIndex, 0);
    EXPECT_EQ(b->aIndex, 1);
    EXPECT_EQ(c->aIndex, 2);
    EXPECT_EQ(masses.items[1], b);

    // Clearing one drops a to 0 references, freeing slot 0 to null. b keeps one reference through
    // bc.
    one.Clear();  // a leaves, b stays through bc
    EXPECT_EQ(a->IsActive(), 0);
    EXPECT_EQ(a->aIndex, -1);
    EXPECT_EQ(b->IsActive(), 1);
    EXPECT_EQ(masses.items[0], nullptr);
    ab->Assign(one);
    EXPECT_EQ(a->aIndex, 0) << "the released slot comes back first";

    one.Clear();
    two.Clear();
    EXPECT_EQ(TMass::CountActive(), 0);
    // Once every mass is released, the slot count restarts at 0 instead of leaving gaps.
    EXPECT_EQ(masses.count, 0) << "an empty table restarts";
    bc->Assign(two);
    EXPECT_EQ(b->aIndex, 0);
    EXPECT_EQ(c->aIndex, 1);
}

TEST_F(Mass, SubRefBelowZeroNeedsAnExtraAddRef) {
    TMassPtr m = TMass::Create(0, 0, 1, 1, 0, 0);
    // SubRef on an unreferenced mass goes to -1 without touching the active table. It then takes
    // two AddRefs to reach 1 and become active.
    m->SubRef();
    EXPECT_EQ(m->refCounter, -1);
    EXPECT_EQ(TMass::CountActive(), 0);
    m->AddRef();
    EXPECT_EQ(m->IsActive(), 0);
    EXPECT_EQ(TMass::CountActive(), 0);
    m->AddRef();
    EXPECT_EQ(m->IsActive(), 1);
    EXPECT_EQ(TMass::CountActive(), 1);
    // Brings the counter back to 0.
    m->SubRef();
}

TEST_F(Mass, ApplyToActiveVisitsSlotOrderAndMayRelease) {
    std::vector<TMassPtr> ms;
    for (int k = 0; k < 4; ++k) ms.push_back(Active(10.0f * k, 10));
    // Each Active mass owns one self-constraint in body. Freeing the first constraint leaves slot
    // 0 empty while slots 1 to 3 stay filled.
    body.conList.front()->Free(body);  // empties slot 0
    std::vector<TMass*> seen;
    TMass::ApplyToActive([&](const TMassPtr& m) {
        seen.push_back(m.get());
        // On the first visit the callback releases every mass. Later slots are then empty and are
        // skipped, so only ms[1] is seen.
        body.Clear();  // releasing everything from inside must be safe
        return 0;
    });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], ms[1].get());
}

TEST_F(Mass, AdvBodyLookupNeedsAHandedOutSlot) {
    TAdvBodyPtr owner = TAdvBody::Create();
    owner->MassAdd(0, 0, 1, 1, 0, 0);
    TMassPtr m = owner->MassGet(0);
    // abID must equal a handed-out advanced-body slot: -1, one past the owner's slot and a far
    // index all give null.
    for (int id : {-1, owner->aIndex + 1, 5000}) {
        m->abID = id;
        EXPECT_EQ(m->GetAdvBody(), nullptr) << id;
    }
    m->abID = owner->aIndex;
    EXPECT_EQ(m->GetAdvBody(), owner);
}

}  // namespace
}  // namespace sm::testing
