#pragma once
// The image record body and zone files share: mask colour, load flags and handle,
// then the first frame's pixels as PNG data, inside the file or in a file of its own.
#include "host.h"

namespace sm::detail {

/// The pixels all the pictures of one file may hold together, as their PNG headers
/// declare them: 64 Mi pixels, 256 MiB as RGBA (four of the largest single
/// pictures). A file whose pictures would pass it is refused from the header of
/// the picture that would, before that picture is decoded.
constexpr int64_t kFilePixels = int64_t(1) << 26;

/// What a file keeps of an image besides its pixels.
struct ImageTraits {
    int maskR = 0, maskG = 0, maskB = 0;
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

/// Reads what WriteImageTraits wrote. The host's mask colour is not touched here:
/// a loader hands the record's to the load (ReadImage) and makes it the host's only
/// once the whole file has loaded.
inline ImageTraits ReadImageTraits(LEStream& in) {
    ImageTraits t;
    t.maskR = in.ReadByte();
    t.maskG = in.ReadByte();
    t.maskB = in.ReadByte();
    t.flags = in.ReadByte();
    t.handleX = in.ReadFloat();
    t.handleY = in.ReadFloat();
    return t;
}

/// Loads the picture of an image record with its mask colour, within what is left
/// of the file's pixels (pixelsLeft, which its header takes down): null when it
/// cannot be loaded. tooLarge tells a picture past the pixels left, which fails
/// the file.
inline Image ReadImage(const StreamSource& source, const ImageTraits& t, int64_t& pixelsLeft,
                       bool& tooLarge) {
    ImageLoad how;
    how.flags = t.flags;
    how.maskR = t.maskR;
    how.maskG = t.maskG;
    how.maskB = t.maskB;
    how.pixelsLeft = &pixelsLeft;
    Image img = GfxLoadImage(source, how, &tooLarge);
    if (img) GfxSetImageHandle(img, t.handleX, t.handleY);
    return img;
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
