#pragma once
// What the host's own sources share besides the backend contract. Not installed.
#include <cstdint>

#include "backend.h"
#include "gfx.h"

namespace sm {

/// The started backend (HostStart), or null before it.
GfxBackend* ActiveBackend();
/// The started backend, starting the default one first if need be.
GfxBackend& EnsureBackend();

/// Whether the mouse pointer should show (InputHideMouse/InputShowMouse), applied
/// again whenever a display opens.
bool InputMouseVisible();

/// The current drawing state as one paint.
GfxPaint CurrentPaint();

/// The texture of an image frame, made now when graphics are open (0 otherwise).
uint32_t ImageTexture(const GfxImage& image, int frame);
/// Frees every texture images hold (before the backend closes its display).
void ImagesReleaseTextures();
/// Makes masked pixels transparent: those equal to (r, g, b) get alpha 0.
void ApplyMask(Pixmap& pixels, int r, int g, int b);

/// The built-in font as a one-frame image: 16 glyphs a row, 6 rows, white with
/// the glyph in alpha. Lives until the process ends.
const GfxImage& FontImage();
constexpr int kGlyphW = 8, kGlyphH = 16, kGlyphFirst = 32, kGlyphCount = 96;

int NextPow2Side(int n);

}  // namespace sm
