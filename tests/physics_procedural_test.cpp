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

/// Calls a per-object function with a null object and value-initialised
/// arguments (out-parameters as lvalues), typed after the operation's own
/// parameters, and expects the default result.
template <class... P, class Call>
void ExpectNullDoesNothing(const char* name, Call call) {
    std::tuple<std::decay_t<P>...> args{};
    const auto result = std::apply([&](auto&... a) { return call(a...); }, args);
    EXPECT_TRUE(result == std::decay_t<decltype(result)>()) << name;
}
template <class C, class R, class... P, class Call>
void ExpectNull(const char* name, R (C::*)(P...), Call call) {
    ExpectNullDoesNothing<P...>(name, call);
}
template <class C, class R, class... P, class Call>
void ExpectNull(const char* name, R (C::*)(P...) const, Call call) {
    ExpectNullDoesNothing<P...>(name, call);
}

/// member(C*) gives the operation's member pointer; an overloaded operation has
/// none, and its name goes to overloaded for a call by hand.
template <class C, class Member, class Call>
void ExpectNullObject(const char* name, Member member, Call call,
                      std::vector<std::string>& overloaded) {
    if constexpr (std::is_invocable_v<Member, C*>) {
        ExpectNull(name, member(static_cast<C*>(nullptr)), call);
    } else {
        overloaded.push_back(name);
    }
}

// A null object (what a failed load returns) given to any per-object function:
// nothing happens, and the result is 0 or null. Every function of the table.
TEST_F(Procedural, ANullObjectDoesNothingInEveryFunction) {
    TMassPtr m = TMass::Create(1, 2, 1, 5, 0, 1);
    const int bodies = TAdvBody::CountAll(), zones = TZone::CountActive();
    std::vector<std::string> overloaded;
#define SM_STATIC(W, C, Op)
#define SM_STATIC_0(W, C, Op)
#define SM_OBJECT(W, C, Op)                                                             \
    ExpectNullObject<C>(                                                                \
        #W #Op,                                                                         \
        [](auto* c) -> decltype(&std::remove_pointer_t<decltype(c)>::Op) {              \
            return &std::remove_pointer_t<decltype(c)>::Op;                             \
        },                                                                              \
        [](auto&... a) -> decltype(auto) { return W##Op(std::shared_ptr<C>(), a...); }, \
        overloaded);
#define SM_OBJECT_0(W, C, Op) SM_OBJECT(W, C, Op)
#include "procedural_table.h"
#undef SM_STATIC
#undef SM_STATIC_0
#undef SM_OBJECT
#undef SM_OBJECT_0
    // The overloaded ones, each form.
    EXPECT_EQ(overloaded, (std::vector<std::string>{"AdvBodyImageAdd", "AdvBodyImageReplace"}));
    const TAdvBodyPtr none;
    EXPECT_EQ(AdvBodyImageAdd(none, Image()), 0);
    EXPECT_EQ(AdvBodyImageAdd(none, StreamSource("x.png")), 0);
    EXPECT_EQ(AdvBodyImageReplace(none, 0, Image()), 0);
    EXPECT_EQ(AdvBodyImageReplace(none, 0, StreamSource("x.png")), 0);

    EXPECT_EQ(TAdvBody::CountAll(), bodies);
    EXPECT_EQ(TZone::CountActive(), zones);
    EXPECT_EQ(m->GetX(), 1);

    // The case that crashed: a load that failed, then a member added to its body.
    TAdvBodyPtr failed = AdvBodyLoad(StreamSource(std::make_shared<MemoryStream>()), 1);
    ASSERT_EQ(failed, nullptr);
    EXPECT_EQ(AdvBodyMassAdd(failed, 0, 0, 1, 1, 0, 1), 0);
    EXPECT_EQ(AdvBodyMassGetName(failed, 0), "");
}

}  // namespace
}  // namespace sm::testing
