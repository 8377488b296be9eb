// The game's command line as a person meets it: what each argument list answers, and
// the start-up checks of the media and of the recording's path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game.h"
#include "game_fixture.h"

namespace {

struct Outcome {
    int code;
    std::string out, err;
};

Outcome Launch(std::vector<std::string> args) {
    args.insert(args.begin(), "squidge-orb");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int code = orb::GameMain(static_cast<int>(args.size()), argv.data());
    Outcome o{code, "", ""};
    o.out = testing::internal::GetCapturedStdout();
    o.err = testing::internal::GetCapturedStderr();
    return o;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

const std::string kReplay = "tests/replays/finish.replay";

}  // namespace

// Argument list -> exit code and the start of what is printed, on stdout (a run or
// the usage) or as one line on stderr (a refusal, before anything opens or plays).
TEST(GameCommandLine, EachArgumentListGetsItsAnswer) {
    const std::string dir = testing::TempDir();
    const std::string link = dir + "full_link.replay";
    unlink(link.c_str());
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;  // the start of stdout ("" when nothing)
        std::string err;  // the start of stderr ("" when nothing)
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: squidge-orb [--record FILE | --replay FILE]", ""},
        {{"-h"}, 0, "usage: squidge-orb", ""},
        {{"--mode", "1", "--help"}, 0, "usage: squidge-orb", ""},
        {{"--headless", "--mode", "1", "--frames", "2"}, 0, "frames=2 finished=0 cx=", ""},
        // Nothing could ever stop these but a signal.
        {{"--headless", "--mode", "2"}, 2, "", "squidge-orb: --headless has no keyboard"},
        {{"--headless"}, 2, "", "squidge-orb: --headless has no keyboard"},
        {{"--headless", "--frames", "5"}, 2, "", "squidge-orb: --headless has no keyboard"},
        // A replay plays in the mode it was recorded in.
        {{"--replay", kReplay, "--mode", "2"}, 2, "", "squidge-orb: --mode cannot be combined"},
        {{"--mode", "4", "--headless", "--replay", kReplay},
         2,
         "",
         "squidge-orb: --mode cannot be combined"},
        {{"--record", dir + "r.replay", "--replay", kReplay},
         2,
         "",
         "squidge-orb: --record and --replay cannot"},
        {{"--mode", "5"}, 2, "", "squidge-orb: --mode needs 1, 2, 3 or 4, got '5'"},
        {{"--frames", "-1"}, 2, "", "squidge-orb: --frames needs a count, got '-1'"},
        {{"--frames"}, 2, "", "squidge-orb: --frames needs a value"},
        {{"--record"}, 2, "", "squidge-orb: --record needs a value"},
        {{"--fullscreen"}, 2, "", "squidge-orb: unknown option '--fullscreen'"},
        // Recordings go to regular files only, refused before play starts.
        {{"--headless", "--mode", "1", "--frames", "1", "--record", "/dev/full"},
         1,
         "",
         "squidge-orb: cannot record to /dev/full: not a regular file"},
        {{"--headless", "--mode", "1", "--frames", "1", "--record", "/dev/null"},
         1,
         "",
         "squidge-orb: cannot record to /dev/null: not a regular file"},
        {{"--headless", "--mode", "1", "--frames", "1", "--record", link},
         1,
         "",
         "squidge-orb: cannot record to " + link + ": not a regular file"},
        {{"--headless", "--mode", "1", "--frames", "1", "--record", dir},
         1,
         "",
         "squidge-orb: cannot record to " + dir + ": not a regular file"},
        {{"--headless", "--mode", "1", "--frames", "1", "--record", dir + "no/such/x.replay"},
         1,
         "",
         "squidge-orb: cannot record to " + dir + "no/such/x.replay: No such file"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        Outcome o = Launch(c.args);
        EXPECT_EQ(o.code, c.code) << line << "\n" << o.err;
        EXPECT_TRUE(c.out.empty() ? o.out.empty() : StartsWith(o.out, c.out)) << line << o.out;
        EXPECT_TRUE(c.err.empty() ? o.err.empty() : StartsWith(o.err, c.err)) << line << o.err;
        // A refusal is one line.
        if (c.code != 0) {
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << line;
        }
    }
    // Nothing was written beside the device nor renamed over it.
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_NE(access("/dev/full.part", F_OK), 0);
}

// A media image that is there but holds no picture is found at start-up, with the
// same line as a missing one, before anything is played.
TEST(GameCommandLine, UnusableMediaIsFoundAtStartUp) {
    const std::string root = testing::TempDir() + "media_check/";
    ASSERT_EQ(system(("rm -rf " + root + " && mkdir -p " + root + "media").c_str()), 0);
    for (const char* name : {"faces.png", "sphere.png"}) {
        std::ifstream in(SourcePath(std::string("media/") + name), std::ios::binary);
        std::ofstream(root + "media/" + name, std::ios::binary) << in.rdbuf();
    }
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(root.c_str()), 0);
    const std::string line = "squidge-orb: missing or unusable media file media/sphere4.png\n";
    Outcome missing = Launch({"--headless", "--mode", "1", "--frames", "1"});
    std::ofstream("media/sphere4.png").close();  // empty
    Outcome empty = Launch({"--headless", "--mode", "1", "--frames", "1"});
    std::ofstream("media/sphere4.png") << "not a picture";
    Outcome junk = Launch({"--headless", "--mode", "1", "--frames", "1"});
    ASSERT_EQ(chdir(cwd), 0);
    for (const Outcome& o : {missing, empty, junk}) {
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.err, line);
        EXPECT_EQ(o.out, "");  // no frame was played
    }
}
