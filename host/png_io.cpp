#include "png_io.h"

#if !defined(SPRYMESH_PNG_STB)
#include <png.h>
#endif

#include <cstring>
#include <new>
#include <string>

#include "file.h"

#if defined(SPRYMESH_PNG_STB)
// The WebAssembly build's decoder and encoder: stb's, header-only (there is no libpng
// or zlib for WebAssembly to link). Its decoder skips the CRCs that libpng checks.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8_UNUSED
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_STATIC
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wunused-function"
#pragma clang diagnostic ignored "-Wsign-compare"
#pragma clang diagnostic ignored "-Wmissing-field-initializers"
#include "stb_image.h"
#include "stb_image_write.h"
#pragma clang diagnostic pop
#endif

// libpng reports errors by longjmp. Every function below that calls setjmp keeps
// no C++ object alive across the libpng calls it guards; buffers are made by the
// callers before and released after.

namespace sm {
namespace {

// Deflate cannot shrink data by more than about 1032:1; image data that would need
// more than that from the IDAT bytes at hand cannot be real.
constexpr uint64_t kMaxInflateRatio = 1040;

const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

#if !defined(SPRYMESH_PNG_STB)
void ErrorFn(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void WarningFn(png_structp, png_const_charp) {}
#endif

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
                            int64_t* pixelsLeft) {
    uint8_t head[8];
    if (s.Read(head, 8) != 8 || std::memcmp(head, kSignature, 8) != 0) return PngStatus::Corrupt;
    bytes.assign(head, head + 8);
    idatBytes = 0;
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
        if (std::memcmp(head + 4, "IDAT", 4) == 0) idatBytes += length;
        if (std::memcmp(head + 4, "IEND", 4) == 0) return PngStatus::Ok;
    }
}

#if defined(SPRYMESH_PNG_STB)
// The header's size, before anything is decoded; then the pixels as 8-bit RGBA.
bool Decode(const std::vector<uint8_t>& bytes, uint64_t idatBytes, Pixmap& out) {
    int w = 0, h = 0, channels = 0;
    if (bytes.size() > size_t(INT32_MAX)) return false;
    const int size = int(bytes.size());
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || !WithinPictureLimits(uint64_t(w), uint64_t(h))) return false;
    // Eight bits a channel at least: a bound on the stored size like libpng's.
    const uint64_t rawBits = uint64_t(w) * uint64_t(h) * uint64_t(channels) * 8;
    if (rawBits / 8 > idatBytes * kMaxInflateRatio + 65536) return false;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
    if (!pixels) return false;
    out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    out.width = w;
    out.height = h;
    return true;
}

bool Encode(const Pixmap& px, int level, std::vector<uint8_t>& out) {
    // stb's writer takes its level from a global: one world per process, one caller.
    stbi_write_png_compression_level = level < 1 ? 1 : level;
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(px.rgba.data(), px.width * 4, px.width,
                                               px.height, 4, &length);
    if (!png) return false;
    out.assign(png, png + length);
    STBIW_FREE(png);
    return true;
}

#else
struct MemReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void ReadFn(png_structp png, png_bytep out, size_t len) {
    auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
    if (len > r->size - r->pos) png_error(png, "truncated");
    std::memcpy(out, r->data + r->pos, len);
    r->pos += len;
}

struct Header {
    uint32_t width, height;
    uint64_t rawBits;  // the picture's size as stored, before conversion
};

// Reads the header and sets up conversion of any colour type and depth to 8-bit RGBA.
bool ReadHeader(png_structp png, png_infop info, Header* h) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width, height;
    int depth, color, interlace;
    png_get_IHDR(png, info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
    h->width = width;
    h->height = height;
    h->rawBits = uint64_t(width) * height * png_get_channels(png, info) * uint32_t(depth);
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16) png_set_strip_16(png);
    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (color == PNG_COLOR_TYPE_GRAY || color == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(color & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == size_t(width) * 4;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

bool Decode(const std::vector<uint8_t>& bytes, uint64_t idatBytes, Pixmap& out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    MemReader reader{bytes.data(), bytes.size(), 0};
    png_set_read_fn(png, &reader, ReadFn);
    png_set_user_limits(png, kPngMaxSide, kPngMaxSide);
    Header h{};
    bool ok = ReadHeader(png, info, &h) && WithinPictureLimits(h.width, h.height) &&
              h.rawBits / 8 <= idatBytes * kMaxInflateRatio + 65536;
    if (ok) {
        std::vector<png_bytep> rows;
        try {
            out.rgba.resize(size_t(h.width) * h.height * 4);
            rows.resize(h.height);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok) {
            for (uint32_t y = 0; y < h.height; ++y)
                rows[y] = out.rgba.data() + size_t(y) * h.width * 4;
            ok = ReadRows(png, rows.data());
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (ok) {
        out.width = int(h.width);
        out.height = int(h.height);
    }
    return ok;
}

void WriteFn(png_structp png, png_bytep data, size_t len) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->insert(out->end(), data, data + len);
    } catch (...) {
        failed = true;
    }
    if (failed) png_error(png, "out of memory");
}

void FlushFn(png_structp) {}

bool EncodeRows(png_structp png, png_infop info, const Pixmap& px, int level) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, uint32_t(px.width), uint32_t(px.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    for (int y = 0; y < px.height; ++y)
        png_write_row(png, px.rgba.data() + size_t(y) * size_t(px.width) * 4);
    png_write_end(png, info);
    return true;
}

bool Encode(const Pixmap& px, int level, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorFn, WarningFn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info) {
        png_set_write_fn(png, &out, WriteFn, FlushFn);
        ok = EncodeRows(png, info, px, level);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
}

#endif

}  // namespace

bool PngSave(const Pixmap& pixels, const StreamSource& destination, int level) {
    if (pixels.width <= 0 || pixels.height <= 0) return false;
    if (pixels.rgba.size() / 4 / size_t(pixels.width) < size_t(pixels.height)) return false;
    level = level < 0 ? 0 : level > 9 ? 9 : level;
    std::vector<uint8_t> encoded;
    if (!Encode(pixels, level, encoded)) return false;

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
    PngStatus status = PngStatus::Corrupt;
    try {
        status = CollectDatastream(stream, bytes, idatBytes, pixelsLeft);
        if (status == PngStatus::Ok && !Decode(bytes, idatBytes, out)) status = PngStatus::Corrupt;
    } catch (const std::bad_alloc&) {
        status = PngStatus::Corrupt;
    }
    if (status != PngStatus::Ok) out = Pixmap();
    return status;
}

}  // namespace sm
