#pragma once
/// 2D drawing services: graphics mode, drawing state, primitives, images, text.
///
/// Every primitive's local points (the box (0,0)-(w,h); a line from (0,0) to
/// (x2-x1, y2-y1); a polygon's points) are moved by the handle to (u, v) and drawn at
/// (u*ix + v*iy + x + ox, u*jx + v*jy + y + oy) with ix = cos(rot)*sx,
/// iy = -sin(rot)*sy, jx = sin(rot)*sx, jy = cos(rot)*sy. Angles are degrees.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "object.h"
#include "png_io.h"
#include "stream.h"

namespace sm {

enum { BLEND_MASK = 1, BLEND_SOLID = 2, BLEND_ALPHA = 3, BLEND_LIGHT = 4, BLEND_SHADE = 5 };
enum { IMAGE_MASKED = 1, IMAGE_FILTERED = 2, IMAGE_MIPMAPPED = 4, IMAGE_DEFAULT = -1 };
enum { RENDERER_D3D7 = 0, RENDERER_OPENGL = 1 };
enum { GFX_BACKBUFFER = 2 };

/// An image: one or more frames of width x height pixels, each uploaded to its own
/// texture whose sides are the next powers of two, the frame in the top-left corner.
class GfxImage : public Object {
public:
    ~GfxImage() override;
    int width = 0, height = 0;        // one frame
    int texWidth = 0, texHeight = 0;  // power-of-two texture sides
    int flags = 0;
    float handleX = 0, handleY = 0;           // the image's own handle
    uint8_t maskR = 0, maskG = 0, maskB = 0;  // mask colour at load time
    std::vector<Pixmap> frames;               // the frames' pixels, masked pixels transparent
    std::vector<uint32_t> textures;           // backend texture per frame (0 = none)
};
using Image = std::shared_ptr<GfxImage>;

/// A screen-space vertex with texture coordinates in the frame's texture (0..1
/// spans the whole power-of-two texture).
struct GfxTexVertex {
    float x, y, u, v;
};

// --- Mode ------------------------------------------------------------------
/// Chooses the renderer before GfxOpen (RENDERER_D3D7 by default; OpenGL serves both).
void GfxSelectRenderer(int renderer, int flags);
int GfxRenderer();
/// The title of the windows opened from now on (none by default).
void GfxSetTitle(const std::string& title);
/// Opens a window (depth 0) or a full-screen display (any other depth). Forgets
/// pending key and mouse hits. False when no display could be opened.
bool GfxOpen(int width, int height, int depth, int hertz);
/// Closes the graphics; forgets pending key and mouse hits.
void GfxClose();
bool GfxIsOpen();
int GfxWidth();
int GfxHeight();
int GfxDepth();
/// Clears the screen to the clear colour.
void GfxCls();
/// Presents the frame and polls input; sync -1 paces to the hertz given to GfxOpen.
void GfxFlip(int sync);
/// Reads back the presented screen as RGBA (for tests and screenshots); may be empty.
Pixmap GfxGrabScreen();
/// A backend that records what is drawn instead of showing it (the headless one)
/// keeps at most this many frames of primitives: the frame being drawn and the
/// last frames - 1 presented ones, older ones dropped at each GfxFlip. 0 records
/// nothing; -1, the start, keeps everything. Long runs set a bound.
void GfxSetRecordFrames(int frames);
int GfxRecordFrames();

// --- State -----------------------------------------------------------------
/// How a primitive's local points become screen points (see the top of this file):
/// the handle is added, the sum turned and scaled, then placed and moved by the
/// origin.
struct GfxTransform {
    float ix, iy, jx, jy;  // rotation times scale
    float hx, hy;          // added to every local point
    float px, py;          // placement
    float ox, oy;          // origin (0 for the explicit forms)

    void Apply(float lx, float ly, float& sx, float& sy) const {
        float u = lx + hx, v = ly + hy;
        sx = u * ix + v * iy + px + ox;
        sy = u * jx + v * jy + py + oy;
    }
};

/// The transform the primitives use for one placed at (x, y) under the current
/// drawing state (handle, rotation, scale, origin).
GfxTransform GfxCurrentTransform(float x, float y);

/// Every value of the drawing state, with its default.
struct GfxState {
    int r = 255, g = 255, b = 255;
    float alpha = 1;
    int blend = BLEND_MASK;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    float handleX = 0, handleY = 0;  // stored negated
    float originX = 0, originY = 0;
    float lineWidth = 1;
    int clsR = 0, clsG = 0, clsB = 0;
    int maskR = 0, maskG = 0, maskB = 0;
};
GfxState GfxGetState();
void GfxSetState(const GfxState& s);

/// Keeps the drawing state as it was when made and puts it back when it goes: a
/// drawing routine that changes the state for its own primitives holds one.
class GfxStateScope {
public:
    GfxStateScope() : saved_(GfxGetState()) {}
    ~GfxStateScope() { GfxSetState(saved_); }
    GfxStateScope(const GfxStateScope&) = delete;
    GfxStateScope& operator=(const GfxStateScope&) = delete;
    const GfxState& Saved() const { return saved_; }

private:
    const GfxState saved_;
};

void GfxSetColor(int r, int g, int b);
void GfxGetColor(int& r, int& g, int& b);
void GfxSetAlpha(float a);
float GfxGetAlpha();
void GfxSetBlend(int mode);
int GfxGetBlend();
void GfxSetRotation(float degrees);
float GfxGetRotation();
void GfxSetScale(float sx, float sy);
void GfxGetScale(float& sx, float& sy);
/// Stores (-x, -y): the point (x, y) of a primitive becomes its pivot.
void GfxSetHandle(float x, float y);
void GfxGetHandle(float& x, float& y);
void GfxSetOrigin(float x, float y);
void GfxGetOrigin(float& x, float& y);
void GfxSetLineWidth(float w);
float GfxGetLineWidth();
void GfxSetClsColor(int r, int g, int b);
void GfxGetClsColor(int& r, int& g, int& b);
/// The colour made transparent by later masked image loads.
void GfxSetMaskColor(int r, int g, int b);
void GfxGetMaskColor(int& r, int& g, int& b);
/// Restores every state value to its default (white, alpha 1, BLEND_MASK, ...).
void GfxResetState();

// --- Primitives ------------------------------------------------------------
void GfxDrawLine(float x1, float y1, float x2, float y2);
/// Filled rectangle.
void GfxDrawRect(float x, float y, float w, float h);
/// Filled ellipse inside the box.
void GfxDrawOval(float x, float y, float w, float h);
/// Filled polygon of interleaved points; fewer than three points or an odd count
/// draws nothing.
void GfxDrawPoly(const float* xy, int count);
void GfxDrawPoly(const std::vector<float>& xy);
/// Text in the built-in 8 x 16 font (96 glyphs from the blank).
void GfxDrawText(const std::string& text, float x, float y);
void GfxDrawImage(const Image& image, float x, float y, int frame);

/// Filled polygon with the handle (hx, hy) and the placement (x, y) given
/// explicitly (the origin is not added); rotation, scale, colour, alpha and blend
/// are the current ones.
void GfxDrawPolyAt(const float* xy, int count, float hx, float hy, float x, float y);
/// Line between two local points, handle and placement explicit as above.
void GfxDrawLineAt(float x1, float y1, float x2, float y2, float hx, float hy, float x, float y);
/// One textured triangle fan (fan != 0) or strip of screen-space vertices, in the
/// current colour, alpha and blend.
void GfxDrawTexVerts(const Image& image, int frame, const GfxTexVertex* verts, int count, int fan);

// --- Images ----------------------------------------------------------------
/// Loads one PNG from a path or from an open stream (exactly one PNG datastream is
/// consumed). flags: IMAGE_MASKED | IMAGE_FILTERED | IMAGE_MIPMAPPED, -1 = 3.
/// Null on failure.
Image GfxLoadImage(const StreamSource& source, int flags);
/// How a file format loads a picture it holds or names beside it: with a mask
/// colour of its own (the host's is neither read nor changed) and a bound on the
/// picture's size.
struct ImageLoad {
    int flags = IMAGE_DEFAULT;
    int maskR = 0, maskG = 0, maskB = 0;
    /// When given, the pixels the file's pictures may still hold (see
    /// PngLoadWithin): taken down by the picture's header, which may not ask more.
    int64_t* pixelsLeft = nullptr;
};
/// GfxLoadImage as described by how. Null on failure; *tooLarge (when given) tells
/// a picture refused by how.pixelsLeft from one that is missing or damaged.
Image GfxLoadImage(const StreamSource& source, const ImageLoad& how, bool* tooLarge = nullptr);
/// Cuts count cells of cellWidth x cellHeight, from cell first, left to right and
/// top to bottom, into frames. Null on failure.
Image GfxLoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int first, int count,
                       int flags);
/// Makes an image from pixels (one frame).
Image GfxCreateImage(const Pixmap& pixels, int flags);
void GfxSetImageHandle(const Image& image, float x, float y);
int GfxImageWidth(const Image& image);
int GfxImageHeight(const Image& image);
int GfxImageFrames(const Image& image);

}  // namespace sm
