// Soft rings in a pile: the scene the tests and benchmarks share. They start low, a
// few units apart, and settle into a pile that holds its shape; dropped from the top
// of the box they are the stress case (at 2 iterations the rings pass through one
// another there, in either step). The number of rings, the start and the iterations
// are chosen by keys; 1000 rings start on the batched step at 16 iterations.
#include "scene.h"
#include "soft_rings.h"

namespace testbed {
namespace {

struct Rings : Scene {
    std::unique_ptr<sm::scenes::SoftRings> rings;
    int count = 0, iterations = 2;
    bool top = false;
    void Step() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

std::unique_ptr<Scene> Create(SceneSettings& settings) {
    using sm::scenes::SoftRings;
    auto s = std::make_unique<Rings>();
    s->count = settings.rings;
    s->top = settings.ringsFromTop;
    s->iterations = settings.ringsIterations;
    s->rings = std::make_unique<SoftRings>(settings.rings, true,
                                           s->top ? SoftRings::Start::Top : SoftRings::Start::Low);
    sm::TPhysics::SetIterations(s->iterations);
    FitView(*s, s->rings->width, s->rings->height);  // the shared scene makes its own world
    s->gridSize = 128;
    s->gridOn = true;
    s->startBatched = settings.rings >= 1000;
    return s;
}

void Rings::Step() {
    Rings& s = *this;
    // The step the testbed ran last (F9 changes it).
    const bool batched = sm::TPhysics::GetSolver() == sm::TPhysics::SOLVER_BATCHED;
    s.status = std::to_string(s.count) + " rings " +
               (s.top ? "dropped from the top" : "started low") + ", " +
               std::to_string(s.iterations) + " iterations, " +
               (batched ? "batched step" : "exact step") +
               (s.count >= 1000 ? " (1000 rings start on the batched step at 16 iterations)" : "");
}

bool Rings::Keyboard(int key, int, SceneSettings& settings) {
    Rings& s = *this;
    if (key == Key('I')) {
        // 2, 4, 8, 16: the iterations take effect at once.
        s.iterations = settings.ringsIterations = s.iterations >= 16 ? 2 : s.iterations * 2;
        sm::TPhysics::SetIterations(s.iterations);
    }
    if (key == Key('T')) {
        settings.ringsFromTop = !settings.ringsFromTop;
        return true;
    }
    if (key != Key('N')) return false;
    settings.rings = settings.rings >= 1000 ? 10 : settings.rings * 10;
    // A pile of 1000 holds its shape at 16 iterations (at 2 its lower rows give way).
    if (settings.rings >= 1000) settings.ringsIterations = 16;
    return true;
}

}  // namespace

const SceneRegistrar kRegistered(
    {1, "rings", "Soft rings in a pile (the benchmarks' scene)",
     "N: 10 / 100 / 1000 rings  T: drop from the top / start low  I: 2 / 4 / 8 / 16 iterations  "
     "F9: exact / batched step",
     Create});

}  // namespace testbed
