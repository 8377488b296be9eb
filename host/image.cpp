// Images: pixels decoded once and kept per frame; textures made on first draw
// while graphics are open and dropped when they close.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "host_internal.h"

namespace sm {
namespace {

// Images that hold textures of the open display. Heap-held and never freed so
// that images destroyed during static destruction can still unregister.
std::unordered_set<const GfxImage*>& Holders() {
    static auto* holders = new std::unordered_set<const GfxImage*>();
    return *holders;
}

int NormalFlags(int flags) {
    return flags == IMAGE_DEFAULT ? IMAGE_MASKED | IMAGE_FILTERED : flags;
}

Image NewImage(int width, int height, int flags, int maskR, int maskG, int maskB) {
    auto image = std::make_shared<GfxImage>();
    image->width = width;
    image->height = height;
    image->texWidth = NextPow2Side(width);
    image->texHeight = NextPow2Side(height);
    image->flags = flags;
    image->maskR = static_cast<uint8_t>(maskR);
    image->maskG = static_cast<uint8_t>(maskG);
    image->maskB = static_cast<uint8_t>(maskB);
    return image;
}

/// A new image masked with the host's mask colour.
Image NewImage(int width, int height, int flags) {
    int r, g, b;
    GfxGetMaskColor(r, g, b);
    return NewImage(width, height, flags, r, g, b);
}

void AddFrame(GfxImage& image, Pixmap pixels) {
    if (image.flags & IMAGE_MASKED) ApplyMask(pixels, image.maskR, image.maskG, image.maskB);
    image.frames.push_back(std::move(pixels));
    image.textures.push_back(0);
}

PngStatus Decode(const StreamSource& source, Pixmap& out, int64_t* pixelsLeft = nullptr) {
    StreamPtr stream = StreamOpenRead(source);
    if (!stream) return PngStatus::Corrupt;
    PngStatus status = PngStatus::Corrupt;
    try {
        status = PngLoadWithin(*stream, out, pixelsLeft);
    } catch (const StreamError&) {
        status = PngStatus::Corrupt;
    }
    StreamClose(stream);
    if (status == PngStatus::Ok &&
        !(out.width > 0 && out.height > 0 && out.rgba.size() == size_t(out.width) * out.height * 4))
        status = PngStatus::Corrupt;
    return status;
}

}  // namespace

GfxImage::~GfxImage() {
    Holders().erase(this);
    GfxBackend* backend = ActiveBackend();
    if (!backend || !GfxIsOpen()) return;
    for (uint32_t texture : textures)
        if (texture) backend->DestroyTexture(texture);
}

void ApplyMask(Pixmap& pixels, int r, int g, int b) {
    for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4) {
        uint8_t* p = &pixels.rgba[i];
        if (p[0] == r && p[1] == g && p[2] == b) p[3] = 0;
    }
}

uint32_t ImageTexture(const GfxImage& image, int frame) {
    if (frame < 0 || frame >= static_cast<int>(image.frames.size())) return 0;
    GfxBackend* backend = ActiveBackend();
    if (!backend || !GfxIsOpen()) return 0;
    // Textures are a cache of the frames' pixels, so filling them in is not a
    // visible change of the image.
    auto& mutableImage = const_cast<GfxImage&>(image);
    mutableImage.textures.resize(image.frames.size(), 0);
    uint32_t& texture = mutableImage.textures[frame];
    if (!texture) {
        texture = backend->CreateTexture(image.frames[frame], image.texWidth, image.texHeight,
                                         image.flags);
        if (texture) Holders().insert(&image);
    }
    return texture;
}

void ImagesReleaseTextures() {
    GfxBackend* backend = ActiveBackend();
    for (const GfxImage* held : Holders()) {
        auto* image = const_cast<GfxImage*>(held);
        for (uint32_t& texture : image->textures) {
            if (texture && backend) backend->DestroyTexture(texture);
            texture = 0;
        }
    }
    Holders().clear();
}

Image GfxLoadImage(const StreamSource& source, int flags) {
    int r, g, b;
    GfxGetMaskColor(r, g, b);
    ImageLoad how;
    how.flags = flags;
    how.maskR = r;
    how.maskG = g;
    how.maskB = b;
    return GfxLoadImage(source, how);
}

Image GfxLoadImage(const StreamSource& source, const ImageLoad& how, bool* tooLarge) {
    Pixmap pixels;
    const PngStatus status = Decode(source, pixels, how.pixelsLeft);
    if (tooLarge) *tooLarge = status == PngStatus::TooLarge;
    if (status != PngStatus::Ok) return nullptr;
    Image image = NewImage(pixels.width, pixels.height, NormalFlags(how.flags), how.maskR,
                           how.maskG, how.maskB);
    AddFrame(*image, std::move(pixels));
    return image;
}

Image GfxLoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count,
                       int flags) {
    if (cellWidth <= 0 || cellHeight <= 0 || first < 0 || count <= 0) return nullptr;
    Pixmap sheet;
    if (Decode(StreamSource(path), sheet) != PngStatus::Ok) return nullptr;
    const int across = sheet.width / cellWidth, down = sheet.height / cellHeight;
    if (across <= 0 || down <= 0 || int64_t(first) + count > int64_t(across) * down) return nullptr;
    Image image = NewImage(cellWidth, cellHeight, NormalFlags(flags));
    const size_t row = size_t(cellWidth) * 4;
    for (int cell = first; cell < first + count; ++cell) {
        Pixmap frame;
        frame.width = cellWidth;
        frame.height = cellHeight;
        frame.rgba.resize(row * cellHeight);
        const int x0 = (cell % across) * cellWidth, y0 = (cell / across) * cellHeight;
        for (int y = 0; y < cellHeight; ++y)
            std::memcpy(&frame.rgba[y * row], &sheet.rgba[(size_t(y0 + y) * sheet.width + x0) * 4],
                        row);
        AddFrame(*image, std::move(frame));
    }
    return image;
}

Image GfxCreateImage(const Pixmap& pixels, int flags) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() != size_t(pixels.width) * pixels.height * 4)
        return nullptr;
    Image image = NewImage(pixels.width, pixels.height, NormalFlags(flags));
    AddFrame(*image, pixels);
    return image;
}

void GfxSetImageHandle(const Image& image, float x, float y) {
    if (!image) return;
    image->handleX = x;
    image->handleY = y;
}

int GfxImageWidth(const Image& image) {
    return image ? image->width : 0;
}
int GfxImageHeight(const Image& image) {
    return image ? image->height : 0;
}
int GfxImageFrames(const Image& image) {
    return image ? static_cast<int>(image->frames.size()) : 0;
}

}  // namespace sm
