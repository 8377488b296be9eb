// The game's blob and its controls: a ring of 24 masses held by a rim and 12 soft
// spokes, rolled by nudging the rim along itself and bounced by lengthening the
// spokes, on a course of hills.
#include <cmath>

#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

constexpr int kSeg = 24;
constexpr float kSpawnX = 120, kSpawnY = 560;

struct Blob : Scene {
    std::unique_ptr<TBody> body;
    TMassPtr rim[kSeg];
    TConstraintPtr spokes[kSeg / 2];
    TConstraintPtr links[kSeg];
    float cx = 0, cy = 0, speed = 0;
    bool bounce = false;  // Up was pressed: the next step bounces
    bool Focus(float& x, float& y) const override {
        x = cx;
        y = cy;
        return true;
    }
    void Step() override;
    void Draw() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

void Build(Blob& s, float x, float y) {
    s.body = std::make_unique<TBody>();
    for (int i = 0; i < kSeg; ++i) {
        const double a = 15.0 * i;
        s.rim[i] = TMass::Create(x + 24 * static_cast<float>(CosDeg(a)),
                                 y + 24 * static_cast<float>(SinDeg(a)), 2, 0, 2, 2);
    }
    // The rim assigned even links, then odd ones: relaxed in that order, it carries
    // no direction round.
    for (int i = 0; i < kSeg; ++i)
        s.links[i] = TConstraint::Create(s.rim[i], s.rim[(i + 1) % kSeg], -1, 1);
    for (int i = 0; i < kSeg; i += 2) s.links[i]->Assign(*s.body);
    for (int i = 1; i < kSeg; i += 2) s.links[i]->Assign(*s.body);
    for (int i = 0; i < kSeg / 2; ++i) {
        s.spokes[i] = TConstraint::Create(s.rim[i], s.rim[i + kSeg / 2], -1, 0.1f);
        s.spokes[i]->Assign(*s.body);
    }
    s.cx = x;
    s.cy = y;
    s.speed = 0;
}

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Blob>();
    NewWorld(*s, 1024, 768, 2);
    s->viewZoom = 1.5f;  // close up; the view follows the blob
    s->viewX = kSpawnX;
    s->viewY = kSpawnY;
    TZone::Create(Floats({0, 640, 200, 620, 380, 680, 560, 600, 700, 520, 820, 560, 1024, 440, 1024,
                          768, 0, 768}),
                  TZone::FILL, 1, 10, 6);
    TZone::Create(Floats({300, 380, 460, 400, 460, 420, 300, 400}), TZone::FILL, 1, 10, 5);
    Build(*s, kSpawnX, kSpawnY);
    return s;
}

// The game's controls: held Left / Right roll, Up bounces; faster blobs get stiffer
// spokes and more iterations.
void Blob::Step() {
    Blob& s = *this;
    const bool bounce = s.bounce;
    s.bounce = false;
    float stiffness = bounce ? 1.0f : 0.8f;
    const float len = bounce ? 60.0f : 48.0f;
    if (s.speed > 8) stiffness = 1;
    TPhysics::SetIterations(s.speed > 8 ? 6 : 2);
    for (const TConstraintPtr& c : s.spokes) {
        c->SetStiffness(stiffness);
        c->SetRestLength(len);
    }
    const float rim = static_cast<float>(len * 3.14159265358979323846 / kSeg);
    for (const TConstraintPtr& c : s.links) c->SetRestLength(rim);

    const float push = InputKeyDown(KEY_LEFT) ? -0.1f : InputKeyDown(KEY_RIGHT) ? 0.1f : 0;
    if (push != 0) {
        for (int i = 0; i < kSeg; ++i) {
            const TMassPtr& a = s.rim[i];
            const TMassPtr& b = s.rim[(i + 1) % kSeg];
            const double ang = Atan2Deg(b->GetY() - a->GetY(), b->GetX() - a->GetX());
            a->Move(push * static_cast<float>(CosDeg(ang)), push * static_cast<float>(SinDeg(ang)));
        }
    }
    float sx = 0, sy = 0;
    for (const TMassPtr& m : s.rim) {
        sx += m->GetX();
        sy += m->GetY();
    }
    const float ox = s.cx, oy = s.cy;
    s.cx = sx / kSeg;
    s.cy = sy / kSeg;
    s.speed = std::sqrt((s.cx - ox) * (s.cx - ox) + (s.cy - oy) * (s.cy - oy));
}

void Blob::Draw() {
    Blob& s = *this;
    std::vector<float> ring;
    for (const TMassPtr& m : s.rim) {
        ring.push_back(m->GetX() - s.cx);
        ring.push_back(m->GetY() - s.cy);
    }
    const GfxStateScope scope;
    GfxSetColor(90, 200, 120);
    TPhysics::DrawPoly(ring, s.cx, s.cy);
    GfxSetColor(0, 0, 0);
    for (int i = 0; i < kSeg; ++i) {
        const TMassPtr& a = s.rim[i];
        const TMassPtr& b = s.rim[(i + 1) % kSeg];
        TPhysics::DrawLine(a->GetX(), a->GetY(), b->GetX(), b->GetY());
    }
    GfxSetColor(255, 255, 255);
    TPhysics::DrawOval(s.cx - 9, s.cy - 8, 7, 9);
    TPhysics::DrawOval(s.cx + 2, s.cy - 8, 7, 9);
}

bool Blob::Keyboard(int key, int, SceneSettings&) {
    Blob& s = *this;
    if (key == KEY_UP) s.bounce = true;
    if (key == KEY_SPACE) {
        s.body.reset();  // its constraints, and with them its masses, leave the world
        Build(s, kSpawnX, kSpawnY);
    }
    return false;
}

}  // namespace

const SceneRegistrar kRegistered(
    {6, "blob", "The game's blob: a ring of masses with spokes, rolled and bounced",
     "Left / Right roll, Up bounce, Space back to the start", Create});

}  // namespace testbed
