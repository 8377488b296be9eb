#include "appearance.h"

#include <cstdint>

namespace sm {

namespace {

/// Truncation toward zero that stays defined for any value a file may hold.
int Trunc(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483648.0)) return INT32_MAX;
    return static_cast<int>(v);
}

float Factor(int c) {
    return static_cast<float>(c < 0 ? 0 : (c > 255 ? 255 : c)) / 255.0f;
}

}  // namespace

void Appearance::StoreColor(int r, int g, int b) {
    red = Factor(r);
    green = Factor(g);
    blue = Factor(b);
}

void Appearance::ReadColor(int& r, int& g, int& b) const {
    // In double, where a float times 255 is exact: the truncation is of the true product.
    r = Trunc(red * 255.0);
    g = Trunc(green * 255.0);
    b = Trunc(blue * 255.0);
}

void Appearance::Apply(const GfxState& was) const {
    GfxSetBlend(blend);
    GfxSetColor(Trunc(static_cast<float>(was.r) * red), Trunc(static_cast<float>(was.g) * green),
                Trunc(static_cast<float>(was.b) * blue));
    GfxSetAlpha(was.alpha * alpha);
}

}  // namespace sm
