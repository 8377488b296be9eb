// Bodies and masses held by a program's own globals are discarded at program exit,
// possibly after the library's tables and world are gone. The holders below are
// constructed before every other global, so they are destroyed after all of them:
// the process must still end cleanly (AddressSanitizer checks the exit).
#include <gtest/gtest.h>

#include "sprymesh.h"

namespace {

struct Held {
    sm::TBodyPtr body;
    sm::TMassPtr mass;
    sm::TZonePtr zone;
};
__attribute__((init_priority(101))) Held held;

TEST(ProgramExit, GlobalsOutlivingTheLibraryAreDiscardedSafely) {
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    sm::TPhysics::Create(800, 600, 0.1f, 0, 2);
    auto a = sm::TMass::Create(100, 100, 1, 5, 0.5f, 1);
    auto b = sm::TMass::Create(120, 100, 1, 5, 0.5f, 2);
    held.body = std::make_shared<sm::TBody>();
    sm::TConstraint::Create(a, b, -1, 1)->Assign(*held.body);
    held.mass = a;
    held.zone = sm::TZone::Create(
        std::make_shared<std::vector<float>>(std::vector<float>{0, 500, 800, 500}), sm::TZone::LINE,
        1, 3, 1);
    for (int i = 0; i < 10; ++i) sm::TPhysics::Update();
    EXPECT_EQ(sm::TMass::CountActive(), 2);
    EXPECT_TRUE(held.mass->IsActive());
}

}  // namespace
