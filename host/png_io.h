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

}  // namespace sm
