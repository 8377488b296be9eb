// Soft rings falling into a pile: the scene the tests and benchmarks share, with the
// number of rings chosen by a key.
#include "scene.h"
#include "soft_rings.h"

namespace testbed {
namespace {

struct Rings : Scene {
    std::unique_ptr<sm::scenes::SoftRings> rings;
};

std::unique_ptr<Scene> Create(SceneSettings& settings) {
    auto s = std::make_unique<Rings>();
    s->rings = std::make_unique<sm::scenes::SoftRings>(settings.rings, true);
    FitView(*s, s->rings->width, s->rings->height);  // the shared scene makes its own world
    s->gridSize = 128;
    s->gridOn = true;
    s->status = std::to_string(settings.rings) + " rings";
    return s;
}

void Step(Scene&) {}
void Draw(Scene&) {}

bool Keys(Scene&, SceneSettings& settings) {
    if (!sm::InputKeyHit(Key('N'))) return false;
    settings.rings = settings.rings >= 1000 ? 10 : settings.rings * 10;
    return true;
}

}  // namespace

extern const SceneDef kRingsScene = {
    "rings",
    "Soft rings falling into a pile (the benchmarks' scene)",
    "N: 10 / 100 / 1000 rings",
    Create,
    Step,
    Draw,
    Keys,
};

}  // namespace testbed
