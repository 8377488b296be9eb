#pragma once
// Shared set-up for the physics suites: a headless host, the library started, a
// fresh world per test, and a way to put single masses into the simulation.
#include <gtest/gtest.h>

#include <vector>

#include "backend/headless/headless.h"
#include "sprymesh.h"

namespace sm::testing {

/// A fresh 2048 x 1024 world without gravity, one iteration, events in update mode.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStart(HOST_BACKEND_HEADLESS);
        LibraryStart();
        TColEvent::SetMode(TColEvent::MODE_UPDATE);
        TPhysics::Create(2048, 1024, 0, 0, 1);
    }
    void TearDown() override {
        body.Clear();
        TColEvent::Flush();
        TColEvent::SetMode(TColEvent::MODE_UPDATE);
        TPhysics::Free();
    }

    /// A mass made active by a slack link to itself, which never pulls it.
    TMassPtr Active(float x, float y, float mass = 1, float radius = 5, float friction = 0,
                    int group = -1) {
        TMassPtr m = TMass::Create(x, y, mass, radius, friction, group);
        TConstraint::Create(m, m, 1, 0)->Assign(body);
        return m;
    }

    /// Every event queued by the last step, oldest first.
    static std::vector<TColEventPtr> Drain() {
        std::vector<TColEventPtr> out;
        while (TColEventPtr e = TColEvent::Poll()) out.push_back(e);
        return out;
    }

    TBody body;
};

/// A world over an open 800 x 600 headless screen in the default drawing state,
/// with nothing recorded yet.
class DrawTest : public WorldTest {
protected:
    void SetUp() override {
        HostStart(HOST_BACKEND_HEADLESS);
        ASSERT_TRUE(GfxOpen(800, 600, 0, 60));
        WorldTest::SetUp();
        GfxResetState();
        headless::ClearPrims();
    }
    void TearDown() override {
        WorldTest::TearDown();
        GfxClose();
    }
};

}  // namespace sm::testing
