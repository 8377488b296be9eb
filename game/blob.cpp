#include "blob.h"

#include <cmath>
#include <vector>

#include "draw.h"
#include "game.h"
#include "input.h"
#include "level.h"
#include "procedural.h"

namespace orb {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

TBlobPtr TBlob::Create(float x, float y) {
    auto b = std::make_shared<TBlob>();
    for (int i = 0; i < SEG; ++i) {
        double a = static_cast<double>(ANG) * i;
        b->mList[i] = sm::TMass::Create(x + 24.0f * static_cast<float>(sm::CosDeg(a)),
                                        y + 24.0f * static_cast<float>(sm::SinDeg(a)), 2, 0, 2, 2);
    }
    for (int k = 12; k <= 34; ++k) {
        b->cList[k] = sm::TConstraint::Create(b->mList[k - 12], b->mList[k - 11], -1, 1);
    }
    b->cList[35] = sm::TConstraint::Create(b->mList[23], b->mList[0], -1, 1);
    // The rim is assigned from both ends of the ring inward, which fixes the order in
    // which the world satisfies the constraints.
    for (int i = 0; i <= 5; ++i) {
        b->cList[12 + i]->Assign(*b);
        b->cList[35 - i]->Assign(*b);
        b->cList[23 - i]->Assign(*b);
        b->cList[24 + i]->Assign(*b);
    }
    for (int i = 0; i < 12; ++i) {
        b->cList[i] = sm::TConstraint::Create(b->mList[i], b->mList[i + 12], -1, 0.1f);
        b->cList[i]->Assign(*b);
    }
    b->cx = x;
    b->cy = y;
    return b;
}

int TBlob::Update() {
    // On reset the global blob is replaced; keep this one alive to the end of the call.
    auto self = std::static_pointer_cast<TBlob>(shared_from_this());

    bool jump = sm::InputKeyHit(sm::KEY_UP) != 0;
    if (!jump) jump = sm::InputMouseHit(sm::MOUSE_LEFT) != 0;

    float s = jump ? 1.0f : 0.8f;
    float len = jump ? 60.0f : 48.0f;
    if (vmag > 8) {
        s = 1.0f;
        sm::PhysicsSetIterations(6);
    } else {
        sm::PhysicsSetIterations(2);
    }
    for (int i = 0; i < 12; ++i) {
        cList[i]->SetStiffness(s);
        cList[i]->SetRestLength(len);
    }
    // The rim's rest circumference matches a circle as wide as the spokes are long.
    float rim = static_cast<float>(len * kPi / 24.0);
    for (int i = 12; i < CLEN; ++i) cList[i]->SetRestLength(rim);

    dir = 0;
    float push = 0;
    if (sm::InputKeyDown(sm::KEY_LEFT)) {
        push = -0.1f;
        dir = -1;
    } else if (sm::InputKeyDown(sm::KEY_RIGHT)) {
        push = 0.1f;
        dir = 1;
    }
    if (push != 0) {
        // One mass after another: mass 23 takes its angle from the already moved mass 0.
        for (int i = 0; i < SEG; ++i) {
            const sm::TMassPtr& a = mList[i];
            const sm::TMassPtr& b = mList[(i + 1) % SEG];
            double ang = sm::Atan2Deg(b->GetY() - a->GetY(), b->GetX() - a->GetX());
            a->Move(push * static_cast<float>(sm::CosDeg(ang)),
                    push * static_cast<float>(sm::SinDeg(ang)));
        }
    }

    float oldX = cx, oldY = cy;
    float sx = 0, sy = 0;
    for (int i = 0; i < SEG; ++i) {
        sx += mList[i]->GetX();
        sy += mList[i]->GetY();
    }
    cx = sx / SEG;
    cy = sy / SEG;
    vx = cx - oldX;
    vy = cy - oldY;
    vmag = std::sqrt(vx * vx + vy * vy);

    if (sm::InputKeyHit(sm::KEY_SPACE)) {
        Kill();
        blob = Create(static_cast<float>(level->spawnX), static_cast<float>(level->spawnY));
    }
    return 0;
}

int TBlob::Kill() {
    Clear();
    return 0;
}

int TBlob::FaceFrame() const {
    if (dir == 1) return vx > 2 ? 1 : 3;
    if (dir == -1) return vx < -2 ? 2 : 4;
    return 0;
}

int TBlob::Draw() {
    std::vector<float> fan;
    fan.reserve(26 * 4);
    fan.insert(fan.end(), {cx, cy, 0.5f, 0.5f});
    std::vector<float> outline;
    outline.reserve(SEG * 2);
    for (int i = 0; i <= SEG; ++i) {
        const sm::TMassPtr& m = mList[i % SEG];
        float x = m->GetX(), y = m->GetY();
        float u, v;
        RadialTexCoord(x, y, cx, cy, u, v);
        fan.insert(fan.end(), {x, y, u, v});
        if (i < SEG) outline.insert(outline.end(), {x, y});
    }

    sm::GfxSetColor(255, 255, 255);
    DrawTexturedPoly(fan, sphereImage, 0, 1);

    sm::GfxSetLineWidth(2);
    sm::GfxSetColor(0, 0, 0);
    DrawPolygon(outline, 0, 0, 0);
    sm::GfxSetLineWidth(1);

    sm::GfxSetColor(255, 255, 255);
    sm::GfxSetScale(0.5f, 0.5f);
    if (faceImage) sm::GfxDrawImage(faceImage, cx, cy, FaceFrame());
    sm::GfxSetScale(1, 1);
    return 0;
}

}  // namespace orb
