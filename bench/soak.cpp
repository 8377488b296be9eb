// A long run that keeps creating and freeing masses, constraints, bodies, advanced
// bodies and zones in one world, and prints the resident memory every N steps, so
// that memory which never levels off shows. One line per report:
//   step N rss_kb K cell_entries E
// (E: the grid cells' storage, in entries). Not a test: run it by hand.
//
// --mix adds what a game does beside the plain step: the batched step on two
// threads, ray casts (thin and thick, closest and all), point and box queries every
// step, constraints with a break stress that break, gassed bodies (an outline and a
// pressure) made and freed. A world with breaks or gas steps in the exact order, so
// those come in windows of 1000 steps, every other window, and the batched step
// runs between them. --minutes M runs for M minutes of wall time instead of a
// number of steps; the lines then carry the seconds since the start:
//   step N s S rss_kb K cell_entries E
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "sprymesh.h"

namespace {

/// Resident set size in KiB, from /proc/self/statm (second field, in pages).
long ResidentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/// Entries the grid cells have room for, over the whole grid.
long CellEntries() {
    long n = 0;
    for (const auto& column : sm::currentWorld->shiftgrid) {
        for (const sm::GridCell& c : column) n += c.capacity;
    }
    return n;
}

/// A fixed sequence of numbers, the same on every run.
struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    /// A whole number in 0..n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    float Between(float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Next() & 0xffffff) / 16777216.0f;
    }
};

/// A plain body: a clump of masses held by a rim and a few spokes, in one group.
struct Clump {
    std::unique_ptr<sm::TBody> body = std::make_unique<sm::TBody>();
    std::vector<sm::TMassPtr> masses;
};

Clump MakeClump(Random& r, float width, float height, int count, float spread) {
    Clump c;
    const float cx = r.Between(spread, width - spread);
    const float cy = r.Between(spread, height * 0.5f);
    const int group = -1;
    sm::TMassPtr first = sm::TMass::Create(cx, cy, 1, 3 + r.Between(0, 3), 0.5f, group);
    const int shared = first->GetColGroup();
    c.masses.push_back(first);
    for (int k = 1; k < count; ++k) {
        c.masses.push_back(sm::TMass::Create(cx + r.Between(-spread, spread),
                                             cy + r.Between(-spread, spread), 1,
                                             3 + r.Between(0, 3), 0.5f, shared));
    }
    const int n = static_cast<int>(c.masses.size());
    for (int k = 0; k < n; ++k) {
        sm::TConstraint::Create(c.masses[k], c.masses[(k + 1) % n], 0, 0.5f)->Assign(*c.body);
    }
    for (int k = 0; k + n / 2 < n; k += 3) {
        sm::TConstraint::Create(c.masses[k], c.masses[k + n / 2], 0, 0.2f)->Assign(*c.body);
    }
    return c;
}

sm::TZonePtr MakeZone(Random& r, float width, float height) {
    const float x = r.Between(0, width - 200), y = r.Between(height * 0.5f, height - 40);
    const float w = r.Between(40, 200), h = r.Between(10, 40);
    return sm::TZone::Create(std::make_shared<std::vector<float>>(
                                 std::vector<float>{x, y, x + w, y, x + w, y + h, x, y + h}),
                             sm::TZone::FILL, 0.5f, -1, 1 + r.Below(4));
}

/// Seconds since the first call.
double Seconds() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// A gassed ring: an outline of n masses with a pressure, stepped in the exact order.
sm::TAdvBodyPtr MakeGasRing(Random& r, float width, float height) {
    sm::TAdvBodyPtr b = sm::TAdvBody::Create();
    const float cx = r.Between(150, width - 150), cy = r.Between(80, height * 0.5f);
    const int n = 8 + r.Below(12);
    const float radius = 20 + r.Between(0, 30);
    std::vector<int> hull;
    for (int k = 0; k < n; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n);
        hull.push_back(
            b->MassAdd(cx + radius * std::cos(a), cy + radius * std::sin(a), 1, 3, 0.5f, -1));
    }
    for (int k = 0; k < n; ++k) b->ConAdd(k, (k + 1) % n, -1, 0.5f);
    b->SetHull(hull);
    b->Activate();
    b->SetPressure(r.Between(0.5f, 4));
    return b;
}

/// The queries a game asks between steps, over the whole box.
long Ask(Random& r, float width, float height) {
    long answers = 0;
    sm::TQueryHit hit;
    const float x1 = r.Between(0, width), y1 = r.Between(0, height);
    const float x2 = r.Between(0, width), y2 = r.Between(0, height);
    answers += sm::TPhysics::RayCast(x1, y1, x2, y2, 0, 0, hit);
    answers += sm::TPhysics::RayCast(x1, y1, x2, y2, r.Between(1, 8), 0, hit);
    answers +=
        sm::TPhysics::RayCastAll(x1, y1, x2, y2, 0, 0, [](const sm::TQueryHit&) { return 1.0f; });
    answers += sm::TPhysics::QueryPoint(x1, y1, 200, 0, hit);
    answers += sm::TPhysics::QueryBox(x1, y1, x1 + r.Between(10, 300), y1 + r.Between(10, 300), 0,
                                      [](const sm::TQueryHit&) { return 1; });
    return answers;
}

}  // namespace

int main(int argc, char** argv) {
    long steps = 200000, every = 10000;
    double minutes = 0;
    bool mix = false;
    for (int a = 1; a < argc; ++a) {
        if (!std::strcmp(argv[a], "--mix")) {
            mix = true;
        } else if (a + 1 < argc && !std::strcmp(argv[a], "--steps")) {
            steps = std::atol(argv[++a]);
        } else if (a + 1 < argc && !std::strcmp(argv[a], "--every")) {
            every = std::atol(argv[++a]);
        } else if (a + 1 < argc && !std::strcmp(argv[a], "--minutes")) {
            minutes = std::atof(argv[++a]);
        } else {
            std::fprintf(stderr, "usage: soak [--steps N | --minutes M] --every N [--mix]\n");
            return 2;
        }
    }
    if (steps < 1 || every < 1 || !(minutes >= 0)) {
        std::fprintf(stderr, "steps and every must be positive\n");
        return 2;
    }
    if (minutes > 0) steps = std::numeric_limits<long>::max();
    Seconds();
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    const float width = 2048, height = 1024;
    sm::TPhysics::Create(width, height, 0.1f, 0, 2);
    sm::TPhysics::UseShiftedGrid(1);
    sm::TPhysics::SetGridSize(128);
    if (mix) {
        sm::TPhysics::SetSolver(sm::TPhysics::SOLVER_BATCHED);
        sm::TPhysics::SetThreads(2);
    }
    std::vector<sm::TAdvBodyPtr> gasBodies;
    long answers = 0;

    Random r;
    std::vector<Clump> clumps;
    std::vector<sm::TZonePtr> zones;
    std::vector<sm::TAdvBodyPtr> advBodies;
    const sm::Image picture =
        sm::GfxCreateImage(sm::Pixmap{2, 2, std::vector<uint8_t>(16, 255)}, 0);
    for (long step = 1; step <= steps; ++step) {
        // Plain bodies with their masses and constraints: small ones often, now and
        // then a dense crowd that fills its cells far beyond their usual load.
        if (clumps.size() < 40 && r.Below(8) == 0) {
            const bool crowd = r.Below(50) == 0;
            clumps.push_back(crowd ? MakeClump(r, width, height, 150 + r.Below(150), 12)
                                   : MakeClump(r, width, height, 4 + r.Below(28), 30));
        }
        if (!clumps.empty() && r.Below(10) == 0) {
            const size_t k = static_cast<size_t>(r.Below(static_cast<int>(clumps.size())));
            clumps[k].body->Clear();
            clumps.erase(clumps.begin() + static_cast<long>(k));
        }
        // Single constraints added to a body and freed again.
        if (!clumps.empty() && r.Below(4) == 0) {
            Clump& c = clumps[static_cast<size_t>(r.Below(static_cast<int>(clumps.size())))];
            const int n = static_cast<int>(c.masses.size());
            sm::TConstraintPtr con =
                sm::TConstraint::Create(c.masses[r.Below(n)], c.masses[r.Below(n)], 0, 0.1f);
            con->Assign(*c.body);
            // In the windows of breaks and gas, some of them break under the load.
            if (mix && (step / 1000) % 2 == 1 && r.Below(2) == 0) con->SetBreakStress(0.01f);
            if (c.body->conList.size() > c.masses.size() * 2) {
                c.body->conList.back()->Free(*c.body);
            }
        }
        if (zones.size() < 12 && r.Below(50) == 0) zones.push_back(MakeZone(r, width, height));
        if (!zones.empty() && r.Below(60) == 0) {
            const size_t k = static_cast<size_t>(r.Below(static_cast<int>(zones.size())));
            zones[k]->Free();
            zones.erase(zones.begin() + static_cast<long>(k));
        }
        // Advanced bodies: made, copied, turned and freed; one in four leaves a
        // picture rig behind on its copy, and their collisions are asked for.
        if (advBodies.size() < 10 && r.Below(30) == 0) {
            sm::TAdvBodyPtr b = sm::TAdvBody::Create();
            const float x = r.Between(100, width - 100), y = r.Between(50, height * 0.5f);
            const int n = 3 + r.Below(10);
            for (int k = 0; k < n; ++k) {
                b->MassAdd(x + 12.0f * static_cast<float>(k), y + r.Between(-5, 5), 1, 4, 0.5f, -1);
            }
            for (int k = 0; k + 1 < n; ++k) b->ConAdd(k, k + 1, -1, 0.5f);
            if (r.Below(4) == 0) {
                b->ImageAdd(picture);
                b->RigAdd(0, 0, 0, 0);
            }
            b->Activate();
            advBodies.push_back(b);
            if (r.Below(3) == 0) {
                sm::TAdvBodyPtr c = b->Copy(1);
                c->Turn(r.Between(-180, 180));
                c->Translate(r.Between(-50, 50), 0);
                advBodies.push_back(c);
            }
        }
        if (!advBodies.empty() && r.Below(25) == 0) {
            const size_t k = static_cast<size_t>(r.Below(static_cast<int>(advBodies.size())));
            if (r.Below(2) == 0) advBodies[k]->MassRemove(0);
            advBodies[k]->Free();
            advBodies.erase(advBodies.begin() + static_cast<long>(k));
        }
        if (!advBodies.empty() && step % 7 == 0) {
            advBodies.front()->CollideAdvBody(advBodies.back());
            advBodies.front()->CollideBounds();
        }

        if (mix) {
            const bool extras = (step / 1000) % 2 == 1;
            if (extras && gasBodies.size() < 6 && r.Below(40) == 0)
                gasBodies.push_back(MakeGasRing(r, width, height));
            if (!gasBodies.empty() && (!extras || r.Below(120) == 0)) {
                gasBodies.back()->Free();
                gasBodies.pop_back();
            }
            if (!extras && step % 1000 == 0) {
                // The window ends: what did not break stops asking to.
                for (Clump& c : clumps)
                    for (const sm::TConstraintPtr& con : c.body->conList) con->SetBreakStress(0);
            }
            for (int q = 0; q < 4; ++q) answers += Ask(r, width, height);
        }
        sm::TPhysics::Update();
        // Reading the events now and then makes the step file its contacts.
        if (step % 16 == 0) {
            while (sm::TColEvent::Poll()) {
            }
        }
        if (step % every == 0) {
            if (minutes > 0) {
                const double s = Seconds();
                std::printf("step %ld s %.0f rss_kb %ld cell_entries %ld\n", step, s, ResidentKb(),
                            CellEntries());
                if (s >= minutes * 60) break;
            } else {
                std::printf("step %ld rss_kb %ld cell_entries %ld\n", step, ResidentKb(),
                            CellEntries());
            }
            std::fflush(stdout);
        }
    }
    for (Clump& c : clumps) c.body->Clear();
    for (auto& b : advBodies) b->Free();
    for (auto& b : gasBodies) b->Free();
    if (mix) std::printf("answers %ld\n", answers);
    sm::TPhysics::Free();
    return 0;
}
