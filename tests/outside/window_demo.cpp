// An outside program with a window: links SpryMesh::window, hands the window backend
// to the host, draws a rectangle and reads it back from the screen (run under
// SDL_VIDEODRIVER=offscreen, so no display is needed).
#include <sprymesh.h>
#include <sprymesh/window.h>

#include <cstdio>

using namespace sm;

int main() {
    HostProvideWindow();
    LibraryStart();  // starts the host with its default backend, the window
    if (HostBackend() != HOST_BACKEND_SDL_GL || !GfxOpen(64, 48, 0, 60)) {
        std::printf("FAILED: backend %d, no window\n", static_cast<int>(HostBackend()));
        return 1;
    }
    GfxSetClsColor(0, 0, 0);
    GfxCls();
    GfxSetColor(255, 0, 0);
    GfxDrawRect(8, 8, 16, 16);
    GfxFlip(0);
    const Pixmap screen = GfxGrabScreen();
    const bool ok = screen.width == 64 && screen.height == 48 &&
                    screen.rgba[(12 * 64 + 12) * 4] == 255 && screen.rgba[(40 * 64 + 40) * 4] == 0;
    std::printf("%s: %dx%d\n", ok ? "ok" : "FAILED", screen.width, screen.height);
    GfxClose();
    return ok ? 0 : 1;
}
