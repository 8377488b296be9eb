#pragma once
/// PNG encoding and decoding (libpng), 8-bit RGBA.
#include <cstdint>
#include <vector>

#include "stream.h"

namespace sm {

/// An 8-bit RGBA picture, rows top to bottom.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

/// The largest picture PngLoad accepts: at most 16384 pixels a side and 16 Mi pixels
/// (4096 x 4096, 64 MiB as RGBA) in all. A larger header is refused before anything
/// is allocated for its pixels.
constexpr int kPngMaxSide = 16384;
constexpr int64_t kPngMaxPixels = int64_t(1) << 24;

/// Writes one PNG datastream at the given zlib level (0..9) to a path, or at the
/// current position of an open stream, which stays open. False when nothing
/// could be written.
bool PngSave(const Pixmap& pixels, const StreamSource& destination, int level);
/// Reads exactly one PNG datastream from the stream's current position, leaving the
/// stream right after it. False (and an empty pixmap) on a missing or corrupt PNG.
bool PngLoad(Stream& stream, Pixmap& out);

/// What PngLoadWithin found.
enum class PngStatus {
    Ok,
    Corrupt,   ///< missing, damaged or past the limits above: the stream is after it
    TooLarge,  ///< its header declares more than the pixels left: nothing was
               ///< decoded, and the stream stopped inside the datastream
};
/// PngLoad within a bound shared by several pictures (those of one file): when
/// pixelsLeft is given, the header's pixels are taken off it as soon as the header
/// is read, whether or not the picture then decodes, and a header that declares
/// more than are left is refused before anything is decoded. A picture past the
/// limits of any picture takes nothing off: it is Corrupt, as in PngLoad.
PngStatus PngLoadWithin(Stream& stream, Pixmap& out, int64_t* pixelsLeft);

}  // namespace sm
