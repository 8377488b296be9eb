#include "soft_rings.h"

#include <algorithm>
#include <cmath>

namespace sm::scenes {

std::vector<TMassPtr> AddRing(TBody& body, float cx, float cy, int group, RimOrder order,
                              int masses, float radius, float massRadius, float friction) {
    std::vector<TMassPtr> ms;
    ms.reserve(static_cast<size_t>(masses));
    const double step = 360.0 / masses;
    for (int i = 0; i < masses; ++i) {
        const double a = step * i;
        ms.push_back(TMass::Create(cx + static_cast<float>(CosDeg(a) * radius),
                                   cy + static_cast<float>(SinDeg(a) * radius), 2, massRadius,
                                   friction, group));
    }
    const auto link = [&](int i) {
        TConstraint::Create(ms[static_cast<size_t>(i)], ms[static_cast<size_t>((i + 1) % masses)],
                            0, 1)
            ->Assign(body);
    };
    switch (order) {
        case RimOrder::EvenThenOdd:
            for (int i = 0; i < masses; i += 2) link(i);
            for (int i = 1; i < masses; i += 2) link(i);
            break;
        case RimOrder::InOrder:
            for (int i = 0; i < masses; ++i) link(i);
            break;
        case RimOrder::Reversed:
            for (int i = masses - 1; i >= 0; --i) link(i);
            break;
    }
    for (int i = 0; i < masses / 2; ++i) {
        TConstraint::Create(ms[static_cast<size_t>(i)], ms[static_cast<size_t>(i + masses / 2)], 0,
                            1)
            ->Assign(body);
    }
    return ms;
}

float SoftRings::Width(int rings) {
    const double want = std::max(2048.0, 104.0 * std::sqrt(static_cast<double>(rings)));
    return static_cast<float>(std::ceil(want / 64.0) * 64.0);
}

SoftRings::SoftRings(int rings, bool grid, Start start, RimOrder rim) {
    width = Width(rings);
    height = width / 2;
    TPhysics::Create(width, height, 0.1f, 0, 2);
    TPhysics::SetFriction(1.0f);
    TPhysics::UseShiftedGrid(grid ? 1 : 0);
    TPhysics::SetGridSize(128);

    const bool low = start == Start::Low;
    const float pitch = low ? kLowPitch : kPitch;
    const int perRow = static_cast<int>(width / pitch);
    masses.reserve(static_cast<size_t>(rings) * kRingMasses);
    // Low: rows as a honeycomb, each the next one's gaps, and one ring shorter than
    // the one below.
    const float rise = low ? std::sqrt(pitch * pitch * 0.75f) : pitch;
    for (int ring = 0, row = 0, first = 0; ring < rings; ++ring) {
        const int rowLength = low ? std::max(1, perRow - row) : perRow;
        if (ring - first == rowLength) {
            first = ring;
            ++row;
        }
        const int inRow = std::min(low ? std::max(1, perRow - row) : perRow, rings - first);
        const float left = (width - static_cast<float>(inRow) * pitch) * 0.5f;
        const float cx = left + pitch * 0.5f + pitch * static_cast<float>(ring - first);
        // Low: the lowest masses of the first row 2 units above where the floor holds
        // them (the ring's radius plus a mass's).
        const float cy = low ? height - (kRingRadius + 4 + 2) - rise * static_cast<float>(row)
                             : 36 + pitch * static_cast<float>(row);
        auto body = std::make_unique<TBody>();
        const std::vector<TMassPtr> ringMasses = AddRing(*body, cx, cy, ring + 1, rim);
        masses.insert(masses.end(), ringMasses.begin(), ringMasses.end());
        bodies.push_back(std::move(body));
    }
}

SoftRings::~SoftRings() {
    bodies.clear();
    masses.clear();
}

}  // namespace sm::scenes
