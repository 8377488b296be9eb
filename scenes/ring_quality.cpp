#include "ring_quality.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace sm::scenes {

namespace {

using Cells = std::unordered_map<int64_t, std::vector<int>>;

int64_t Key(double x, double y, double size) {
    const auto cx = static_cast<int64_t>(std::floor(x / size));
    const auto cy = static_cast<int64_t>(std::floor(y / size));
    return cx * 4000037 + cy;
}

template <class Visit>
void Around(const Cells& cells, double x, double y, double size, Visit visit) {
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const auto it = cells.find(Key(x + dx * size, y + dy * size, size));
            if (it == cells.end()) continue;
            for (int k : it->second) visit(k);
        }
    }
}

/// Even-odd test of (x, y) against the rim of ring r.
bool InsideRim(const SoftRings& s, int r, double x, double y) {
    const int n = SoftRings::kRingMasses;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const TMass& a = *s.masses[static_cast<size_t>(r * n + i)];
        const TMass& b = *s.masses[static_cast<size_t>(r * n + j)];
        if ((a.posY > y) != (b.posY > y) &&
            x < (b.posX - a.posX) * (y - a.posY) / (b.posY - a.posY) + a.posX) {
            inside = !inside;
        }
    }
    return inside;
}

}  // namespace

int CountEscaped(const SoftRings& s) {
    float minX, minY, maxX, maxY;
    TPhysics::GetBounds(minX, minY, maxX, maxY);
    int escaped = 0;
    for (const TMassPtr& m : s.masses) {
        escaped += !(m->posX >= minX && m->posX <= maxX && m->posY >= minY && m->posY <= maxY);
    }
    return escaped;
}

RingQuality MeasureQuality(const SoftRings& s) {
    RingQuality q;
    const int n = s.MassCount();
    const int per = SoftRings::kRingMasses;
    const int rings = n / per;
    double rmax = 0;
    for (const TMassPtr& m : s.masses) rmax = std::max(rmax, static_cast<double>(m->radius));
    const double size = std::max(2 * rmax, 1.0);
    Cells cells;
    for (int k = 0; k < n; ++k) cells[Key(s.masses[k]->posX, s.masses[k]->posY, size)].push_back(k);

    double sum = 0;
    float minX, minY, maxX, maxY;
    TPhysics::GetBounds(minX, minY, maxX, maxY);
    for (int k = 0; k < n; ++k) {
        const TMass& m = *s.masses[k];
        Around(cells, m.posX, m.posY, size, [&](int o) {
            if (o <= k || o / per == k / per) return;
            const TMass& b = *s.masses[o];
            const double dx = static_cast<double>(m.posX) - b.posX;
            const double dy = static_cast<double>(m.posY) - b.posY;
            const double overlap = static_cast<double>(m.radius) + b.radius - std::hypot(dx, dy);
            if (overlap <= 0) return;
            ++q.touching;
            sum += overlap;
            q.overlapMax = std::max(q.overlapMax, overlap);
        });
        const double r = m.radius;
        q.outsideMax = std::max({q.outsideMax, minX + r - m.posX, m.posX - (maxX - r),
                                 minY + r - m.posY, m.posY - (maxY - r)});
    }
    q.overlapMean = q.touching ? sum / q.touching : 0;
    q.escaped = CountEscaped(s);

    // Ring centres on a grid of cells as wide as a ring's reach.
    std::vector<double> cx(static_cast<size_t>(rings)), cy(cx.size()), reach(cx.size());
    const double ringSize = 2 * (SoftRings::kRingRadius + rmax) + 8;
    Cells centres;
    for (int r = 0; r < rings; ++r) {
        double x = 0, y = 0;
        for (int i = 0; i < per; ++i) {
            x += s.masses[r * per + i]->posX;
            y += s.masses[r * per + i]->posY;
        }
        cx[r] = x / per;
        cy[r] = y / per;
        for (int i = 0; i < per; ++i) {
            const TMass& m = *s.masses[r * per + i];
            reach[r] = std::max(reach[r], std::hypot(m.posX - cx[r], m.posY - cy[r]));
        }
        centres[Key(cx[r], cy[r], ringSize)].push_back(r);
    }
    for (int r = 0; r < rings; ++r) {
        bool in = false;
        for (int i = 0; i < per && !in; ++i) {
            const TMass& m = *s.masses[r * per + i];
            Around(centres, m.posX, m.posY, ringSize, [&](int o) {
                if (in || o == r) return;
                if (std::hypot(m.posX - cx[o], m.posY - cy[o]) > reach[o]) return;
                in = InsideRim(s, o, m.posX, m.posY);
            });
        }
        q.ringsInside += in ? 1 : 0;
    }
    return q;
}

}  // namespace sm::scenes
