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

/// Writes one PNG datastream at the given zlib level (0..9) to a path, or at the
/// current position of an open stream, which stays open. False when nothing
/// could be written.
bool PngSave(const Pixmap& pixels, const StreamSource& destination, int level);
/// Reads exactly one PNG datastream from the stream's current position, leaving the
/// stream right after it. False (and an empty pixmap) on a missing or corrupt PNG.
bool PngLoad(Stream& stream, Pixmap& out);

}  // namespace sm
