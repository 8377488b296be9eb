// A rope with a weight, hanging from a fixed point, and a bridge of links between two
// fixed ends with balls dropped onto it.
#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

constexpr int kMaxBalls = 40;

struct Rope : Scene {
    TBody body;
    std::vector<TMassPtr> rope, bridge;
    int balls = 0;
    uint32_t seed = 99;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

void DropBall(Rope& s) {
    if (s.balls >= kMaxBalls) return;
    s.seed = s.seed * 1664525u + 1013904223u;
    const float x = 560 + static_cast<float>(s.seed >> 8) / static_cast<float>(1u << 24) * 340;
    TMassPtr m = TMass::Create(x, 120, 3, 10 + static_cast<float>(s.balls % 3) * 4, 0.5f, -1);
    Activate(m, s.body);
    ++s.balls;
}

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Rope>();
    NewWorld(*s, 1024, 768, 6);
    // The rope starts straight out to the side and swings down.
    s->rope = Chain(120, 160, 120 + 23 * 14, 160, 24, 1, 4, 1, 20, s->body);
    s->rope.front()->Freeze();
    TMassPtr weight = TMass::Create(120 + 24 * 14, 160, 8, 16, 0.5f, 20);
    TConstraint::Create(s->rope.back(), weight, 0, 1)->Assign(s->body);
    s->rope.push_back(weight);
    // The bridge: 21 links between two fixed ends, a little slack.
    s->bridge = Chain(500, 460, 960, 460, 22, 2, 8, 1, 21, s->body);
    s->bridge.front()->Freeze();
    s->bridge.back()->Freeze();
    for (int k = 0; k < 6; ++k) DropBall(*s);
    return s;
}

bool Rope::Keyboard(int key, int, SceneSettings&) {
    Rope& s = *this;
    if (key == KEY_SPACE) {
        DropBall(s);
        s.status = std::to_string(s.balls) + " balls";
    }
    return false;
}

}  // namespace

const SceneRegistrar kRegistered({5, "rope",
                                  "A rope with a weight, and a bridge with balls dropped onto it",
                                  "Space: drop a ball", Create});

}  // namespace testbed
