#pragma once
// Shared set-up for the zone suites: a headless 800 x 600 screen, the library
// started and a fresh world per test (view = identity, no gravity).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "backend/headless/headless.h"
#include "sprymesh.h"
#include "zone_rain.h"

namespace sm::zonetest {

using scenes::Floats;

/// A polygon with its vertices in the opposite order.
inline std::vector<float> Reversed(const std::vector<float>& poly) {
    std::vector<float> out;
    for (size_t k = poly.size(); k >= 2; k -= 2) {
        out.push_back(poly[k - 2]);
        out.push_back(poly[k - 1]);
    }
    return out;
}

class ZoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        HostStart(HOST_BACKEND_HEADLESS);
        if (!GfxIsOpen()) GfxOpen(800, 600, 0, 60);
        GfxResetState();
        LibraryStart();
        TColEvent::SetMode(TColEvent::MODE_UPDATE);
        TPhysics::Create(2048, 1024, 0, 0, 1);
        headless::ClearPrims();
    }
    void TearDown() override {
        TColEvent::Flush();
        TPhysics::Free();
    }

    /// A zone of the given style with a fixed group (no automatic groups used).
    static TZonePtr Make(const std::vector<float>& poly, int style, int level = 1,
                         float friction = 0) {
        return TZone::Create(Floats(poly), style, friction, 10, level);
    }
};

/// Node levels of a tree: 1 for a single cell.
inline int TreeDepth(const TQuadTreePtr& t) {
    int below = 0;
    for (const TQuadTreePtr& c : t->childList) below = std::max(below, TreeDepth(c));
    return below + 1;
}

// A structural comparison of two trees: the same cells, children and order.
inline void ExpectSameTree(const TQuadTreePtr& a, const TQuadTreePtr& b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->posX, b->posX);
    EXPECT_EQ(a->posY, b->posY);
    EXPECT_EQ(a->sizeX, b->sizeX);
    EXPECT_EQ(a->sizeY, b->sizeY);
    ASSERT_EQ(a->childList.size(), b->childList.size());
    for (size_t k = 0; k < a->childList.size(); ++k)
        ExpectSameTree(a->childList[k], b->childList[k]);
}

}  // namespace sm::zonetest
