// Masses against zones: the contact of one mass with one zone, and the default
// response to it.
//
// Collide asks the zone's quadtree first: a mass whose bounding square meets none of
// its cells is passed by without the exact test. The exact test finds the outline
// point nearest the mass's centre (a line's edges left open, every other style's
// outline closed back to vertex 0), decides from the style, and for a filled zone or
// a hole from whether the centre lies inside the polygon, which way the mass must go
// (away from the outline on the open side, towards and across it from inside the
// solid) and how deep it is. A contact of positive depth goes to the zone's response
// (the caller's own, or ColDefault), and the collision event is raised afterwards at
// the outline point.
//
// ColDefault pushes the mass out along the normal, then takes the velocity along the
// surface off, by no more than the friction limit. It finds the part of the velocity
// along the normal from angles: the speed times the cosine of the difference of the
// two directions, each an atan2 in degrees, in double precision. A dot product would
// be simpler and mathematically the same, but it gives other bits; the angle form is
// the model's defined arithmetic, and every stored result with zones in it (the
// scene hashes, the game's replay hash) depends on its exact bits. Keep it.
#include <cmath>

#include "col_event.h"
#include "mass.h"
#include "quadtree.h"
#include "zone.h"

namespace sm {

namespace {

constexpr float kFarSquared = 1e38f;
// Below this a centre counts as lying on the outline; it also keeps the
// normalisation away from dividing by zero.
constexpr float kMinDist = 1.0e-4f;

}  // namespace

int TZone::Collide(TMass& mass) {
    const float px = mass.posX, py = mass.posY, r = mass.radius;
    // Beyond the root cell only a hole's solid region remains: the root encloses the
    // polygon with a margin, so a disc whose square misses it cannot reach a line, an
    // outline or a filled polygon, and the exact test would find no contact anyway.
    const int outside = (style & 3) == HOLE ? HOLE : 0;
    const TQuadTreePtr& tree = QuadTree();
    if (!tree || !tree->Collide(offsetX, offsetY, px - r, py - r, 2 * r, outside)) return 0;

    const std::vector<float>& a = *area;
    const size_t n = a.size() / 2;
    float cx = 0, cy = 0, best = kFarSquared;
    auto edge = [&](size_t i, size_t j) {
        const float ax = a[2 * i] + offsetX, ay = a[2 * i + 1] + offsetY;
        const float bx = a[2 * j] + offsetX, by = a[2 * j + 1] + offsetY;
        const float ex = bx - ax, ey = by - ay;
        float t = ((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey);
        if (!(t >= 0)) t = 0;
        if (t > 1) t = 1;
        const float qx = ax * (1 - t) + bx * t, qy = ay * (1 - t) + by * t;
        const float dx = px - qx, dy = py - qy;
        const float d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            cx = qx;
            cy = qy;
        }
    };
    if (style == LINE) {
        for (size_t k = 0; k + 1 < n; ++k) edge(k, k + 1);
    } else if (n > 0) {
        edge(n - 1, 0);
        for (size_t k = 0; k + 1 < n; ++k) edge(k, k + 1);
    }

    float dist = std::sqrt(best);
    if (!(dist >= kMinDist)) dist = kMinDist;

    // Away from the nearest outline point (the mass is on the open side), or
    // towards and across it (the centre sits in the solid).
    float nx = 0, ny = 0, depth = 0;
    auto pushAway = [&] {
        nx = (px - cx) / dist;
        ny = (py - cy) / dist;
        depth = r - dist;
    };
    auto pushAcross = [&] {
        nx = (cx - px) / dist;
        ny = (cy - py) / dist;
        depth = dist + r;
    };
    switch (style) {
        case LINE:
        case LOOP:
            pushAway();
            break;
        case FILL:
        case HOLE: {
            const bool inside = PointInPolygon(a, px, py, offsetX, offsetY);
            if (inside == (style == FILL))
                pushAcross();
            else
                pushAway();
            break;
        }
        default:
            break;
    }
    if (!(depth > 0)) return 0;

    if (ColResponse)
        ColResponse(*this, mass, nx, ny, depth);
    else
        ColDefault(*this, mass, nx, ny, depth);
    TColEvent::Raise(&mass, this, cx, cy, depth);
    return 0;
}

int TZone::ColDefault(TZone& zone, TMass& mass, float nx, float ny, float depth) {
    const float limit = 0.5f * depth * (zone.friction + mass.friction);
    mass.posX += nx * depth;
    mass.posY += ny * depth;
    const float vx = mass.posX - mass.oldPosX, vy = mass.posY - mass.oldPosY;
    const float speed = std::sqrt(vx * vx + vy * vy);
    const float p = static_cast<float>(speed * CosDeg(Atan2Deg(vy, vx) - Atan2Deg(ny, nx)));
    const float tx = vx - nx * p, ty = vy - ny * p;
    const float len = std::sqrt(tx * tx + ty * ty);
    if (limit < len) {
        mass.posX -= (tx / len) * limit;
        mass.posY -= (ty / len) * limit;
    } else {
        mass.posX -= tx;
        mass.posY -= ty;
    }
    return 0;
}

}  // namespace sm
