// The four zone styles with their quadtrees: a cave (HOLE) holding a filled island
// (FILL), an open ramp (LINE) and a square outline (LOOP) that moves and turns, with
// masses raining onto them.
#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

constexpr int kZoneGroup = 10;
constexpr int kQuadTreeLevel = 6;

struct Zones : Scene {
    TZonePtr cave, island, ramp, loop;
    // The rain comes in at the cave's top; at most 300 drops, one every third step.
    Rain rain{80, 944, 60, 300, 3};
    int steps = 0;
    bool moving = true;
    void Step() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

TZonePtr Make(std::vector<float> poly, int style, float friction) {
    return TZone::Create(Floats(std::move(poly)), style, friction, kZoneGroup, kQuadTreeLevel);
}

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Zones>();
    NewWorld(*s, 1024, 768, 2);
    s->showQuadTrees = true;
    s->cave = Make({40,  40,  984, 40,  984, 480, 900, 600, 780, 700,
                    600, 736, 420, 736, 240, 700, 120, 620, 40,  480},
                   TZone::HOLE, 0.5f);
    s->island = Make({200, 430, 290, 370, 380, 420, 360, 490, 230, 500}, TZone::FILL, 0.5f);
    s->ramp = Make({520, 260, 640, 310, 760, 300, 860, 350}, TZone::LINE, 0.2f);
    // The square is drawn about its own origin, so that it turns about its centre.
    s->loop = Make({-60, -60, 60, -60, 60, 60, -60, 60}, TZone::LOOP, 0.5f);
    s->loop->Position(660, 560);
    return s;
}

void Zones::Step() {
    Zones& s = *this;
    s.rain.Step();
    if (!s.moving) return;
    const int t = s.steps++;
    s.loop->Position(660 + 160 * static_cast<float>(SinDeg(0.4 * t)), 560);
    s.loop->Rotate(static_cast<float>(0.5 * (t % 720)));
}

bool Zones::Keyboard(int key, int, SceneSettings&) {
    Zones& s = *this;
    if (key == Key('M')) {
        s.moving = !s.moving;
        s.status = s.moving ? "the square moves and turns" : "the square stands still";
    }
    return false;
}

}  // namespace

const SceneRegistrar kRegistered(
    {2, "zones", "Zones of the four styles, their quadtrees (F5) and masses raining onto them",
     "M: the square moves / stands", Create});

}  // namespace testbed
