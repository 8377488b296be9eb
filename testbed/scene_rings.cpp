// Soft rings falling into a pile: the scene the tests and benchmarks share, with the
// number of rings chosen by a key.
#include <algorithm>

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
    // The shared scene makes its own world; fit the view to it.
    const float width = s->rings->width, height = s->rings->height;
    const float w = sm::GfxWidth() > 0 ? static_cast<float>(sm::GfxWidth()) : 1024;
    const float h = sm::GfxHeight() > 0 ? static_cast<float>(sm::GfxHeight()) : 768;
    s->viewX = width / 2;
    s->viewY = height / 2;
    s->viewZoom = std::min(w / width, h / height);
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
