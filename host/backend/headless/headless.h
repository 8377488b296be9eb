#pragma once
/// The headless backend's test interface: every primitive recorded with its
/// screen-space geometry and drawing state; the clock set by the caller.
#include <string>
#include <vector>

#include "../../gfx.h"

namespace sm::headless {

enum class PrimKind { Cls, Line, Rect, Oval, Poly, Text, Image, TexVerts, Flip };

struct Prim {
    PrimKind kind;
    /// Screen-space points as x, y pairs: a line's two ends; a rectangle's, an
    /// oval's box's, an image frame's and a text's box's four corners (top-left,
    /// top-right, bottom-right, bottom-left of the local box); a polygon's points.
    /// TexVerts: x, y, u, v per vertex.
    std::vector<float> pts;
    std::string text;  // Text
    int r = 0, g = 0, b = 0;
    float alpha = 1;
    int blend = 0;
    float lineWidth = 1;
    float rotation = 0;
    const GfxImage* image = nullptr;  // Image, TexVerts
    int frame = 0;
    int fan = 0;  // TexVerts
};

/// Everything drawn since the last ClearPrims (Cls and Flip included), within the
/// bound of GfxSetRecordFrames. Flips are counted either way.
const std::vector<Prim>& Prims();
void ClearPrims();
/// Sets the backend's millisecond clock.
void SetClock(int ms);
/// Number of GfxFlip calls since the start.
int Flips();

}  // namespace sm::headless
