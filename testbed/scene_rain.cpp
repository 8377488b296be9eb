// The zone rain of the zone tests and benchmarks: a cloud of drops over the game's
// course or over a rolling terrain of 1,000 vertices, here with gravity, so that the
// drops fall and land.
#include "scene.h"
#include "zone_rain.h"

namespace testbed {
namespace {

using namespace sm;
using sm::scenes::ZoneRain;

constexpr int kQuadTreeLevel = 6;
constexpr int kDrops = 1500;

struct Rain : Scene {
    std::unique_ptr<ZoneRain> rain;
    TBody body;  // the drops' links to themselves
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

std::unique_ptr<Scene> Create(SceneSettings& settings) {
    auto s = std::make_unique<Rain>();
    const auto ground =
        settings.rainOnTerrain ? ZoneRain::Ground::Terrain : ZoneRain::Ground::Course;
    s->rain = std::make_unique<ZoneRain>(ground, kQuadTreeLevel, kDrops);
    // The shared scene's world has no gravity and one iteration: the tests and
    // benchmarks test drops where they are. Here they fall.
    TPhysics::SetGravity(0, 0.1f);
    TPhysics::SetIterations(2);
    FitView(*s, ZoneRain::kWidth, ZoneRain::kHeight);
    for (const TMassPtr& m : s->rain->drops) Activate(m, s->body);
    s->status = settings.rainOnTerrain ? "on the terrain" : "on the course";
    return s;
}

bool Rain::Keyboard(int key, int, SceneSettings& settings) {
    if (key != Key('G')) return false;
    settings.rainOnTerrain = !settings.rainOnTerrain;
    return true;
}

}  // namespace

const SceneRegistrar kRegistered(
    {8, "rain",
     "The zone rain of the tests and benchmarks: drops landing on the course or a terrain",
     "G: the course / the terrain", Create});

}  // namespace testbed
