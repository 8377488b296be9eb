// PNG encoding and decoding for the web build, where there is no libpng: the
// header-only decoder and encoder of stb (Debian's libstb-dev) behind the same
// interface, with the same limits and the same refusals. The datastream is taken
// out of the stream and checked here first, as the libpng build does: the header's
// limits, the chunks' CRCs (libpng's rule), and the inflate ratio; stb only decodes
// what passed.
#include <cstring>
#include <new>
#include <string>

#include "../../file.h"
#include "../../png_io.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace sm {
namespace {

// Deflate cannot shrink data by more than about 1032:1; image data that would need
// more than that from the IDAT bytes at hand cannot be real.
constexpr uint64_t kMaxInflateRatio = 1040;

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

struct Header {
    uint32_t width = 0, height = 0;
    int depth = 0, colour = -1;
};

uint32_t Crc32(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

uint32_t BigEndian32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a header of width x height passes the limits of a single picture.
bool WithinPictureLimits(uint64_t width, uint64_t height) {
    return width <= uint64_t(kPngMaxSide) && height <= uint64_t(kPngMaxSide) &&
           width * height <= uint64_t(kPngMaxPixels);
}

// Copies one datastream, signature to IEND's CRC, out of the stream, consuming
// exactly its bytes. Lengths come from the input, so bytes are taken in pieces and
// storage grows only as they arrive. A header within the limits of a single
// picture (past them it is merely a picture that cannot be loaded) is taken off
// *pixelsLeft, when given; one that declares more stops the copy at once: TooLarge.
PngStatus CollectDatastream(Stream& s, std::vector<uint8_t>& bytes, uint64_t& idatBytes,
                            Header& header, int64_t* pixelsLeft) {
    uint8_t head[8];
    if (s.Read(head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0) return PngStatus::Corrupt;
    bytes.assign(head, head + 8);
    idatBytes = 0;
    bool damaged = false;
    for (;;) {
        if (s.Read(head, 8) != 8) return PngStatus::Corrupt;
        uint32_t length = BigEndian32(head);
        if (length > 0x7fffffffu) return PngStatus::Corrupt;
        for (int i = 4; i < 8; ++i)
            if (!IsLetter(head[i])) return PngStatus::Corrupt;
        bytes.insert(bytes.end(), head, head + 8);
        const size_t data = bytes.size();
        uint64_t left = uint64_t(length) + 4;  // data and CRC
        while (left) {
            size_t part = left < 65536 ? size_t(left) : 65536;
            size_t at = bytes.size();
            bytes.resize(at + part);
            if (s.Read(bytes.data() + at, part) != part) return PngStatus::Corrupt;
            left -= part;
        }
        if (std::memcmp(head + 4, "IHDR", 4) == 0 && length >= 8) {
            const uint64_t width = BigEndian32(&bytes[data]);
            const uint64_t height = BigEndian32(&bytes[data + 4]);
            if (pixelsLeft && WithinPictureLimits(width, height)) {
                const int64_t pixels = int64_t(width * height);
                if (pixels > *pixelsLeft) return PngStatus::TooLarge;
                *pixelsLeft -= pixels;
            }
        }
        // libpng's rule: a critical chunk with a wrong CRC spoils the picture (the
        // datastream is still read to its end), an ancillary one is left out.
        if (Crc32(&bytes[data - 4], size_t(length) + 4) != BigEndian32(&bytes[data + length])) {
            if (!(head[4] & 0x20)) damaged = true;
            bytes.resize(data - 8);
            if (std::memcmp(head + 4, "IEND", 4) == 0) return PngStatus::Corrupt;
            continue;
        }
        if (std::memcmp(head + 4, "IHDR", 4) == 0 && length >= 13) {
            header.width = BigEndian32(&bytes[data]);
            header.height = BigEndian32(&bytes[data + 4]);
            header.depth = bytes[data + 8];
            header.colour = bytes[data + 9];
        }
        if (std::memcmp(head + 4, "IDAT", 4) == 0) idatBytes += length;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return damaged ? PngStatus::Corrupt : PngStatus::Ok;
    }
}

// The channels a colour type stores (0 for none PNG has).
int Channels(int colour) {
    switch (colour) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        case 6: return 4;
        default: return 0;
    }
}

bool Decode(const std::vector<uint8_t>& bytes, uint64_t idatBytes, const Header& h, Pixmap& out) {
    const int channels = Channels(h.colour);
    if (!channels || !WithinPictureLimits(h.width, h.height) || h.width == 0 || h.height == 0)
        return false;
    const uint64_t rawBits = uint64_t(h.width) * h.height * channels * uint32_t(h.depth);
    if (rawBits / 8 > idatBytes * kMaxInflateRatio + 65536) return false;
    int w = 0, hgt = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &hgt,
                                            &n, 4);
    if (!pixels) return false;
    bool ok = uint32_t(w) == h.width && uint32_t(hgt) == h.height;
    if (ok) {
        try {
            out.rgba.assign(pixels, pixels + size_t(w) * hgt * 4);
            out.width = w;
            out.height = hgt;
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    stbi_image_free(pixels);
    return ok;
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

bool PngSave(const Pixmap& pixels, const StreamSource& destination, int level) {
    if (pixels.width <= 0 || pixels.height <= 0) return false;
    if (pixels.rgba.size() / 4 / size_t(pixels.width) < size_t(pixels.height)) return false;
    level = level < 0 ? 0 : level > 9 ? 9 : level;
    std::vector<uint8_t> encoded;
    stbi_write_png_compression_level = level;
    if (!stbi_write_png_to_func(Append, &encoded, pixels.width, pixels.height, 4,
                                pixels.rgba.data(), pixels.width * 4) ||
        encoded.empty())
        return false;

    if (destination.IsStream()) {
        StreamPtr s = StreamOpenWrite(destination);
        bool ok = s && s->Write(encoded.data(), encoded.size()) == encoded.size();
        if (s) StreamClose(s);
        return ok;
    }
    // A failed save leaves the previous picture whole (see SafeSave).
    SafeSave save(destination.path);
    StreamPtr s = save.Open();
    if (!s) return false;
    return s->Write(encoded.data(), encoded.size()) == encoded.size() && save.Commit();
}

bool PngLoad(Stream& stream, Pixmap& out) {
    return PngLoadWithin(stream, out, nullptr) == PngStatus::Ok;
}

PngStatus PngLoadWithin(Stream& stream, Pixmap& out, int64_t* pixelsLeft) {
    out = Pixmap();
    std::vector<uint8_t> bytes;
    uint64_t idatBytes = 0;
    Header header;
    PngStatus status = PngStatus::Corrupt;
    try {
        status = CollectDatastream(stream, bytes, idatBytes, header, pixelsLeft);
        if (status == PngStatus::Ok && !Decode(bytes, idatBytes, header, out))
            status = PngStatus::Corrupt;
    } catch (const std::bad_alloc&) {
        status = PngStatus::Corrupt;
    }
    if (status != PngStatus::Ok) out = Pixmap();
    return status;
}

}  // namespace sm
