// libFuzzer target: loading an image from arbitrary bytes in a memory stream, as the
// body and zone files hand theirs on. Any input may be refused (null); nothing may
// crash, read out of bounds, hang or allocate without bound. An image that loads
// is within the size limits, has left the stream right after the first IEND chunk,
// draws, and saves back to a PNG that loads to the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend/headless/headless.h"
#include "sprymesh.h"

using namespace sm;

namespace {

// Where the first datastream ends, found by walking the chunk lengths; 0 when the
// bytes hold no IEND chunk.
size_t EndOfFirstPng(const uint8_t* data, size_t size) {
    size_t at = 8;
    while (size >= 12 && at <= size - 12) {
        const uint8_t* c = data + at;
        uint64_t length = uint64_t(c[0]) << 24 | uint64_t(c[1]) << 16 | uint64_t(c[2]) << 8 | c[3];
        uint64_t next = at + 12 + length;
        if (next > size) return 0;
        if (std::memcmp(c + 4, "IEND", 4) == 0) return size_t(next);
        at = size_t(next);
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    HostStart(HOST_BACKEND_HEADLESS);
    GfxOpen(800, 600, 0, 60);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    // Not masked, so the frame holds the decoded pixels as they are.
    Image image = GfxLoadImage(StreamSource(in), IMAGE_FILTERED);
    if (!image) return 0;

    const long end = long(EndOfFirstPng(data, size));
    if (end == 0 || in->Pos() != end) std::abort();
    const Pixmap& px = image->frames.at(0);
    if (px.width < 1 || px.height < 1 || px.width > kPngMaxSide || px.height > kPngMaxSide ||
        int64_t(px.width) * px.height > kPngMaxPixels ||
        px.rgba.size() != size_t(px.width) * px.height * 4)
        std::abort();

    GfxDrawImage(image, 10, 20, 0);
    headless::ClearPrims();  // keeps every run's allocations balanced

    auto out = std::make_shared<MemoryStream>();
    if (!PngSave(px, StreamSource(out), 1)) std::abort();
    out->Seek(0);
    Pixmap back;
    if (!PngLoad(*out, back) || back.width != px.width || back.height != px.height ||
        back.rgba != px.rgba)
        std::abort();
    return 0;
}
