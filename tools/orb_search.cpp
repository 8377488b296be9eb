// Finds and records runs of the game headless: either plays a fixed key script or
// searches key sequences (a beam search over short segments, scored by progress
// along a hand-made path through the course) until the blob reaches the finish.
// Run from the repository root; the result is a replay file for squidge-orb.
//
//   orb-search script OUT "R:120 N:30 RJ:10 ..."   (L/R held, J = one Up press, N = none)
//   orb-search search OUT [beam] [segment-frames] [max-frames] [prefix-replay]
//
// The search keeps its best run so far in OUT; a later search can continue from it
// as a prefix.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "blob.h"
#include "game.h"
#include "level.h"
#include "replay.h"
#include "sprymesh.h"

namespace {

using orb::ReplayFrame;

// One frame's controls.
struct Act {
    uint8_t down = 0;  // REPLAY_DOWN_* bits
    bool jump = false;
};

int ClockFor(int frame) {
    return static_cast<int>(static_cast<long long>(frame) * 1000 / 60);
}

ReplayFrame FrameRecord(int frame, Act a) {
    ReplayFrame f;
    f.clock = ClockFor(frame);
    f.down = a.down;
    f.hitUp = a.jump ? 1 : 0;
    return f;
}

// The game running headless in an 800 x 600 window, one frame per Step.
struct Sim {
    int frame = 0;

    void Start() {
        sm::HostStart(sm::HOST_BACKEND_HEADLESS);
        sm::LibraryStart();
        if (!orb::SetupScreenAndWorld(800, 600, 0)) std::exit(1);
        sm::GfxSetRecordFrames(0);  // nothing drawn is looked at
        if (!orb::GameSetup()) std::exit(1);
        sm::InputSetExternal(true);
        frame = 0;
    }

    void Step(Act a) {
        ReplayFrame f = FrameRecord(frame, a);
        sm::ClockSetOverride(f.clock);
        sm::InputLoad(orb::ReplayInput(f));
        orb::GameFrame();
        ++frame;
    }

    // The game's globals go before the library's tables are destroyed at exit.
    ~Sim() { orb::GameShutDown(); }
};

// Everything the simulation carries from one frame to the next while no reset
// happens: the masses' Verlet state and the blob's derived values.
struct Snap {
    std::vector<float> m;
    float cx, cy, vx, vy, vmag;
    int dir, frame, finished;
};

Snap Save(const Sim& sim) {
    Snap s;
    for (int i = 0; i < sm::masses.count; ++i) {
        const auto& m = sm::masses.items[i];
        if (!m) continue;
        s.m.insert(s.m.end(), {m->posX, m->posY, m->oldPosX, m->oldPosY});
    }
    const orb::TBlob& b = *orb::blob;
    s.cx = b.cx, s.cy = b.cy, s.vx = b.vx, s.vy = b.vy, s.vmag = b.vmag;
    s.dir = b.dir;
    s.frame = sim.frame;
    s.finished = orb::finished;
    return s;
}

void Restore(Sim& sim, const Snap& s) {
    size_t k = 0;
    for (int i = 0; i < sm::masses.count; ++i) {
        const auto& m = sm::masses.items[i];
        if (!m) continue;
        m->posX = s.m[k++];
        m->posY = s.m[k++];
        m->oldPosX = s.m[k++];
        m->oldPosY = s.m[k++];
    }
    orb::TBlob& b = *orb::blob;
    b.cx = s.cx, b.cy = s.cy, b.vx = s.vx, b.vy = s.vy, b.vmag = s.vmag;
    b.dir = s.dir;
    sim.frame = s.frame;
    orb::finished = s.finished;
}

bool WriteReplay(const std::string& path, const std::vector<Act>& acts) {
    orb::Replay r;
    r.mode = 1;
    for (size_t i = 0; i < acts.size(); ++i) r.frames.push_back(FrameRecord(int(i), acts[i]));
    std::vector<uint8_t> bytes = orb::ReplayEncode(r);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<Act> ParseScript(const std::string& text) {
    std::vector<Act> acts;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        size_t colon = tok.find(':');
        std::string keys = tok.substr(0, colon);
        int n = colon == std::string::npos ? 1 : std::atoi(tok.c_str() + colon + 1);
        Act a;
        bool jump = false;
        for (char c : keys) {
            if (c == 'L') a.down |= orb::REPLAY_DOWN_LEFT;
            if (c == 'R') a.down |= orb::REPLAY_DOWN_RIGHT;
            if (c == 'J') jump = true;
        }
        for (int i = 0; i < n; ++i) {
            Act b = a;
            b.jump = jump && i == 0;
            acts.push_back(b);
        }
    }
    return acts;
}

int RunScript(const std::string& out, const std::string& script) {
    std::vector<Act> acts = ParseScript(script);
    Sim sim;
    sim.Start();
    for (size_t i = 0; i < acts.size(); ++i) {
        sim.Step(acts[i]);
        if (i % 10 == 9 || i + 1 == acts.size())
            std::printf("%5zu cx=%8.2f cy=%8.2f vx=%6.2f vy=%6.2f fin=%d\n", i + 1, orb::blob->cx,
                        orb::blob->cy, orb::blob->vx, orb::blob->vy, orb::finished);
    }
    return WriteReplay(out, acts) ? 0 : 1;
}

// A path through the course, from the spawn point to the finish shelf.
const float kPath[][2] = {
    {25, 850},   {1950, 850}, {1950, 640}, {1750, 645}, {1550, 645}, {1350, 645},
    {1150, 655}, {1000, 640}, {950, 610},  {750, 560},  {550, 510},  {450, 600},
    {120, 450},  {50, 440},   {50, 300},   {190, 300},  {575, 100},  {710, 100},
    {1400, 100}, {1650, 100}, {1750, 100}, {1950, 250},
};
const int kPathN = sizeof kPath / sizeof kPath[0];

struct Node {
    Snap snap;
    std::vector<Act> acts;
    int seg = 0;  // path segment the blob is on
    double score = 0;
};

// Moves along the path as the blob reaches each waypoint; the score is the
// distance travelled along the path, less how far the blob is off it.
void Score(Node& n) {
    float x = orb::blob->cx, y = orb::blob->cy;
    for (;;) {
        if (n.seg + 1 >= kPathN) break;
        float ex = kPath[n.seg + 1][0], ey = kPath[n.seg + 1][1];
        if (std::hypot(x - ex, y - ey) < 35) {
            ++n.seg;
            continue;
        }
        break;
    }
    double along = 0;
    for (int i = 0; i < n.seg && i + 1 < kPathN; ++i)
        along += std::hypot(kPath[i + 1][0] - kPath[i][0], kPath[i + 1][1] - kPath[i][1]);
    if (n.seg + 1 < kPathN) {
        float ax = kPath[n.seg][0], ay = kPath[n.seg][1];
        float bx = kPath[n.seg + 1][0], by = kPath[n.seg + 1][1];
        double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
        double t = ((x - ax) * dx + (y - ay) * dy) / (len * len);
        t = std::clamp(t, 0.0, 1.0);
        double px = ax + t * dx, py = ay + t * dy;
        double off = std::hypot(x - px, y - py);
        along += t * len - 3.0 * off;
        // Off the path by more than this, the blob has fallen somewhere it cannot
        // come back from in time: such nodes only survive when nothing better does.
        if (off > 80) along -= 10000;
    }
    n.score = along + (orb::finished ? 1e6 : 0);
}

int RunSearch(const std::string& out, int beam, int segFrames, int maxFrames,
              const std::string& prefix) {
    Sim sim;
    sim.Start();
    Node root;
    if (!prefix.empty()) {
        orb::Replay r;
        std::string error;
        if (!orb::ReplayRead(prefix, r, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (const ReplayFrame& f : r.frames) {
            Act a{f.down, f.hitUp != 0};
            sim.Step(a);
            root.acts.push_back(a);
            Score(root);
        }
        std::printf("prefix: %zu frames, at (%.0f, %.0f), segment %d\n", root.acts.size(),
                    orb::blob->cx, orb::blob->cy, root.seg);
    }
    root.snap = Save(sim);
    std::vector<Node> nodes{root};
    // Held keys for the whole segment; the Up press at its start or in its middle.
    struct SegAct {
        uint8_t down;
        int jumpAt;  // -1: none
    };
    const int mid = segFrames / 2;
    const SegAct kActs[] = {
        {0, -1},
        {orb::REPLAY_DOWN_LEFT, -1},
        {orb::REPLAY_DOWN_RIGHT, -1},
        {orb::REPLAY_DOWN_LEFT, 0},
        {orb::REPLAY_DOWN_RIGHT, 0},
        {orb::REPLAY_DOWN_RIGHT, mid},
        {orb::REPLAY_DOWN_LEFT, mid},
        {0, 0},
    };
    double bestScore = -1e9;
    for (int round = 0; round * segFrames < maxFrames; ++round) {
        std::vector<Node> next;
        for (const Node& n : nodes) {
            for (const SegAct& a : kActs) {
                Restore(sim, n.snap);
                Node c;
                c.acts = n.acts;
                c.seg = n.seg;
                for (int k = 0; k < segFrames; ++k) {
                    Act f{a.down, a.jumpAt == k};
                    sim.Step(f);
                    c.acts.push_back(f);
                    if (orb::finished) break;
                }
                Score(c);
                c.snap = Save(sim);
                if (orb::finished) {
                    std::printf("finished at frame %d\n", sim.frame);
                    return WriteReplay(out, c.acts) ? 0 : 1;
                }
                next.push_back(std::move(c));
            }
        }
        std::sort(next.begin(), next.end(),
                  [](const Node& a, const Node& b) { return a.score > b.score; });
        // Keep the best node of each 8-unit cell so the beam stays spread out.
        nodes.clear();
        std::map<std::tuple<int, int, int>, bool> seen;
        for (Node& c : next) {
            auto key = std::make_tuple(int(std::floor(c.snap.cx / 8)),
                                       int(std::floor(c.snap.cy / 8)), int(std::floor(c.snap.vx)));
            if (seen.count(key)) continue;
            seen[key] = true;
            nodes.push_back(std::move(c));
            if (int(nodes.size()) >= beam) break;
        }
        // Keep the best run seen so far on disk: a later search can resume from it.
        if (nodes[0].score > bestScore) {
            bestScore = nodes[0].score;
            if (round % 20 == 19) WriteReplay(out, nodes[0].acts);
        }
        if (round % 10 == 0)
            std::printf("frame %5d best seg %2d score %8.1f at (%.0f, %.0f)\n",
                        (round + 1) * segFrames, nodes[0].seg, nodes[0].score, nodes[0].snap.cx,
                        nodes[0].snap.cy);
        std::fflush(stdout);
    }
    std::printf("no finish within %d frames; writing the best run\n", maxFrames);
    WriteReplay(out, nodes[0].acts);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "script") == 0) return RunScript(argv[2], argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "search") == 0) {
        int beam = argc > 3 ? std::atoi(argv[3]) : 16;
        int seg = argc > 4 ? std::atoi(argv[4]) : 12;
        int maxFrames = argc > 5 ? std::atoi(argv[5]) : 20000;
        return RunSearch(argv[2], beam, seg, maxFrames, argc > 6 ? argv[6] : "");
    }
    std::fprintf(stderr,
                 "usage: orb-search script OUT \"R:120 N:30 RJ:10 ...\"\n"
                 "       orb-search search OUT [beam] [segment-frames] [max-frames] [prefix]\n");
    return 2;
}
