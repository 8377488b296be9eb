#pragma once
// The contract between the shared host code and a drawing backend. Not installed;
// what the host's own sources share besides lives in host_internal.h.
//
// Everything a caller sees lives above this line once: drawing state, the
// transform of every primitive into screen points, polygon triangulation, oval
// tessellation, text layout, images and their pixels, key edges and hit counts,
// the clock override and frame pacing. A backend only opens a display, rasterises
// finished screen-space geometry, keeps textures, presents, polls its events into
// InputFeed* and tells the time.
#include <cstdint>
#include <memory>
#include <string>

#include "gfx.h"

namespace sm {

/// What a primitive was, for backends that record rather than rasterise.
enum class GfxPrimKind { Cls, Line, Rect, Oval, Poly, Text, Image, TexVerts, Flip };

/// How a primitive's vertices are assembled.
enum class GfxMesh { Lines, Triangles, Fan, Strip, Quads };

/// The drawing state a backend needs to rasterise one primitive.
struct GfxPaint {
    int r = 255, g = 255, b = 255;
    float alpha = 1;
    int blend = BLEND_MASK;
    float lineWidth = 1;
    float rotation = 0;  // informative only: the geometry is already turned
};

/// One finished primitive, every coordinate in screen pixels (y down).
struct GfxPrim {
    GfxPrimKind kind = GfxPrimKind::Line;
    /// Its defining points as x, y pairs: a line's two ends; the four corners
    /// (top-left, top-right, bottom-right, bottom-left of the local box) of a
    /// rectangle, an oval's box, an image frame or a text; a polygon's points.
    const float* points = nullptr;
    int pointCount = 0;
    /// What to rasterise, assembled as `mesh`; filled only when the backend
    /// wants geometry. u, v address the whole power-of-two texture.
    const GfxTexVertex* verts = nullptr;
    int vertCount = 0;
    GfxMesh mesh = GfxMesh::Triangles;
    uint32_t texture = 0;  // 0: untextured
    GfxPaint paint;
    const std::string* text = nullptr;  // Text
    const GfxImage* image = nullptr;    // Image, TexVerts
    int frame = 0;
    int fan = 0;  // TexVerts
};

class GfxBackend {
public:
    virtual ~GfxBackend() = default;
    /// Opens a window (depth 0) or a full-screen display of a logical
    /// width x height picture, titled as the caller asked. False when no display
    /// can be opened.
    virtual bool Open(int width, int height, int depth, int hertz, const std::string& title) = 0;
    virtual void Close() = 0;
    /// False for backends that only record: the shared code then skips building
    /// vertices (triangulation, ovals, glyph quads).
    virtual bool WantsGeometry() const = 0;
    virtual void Clear(int r, int g, int b) = 0;
    virtual void Draw(const GfxPrim& prim) = 0;
    virtual void Present() = 0;
    /// Delivers pending window events through InputFeed*.
    virtual void PollEvents() = 0;
    virtual int Millis() = 0;
    virtual void Sleep(int ms) = 0;
    /// A texture of texWidth x texHeight with the pixels in its top-left corner,
    /// the rest transparent. flags: IMAGE_FILTERED, IMAGE_MIPMAPPED. Never 0
    /// unless it failed.
    virtual uint32_t CreateTexture(const Pixmap& pixels, int texWidth, int texHeight,
                                   int flags) = 0;
    virtual void DestroyTexture(uint32_t texture) = 0;
    virtual Pixmap GrabScreen() = 0;
    virtual void SetMouseVisible(bool visible) = 0;
};

/// Makes a backend; the host calls it once, at HostStart.
using GfxBackendMaker = std::unique_ptr<GfxBackend> (*)();

/// The backend with no display (HOST_BACKEND_HEADLESS), part of the host library.
std::unique_ptr<GfxBackend> MakeHeadlessBackend();
/// Hands the host the maker of its window backend (HOST_BACKEND_SDL_GL). The
/// window library does this in HostProvideWindow; until then the host has none.
void HostSetWindowBackend(GfxBackendMaker make);

}  // namespace sm
