// Replay files, and whole runs of the game played back headless.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game_fixture.h"
#include "replay.h"
#include "state_hash.h"

namespace {

orb::Replay Sample() {
    orb::Replay r;
    r.mode = 4;
    r.renderer = 1;
    orb::ReplayFrame a;
    a.clock = 17;
    a.down = orb::REPLAY_DOWN_LEFT | orb::REPLAY_DOWN_UP;
    a.hitUp = 1;
    orb::ReplayFrame b;
    b.clock = -5;
    b.hitSpace = 2, b.hitEscape = 3, b.hitMouse = 255;
    r.frames = {a, b};
    return r;
}

}  // namespace

TEST(GameReplay, EncodeDecodeRoundTrip) {
    std::vector<uint8_t> bytes = orb::ReplayEncode(Sample());
    ASSERT_EQ(bytes.size(), 16u + 2 * 12 + 12);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SQRP");
    orb::Replay r;
    std::string error;
    ASSERT_TRUE(orb::ReplayDecode(bytes, r, error)) << error;
    EXPECT_EQ(r.mode, 4);
    EXPECT_EQ(r.renderer, 1);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[0].clock, 17);
    EXPECT_EQ(r.frames[0].down, orb::REPLAY_DOWN_LEFT | orb::REPLAY_DOWN_UP);
    EXPECT_EQ(r.frames[1].clock, -5);
    EXPECT_EQ(r.frames[1].hitMouse, 255);

    // A record stands for exactly the input state it was captured from.
    sm::InputState in = orb::ReplayInput(r.frames[1]);
    EXPECT_EQ(in.hits[sm::KEY_SPACE], 2);
    EXPECT_EQ(in.hits[sm::KEY_ESCAPE], 3);
    EXPECT_EQ(in.buttonHits[sm::MOUSE_LEFT], 255);
    orb::ReplayFrame back = orb::ReplayCapture(orb::ReplayInput(r.frames[0]), 17);
    EXPECT_EQ(back.down, r.frames[0].down);
    EXPECT_EQ(back.hitUp, 1);
    in.hits[sm::KEY_UP] = 1000;  // more presses than a record holds
    EXPECT_EQ(orb::ReplayCapture(in, 0).hitUp, 255);
}

TEST(GameReplay, BadFilesAreRejectedWithAMessage) {
    // Version 1 files (no end record) are still read, and refused as before.
    const std::vector<uint8_t> old = orb::ReplayEncodeVersion1(Sample());
    const std::vector<uint8_t> good = orb::ReplayEncode(Sample());
    auto with = [](std::vector<uint8_t> b, size_t at, uint8_t value) {
        b[at] = value;
        return b;
    };
    auto cut = [](const std::vector<uint8_t>& b, size_t n) {
        return std::vector<uint8_t>(b.begin(), b.end() - static_cast<long>(n));
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "not a replay"},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 10), "not a replay"},
        {"magic", with(good, 0, 'X'), "not a replay"},
        {"version", with(good, 4, 9), "version"},
        {"mode", with(good, 8, 7), "mode"},
        {"renderer", with(good, 12, 2), "renderer"},
        // Version 2: every cut and every changed byte is told.
        {"cut on a record boundary", cut(good, 12), "cut short"},
        {"cut two records short", cut(good, 24), "cut short"},
        {"cut inside a record", cut(good, 5), "truncated"},
        {"a flipped byte", with(good, 16 + 4, 0x40), "checksum"},
        {"a flipped clock", with(good, 16 + 12, 99), "checksum"},
        {"a wrong count", with(good, good.size() - 8, 5), "counts 5 frames, the file holds 2"},
        {"a wrong checksum", with(good, good.size() - 1, uint8_t(good.back() ^ 0xFF)), "checksum"},
        {"version 1 truncated", cut(old, 5), "truncated"},
        {"version 1 unknown key bits", with(old, 16 + 4, 0x40), "frame record 0"},
        {"version 1 padding", with(old, 16 + 12 + 10, 1), "frame record 1"},
    };
    // The same from memory and from a file, whose reader goes by the file's size.
    const std::string path = testing::TempDir() + "bad.replay";
    for (const auto& c : cases) {
        orb::Replay r;
        std::string error;
        EXPECT_FALSE(orb::ReplayDecode(c.bytes, r, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        std::string fileError;
        EXPECT_FALSE(orb::ReplayRead(path, r, fileError)) << c.name;
        EXPECT_EQ(fileError, path + ": " + error) << c.name;
    }
    orb::Replay r;
    std::string error;
    EXPECT_FALSE(orb::ReplayRead("no/such/file.replay", r, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

// What a path names is checked before it is read: a device or a FIFO would never
// end, and a file's size bounds what is read.
TEST(GameReplay, ReadsOnlyRegularFilesAndNoMoreFramesThanTheyHold) {
    const std::string dir = testing::TempDir() + "replay_kinds";
    mkdir(dir.c_str(), 0700);
    const std::string fifo = dir + "/fifo.replay";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir, fifo, std::string("/dev/zero")}) {
        orb::Replay r;
        std::string error;
        EXPECT_FALSE(orb::ReplayRead(path, r, error)) << path;
        EXPECT_EQ(error, path + ": not a regular file");
    }

    // A sparse file of zero records, one more than a replay may hold.
    orb::Replay header = Sample();
    header.frames.clear();
    const std::vector<uint8_t> head = orb::ReplayEncode(header);
    const std::string big = dir + "/long.replay";
    std::ofstream(big, std::ios::binary)
        .write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    ASSERT_EQ(truncate(big.c_str(), off_t(orb::kReplayHeaderSize +
                                          (orb::kReplayMaxFrames + 1) * orb::kReplayRecordSize +
                                          orb::kReplayEndSize)),
              0);
    orb::Replay r;
    std::string error;
    EXPECT_FALSE(orb::ReplayRead(big, r, error));
    EXPECT_EQ(error, big + ": replay longer than 5184000 frames");

    // A stream has no size: its records are read to its end.
    auto mem = std::make_shared<sm::MemoryStream>(orb::ReplayEncode(Sample()));
    ASSERT_TRUE(orb::ReplayRead(sm::StreamSource(mem), r, error)) << error;
    EXPECT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(orb::ReplayEncode(r), mem->Bytes());
}

namespace {

const std::string kFinishReplay = "tests/replays/finish.replay";

// Every active mass's position, in slot order.
uint64_t HashMasses() {
    return sm::scenes::StateHash(sm::scenes::ActiveMasses(), sm::scenes::StateHashForm::Positions);
}

orb::GameOptions Headless(int frames) {
    orb::GameOptions o;
    o.headless = true;
    o.replay = kFinishReplay;
    o.frames = frames;
    o.quiet = true;
    return o;
}

}  // namespace

// Any change to the simulation's results shows here: the hash of every mass position
// after the first 600 frames of the finish run. When a change is intended, update
// the hash from the failure message.
TEST(GameRun, DeterministicMassPositionsAfter600Frames) {
    uint64_t hash = 0;
    orb::GameOptions o = Headless(600);
    o.afterFrame = [&](int frame) {
        if (frame == 599) hash = HashMasses();
        return true;
    };
    orb::GameResult r = orb::GameRun(o);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.frames, 600);
    EXPECT_EQ(hash, 0x5d0b3ce17b0ef988ull) << std::hex << "hash 0x" << hash;
}

TEST(GameRun, FinishReplayReachesTheFinishAndTurnsHeavy) {
    orb::GameOptions o = Headless(-1);
    int finishedAt = -1;
    bool heavy = false;
    o.afterFrame = [&](int frame) {
        if (orb::finished && finishedAt < 0) {
            finishedAt = frame;
            heavy = true;
            for (const auto& m : orb::blob->mList)
                heavy = heavy && m->GetMass() == 4 && m->GetFriction() == 0;
        }
        return true;
    };
    orb::GameResult r = orb::GameRun(o);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.finished, 1);
    EXPECT_GE(finishedAt, 0);
    EXPECT_TRUE(heavy);
    EXPECT_GT(r.cx, 1900);
    EXPECT_LT(r.cy, 275);
}

// Recording a replayed run writes the same records back.
TEST(GameRun, RecordingAPlaybackReproducesTheFile) {
    orb::Replay original;
    std::string error;
    ASSERT_TRUE(orb::ReplayRead(kFinishReplay, original, error)) << error;
    std::string out = testing::TempDir() + "rerecord.replay";
    // Playback drives the input externally, so record a fresh run with a pilot instead.
    orb::GameOptions o;
    o.headless = true;
    o.mode = original.mode;
    o.record = out;
    o.frames = 300;
    o.quiet = true;
    o.pilot = [&](int frame) {
        sm::InputSetExternal(true);
        sm::ClockSetOverride(original.frames[frame].clock);
        sm::InputLoad(orb::ReplayInput(original.frames[frame]));
    };
    orb::GameResult live = orb::GameRun(o);
    sm::InputSetExternal(false);
    ASSERT_EQ(live.exitCode, 0);
    orb::Replay rec;
    ASSERT_TRUE(orb::ReplayRead(out, rec, error)) << error;
    ASSERT_EQ(rec.frames.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(rec.frames[i].clock, original.frames[i].clock) << i;
        EXPECT_EQ(rec.frames[i].down, original.frames[i].down) << i;
        EXPECT_EQ(rec.frames[i].hitUp, original.frames[i].hitUp) << i;
    }
    orb::GameResult replayed = orb::GameRun(Headless(300));
    EXPECT_EQ(replayed.cx, live.cx);
    EXPECT_EQ(replayed.cy, live.cy);
}

// A recording writes a file of its own beside the target and renames it over the
// target: a user's file named as the old partial file was ("<target>.part") is
// neither truncated nor removed, and nothing else is left beside the recording.
TEST(GameRun, ARecordingTouchesNoFileButItsOwn) {
    const std::string dir = testing::TempDir() + "record_beside/";
    ASSERT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
    const std::string out = dir + "run.replay";
    std::ofstream(out + ".part") << "the user's own\n";
    orb::GameOptions o;
    o.headless = true;
    o.mode = 1;
    o.frames = 5;
    o.quiet = true;
    o.record = out;
    for (int round = 0; round < 2; ++round) {  // a new file, then one replaced
        ASSERT_EQ(orb::GameRun(o).exitCode, 0);
        orb::Replay rec;
        std::string error;
        ASSERT_TRUE(orb::ReplayRead(out, rec, error)) << error;
        EXPECT_EQ(rec.frames.size(), 5u);
        std::ifstream part(out + ".part");
        std::string kept;
        std::getline(part, kept);
        EXPECT_EQ(kept, "the user's own");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"run.replay", "run.replay.part"}));
    }
}

TEST(GameRun, MissingMediaOrBadReplayFailCleanly) {
    orb::GameOptions o = Headless(1);
    o.replay = SourcePath("tests/game_replay_test.cpp");  // not a replay
    testing::internal::CaptureStderr();
    EXPECT_EQ(orb::GameRun(o).exitCode, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a replay"), std::string::npos);
    o.replay = "/dev/zero";  // one line, not an endless read
    testing::internal::CaptureStderr();
    EXPECT_EQ(orb::GameRun(o).exitCode, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "squidge-orb: /dev/zero: not a regular file\n");

    // Started elsewhere, the game finds no media and names the first missing file.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(testing::TempDir().c_str()), 0);
    testing::internal::CaptureStderr();
    int code = orb::GameRun(Headless(1)).exitCode;
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(err, "squidge-orb: missing or unusable media file media/faces.png\n");
}
