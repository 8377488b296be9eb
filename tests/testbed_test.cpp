// The testbed's scenes headless: every scene stepped a few hundred times with keys
// pressed along the way stays finite; the body and zone files the file scene loads;
// the command line's answers.
#include "testbed.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "panel.h"

namespace {

using namespace sm;
using testbed::SceneDef;
using testbed::SceneSettings;
using testbed::Testbed;

void StartHost() {
    HostStart(HOST_BACKEND_HEADLESS);
    if (!GfxIsOpen()) GfxOpen(1024, 768, 0, 60);
    LibraryStart();
}

// A folder of its own for the files a test writes, removed with them.
struct TempDir {
    std::string path;
    TempDir() {
        char name[] = "/tmp/testbed-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void Press(int key) {
    InputFeedKey(key, true);
    InputFeedKey(key, false);
}

class SceneRun : public ::testing::TestWithParam<const SceneDef*> {
protected:
    void SetUp() override { StartHost(); }
    void TearDown() override { TPhysics::Free(); }
};

// Each scene's own keys (and the other scenes' letters, which it must ignore) are
// pressed one every 15 steps, the batched step switched on (F9) after the first; drawing every view
// runs every 100 steps. The ring count key comes last: the bigger pile is the slowest.
TEST_P(SceneRun, StaysFiniteWithKeysPressed) {
    const SceneDef& def = *GetParam();
    TempDir dir;
    SceneSettings settings;
    settings.rings = 10;
    settings.savePath = dir.path + "/body.smb";
    Testbed tb(settings);
    tb.views = {true, true, true, true, true, true, true, true};
    ASSERT_TRUE(tb.Start(def)) << tb.Error();
    const int keys[] = {testbed::FKey(9),
                        'A',
                        'B',
                        'C',
                        KEY_LEFT,
                        KEY_RIGHT,
                        KEY_UP,
                        'Q',
                        'E',
                        'S',
                        'F',
                        'T',
                        'W',
                        'L',
                        'V',
                        'D',
                        'M',
                        'G',
                        KEY_SPACE,
                        'N'};
    size_t next = 0;
    for (int step = 0; step < 300; ++step) {
        if (step % 15 == 7 && next < std::size(keys)) {
            Press(keys[next++]);
            ASSERT_TRUE(tb.Keys());
        }
        tb.Step();
        ASSERT_TRUE(Testbed::AllFinite()) << def.name << ", step " << step;
        if (step % 100 == 99) {
            tb.Draw();
            headless::ClearPrims();
        }
    }
    if (std::string(def.name) != "file" && std::string(def.name) != "editor") {
        EXPECT_GT(tb.figures().masses, 0);
    }
    // The panel's profile: the mean of the last steps' phases (since the scene last
    // started: a key may have restarted it).
    EXPECT_EQ(tb.figures().profiled, std::min(testbed::kProfileSteps, tb.figures().steps));
    EXPECT_GT(tb.figures().phases.ms[TStepProfile::TOTAL], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneRun, ::testing::ValuesIn(testbed::SceneTable()),
                         [](const ::testing::TestParamInfo<const SceneDef*>& info) {
                             return std::string(info.param->name);
                         });

class FileScene : public ::testing::Test {
protected:
    void SetUp() override { StartHost(); }
    void TearDown() override { TPhysics::Free(); }
    TempDir dir;
};

// The creature saved with its key comes back with its key, and through --load.
TEST_F(FileScene, LoadsTheBodyTheCreatureSceneSaved) {
    SceneSettings settings;
    settings.savePath = dir.path + "/creature.smb";
    {
        Testbed tb(settings);
        ASSERT_TRUE(tb.Start(*testbed::FindScene("creature")));
        const int before = TAdvBody::CountAll();
        Press('W');
        Press('L');
        tb.Keys();
        EXPECT_EQ(TAdvBody::CountAll(), before + 1) << tb.scene().status;
    }
    settings.loadPath = settings.savePath;
    Testbed tb(settings);
    ASSERT_TRUE(tb.Start(*testbed::FindScene("file"))) << tb.Error();
    tb.Step();
    EXPECT_EQ(tb.figures().masses, 13);
}

// A zone file gets a world around it; the rain lands on the zone.
TEST_F(FileScene, RainsOntoALoadedZone) {
    TPhysics::Create(1024, 768, 0, 0, 1);
    const std::string path = dir.path + "/floor.smz";
    TZonePtr floor =
        TZone::Create(testbed::Floats({3000, 2000, 3600, 2000, 3600, 2100, 3000, 2100}),
                      TZone::FILL, 0.5f, 10, 4);
    ASSERT_EQ(floor->Save(path, 0, 0), 0);
    SceneSettings settings;
    settings.loadPath = path;
    Testbed tb(settings);
    ASSERT_TRUE(tb.Start(*testbed::FindScene("file"))) << tb.Error();
    int zoneContacts = 0;
    for (int step = 0; step < 600; ++step) {
        tb.Step();
        zoneContacts += tb.figures().zoneContacts;
    }
    EXPECT_GT(zoneContacts, 0);
    EXPECT_TRUE(Testbed::AllFinite());
}

TEST_F(FileScene, RefusesAFileThatIsNone) {
    const std::string path = dir.path + "/junk.smb";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("not a body", f);
    std::fclose(f);
    for (const std::string& name : {path, dir.path + "/junk.smz"}) {
        if (name != path) std::rename(path.c_str(), name.c_str());
        SceneSettings settings;
        settings.loadPath = name;
        Testbed tb(settings);
        EXPECT_FALSE(tb.Start(*testbed::FindScene("file"))) << name;
        EXPECT_NE(tb.Error().find(name), std::string::npos) << tb.Error();
        const char* why = name == path ? ": not a body file" : ": not a zone file";
        EXPECT_NE(tb.Error().find(why), std::string::npos) << tb.Error();
    }
}

// Input faster than the frames: a frame takes the events in order up to the first
// that would hide one it took, so that two Ctrl+Z fed between two frames are two
// presses with Ctrl, and a click is down in one frame, at its place, and up the next.
TEST(TestbedPanel, TakesInputFasterThanItsFramesAFrameAtATime) {
    StartHost();
    InputTakeEvents();
    testbed::Gui gui(false);
    constexpr int CTRL = 17;
    std::vector<testbed::KeyPress> presses;
    int frames = 0, clickFrame = -1, upFrame = -1;
    auto frame = [&] {
        testbed::FrameInput in;
        gui.Begin(in);
        gui.End();
        for (const testbed::KeyPress& p : in.presses) {
            if (p.key == CTRL) continue;
            presses.push_back(p);
            // The panel sees the press as it came: a text field's Ctrl+A.
            EXPECT_TRUE(ImGui::GetIO().KeyCtrl && ImGui::GetIO().KeysDown[p.key]);
        }
        if (in.leftHits > 0) {
            EXPECT_EQ(clickFrame, -1) << "one click, one frame";
            EXPECT_TRUE(in.leftDown);
            EXPECT_EQ(in.x, 100);
            EXPECT_EQ(in.y, 200);
            clickFrame = frames;
        }
        if (clickFrame >= 0 && upFrame < 0 && !in.leftDown) upFrame = frames;
        ++frames;
    };
    // Ctrl reaches a frame before its Z, which comes with Ctrl's release; then a
    // whole Ctrl+Z and a click, all between two frames.
    InputFeedKey(CTRL, true);
    frame();
    InputFeedKey('Z', true);
    InputFeedKey(CTRL, false);
    InputFeedKey('Z', false);
    InputFeedKey(CTRL, true);
    InputFeedKey('Z', true);
    InputFeedKey('Z', false);
    InputFeedKey(CTRL, false);
    InputFeedMouseMove(100, 200);
    InputFeedMouseButton(MOUSE_LEFT, true);
    InputFeedMouseButton(MOUSE_LEFT, false);
    InputFeedMouseMove(300, 300);
    while (frames < 20) frame();

    ASSERT_EQ(presses.size(), 2u);
    for (const testbed::KeyPress& p : presses) {
        EXPECT_EQ(p.key, 'Z');
        EXPECT_EQ(p.mods, testbed::MOD_CTRL);
    }
    ASSERT_GE(clickFrame, 0);
    EXPECT_EQ(upFrame, clickFrame + 1);
}

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Launch(std::vector<std::string> args) {
    args.insert(args.begin(), "sprymesh-testbed");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = testbed::TestbedMain(static_cast<int>(argv.size()), argv.data());
    Outcome o{code, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return o;
}

TEST(TestbedCommandLine, RefusesWhatCannotWork) {
    const std::vector<std::vector<std::string>> refused = {
        {"--frobnicate"},
        {"--scene"},
        {"--scene", "nowhere"},
        {"--steps", "many"},
        {"--steps", "-3"},
        {"--steps", "5x"},
        {"--load", "/no/such/file.smb"},
        {"--load", "/tmp"},
        {"--load", "CMakeLists.txt", "--scene", "rings"},
        {"--screenshot", ""},
    };
    for (const auto& args : refused) {
        const Outcome o = Launch(args);
        EXPECT_EQ(o.code, 2) << args[0];
        // One line, naming the program.
        EXPECT_EQ(o.err.rfind("sprymesh-testbed: ", 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_EQ(o.out, "");
    }
    const Outcome help = Launch({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--screenshot"), std::string::npos);
}

// Headless steps print the overlay's figures, and a state hash that two runs share.
TEST(TestbedCommandLine, StepsHeadlessAndPrintsTheFigures) {
    std::string hash;
    for (int run = 0; run < 2; ++run) {
        const Outcome o = Launch({"--scene", "zones", "--steps", "200"});
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_NE(o.out.find("scene=zones steps=200 step_ms="), std::string::npos) << o.out;
        EXPECT_NE(o.out.find(" masses=67 "), std::string::npos) << o.out;
        const size_t at = o.out.find(" hash=");
        ASSERT_NE(at, std::string::npos) << o.out;
        if (run == 1) {
            EXPECT_EQ(o.out.substr(at), hash);
        }
        hash = o.out.substr(at);
    }
}

}  // namespace
