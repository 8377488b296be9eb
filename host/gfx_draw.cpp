// Primitives: every local point is moved by the handle, turned and scaled, and
// placed by one transform (GfxTransform), made here; backends get finished screen
// geometry.
#include <algorithm>
#include <cmath>
#include <vector>

#include "deg_trig.h"
#include "host_internal.h"

namespace sm {
namespace {

// Builds the rotation-times-scale matrix from the current rotation and scale. For example,
// rotation 90 and scale (2,1) give c=0 and s=1, so ix=0, iy=-1, jx=2, jy=0, and the local point
// (1,0) lands 2 below the placement. Only the current-state forms pass withOrigin; the explicit
// ...At forms leave the origin at 0.
GfxTransform MakeTransform(float hx, float hy, float px, float py, bool withOrigin) {
    float sx, sy;
    GfxGetScale(sx, sy);
    double rot = GfxGetRotation();
    double c = CosDegQuarterExact(rot), s = SinDegQuarterExact(rot);
    GfxTransform t;
    t.ix = static_cast<float>(c * sx);
    t.iy = static_cast<float>(-s * sy);
    t.jx = static_cast<float>(s * sx);
    t.jy = static_cast<float>(c * sy);
    t.hx = hx;
    t.hy = hy;
    t.px = px;
    t.py = py;
    t.ox = t.oy = 0;
    if (withOrigin) GfxGetOrigin(t.ox, t.oy);
    return t;
}

// Scratch buffers reused by every primitive so that drawing does not allocate.
std::vector<float> points;
// Submit points the primitive into these vectors, so the backend's pointers stay valid only until
// the next primitive resizes them.
std::vector<GfxTexVertex> verts;

// Copies the current paint at call time, so later state changes do not affect a primitive already
// built.
GfxPrim MakePrim(GfxPrimKind kind) {
    GfxPrim p;
    p.kind = kind;
    p.paint = CurrentPaint();
    return p;
}

// Points are always attached as x,y pairs. Vertices are attached only when asked for, so a backend
// that wants no geometry gets just the screen outline.
void Submit(GfxBackend& backend, GfxPrim& p, bool withVerts) {
    p.points = points.data();
    p.pointCount = static_cast<int>(points.size() / 2);
    if (withVerts) {
        p.verts = verts.data();
        p.vertCount = static_cast<int>(verts.size());
    }
    backend.Draw(p);
}

// The local box (0,0)-(w,h) as four screen corners.
void BoxCorners(const GfxTransform& t, float w, float h) {
    // The corner order (0,0), (w,0), (w,h), (0,h) must match the uv order in CornersToFan, which
    // pairs them index by index.
    const float local[8] = {0, 0, w, 0, w, h, 0, h};
    points.resize(8);
    for (int i = 0; i < 4; ++i)
        t.Apply(local[2 * i], local[2 * i + 1], points[2 * i], points[2 * i + 1]);
}

// Needs points to hold the four BoxCorners corners. (u1, v1) is the part of the power-of-two
// texture that the frame fills; a plain rect passes 0,0, so every uv is 0.
void CornersToFan(float u1, float v1) {
    const float uv[8] = {0, 0, u1, 0, u1, v1, 0, v1};
    verts.resize(4);
    for (int i = 0; i < 4; ++i)
        verts[i] = {points[2 * i], points[2 * i + 1], uv[2 * i], uv[2 * i + 1]};
}

// Cross product of (b-a) and (c-a): its sign tells which way a→b→c turns, and 0 means the three
// points are collinear.
float Cross(const float* p, int a, int b, int c) {
    float ax = p[2 * a], ay = p[2 * a + 1];
    return (p[2 * b] - ax) * (p[2 * c + 1] - ay) - (p[2 * b + 1] - ay) * (p[2 * c] - ax);
}

// Ear clipping of a simple polygon (either winding) into a triangle list. A
// polygon that crosses itself may leave no ear; the rest is then drawn as a fan.
void Triangulate(const float* p, int n, std::vector<GfxTexVertex>& out) {
    out.clear();
    // Shoelace sum, twice the signed area. sign flips the turn test so that convex corners come
    // out positive for either winding. For the square (0,0),(1,0),(1,1),(0,1), area2 is 2, so sign
    // is 1 and the corner (1,0) has a turn of 1.
    double area2 = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
        area2 += double(p[2 * j]) * p[2 * i + 1] - double(p[2 * i]) * p[2 * j + 1];
    const float sign = area2 < 0 ? -1.0f : 1.0f;
    std::vector<int> ring(n);
    for (int i = 0; i < n; ++i) ring[i] = i;
    auto emit = [&](int a, int b, int c) {
        for (int k : {a, b, c}) out.push_back({p[2 * k], p[2 * k + 1], 0, 0});
    };
    // at walks the ring, and misses counts consecutive non-ears. A whole pass with no ear ends the
    // loop.
    size_t at = 0;
    size_t misses = 0;
    while (ring.size() > 3 && misses < ring.size()) {
        size_t m = ring.size();
        int a = ring[(at + m - 1) % m], b = ring[at % m], c = ring[(at + 1) % m];
        float turn = Cross(p, a, b, c) * sign;
        bool ear = turn > 0;
        // b is dropped without emitting anything, and at is not advanced, because the same index
        // now holds the next point.
        if (turn == 0) {  // a straight or doubled-back point adds no area
            ring.erase(ring.begin() + at % m);
            misses = 0;
            continue;
        }
        // An ear must hold no other remaining vertex. Vertices equal to a, b or c are skipped, so
        // a polygon touching itself at a repeated point is not blocked.
        for (size_t k = 0; ear && k < m; ++k) {
            int q = ring[k];
            if (q == a || q == b || q == c) continue;
            if ((p[2 * q] == p[2 * a] && p[2 * q + 1] == p[2 * a + 1]) ||
                (p[2 * q] == p[2 * b] && p[2 * q + 1] == p[2 * b + 1]) ||
                (p[2 * q] == p[2 * c] && p[2 * q + 1] == p[2 * c + 1]))
                continue;
            // A test value >= 0 counts points on an edge as inside, which rejects the ear.
            if (Cross(p, a, b, q) * sign >= 0 && Cross(p, b, c, q) * sign >= 0 &&
                Cross(p, c, a, q) * sign >= 0)
                ear = false;
        }
        // After the erase, at already indexes the point after b.
        if (ear) {
            emit(a, b, c);
            ring.erase(ring.begin() + at % m);
            misses = 0;
        } else {
            at = (at + 1) % m;
            ++misses;
        }
    }
    // The loop never shrinks the ring below 3. More than 3 left means no ear was found, and the
    // leftover is fanned from ring[0].
    if (ring.size() == 3) {
        emit(ring[0], ring[1], ring[2]);
    } else {
        for (size_t k = 1; k + 1 < ring.size(); ++k) emit(ring[0], ring[k], ring[k + 1]);
    }
}

// A line is sent as two screen points plus two vertices in a Lines mesh. Its width travels in the
// paint and is not expanded here.
void DrawLineWith(const GfxTransform& t, float x1, float y1, float x2, float y2) {
    GfxBackend* backend = ActiveBackend();
    if (!backend) return;
    points.resize(4);
    t.Apply(x1, y1, points[0], points[1]);
    t.Apply(x2, y2, points[2], points[3]);
    GfxPrim p = MakePrim(GfxPrimKind::Line);
    p.mesh = GfxMesh::Lines;
    verts.resize(2);
    verts[0] = {points[0], points[1], 0, 0};
    verts[1] = {points[2], points[3], 0, 0};
    Submit(*backend, p, true);
}

// count is a number of floats, so at least 6 (three points) and an even count are required.
// Triangulation runs only for backends that want geometry.
void DrawPolyWith(const GfxTransform& t, const float* xy, int count) {
    GfxBackend* backend = ActiveBackend();
    if (!backend || !xy || count < 6 || count % 2 != 0) return;
    points.resize(count);
    for (int i = 0; i < count; i += 2) t.Apply(xy[i], xy[i + 1], points[i], points[i + 1]);
    GfxPrim p = MakePrim(GfxPrimKind::Poly);
    bool geometry = backend->WantsGeometry();
    if (geometry) Triangulate(points.data(), count / 2, verts);
    Submit(*backend, p, geometry);
}

}  // namespace

// The handle is stored negated, so GfxSetHandle(10,5) makes local (10,5) land on (x, y) plus the
// origin.
GfxTransform GfxCurrentTransform(float x, float y) {
    float hx, hy;
    GfxGetHandle(hx, hy);
    return MakeTransform(hx, hy, x, y, true);
}

// The line is placed at its first end, with the second end local at (x2-x1, y2-y1), so rotation
// and scale pivot on (x1, y1) shifted by the handle.
void GfxDrawLine(float x1, float y1, float x2, float y2) {
    DrawLineWith(GfxCurrentTransform(x1, y1), 0, 0, x2 - x1, y2 - y1);
}

void GfxDrawLineAt(float x1, float y1, float x2, float y2, float hx, float hy, float x, float y) {
    DrawLineWith(MakeTransform(hx, hy, x, y, false), x1, y1, x2, y2);
}

void GfxDrawRect(float x, float y, float w, float h) {
    GfxBackend* backend = ActiveBackend();
    if (!backend) return;
    BoxCorners(GfxCurrentTransform(x, y), w, h);
    GfxPrim p = MakePrim(GfxPrimKind::Rect);
    p.mesh = GfxMesh::Fan;
    CornersToFan(0, 0);
    Submit(*backend, p, true);
}

// The box corners are always sent; the rim is built only for backends that want geometry.
void GfxDrawOval(float x, float y, float w, float h) {
    GfxBackend* backend = ActiveBackend();
    if (!backend) return;
    GfxTransform t = GfxCurrentTransform(x, y);
    BoxCorners(t, w, h);
    GfxPrim p = MakePrim(GfxPrimKind::Oval);
    p.mesh = GfxMesh::Fan;
    bool geometry = backend->WantsGeometry();
    if (geometry) {
        // Enough rim points that the chords stay within about a pixel of the curve.
        float sx, sy;
        GfxGetScale(sx, sy);
        // The radius is half the larger scaled side. A 100-wide oval at scale 1 gives radius 50,
        // sqrt(50)*6 ≈ 42 segments; a tiny oval is raised to 12, and radius 456 or more is capped
        // at 128.
        float radius = 0.5f * std::max(std::fabs(w * sx), std::fabs(h * sy));
        int segments = std::clamp(static_cast<int>(std::sqrt(radius) * 6.0f), 12, 128);
        float rx = w * 0.5f, ry = h * 0.5f;
        // verts[0] is the centre, followed by segments+1 rim points. The last point uses i %
        // segments = 0, so it repeats the first rim point and closes the fan.
        verts.resize(segments + 2);
        t.Apply(rx, ry, verts[0].x, verts[0].y);
        for (int i = 0; i <= segments; ++i) {
            double a = 360.0 * (i % segments) / segments;
            float lx = rx + rx * static_cast<float>(CosDegQuarterExact(a));
            float ly = ry + ry * static_cast<float>(SinDegQuarterExact(a));
            GfxTexVertex& v = verts[i + 1];
            t.Apply(lx, ly, v.x, v.y);
            v.u = v.v = 0;
        }
    }
    Submit(*backend, p, geometry);
}

void GfxDrawPoly(const float* xy, int count) {
    DrawPolyWith(GfxCurrentTransform(0, 0), xy, count);
}

void GfxDrawPoly(const std::vector<float>& xy) {
    GfxDrawPoly(xy.data(), static_cast<int>(xy.size()));
}

void GfxDrawPolyAt(const float* xy, int count, float hx, float hy, float x, float y) {
    DrawPolyWith(MakeTransform(hx, hy, x, y, false), xy, count);
}

void GfxDrawText(const std::string& text, float x, float y) {
    GfxBackend* backend = ActiveBackend();
    if (!backend || text.empty()) return;
    GfxTransform t = GfxCurrentTransform(x, y);
    // The box spans kGlyphW per byte of text, including the skipped ones.
    BoxCorners(t, static_cast<float>(kGlyphW * text.size()), kGlyphH);
    GfxPrim p = MakePrim(GfxPrimKind::Text);
    p.text = &text;
    p.mesh = GfxMesh::Quads;
    bool geometry = backend->WantsGeometry();
    if (geometry) {
        const GfxImage& font = FontImage();
        p.texture = ImageTexture(font, 0);
        const float du = float(kGlyphW) / font.texWidth, dv = float(kGlyphH) / font.texHeight;
        const int perRow = font.width / kGlyphW;
        verts.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            int code = static_cast<unsigned char>(text[i]);
            // Skipped codes still advance the pen, because lx is taken from i, so they show as
            // spaces.
            if (code <= kGlyphFirst || code >= kGlyphFirst + kGlyphCount) continue;  // blank
            int glyph = code - kGlyphFirst;
            // The font sheet is 16 glyphs of 8x16 per row, so six rows in a 128x128 texture give
            // du=0.0625 and dv=0.125. Glyph 17 then starts at u0=0.0625, v0=0.125.
            float u0 = (glyph % perRow) * du, v0 = (glyph / perRow) * dv;
            float lx = float(kGlyphW * i);
            const float local[8] = {lx, 0, lx + kGlyphW, 0, lx + kGlyphW, kGlyphH, lx, kGlyphH};
            const float uv[8] = {u0, v0, u0 + du, v0, u0 + du, v0 + dv, u0, v0 + dv};
            for (int k = 0; k < 4; ++k) {
                GfxTexVertex v;
                t.Apply(local[2 * k], local[2 * k + 1], v.x, v.y);
                v.u = uv[2 * k];
                v.v = uv[2 * k + 1];
                verts.push_back(v);
            }
        }
    }
    Submit(*backend, p, geometry);
}

// Out-of-range frames and null images draw nothing. The image's handle is negated to match the
// stored-negated drawing handle.
void GfxDrawImage(const Image& image, float x, float y, int frame) {
    GfxBackend* backend = ActiveBackend();
    if (!backend || !image || frame < 0 || frame >= static_cast<int>(image->frames.size())) return;
    // The image's own handle replaces the drawing handle, with the opposite sign.
    GfxTransform t = MakeTransform(-image->handleX, -image->handleY, x, y, true);
    BoxCorners(t, static_cast<float>(image->width), static_cast<float>(image->height));
    GfxPrim p = MakePrim(GfxPrimKind::Image);
    p.image = image.get();
    p.frame = frame;
    p.mesh = GfxMesh::Fan;
    p.texture = ImageTexture(*image, frame);
    // A 100-wide frame in a 128 texture gives u1=0.78125. A zero texture side leaves the
    // coordinate at 0 instead of dividing by zero.
    float u1 = image->texWidth ? float(image->width) / image->texWidth : 0;
    float v1 = image->texHeight ? float(image->height) / image->texHeight : 0;
    CornersToFan(u1, v1);
    Submit(*backend, p, true);
}

// The vertices are already in screen space, so no transform is applied. points mirrors their
// positions for backends that read only the outline.
void GfxDrawTexVerts(const Image& image, int frame, const GfxTexVertex* vs, int count, int fan) {
    GfxBackend* backend = ActiveBackend();
    if (!backend || !vs || count < 3) return;
    points.resize(2 * count);
    verts.assign(vs, vs + count);
    for (int i = 0; i < count; ++i) {
        points[2 * i] = vs[i].x;
        points[2 * i + 1] = vs[i].y;
    }
    GfxPrim p = MakePrim(GfxPrimKind::TexVerts);
    p.image = image.get();
    p.frame = frame;
    p.fan = fan;
    p.mesh = fan ? GfxMesh::Fan : GfxMesh::Strip;
    // With no image or a bad frame, the strip or fan is still submitted, with p.texture left at
    // its default.
    if (image && frame >= 0 && frame < static_cast<int>(image->frames.size()))
        p.texture = ImageTexture(*image, frame);
    Submit(*backend, p, true);
}

}  // namespace sm
