#include "views.h"

#include <algorithm>
#include <cmath>

namespace testbed {

using namespace sm;

namespace {

void DrawGrid(const Scene& scene) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    TPhysics::GetBounds(x0, y0, x1, y1);
    const int n = scene.gridSize;
    // The grid maps position p to cell p * n / extent, clamped to the grid: its
    // cells start at 0 whatever the box's corner.
    const float cw = (x1 - x0) / static_cast<float>(n), ch = (y1 - y0) / static_cast<float>(n);
    if (!(cw > 0) || !(ch > 0)) return;
    std::vector<char> used(static_cast<size_t>(n) * n, 0);
    TMass::ApplyToActive([&](const TMassPtr& m) {
        const int gx = std::clamp(static_cast<int>(std::floor(m->GetX() / cw)), 0, n - 1);
        const int gy = std::clamp(static_cast<int>(std::floor(m->GetY() / ch)), 0, n - 1);
        used[static_cast<size_t>(gy) * n + gx] = 1;
        return 0;
    });
    const GfxStateScope scope;
    GfxSetRotation(0);
    GfxSetBlend(BLEND_ALPHA);
    GfxSetColor(80, 160, 255);
    GfxSetAlpha(0.18f);
    for (int gy = 0; gy < n; ++gy)
        for (int gx = 0; gx < n; ++gx)
            if (used[static_cast<size_t>(gy) * n + gx])
                TPhysics::DrawRect(gx * cw, gy * ch, cw, ch);
    GfxSetAlpha(0.35f);
    for (int k = 0; k <= n; ++k) {
        TPhysics::DrawLine(k * cw, 0, k * cw, n * ch);
        TPhysics::DrawLine(0, k * ch, n * cw, k * ch);
    }
}

}  // namespace

void DrawBackViews(const Views& views, const Scene& scene) {
    const GfxStateScope scope;
    GfxSetBlend(BLEND_ALPHA);
    GfxSetRotation(0);
    GfxSetColor(110, 110, 120);
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the world's box
    TPhysics::GetBounds(x0, y0, x1, y1);
    TPhysics::DrawLine(x0, y0, x1, y0);
    TPhysics::DrawLine(x1, y0, x1, y1);
    TPhysics::DrawLine(x1, y1, x0, y1);
    TPhysics::DrawLine(x0, y1, x0, y0);
    GfxSetColor(70, 110, 130);
    TZone::ApplyToActive([](const TZonePtr& z) { return z->Draw(); });
    GfxSetColor(160, 200, 220);
    GfxSetLineWidth(2);
    TZone::ApplyToActive([](const TZonePtr& z) {
        // The outline over the fill, so that every style shows its edges.
        const FloatArray area = z->GetArea();  // a copy: keep it while reading
        const std::vector<float>& a = *area;
        const size_t n = a.size() / 2;
        const float ox = z->GetPositionX(), oy = z->GetPositionY();
        for (size_t k = 0; k + 1 < n; ++k)
            TPhysics::DrawLine(a[2 * k] + ox, a[2 * k + 1] + oy, a[2 * k + 2] + ox,
                               a[2 * k + 3] + oy);
        if (z->GetStyle() != TZone::LINE && n > 2)
            TPhysics::DrawLine(a[2 * n - 2] + ox, a[2 * n - 1] + oy, a[0] + ox, a[1] + oy);
        return 0;
    });
    GfxSetLineWidth(1);
    if (views.grid) DrawGrid(scene);
    if (views.quadtrees) {
        GfxSetColor(255, 150, 40);
        GfxSetAlpha(0.15f);
        TZone::ApplyToActive([](const TZonePtr& z) { return z->DrawQuadTree(1); });
        GfxSetAlpha(0.45f);
        TZone::ApplyToActive([](const TZonePtr& z) { return z->DrawQuadTree(0); });
    }
}

void DrawFrontViews(const Views& views, const std::vector<EventMark>& marks, const TMass* dragged) {
    const GfxStateScope scope;
    GfxSetBlend(BLEND_ALPHA);
    if (views.constraints) {
        GfxSetColor(200, 200, 200);
        GfxSetAlpha(0.8f);
        TConstraint::ApplyToActive(
            [](const TConstraintPtr& c) { return c->GetMass1() == c->GetMass2() ? 0 : c->Draw(); });
        GfxSetAlpha(1);
    }
    if (views.masses) {
        // Pixels per world unit: a mass less than a few pixels across is drawn as a
        // square, which costs a fraction of an oval when thousands are on screen.
        const float zoom = std::hypot(TPhysics::ScreenX(1, 0) - TPhysics::ScreenX(0, 0),
                                      TPhysics::ScreenY(1, 0) - TPhysics::ScreenY(0, 0));
        TMass::ApplyToActive([&](const TMassPtr& m) {
            if (m.get() == dragged) {
                GfxSetColor(255, 255, 0);
            } else if (m->IsAsleep()) {
                GfxSetColor(120, 85, 60);  // the awake colour, dimmed
            } else if (m->IsFrozen()) {
                GfxSetColor(90, 140, 255);
            } else {
                GfxSetColor(240, 140, 60);
            }
            const float r = m->GetRadius();
            if (r * zoom >= 3) return m->Draw();
            // At least a dot of three pixels, so that masses of radius 0 show too.
            const float half = std::max(r, 1.5f / zoom);
            return TPhysics::DrawRect(m->GetX() - half, m->GetY() - half, 2 * half, 2 * half);
        });
    }
    GfxSetColor(255, 255, 255);
    GfxSetAlpha(1);
    TAdvBody::ApplyToAll([](const TAdvBodyPtr& b) { return b->Draw(); });
    if (views.events) {
        for (const EventMark& e : marks) {
            const float fade = 1.0f - static_cast<float>(e.age) / kMarkSteps;
            switch (e.kind) {
                case TColEvent::MASS_MASS:
                    GfxSetColor(255, 80, 80);
                    break;
                case TColEvent::MASS_ZONE:
                    GfxSetColor(80, 255, 120);
                    break;
                case TColEvent::MASS_BOUNDS:
                    GfxSetColor(80, 200, 255);
                    break;
                default:
                    GfxSetColor(255, 255, 255);
            }
            GfxSetAlpha(0.9f * fade);
            const float r = 2 + 4 * (1 - fade);
            TPhysics::DrawOval(e.x - r, e.y - r, 2 * r, 2 * r);
        }
    }
}

const EventMark* MarkAt(const std::vector<EventMark>& marks, float sx, float sy) {
    const EventMark* best = nullptr;
    float bestD = 8 * 8;
    for (const EventMark& e : marks) {
        if (e.age != 0) continue;
        const float dx = TPhysics::ScreenX(e.x, e.y) - sx, dy = TPhysics::ScreenY(e.x, e.y) - sy;
        const float d = dx * dx + dy * dy;
        if (d <= bestD) {
            bestD = d;
            best = &e;
        }
    }
    return best;
}

void DrawCross(float x, float y, float size) {
    TPhysics::DrawLine(x - size, y, x + size, y);
    TPhysics::DrawLine(x, y - size, x, y + size);
}

void DrawCircle(float x, float y, float r) {
    // An outline of sixteen lines: a ring around what is drawn filled.
    for (int k = 0; k < 16; ++k) {
        const double a = 22.5 * k, b = 22.5 * (k + 1);
        TPhysics::DrawLine(
            x + r * static_cast<float>(CosDeg(a)), y + r * static_cast<float>(SinDeg(a)),
            x + r * static_cast<float>(CosDeg(b)), y + r * static_cast<float>(SinDeg(b)));
    }
}

void DrawQueryRay(float x1, float y1, float x2, float y2, float radius) {
    TQueryHit hit;
    if (!TPhysics::RayCast(x1, y1, x2, y2, radius, 0, hit)) {
        GfxSetColor(120, 120, 120);
        TPhysics::DrawLine(x1, y1, x2, y2);
        return;
    }
    const float cx = x1 + (x2 - x1) * hit.fraction, cy = y1 + (y2 - y1) * hit.fraction;
    GfxSetColor(255, 255, 255);
    TPhysics::DrawLine(x1, y1, cx, cy);
    GfxSetColor(120, 120, 120);
    TPhysics::DrawLine(cx, cy, x2, y2);
    if (radius > 0) {
        GfxSetColor(120, 200, 255);
        DrawCircle(cx, cy, radius);
    }
    GfxSetColor(255, 60, 60);
    DrawCross(hit.x, hit.y, 5);
    GfxSetColor(60, 255, 60);
    TPhysics::DrawLine(hit.x, hit.y, hit.x + hit.nx * 24, hit.y + hit.ny * 24);
}

bool DrawNearest(float x, float y, float reach, TQueryHit& hit) {
    if (!TPhysics::QueryPoint(x, y, reach, 0, hit)) return false;
    GfxSetColor(255, 200, 0);
    TPhysics::DrawLine(x, y, hit.x, hit.y);
    DrawCross(hit.x, hit.y, 3);
    return true;
}

void DrawQueryView(float cx, float cy) {
    const GfxStateScope scope;
    GfxSetRotation(0);
    const float mx = TPhysics::MouseX(), my = TPhysics::MouseY();
    GfxSetColor(255, 255, 255);
    DrawCross(cx, cy, 6);  // where the ray starts
    DrawQueryRay(cx, cy, mx, my, 0);
    TQueryHit near;
    DrawNearest(mx, my, 300, near);
}

const char* KindName(int kind) {
    switch (kind) {
        case TColEvent::MASS_MASS:
            return "mass-mass";
        case TColEvent::MASS_ZONE:
            return "mass-zone";
        case TColEvent::MASS_BOUNDS:
            return "mass-box";
        default:
            return "custom";
    }
}

}  // namespace testbed
