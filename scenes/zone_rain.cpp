#include "zone_rain.h"

#include <cstdint>

#include "course_data.h"

namespace sm::scenes {

FloatArray Floats(std::vector<float> v) {
    return std::make_shared<std::vector<float>>(std::move(v));
}

namespace {

std::vector<TZonePtr> Course(int level) {
    std::vector<TZonePtr> out;
    for (const LiftDef& l : kLifts) {
        TZonePtr z =
            TZone::Create(Floats({0, 0, 100, 0, 100, l.h, 0, l.h}), TZone::FILL, 1, 20, level);
        z->Position(l.x, l.y);
        out.push_back(z);
    }
    for (const auto& poly : kScenery)
        out.push_back(TZone::Create(Floats(poly), TZone::FILL, 1, 10, level));
    return out;
}

std::vector<TZonePtr> Terrain(int level) {
    std::vector<float> poly;
    const int top = 998;
    for (int k = 0; k < top; ++k) {
        const float x = ZoneRain::kWidth * static_cast<float>(k) / (top - 1);
        const float y = static_cast<float>(700 + 90 * SinDeg(x * 0.7) + 40 * SinDeg(x * 3.1 + 20));
        poly.push_back(x);
        poly.push_back(y);
    }
    for (float v : {ZoneRain::kWidth, ZoneRain::kHeight, 0.0f, ZoneRain::kHeight})
        poly.push_back(v);
    return {TZone::Create(Floats(poly), TZone::FILL, 1, 10, level)};
}

}  // namespace

ZoneRain::ZoneRain(Ground ground, int level, int count) {
    TPhysics::Create(kWidth, kHeight, 0, 0, 1);
    zones = ground == Ground::Course ? Course(level) : Terrain(level);
    uint32_t s = 12345;
    auto next = [&] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    drops.reserve(static_cast<size_t>(count));
    while (static_cast<int>(drops.size()) < count) {
        const float x = next() * kWidth, y = next() * kHeight;
        bool inside = false;
        for (const TZonePtr& z : zones)
            inside = inside || PointInPolygon(*z->area, x, y, z->offsetX, z->offsetY);
        if (!inside) drops.push_back(TMass::Create(x, y, 1, kDropRadius, 0.5f, 2));
    }
}

}  // namespace sm::scenes
