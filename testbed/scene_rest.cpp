// Bodies at rest: a soft ring, the game's blob and a stack of boxes made of masses,
// dropped onto the box floor (left) and onto a flat filled zone (right). Once they
// have landed each should stay where it is; above each body, how far its centre has
// moved and how far it has turned (degrees) since it first came to rest (the rest
// table's measure: scenes/rest_bodies.h). The boxes start stacked just above the
// floor: dropped, a stack falls apart.
#include <cmath>
#include <cstdio>

#include "rest_bodies.h"
#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

constexpr float kWidth = 1280, kHeight = 640, kZoneTop = 500, kZoneLeft = 660;
constexpr float kDrop = 60;

struct Watched {
    const char* name;
    std::unique_ptr<scenes::RestWatch> watch;
};

struct Rest : Scene {
    std::unique_ptr<TBody> body;
    TZonePtr zone;
    std::vector<Watched> bodies;
    int steps = 0;
    void Step() override;
    void Draw() override;
};

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Rest>();
    NewWorld(*s, kWidth, kHeight, 2);
    TPhysics::UseShiftedGrid(1);
    s->gridOn = true;
    s->zone = scenes::AddFloorZone(kZoneLeft, kWidth, kZoneTop);
    s->body = std::make_unique<TBody>();
    TBody& body = *s->body;
    for (int side = 0; side < 2; ++side) {
        const float floor = side ? kZoneTop : kHeight;
        const float x0 = side ? kZoneLeft + 100 : 120;
        s->bodies.push_back(
            {"ring", std::make_unique<scenes::RestWatch>(scenes::AddRing(
                         body, x0, floor - 28 - kDrop, 2, scenes::RimOrder::EvenThenOdd))});
        s->bodies.push_back({"blob", std::make_unique<scenes::RestWatch>(
                                         scenes::AddBlob(body, x0 + 200, floor - 24 - kDrop))});
        s->bodies.push_back({"boxes", std::make_unique<scenes::RestWatch>(scenes::AddBoxStack(
                                          body, x0 + 380, floor, 3, 3 + 3 * side, 2))});
    }
    s->startBatched = true;
    s->status = "ring, blob, boxes: box floor left, zone right";
    return s;
}

void Rest::Step() {
    Rest& s = *this;
    // The watches see the state the last step left.
    for (Watched& b : s.bodies) b.watch->Update();
    ++s.steps;
}

void Rest::Draw() {
    Rest& s = *this;
    const GfxStateScope keep;
    GfxSetColor(255, 255, 160);
    for (size_t k = 0; k < s.bodies.size(); ++k) {
        const Watched& b = s.bodies[k];
        char line[96];
        if (!b.watch->Rested()) {
            std::snprintf(line, sizeof line, "%s landing", b.name);
        } else {
            std::snprintf(line, sizeof line, "%s %.2f / %.1f deg", b.name,
                          b.watch->DriftSinceRest(), b.watch->TurnSinceRest());
        }
        // Above the body, every other label higher, so that neighbours do not overlap.
        const float x = static_cast<float>(b.watch->X()) - 60;
        const float y = static_cast<float>(b.watch->Y()) - (k % 2 ? 110 : 70);
        GfxDrawText(line, TPhysics::ScreenX(x, y), TPhysics::ScreenY(x, y));
    }
}

}  // namespace

const SceneRegistrar kRegistered(
    {9, "rest", "Bodies at rest on the box floor and on a zone, and how far they drift",
     "F9: exact / batched step (R restarts)", Create});

}  // namespace testbed
