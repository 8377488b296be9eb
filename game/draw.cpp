#include "draw.h"

#include <cmath>

namespace orb {

int NextPow2(int n) {
    int r = 1;
    while (r < n) r *= 2;
    return r;
}

void RadialTexCoord(float x, float y, float cx, float cy, float& u, float& v) {
    float dx = x - cx;
    float dy = y - cy;
    float d = std::sqrt(dx * dx + dy * dy);
    u = 0.5f + 0.5f * dx / d;
    v = 0.5f + 0.5f * dy / d;
}

void DrawTexturedPoly(const std::vector<float>& verts, const sm::Image& image, int frame, int fan) {
    if (!image) return;
    double su = static_cast<double>(sm::GfxImageWidth(image)) / NextPow2(sm::GfxImageWidth(image));
    double sv =
        static_cast<double>(sm::GfxImageHeight(image)) / NextPow2(sm::GfxImageHeight(image));
    // Placed as the host places a polygon's points.
    const sm::GfxTransform t = sm::GfxCurrentTransform(0, 0);
    int count = static_cast<int>(verts.size() / 4);
    std::vector<sm::GfxTexVertex> out(count);
    for (int k = 0; k < count; ++k) {
        const float* p = &verts[4 * k];
        t.Apply(p[0], p[1], out[k].x, out[k].y);
        out[k].u = static_cast<float>(p[2] * su);
        out[k].v = static_cast<float>(p[3] * sv);
    }
    sm::GfxDrawTexVerts(image, frame, out.data(), count, fan);
}

void DrawPolygon(const std::vector<float>& points, int fill, float x, float y) {
    float ox, oy, hx, hy;
    sm::GfxGetOrigin(ox, oy);
    sm::GfxGetHandle(hx, hy);
    int count = static_cast<int>(points.size());
    if (fill) {
        sm::GfxDrawPolyAt(points.data(), count, hx, hy, x + ox, y + oy);
        return;
    }
    int n = count / 2;
    if (n < 1) return;
    float px = x + ox - 0.5f;
    float py = y + oy - 0.5f;
    // The closing edge is drawn first, then the edges in order.
    sm::GfxDrawLineAt(points[2 * (n - 1)], points[2 * (n - 1) + 1], points[0], points[1], hx, hy,
                      px, py);
    for (int i = 0; i + 1 < n; ++i) {
        sm::GfxDrawLineAt(points[2 * i], points[2 * i + 1], points[2 * i + 2], points[2 * i + 3],
                          hx, hy, px, py);
    }
}

}  // namespace orb
