// The rest table: every sample body (media/samples) and every body of the testbed's
// rest scene, dropped alone onto the box floor and onto a filled zone, on the batched
// step with one thread and with two: it comes to rest, and stays there. Its centre and
// turn averaged over steps 400-1,399 and over 2,400-3,399 lie less than 3 units and 10
// degrees apart, and from the step it first came to rest (what the rest scene shows)
// it moves less than 3 units and turns less than 10 degrees.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "rest_bodies.h"
#include "sprymesh.h"

namespace sm::testing {
namespace {

struct Case {
    std::string name, file;  // file: a body file, else `body`
    scenes::RestBody body = scenes::RestBody::Blob;
};

std::vector<Case> Cases() {
    std::vector<Case> out;
    const std::filesystem::path dir = std::filesystem::path(SPRYMESH_SOURCE_DIR) / "media/samples";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".smb")
            out.push_back({entry.path().filename().string(), entry.path().string()});
    }
    std::sort(out.begin(), out.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    // The rest scene's bodies.
    for (scenes::RestBody b : {scenes::RestBody::RingEvenThenOdd, scenes::RestBody::Blob,
                               scenes::RestBody::BoxStack})
        out.push_back({scenes::Name(b), "", b});
    return out;
}

TEST(RestTable, EverySampleAndRestSceneBodyStaysWhereItCameToRest) {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    const std::vector<Case> cases = Cases();
    ASSERT_GE(cases.size(), 4u + 3u);  // the samples are there
    for (const Case& c : cases) {
        for (scenes::RestFloor floor : {scenes::RestFloor::Box, scenes::RestFloor::Zone}) {
            for (int threads : {1, 2}) {
                SCOPED_TRACE(::testing::Message() << c.name << " on " << scenes::Name(floor)
                                                  << ", " << threads << " threads");
                const scenes::RestDrift d =
                    c.file.empty()
                        ? scenes::MeasureRest(c.body, floor, TPhysics::SOLVER_BATCHED, threads)
                        : scenes::MeasureRest(c.file, floor, TPhysics::SOLVER_BATCHED, threads);
                ASSERT_TRUE(d.loaded);
                EXPECT_LT(d.drift, 3.0);
                EXPECT_LT(d.turn, 10.0);
                EXPECT_GT(d.restStep, 0);
                EXPECT_LT(d.sinceRest, 3.0);
                EXPECT_LT(d.turnSinceRest, 10.0);
            }
        }
    }
}

}  // namespace
}  // namespace sm::testing
