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
        ASSERT_TRUE(sm::GfxOpen(800, 600, 0, 60));
        sm::GfxResetState();
        sm::InputSetExternal(false);
        sm::InputLoad(sm::InputState{});
        sm::ClockClearOverride();
        sm::headless::SetClock(0);
        orb::screenW = 800, orb::screenH = 600, orb::halfW = 400, orb::halfH = 300;
        orb::screenDepth = 0;
        orb::finished = 0;
        sm::TPhysics::Create(2048, 1024, 0.1f, 0, 2);
        orb::level = std::make_shared<orb::TLevel>();
        orb::level->width = 2048, orb::level->height = 1024;
        orb::level->spawnX = 25, orb::level->spawnY = 850;
        sm::TPhysics::SetBounds(0, 0, 2048, 1024);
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
