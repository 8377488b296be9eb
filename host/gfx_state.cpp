// The drawing state, kept once for every backend.
#include <algorithm>

#include "host_internal.h"

namespace sm {
namespace {

// One state shared by every caller; GfxGetState and GfxSetState copy all of it at once.
GfxState state;

// Colour channels are clamped, so 300 becomes 255 and -5 becomes 0. Alpha, scale, rotation and
// blend are stored as given.
int Channel(int v) {
    return std::clamp(v, 0, 255);
}

}  // namespace

void GfxSetColor(int r, int g, int b) {
    state.r = Channel(r);
    state.g = Channel(g);
    state.b = Channel(b);
}
void GfxGetColor(int& r, int& g, int& b) {
    r = state.r;
    g = state.g;
    b = state.b;
}
void GfxSetAlpha(float a) {
    state.alpha = a;
}
float GfxGetAlpha() {
    return state.alpha;
}
void GfxSetBlend(int mode) {
    state.blend = mode;
}
int GfxGetBlend() {
    return state.blend;
}
void GfxSetRotation(float degrees) {
    state.rotation = degrees;
}
float GfxGetRotation() {
    return state.rotation;
}
void GfxSetScale(float sx, float sy) {
    state.scaleX = sx;
    state.scaleY = sy;
}
void GfxGetScale(float& sx, float& sy) {
    sx = state.scaleX;
    sy = state.scaleY;
}
// Stored negated so that Apply can add it directly. GfxGetHandle returns the stored value, so
// after GfxSetHandle(3,4) it yields (-3,-4).
void GfxSetHandle(float x, float y) {
    state.handleX = -x;
    state.handleY = -y;
}
void GfxGetHandle(float& x, float& y) {
    x = state.handleX;
    y = state.handleY;
}
void GfxSetOrigin(float x, float y) {
    state.originX = x;
    state.originY = y;
}
void GfxGetOrigin(float& x, float& y) {
    x = state.originX;
    y = state.originY;
}
void GfxSetLineWidth(float w) {
    state.lineWidth = w;
}
float GfxGetLineWidth() {
    return state.lineWidth;
}
void GfxSetClsColor(int r, int g, int b) {
    state.clsR = Channel(r);
    state.clsG = Channel(g);
    state.clsB = Channel(b);
}
void GfxGetClsColor(int& r, int& g, int& b) {
    r = state.clsR;
    g = state.clsG;
    b = state.clsB;
}
void GfxSetMaskColor(int r, int g, int b) {
    state.maskR = Channel(r);
    state.maskG = Channel(g);
    state.maskB = Channel(b);
}
void GfxGetMaskColor(int& r, int& g, int& b) {
    r = state.maskR;
    g = state.maskG;
    b = state.maskB;
}
void GfxResetState() {
    state = GfxState();
}
GfxState GfxGetState() {
    return state;
}
void GfxSetState(const GfxState& s) {
    state = s;
}

// Only the fields a backend needs per primitive; handle, scale and origin are already folded into
// the geometry.
GfxPaint CurrentPaint() {
    GfxPaint p;
    p.r = state.r;
    p.g = state.g;
    p.b = state.b;
    p.alpha = state.alpha;
    p.blend = state.blend;
    p.lineWidth = state.lineWidth;
    p.rotation = state.rotation;
    return p;
}

// Smallest power of two at or above n: 100 gives 128, 128 gives 128, and n <= 1 gives 1. The cap
// at 1<<30 stops the doubling before int overflow.
int NextPow2Side(int n) {
    int r = 1;
    while (r < n && r < (1 << 30)) r <<= 1;
    return r;
}

}  // namespace sm
