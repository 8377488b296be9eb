#pragma once
// A headless game world for the game's tests: host and library started, an 800 x 600
// window open, a fresh world and an empty level as the start-up makes them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "blob.h"
#include "game.h"
#include "level.h"
#include "sprymesh.h"

class GameWorld : public ::testing::Test {
protected:
    void SetUp() override {
        sm::HostStart(sm::HOST_BACKEND_HEADLESS);
        sm::LibraryStart();
        ASSERT_TRUE(orb::SetupScreenAndWorld(800, 600, 0));
        sm::GfxResetState();
        sm::InputSetExternal(false);
        sm::InputLoad(sm::InputState{});
        sm::ClockClearOverride();
        sm::headless::SetClock(0);
        sm::headless::ClearPrims();
    }

    void TearDown() override { orb::GameShutDown(); }

    /// The primitives of one kind recorded so far.
    static std::vector<sm::headless::Prim> PrimsOf(sm::headless::PrimKind kind) {
        std::vector<sm::headless::Prim> out;
        for (const auto& p : sm::headless::Prims())
            if (p.kind == kind) out.push_back(p);
        return out;
    }
};

/// The repository root, where the media and the replays live.
inline std::string SourcePath(const std::string& relative) {
    return std::string(SPRYMESH_SOURCE_DIR) + "/" + relative;
}
