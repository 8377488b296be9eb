#pragma once
/// The look of what a rig or a zone draws: colour factors, alpha and blend mode.
#include "host.h"

namespace sm {

/// Colour factors, alpha and blend mode, and how they tint the drawing state: the
/// part TRig and TZone share.
struct Appearance {
    float red = 1, green = 1, blue = 1;  // colour factors, 0..1
    float alpha = 1;                     // alpha factor
    int blend = BLEND_MASK;

    /// Each component clamped to 0..255 and stored as a factor, component / 255 (a
    /// float: every component reads back unchanged).
    void StoreColor(int r, int g, int b);
    /// Each factor times 255, truncated toward zero (a factor that is no number gives 0).
    void ReadColor(int& r, int& g, int& b) const;
    /// An alpha limited to 0..1 (a rig's rule; a zone keeps what it is given).
    static float ClampAlpha(float a) { return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }
    /// Sets the blend mode, and the colour and alpha that were current (`was`) tinted
    /// by the factors: each colour component times its factor, truncated toward zero;
    /// the alpha times this alpha.
    void Apply(const GfxState& was) const;
};

}  // namespace sm
