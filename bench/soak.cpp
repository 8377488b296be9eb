// A long run that keeps creating and freeing masses, constraints, bodies, advanced
// bodies and zones in one world, and prints the resident memory every N steps, so
// that memory which never levels off shows. One line per report:
//   step N rss_kb K cell_entries E
// (E: the grid cells' storage, in entries). Not a test: run it by hand.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
    long steps = 200000, every = 10000;
    for (int a = 1; a + 1 < argc; a += 2) {
        if (!std::strcmp(argv[a], "--steps")) {
            steps = std::atol(argv[a + 1]);
        } else if (!std::strcmp(argv[a], "--every")) {
            every = std::atol(argv[a + 1]);
        } else {
            std::fprintf(stderr, "usage: soak --steps N --every N\n");
            return 2;
        }
    }
    if (steps < 1 || every < 1) {
        std::fprintf(stderr, "steps and every must be positive\n");
        return 2;
    }
    sm::HostStart(sm::HOST_BACKEND_HEADLESS);
    sm::LibraryStart();
    const float width = 2048, height = 1024;
    sm::TPhysics::Create(width, height, 0.1f, 0, 2);
    sm::TPhysics::UseShiftedGrid(1);
    sm::TPhysics::SetGridSize(128);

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
            sm::TConstraint::Create(c.masses[r.Below(n)], c.masses[r.Below(n)], 0, 0.1f)
                ->Assign(*c.body);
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

        sm::TPhysics::Update();
        // Reading the events now and then makes the step file its contacts.
        if (step % 16 == 0) {
            while (sm::TColEvent::Poll()) {
            }
        }
        if (step % every == 0) {
            std::printf("step %ld rss_kb %ld cell_entries %ld\n", step, ResidentKb(),
                        CellEntries());
            std::fflush(stdout);
        }
    }
    for (Clump& c : clumps) c.body->Clear();
    for (auto& b : advBodies) b->Free();
    sm::TPhysics::Free();
    return 0;
}
