// Collision events made visible: balls of several sizes bouncing in a box over a
// slope and a ledge. The events view (F6) marks each event's point, fading, and
// tells the kind and force of the one under the cursor; A and B choose two objects
// (the mass or zone under the cursor, or the world's box) and the scene seeks their
// event after every step.
#include <cstdio>

#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

struct Events : Scene {
    TBody body;
    std::vector<TMassPtr> balls;
    TZonePtr slope, ledge;
    ObjectPtr chosen[2];  // null: the world's box
    bool chosenSet[2] = {false, false};
    void Draw() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Events>();
    NewWorld(*s, 1024, 768, 3);
    s->showEvents = true;
    s->slope =
        TZone::Create(Floats({0, 520, 620, 700, 620, 768, 0, 768}), TZone::FILL, 0.2f, 10, 5);
    s->slope->SetName("slope");
    s->ledge = TZone::Create(Floats({640, 360, 900, 330}), TZone::LINE, 0.2f, 10, 4);
    s->ledge->SetName("ledge");
    for (int k = 0; k < 36; ++k) {
        const float r = 6.0f + static_cast<float>((k * 7) % 5) * 4.0f;
        TMassPtr m = TMass::Create(120.0f + static_cast<float>(k % 12) * 66.0f,
                                   60.0f + static_cast<float>(k / 12) * 70.0f, r / 6, r, 0.4f, -1);
        m->SetVelocity(static_cast<float>((k * 5) % 7) - 3.0f, 0);
        Activate(m, s->body);
        s->balls.push_back(m);
    }
    return s;
}

// The object under the cursor: a mass whose disc holds it, else a zone whose polygon
// holds it, else null (the world's box).
ObjectPtr ObjectAt(float x, float y) {
    TMassPtr best;
    TMass::ApplyToActive([&](const TMassPtr& m) {
        const float dx = m->GetX() - x, dy = m->GetY() - y, r = m->GetRadius() + 4;
        if (dx * dx + dy * dy <= r * r) best = m;
        return 0;
    });
    if (best) return best;
    TZonePtr zone;
    TZone::ApplyToActive([&](const TZonePtr& z) {
        if (z->GetStyle() == TZone::FILL &&
            PointInPolygon(*z->GetArea(), x, y, z->GetPositionX(), z->GetPositionY()))
            zone = z;
        return 0;
    });
    return zone;
}

// A chosen mass is named by the colour of its mark.
std::string Describe(const ObjectPtr& o, const char* colour) {
    if (!o) return "the box";
    if (std::dynamic_pointer_cast<TMass>(o)) return std::string(colour) + " mass";
    if (auto z = std::dynamic_pointer_cast<TZone>(o)) return "zone " + z->GetName();
    return "object";
}

void Mark(const ObjectPtr& o, int r, int g, int b) {
    auto m = std::dynamic_pointer_cast<TMass>(o);
    if (!m) return;
    const GfxStateScope scope;
    GfxSetColor(r, g, b);
    const float x = m->GetX(), y = m->GetY(), rr = m->GetRadius() + 4;
    TPhysics::DrawLine(x - rr, y - rr, x + rr, y + rr);
    TPhysics::DrawLine(x - rr, y + rr, x + rr, y - rr);
}

void Events::Draw() {
    Events& s = *this;
    if (s.chosenSet[0]) Mark(s.chosen[0], 255, 220, 0);
    if (s.chosenSet[1]) Mark(s.chosen[1], 0, 220, 255);
    if (!s.chosenSet[0] || !s.chosenSet[1]) return;
    std::string line =
        "Seek(" + Describe(s.chosen[0], "yellow") + ", " + Describe(s.chosen[1], "cyan") + "): ";
    ObjectPtr a = s.chosen[0], b = s.chosen[1];
    if (!a) std::swap(a, b);  // the box may only come second
    TColEventPtr e = a ? TColEvent::Seek(a, b) : nullptr;
    if (e) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "force %.3f at (%.1f, %.1f)", e->GetForce(), e->GetX(),
                      e->GetY());
        line += buf;
    } else {
        line += "no event in the last step";
    }
    s.status = line;
}

bool Events::Keyboard(int key, int, SceneSettings&) {
    Events& s = *this;
    for (int k = 0; k < 2; ++k) {
        if (key != Key(k == 0 ? 'A' : 'B')) continue;
        s.chosen[k] = ObjectAt(TPhysics::MouseX(), TPhysics::MouseY());
        s.chosenSet[k] = true;
    }
    return false;
}

}  // namespace

const SceneRegistrar kRegistered(
    {3, "events", "Collision events: points fading (F6), kind and force under the cursor, Seek",
     "A / B: choose two objects under the cursor for Seek", Create});

}  // namespace testbed
