// The built-in 8 x 16 font, kept as an image so that its texture follows the
// display like any other.
#include <cstdint>

#include "host_internal.h"

namespace sm {
namespace {

const uint8_t kGlyphRows[kGlyphCount * kGlyphH] = {
#include "font_data.inc"
};

constexpr int kGlyphsPerRow = 16;

}  // namespace

const GfxImage& FontImage() {
    // Never freed: text may be drawn until the very end of the process.
    static const GfxImage* font = [] {
        auto* image = new GfxImage();
        Pixmap sheet;
        sheet.width = kGlyphsPerRow * kGlyphW;
        sheet.height = (kGlyphCount + kGlyphsPerRow - 1) / kGlyphsPerRow * kGlyphH;
        sheet.rgba.assign(size_t(sheet.width) * sheet.height * 4, 255);
        for (int glyph = 0; glyph < kGlyphCount; ++glyph) {
            int x0 = glyph % kGlyphsPerRow * kGlyphW, y0 = glyph / kGlyphsPerRow * kGlyphH;
            for (int row = 0; row < kGlyphH; ++row) {
                uint8_t bits = kGlyphRows[glyph * kGlyphH + row];
                for (int col = 0; col < kGlyphW; ++col) {
                    size_t at = (size_t(y0 + row) * sheet.width + x0 + col) * 4;
                    sheet.rgba[at + 3] = (bits >> (7 - col)) & 1 ? 255 : 0;
                }
            }
        }
        image->width = sheet.width;
        image->height = sheet.height;
        image->texWidth = NextPow2Side(sheet.width);
        image->texHeight = NextPow2Side(sheet.height);
        image->frames.push_back(std::move(sheet));
        image->textures.push_back(0);
        return image;
    }();
    return *font;
}

}  // namespace sm
