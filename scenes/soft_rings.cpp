#include "soft_rings.h"

#include <algorithm>
#include <cmath>

namespace sm::scenes {

float SoftRings::Width(int rings) {
    const double want = std::max(2048.0, 104.0 * std::sqrt(static_cast<double>(rings)));
    return static_cast<float>(std::ceil(want / 64.0) * 64.0);
}

SoftRings::SoftRings(int rings, bool grid) {
    width = Width(rings);
    height = width / 2;
    TPhysics::Create(width, height, 0.1f, 0, 2);
    TPhysics::SetFriction(1.0f);
    TPhysics::UseShiftedGrid(grid ? 1 : 0);
    TPhysics::SetGridSize(128);

    const int perRow = static_cast<int>(width / kPitch);
    masses.reserve(static_cast<size_t>(rings) * kRingMasses);
    for (int ring = 0; ring < rings; ++ring) {
        const int row = ring / perRow;
        const int inRow = std::min(perRow, rings - row * perRow);
        const float left = (width - static_cast<float>(inRow) * kPitch) * 0.5f;
        const float cx = left + kPitch * 0.5f + kPitch * static_cast<float>(ring % perRow);
        const float cy = 36 + kPitch * static_cast<float>(row);

        const size_t first = masses.size();
        for (int i = 0; i < kRingMasses; ++i) {
            const double a = 15.0 * i;
            masses.push_back(TMass::Create(cx + static_cast<float>(CosDeg(a) * kRingRadius),
                                           cy + static_cast<float>(SinDeg(a) * kRingRadius), 2, 4,
                                           0.5f, ring + 1));
        }
        auto body = std::make_unique<TBody>();
        auto at = [&](int i) { return masses[first + static_cast<size_t>(i % kRingMasses)]; };
        for (int i = 0; i < kRingMasses; ++i)
            TConstraint::Create(at(i), at(i + 1), 0, 1)->Assign(*body);
        for (int i = 0; i < kRingMasses / 2; ++i) {
            TConstraint::Create(at(i), at(i + kRingMasses / 2), 0, 1)->Assign(*body);
        }
        bodies.push_back(std::move(body));
    }
}

SoftRings::~SoftRings() {
    bodies.clear();
    masses.clear();
}

}  // namespace sm::scenes
