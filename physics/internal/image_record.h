#pragma once
// The image record body and zone files share: mask colour, load flags and handle,
// then the first frame's pixels as PNG data, inside the file or in a file of its own.
#include "host.h"

namespace sm::detail {

/// What a file keeps of an image besides its pixels.
struct ImageTraits {
    int flags = 0;
    float handleX = 0, handleY = 0;
};

inline void WriteImageTraits(LEStream& out, const GfxImage& img) {
    out.WriteByte(img.maskR);
    out.WriteByte(img.maskG);
    out.WriteByte(img.maskB);
    out.WriteByte(static_cast<uint8_t>(img.flags & 0xFF));
    out.WriteFloat(img.handleX);
    out.WriteFloat(img.handleY);
}

/// Reads what WriteImageTraits wrote; the mask colour becomes the host's, for the
/// load that follows.
inline ImageTraits ReadImageTraits(LEStream& in) {
    const int r = in.ReadByte(), g = in.ReadByte(), b = in.ReadByte();
    GfxSetMaskColor(r, g, b);
    ImageTraits t;
    t.flags = in.ReadByte();
    t.handleX = in.ReadFloat();
    t.handleY = in.ReadFloat();
    return t;
}

/// The first frame as PNG data: into out (level 9) when inside, else into the
/// separate file's stream (level 5). Raises the write error when it cannot.
inline void WriteImagePixels(const GfxImage& img, LEStream& out, bool inside,
                             const StreamPtr& separate) {
    const Pixmap none;
    const Pixmap& pixels = img.frames.empty() ? none : img.frames[0];
    const bool saved = inside ? PngSave(pixels, StreamSource(out.Ptr()), 9)
                              : separate && PngSave(pixels, StreamSource(separate), 5);
    if (!saved) StreamWriteError();
}

}  // namespace sm::detail
