// Asking the world: a ray from the mouse with its hit, the point and the normal; a
// thick ray beside it; the surface nearest the cursor; a box that highlights what
// it holds. Masses rain onto zones of the four styles.
#include <cmath>
#include <cstdio>

#include "scene.h"
#include "views.h"

namespace testbed {
namespace {

using namespace sm;

constexpr int kZoneGroup = 10;
constexpr float kRayLength = 500;
constexpr float kThick = 10;

struct Query : Scene {
    TZonePtr island, ramp, loop;
    Rain rain{100, 924, 40, 250, 4};
    float angle = 30;          // the rays' direction, degrees
    float boxX = 0, boxY = 0;  // the box's fixed corner
    bool boxOn = false;
    void Step() override;
    void Draw() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
    void HeldKeys() override {
        if (InputKeyDown(Key('Q'))) angle -= 2;
        if (InputKeyDown(Key('E'))) angle += 2;
    }
};

TZonePtr Make(std::vector<float> poly, int style) {
    return TZone::Create(Floats(std::move(poly)), style, 0.4f, kZoneGroup, 6);
}

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Query>();
    NewWorld(*s, 1024, 768, 2);
    TPhysics::UseShiftedGrid(1);
    TPhysics::SetGridSize(32);
    s->gridOn = true;
    s->gridSize = 32;
    s->drawsQueries = true;  // its own rays, from the mouse
    s->island = Make({300, 520, 420, 460, 540, 530, 500, 620, 340, 610}, TZone::FILL);
    s->ramp = Make({600, 360, 740, 420, 900, 400}, TZone::LINE);
    s->loop = Make({120, 300, 240, 300, 240, 400, 120, 400}, TZone::LOOP);
    return s;
}

void Query::Step() {
    rain.Step();
}

/// A ray from (x, y) along the scene's angle, with its hit, point and normal.
void DrawRay(const Query& s, float x, float y, float radius) {
    DrawQueryRay(x, y, x + kRayLength * static_cast<float>(CosDeg(s.angle)),
                 y + kRayLength * static_cast<float>(SinDeg(s.angle)), radius);
}

void Query::Draw() {
    Query& s = *this;
    const GfxStateScope state;
    const float mx = TPhysics::MouseX(), my = TPhysics::MouseY();
    DrawRay(s, mx, my, 0);
    // The thick ray starts beside the thin one, across its direction.
    DrawRay(s, mx - 40 * static_cast<float>(SinDeg(s.angle)),
            my + 40 * static_cast<float>(CosDeg(s.angle)), kThick);

    TQueryHit near;
    if (DrawNearest(mx, my, 300, near)) {
        char line[96];
        std::snprintf(line, sizeof line, "nearest: %s at %.1f", near.mass ? "mass" : "zone",
                      static_cast<double>(near.distance));
        s.status = line;
    }

    if (s.boxOn) {
        const float x0 = std::fmin(s.boxX, mx), x1 = std::fmax(s.boxX, mx);
        const float y0 = std::fmin(s.boxY, my), y1 = std::fmax(s.boxY, my);
        GfxSetColor(255, 255, 0);
        TPhysics::DrawLine(x0, y0, x1, y0);
        TPhysics::DrawLine(x1, y0, x1, y1);
        TPhysics::DrawLine(x1, y1, x0, y1);
        TPhysics::DrawLine(x0, y1, x0, y0);
        int held = 0;
        TPhysics::QueryBox(x0, y0, x1, y1, 0, [&](const TQueryHit& h) {
            ++held;
            if (h.mass)
                DrawCircle(h.mass->GetX(), h.mass->GetY(), h.mass->GetRadius() + 2);
            else
                h.zone->Draw();
            return 1;
        });
        s.status += ", box: " + std::to_string(held);
    }
}

bool Query::Keyboard(int key, int, SceneSettings&) {
    Query& s = *this;
    if (key == Key('B')) {
        s.boxOn = !s.boxOn;
        s.boxX = TPhysics::MouseX();
        s.boxY = TPhysics::MouseY();
    }
    return false;
}

}  // namespace

const SceneRegistrar kRegistered(
    {10, "query",
     "Queries: a ray and a thick ray from the mouse, the nearest surface, a box selection",
     "Q/E turn the rays, B sets the box's corner at the mouse (again: no box)", Create});

}  // namespace testbed
