// The procedural interface: forwarding, argument order and the split of results.
#include <cmath>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "physics_fixture.h"

namespace sm::testing {
namespace {

using Procedural = WorldTest;

TEST_F(Procedural, WorldFunctionsForwardInTheOperationsOrder) {
    TPhysicsPtr w = PhysicsCreate(2048, 1024, 0.1f, 0, 2);
    EXPECT_EQ(w, currentWorld);
    EXPECT_EQ(w->gravityY, 0.1f) << "vertical gravity first, as TPhysics::Create";
    EXPECT_EQ(w->gravityX, 0);
    EXPECT_EQ(PhysicsSetIterations(6), 0);
    EXPECT_EQ(currentWorld->i, 6);
    float x1, y1, x2, y2;
    EXPECT_EQ(PhysicsGetBounds(x1, y1, x2, y2), 0);
    EXPECT_EQ(x2, 2048);
    EXPECT_EQ(PhysicsSetDrawZoom(2), 0);
    EXPECT_EQ(PhysicsScreenX(10, 0), TPhysics::ScreenX(10, 0));
    EXPECT_EQ(PhysicsUpdate(), 0);
}

TEST_F(Procedural, ResultsPassOrBecomeZero) {
    TMassPtr m = MassCreate(10, 20, 1, 5, 0.5f, 0);
    EXPECT_EQ(MassSetFriction(m, 2), 0);
    EXPECT_EQ(MassGetFriction(m), 1);
    EXPECT_EQ(MassFreeze(m), 0);
    EXPECT_EQ(MassIsFrozen(m), 1);
    EXPECT_EQ(MassIsActive(m), 0);
    float x = 0, y = 0;
    EXPECT_EQ(MassGetPosition(m, x, y), 0);
    EXPECT_EQ(y, 20) << "out-parameters pass through";

    TMassPtr a = MassCreate(0, 0, 1, 1, 0, 0), b = MassCreate(8, 0, 1, 1, 0, 0);
    TConstraintPtr c = ConstraintCreate(a, b, 6, 1);
    EXPECT_FLOAT_EQ(ConstraintGetStress(c), 8.0f / 6.0f);
    EXPECT_EQ(ConstraintGetLength(c), 8);

    TBodyPtr b1 = BodyCreate(), b2 = BodyCreate();
    EXPECT_NE(b1, b2);
    EXPECT_EQ(BodyGetName(b1), "Body");
    EXPECT_EQ(BodyGetName(b2), "Body");
    EXPECT_EQ(ConstraintAssign(c, *b1), 0);
    EXPECT_EQ(MassIsActive(a), 1);
    EXPECT_EQ(BodyGetConstraints(b1).size(), 1u);
    EXPECT_EQ(BodyClear(b1), 0);
    EXPECT_EQ(ConstraintIsActive(c), 0);

    // An advanced body through the functions alone; the rig's colour goes through
    // out-parameters.
    TAdvBodyPtr body = AdvBodyCreate();
    EXPECT_EQ(AdvBodyCountAll(), 1);
    EXPECT_EQ(AdvBodyMassAdd(body, 0, 0, 1, 1, 0, 1), 0);
    EXPECT_EQ(AdvBodyMassAdd(body, 10, 0, 1, 1, 0, 1), 1);
    EXPECT_EQ(AdvBodyConAdd(body, 0, 1, -1, 1), 0);
    EXPECT_EQ(AdvBodyConAdd(body, 1, 1, -1, 1), -1);
    EXPECT_EQ(AdvBodyImageAdd(body, GfxCreateImage(Pixmap{1, 1, {1, 2, 3, 4}}, 0)), 0);
    EXPECT_EQ(AdvBodyRigAdd(body, 0, 1, 0, 5), 0);
    EXPECT_EQ(AdvBodyRigSetColor(body, 0, 300, 20, 10), 0);
    int r = 0, g = 0, bl = 0;
    EXPECT_EQ(AdvBodyRigGetColor(body, 0, r, g, bl), 0);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(RigGetAngle(AdvBodyRigGet(body, 0)), 5);
    EXPECT_EQ(RigGetAdvBody(AdvBodyRigGet(body, 0)), body);
    EXPECT_EQ(AdvBodyRotate(body, 90), 0);
    EXPECT_NEAR(AdvBodyGetRotation(body), 90, 1e-4);
    EXPECT_EQ(AdvBodyCollideBounds(body), nullptr);
    EXPECT_EQ(AdvBodyMassGet(body, 1)->GetAdvBody(), body);

    // Saving passes its 0 or -1 on.
    auto mem = std::make_shared<MemoryStream>();
    EXPECT_EQ(AdvBodySave(body, StreamSource(mem), 0, 1), 0);
    EXPECT_EQ(AdvBodySave(body, StreamSource(""), 0, 1), -1);
    mem->Seek(0);
    TAdvBodyPtr loaded = AdvBodyLoad(StreamSource(mem), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(AdvBodyMassIsActive(loaded, 0), 1);
    EXPECT_EQ(AdvBodyFree(loaded), 0);
    TZonePtr zone =
        ZoneCreate(std::make_shared<std::vector<float>>(std::vector<float>{0, 0, 10, 0, 10, 10}),
                   TZone::FILL, 0, 1, 1);
    EXPECT_EQ(ZoneSave(zone, StreamSource(""), 0, 1), -1);
    EXPECT_EQ(ZoneVertCount(zone), 3);
    EXPECT_EQ(ZoneFree(zone), 0);

    TColEventPtr e = ColEventCreate(a, nullptr, 1, 2, 3);
    EXPECT_EQ(ColEventGetForce(e), 3);
    EXPECT_EQ(ColEventPost(e, TColEvent::MODE_UPDATE), 0);
    EXPECT_EQ(ColEventPoll(), e);
}

// Each parameter code of the table as a value a test can hold: out-parameters and
// the body reference bind to it as lvalues.
#define NT_float float
#define NT_int int
#define NT_string std::string
#define NT_path StreamSource
#define NT_float_out float
#define NT_int_out int
#define NT_Mass TMassPtr
#define NT_Constraint TConstraintPtr
#define NT_Body TBodyPtr
#define NT_AdvBody TAdvBodyPtr
#define NT_Rig TRigPtr
#define NT_Zone TZonePtr
#define NT_ColEvent TColEventPtr
#define NT_Image Image
#define NT_BodyRef TBody
#define NT_Object ObjectPtr
#define NT_floats std::vector<float>
#define NT_Area FloatArray
#define NT_MassFn std::function<int(const TMassPtr&)>
#define NT_ConstraintFn std::function<int(const TConstraintPtr&)>
#define NT_ZoneFn std::function<int(const TZonePtr&)>
#define NT_AdvBodyFn std::function<int(const TAdvBodyPtr&)>
#define NT_Response ZoneResponse
#define NT_ints std::vector<int>
#define NT_Hit TQueryHit
#define NT_RayFn std::function<float(const TQueryHit&)>
#define NT_BoxFn std::function<int(const TQueryHit&)>
#define NT_TYPE(t, n) NT_##t

/// Calls fn with value-initialised arguments of the given types (as lvalues) and
/// expects the default result.
template <class... P, class Call>
void ExpectNullDoesNothing(const char* name, Call call) {
    std::tuple<P...> args{};
    const auto result = std::apply([&](auto&... a) { return call(a...); }, args);
    EXPECT_TRUE(result == std::decay_t<decltype(result)>()) << name;
}

// A null object (what a failed load returns) given to any per-object function:
// nothing happens, and the result is 0 or null. Every function of the table.
TEST_F(Procedural, ANullObjectDoesNothingInEveryFunction) {
    TMassPtr m = TMass::Create(1, 2, 1, 5, 0, 1);
    const int bodies = TAdvBody::CountAll(), zones = TZone::CountActive();
    int called = 0;
#define SM_S(W, Op, R, N, P)
#define SM_NEW(W)
#define SM_O_AS(W, CName, Op, R, N, P)                                            \
    ExpectNullDoesNothing<SM_LIST(NT_TYPE, N, P)>(#W #CName, [](auto&... a) {   \
        return W##Op(std::shared_ptr<T##W>(), a...);                              \
    });                                                                           \
    ++called;
#define SM_O(W, Op, R, N, P) SM_O_AS(W, Op, Op, R, N, P)
#include "procedural_table.h"
#undef SM_S
#undef SM_NEW
#undef SM_O_AS
#undef SM_O
    EXPECT_GT(called, 100);

    EXPECT_EQ(TAdvBody::CountAll(), bodies);
    EXPECT_EQ(TZone::CountActive(), zones);
    EXPECT_EQ(m->GetX(), 1);

    // The case that crashed: a load that failed, then a member added to its body.
    TAdvBodyPtr failed = AdvBodyLoad(StreamSource(std::make_shared<MemoryStream>()), 1);
    ASSERT_EQ(failed, nullptr);
    EXPECT_EQ(AdvBodyMassAdd(failed, 0, 0, 1, 1, 0, 1), 0);
    EXPECT_EQ(AdvBodyMassGetName(failed, 0), "");
}

TEST_F(Procedural, FunctionsHaveAddressesAndAreSafeWithoutAnObject) {
    // Plain functions with their full signatures, so a caller can take their address.
    int (*setFriction)(const TMassPtr&, float) = &MassSetFriction;
    float (*getFriction)(const TMassPtr&) = &MassGetFriction;
    TMassPtr m = MassCreate(0, 0, 1, 1, 0, 0);
    EXPECT_EQ(setFriction(m, 0.25f), 0);
    EXPECT_EQ(getFriction(m), 0.25f);
    EXPECT_EQ(setFriction(nullptr, 0.5f), 0);
    // A constraint joins two masses: none is made without them.
    EXPECT_EQ(ConstraintCreate(nullptr, nullptr, -1, 1), nullptr);
    EXPECT_EQ(ConstraintCreate(m, nullptr, 10, 1), nullptr);
    EXPECT_EQ(TConstraint::Create(nullptr, m, 10, 1), nullptr);
    EXPECT_EQ(MassGetName(nullptr), "");
    EXPECT_EQ(AdvBodyMassGet(nullptr, 0), nullptr);
    float x = 3;
    EXPECT_EQ(ZoneVertGetPosition(nullptr, 0, x, x), 0);
    EXPECT_EQ(x, 3);
}

}  // namespace
}  // namespace sm::testing
