// Host start-up, backend selection and the frame: open, close, clear, present
// with pacing, screen grabs.
#include "host.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "host_internal.h"

namespace sm {
namespace {

// Held by a plain pointer that is never freed: images and the font may outlive
// every other static, and their destructors still ask for the backend.
GfxBackend* backend = nullptr;
HostBackendKind backendKind = HOST_BACKEND_SDL_GL;
GfxBackendMaker windowMaker = nullptr;
int recordFrames = -1;

struct Frame {
    bool open = false;
    int width = 0, height = 0, depth = 0, hertz = 0;
    double deadline = 0;  // when the next paced frame is due, in ms
};

Frame frame;
int renderer = RENDERER_D3D7;
std::string title;

// Sleeps until the next frame is due. A frame that is more than one period late
// starts a new schedule instead of rushing to catch up; so does a clock that went
// back (the slack of a period absorbs the whole-millisecond clock).
void Pace(int hertz) {
    const double period = 1000.0 / hertz;
    const double now = backend->Millis();
    frame.deadline += period;
    if (frame.deadline < now - period || frame.deadline > now + 2 * period) frame.deadline = now;
    if (frame.deadline > now) backend->Sleep(static_cast<int>(std::lround(frame.deadline - now)));
}

// The window of a program that was never handed the window backend: like a
// machine without a display, it opens nothing (GfxOpen fails) and draws nothing,
// and its clock is the real one.
class NoWindowBackend : public GfxBackend {
public:
    bool Open(int, int, int, int, const std::string&) override { return false; }
    void Close() override {}
    bool WantsGeometry() const override { return false; }
    void Clear(int, int, int) override {}
    void Draw(const GfxPrim&) override {}
    void Present() override {}
    void PollEvents() override {}
    int Millis() override {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start_)
                                    .count());
    }
    void Sleep(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    uint32_t CreateTexture(const Pixmap&, int, int, int) override { return ++lastTexture_; }
    void DestroyTexture(uint32_t) override {}
    Pixmap GrabScreen() override { return Pixmap(); }
    void SetMouseVisible(bool) override {}

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    uint32_t lastTexture_ = 0;
};

}  // namespace

void HostSetWindowBackend(GfxBackendMaker make) {
    windowMaker = make;
}

void HostStart(HostBackendKind kind) {
    if (backend) return;
    backendKind = kind;
    if (kind == HOST_BACKEND_HEADLESS)
        backend = MakeHeadlessBackend().release();
    else if (windowMaker)
        backend = windowMaker().release();
    else
        backend = new NoWindowBackend();
}

HostBackendKind HostBackend() {
    return backendKind;
}

GfxBackend* ActiveBackend() {
    return backend;
}

GfxBackend& EnsureBackend() {
    if (!backend) HostStart();
    return *backend;
}

// Only OpenGL exists here; the choice is kept for callers that ask.
void GfxSelectRenderer(int chosen, int /*flags*/) {
    renderer = chosen;
}
int GfxRenderer() {
    return renderer;
}

void GfxSetTitle(const std::string& text) {
    title = text;
}

bool GfxOpen(int width, int height, int depth, int hertz) {
    GfxBackend& be = EnsureBackend();
    if (frame.open) GfxClose();
    InputFlush();
    if (width <= 0 || height <= 0 || !be.Open(width, height, depth, hertz, title)) return false;
    frame = Frame();
    frame.open = true;
    frame.width = width;
    frame.height = height;
    frame.depth = depth;
    frame.hertz = hertz;
    frame.deadline = be.Millis();
    be.SetMouseVisible(InputMouseVisible());
    InputFlush();  // anything the new display delivered while opening
    return true;
}

void GfxClose() {
    InputFlush();
    if (!frame.open) return;
    ImagesReleaseTextures();
    backend->Close();
    frame = Frame();
}

bool GfxIsOpen() {
    return frame.open;
}
int GfxWidth() {
    return frame.width;
}
int GfxHeight() {
    return frame.height;
}
int GfxDepth() {
    return frame.depth;
}

void GfxCls() {
    if (!backend) return;
    int r, g, b;
    GfxGetClsColor(r, g, b);
    backend->Clear(r, g, b);
}

void GfxFlip(int sync) {
    if (!backend) return;
    backend->Present();
    if (sync != 0 && frame.open) Pace(frame.hertz > 0 ? frame.hertz : 60);
    backend->PollEvents();
}

void GfxSetRecordFrames(int frames) {
    recordFrames = frames < 0 ? -1 : frames;
}
int GfxRecordFrames() {
    return recordFrames;
}

Pixmap GfxGrabScreen() {
    if (!backend || !frame.open) return Pixmap();
    return backend->GrabScreen();
}

}  // namespace sm
