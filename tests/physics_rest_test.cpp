// The rest table: every sample body (media/samples) and every body of the testbed's
// rest scene, dropped alone onto the box floor and onto a filled zone, on the batched
// step with one thread and with two: it comes to rest, and stays there. Its centre and
// turn averaged over steps 400-1,399 and over 2,400-3,399 lie less than 3 units and 10
// degrees apart, and its averages never move 3 units or turn 10 degrees from where it
// came to rest, as the rest scene shows them (RestWatch).
//
// Each body is dropped on one floor with one or two threads, the floors and threads
// taken in turn (the balloon, the body that rolled away, on both floors): the
// threads give the same bits (physics_batched_tests), and the whole table, every body
// on both floors with 1 and 2 threads, is the `rest` benchmark's (bench/README.md).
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
    int turn = 0;
    for (const Case& c : cases) {
        for (scenes::RestFloor floor : {scenes::RestFloor::Box, scenes::RestFloor::Zone}) {
            const bool both = c.name == "balloon.smb";
            const bool zone = floor == scenes::RestFloor::Zone;
            if (!both && zone != (turn % 2 == 1)) continue;
            const int threads = 1 + turn++ / 2 % 2;
            {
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
