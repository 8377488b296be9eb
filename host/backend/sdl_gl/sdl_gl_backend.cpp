// SDL2 window and OpenGL 1.x immediate mode. Full screen is a desktop-sized
// window with the picture scaled into it (kept in aspect, letterboxed), so the
// desktop's video mode is never changed, not even by a killed process.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "../../backend.h"
#include "../../input.h"
#include "../../window.h"

namespace sm {
namespace {

// Windows virtual-key codes for the SDL keys that have one; 0 for the rest.
int MapKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return KEY_A + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return KEY_0 + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return KEY_ENTER;
        case SDLK_ESCAPE:
            return KEY_ESCAPE;
        case SDLK_SPACE:
            return KEY_SPACE;
        case SDLK_LEFT:
            return KEY_LEFT;
        case SDLK_UP:
            return KEY_UP;
        case SDLK_RIGHT:
            return KEY_RIGHT;
        case SDLK_DOWN:
            return KEY_DOWN;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return 16;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 17;
        case SDLK_LALT:
        case SDLK_RALT:
            return 18;
        case SDLK_PAGEUP:
            return 33;
        case SDLK_PAGEDOWN:
            return 34;
        case SDLK_END:
            return 35;
        case SDLK_HOME:
            return 36;
        case SDLK_INSERT:
            return 45;
        case SDLK_DELETE:
            return 46;
        case SDLK_KP_0:
            return 96;
        default:
            return 0;
    }
}

int MapButton(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MOUSE_LEFT;
        case SDL_BUTTON_RIGHT:
            return MOUSE_RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MOUSE_MIDDLE;
        default:
            return 0;
    }
}

// The next mipmap level: 2 x 2 box average (a side of 1 stays 1).
std::vector<uint8_t> HalfSize(const std::vector<uint8_t>& src, int w, int h) {
    int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<uint8_t> dst(size_t(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < 4; ++c) {
                int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                int sum = src[(size_t(y0) * w + x0) * 4 + c] + src[(size_t(y0) * w + x1) * 4 + c] +
                          src[(size_t(y1) * w + x0) * 4 + c] + src[(size_t(y1) * w + x1) * 4 + c];
                dst[(size_t(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
    return dst;
}

class SdlGlBackend : public GfxBackend {
public:
    SdlGlBackend() : start_(std::chrono::steady_clock::now()) {}

    bool Open(int width, int height, int depth, int /*hertz*/, const std::string& title) override {
        // With no display at all SDL would quietly fall back to an offscreen
        // driver that gets no keys; only a caller who asks for a driver gets one.
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") &&
            !std::getenv("WAYLAND_DISPLAY"))
            return false;
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        Uint32 flags = SDL_WINDOW_OPENGL | (depth != 0 ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (!window_) return false;
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Frames are paced by a deadline above the backend; a swap that also
        // waited for the display could halve the rate.
        SDL_GL_SetSwapInterval(0);
        width_ = width;
        height_ = height;
        // A new context's viewport is the size its window really has (the GL rule
        // for a context's first window). SDL's own figure is the size it asked for:
        // with no window manager a full-screen window keeps its requested size and
        // place while SDL reports the desktop's.
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        drawW_ = viewport[2];
        drawH_ = viewport[3];
        x11Window_ = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
            x11Window_ = info.info.x11.window;
            // The X server's configure events tell every later change of size.
            SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        }
#endif
        SetupView();
        // Both buffers start black so letterbox bars never show stale pixels.
        for (int i = 0; i < 2; ++i) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(window_);
        }
        SDL_ShowCursor(mouseVisible_ ? SDL_ENABLE : SDL_DISABLE);
        return true;
    }

    void Close() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        // Events of the closed window must not reach the next one.
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_PumpEvents(), SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    bool WantsGeometry() const override {
        return true;
    }

    void Clear(int r, int g, int b) override {
        if (!window_) return;
        if (letterboxed_) {
            glDisable(GL_SCISSOR_TEST);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(viewX_, viewY_, viewW_, viewH_);
        }
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void Draw(const GfxPrim& prim) override {
        if (!window_ || prim.vertCount == 0) return;
        const bool textured = prim.texture != 0;
        SetBlend(prim.paint.blend, prim.kind == GfxPrimKind::Text);
        glColor4f(prim.paint.r / 255.0f, prim.paint.g / 255.0f, prim.paint.b / 255.0f,
                  std::clamp(prim.paint.alpha, 0.0f, 1.0f));
        if (textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, prim.texture);
        }
        const GfxTexVertex* v = prim.verts;
        if (prim.mesh == GfxMesh::Lines) {
            // Pixel centres sit at half coordinates; the closing point makes the
            // line include its last pixel, which GL's line rule leaves out.
            float width = std::max(prim.paint.lineWidth, 0.0f) * pixelScale_;
            glLineWidth(width > 0 ? width : 1);
            glPointSize(width > 0 ? width : 1);
            glBegin(GL_LINES);
            for (int i = 0; i + 1 < prim.vertCount; i += 2) {
                glVertex2f(v[i].x + 0.5f, v[i].y + 0.5f);
                glVertex2f(v[i + 1].x + 0.5f, v[i + 1].y + 0.5f);
            }
            glEnd();
            glBegin(GL_POINTS);
            for (int i = 1; i < prim.vertCount; i += 2) glVertex2f(v[i].x + 0.5f, v[i].y + 0.5f);
            glEnd();
        } else {
            glBegin(GlMode(prim.mesh));
            for (int i = 0; i < prim.vertCount; ++i) {
                if (textured) glTexCoord2f(v[i].u, v[i].v);
                glVertex2f(v[i].x, v[i].y);
            }
            glEnd();
        }
        if (textured) glDisable(GL_TEXTURE_2D);
    }

    void Present() override {
        if (window_) SDL_GL_SwapWindow(window_);
    }

    void PollEvents() override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.repeat) break;
                    if (int key = MapKey(e.key.keysym.sym))
                        InputFeedKey(key, e.type == SDL_KEYDOWN);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // Where the button went, then the button: a reader of the
                    // events in order sees the click where it was made.
                    FeedMouse(e.button.x, e.button.y);
                    if (int button = MapButton(e.button.button))
                        InputFeedMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                case SDL_MOUSEMOTION:
                    FeedMouse(e.motion.x, e.motion.y);
                    break;
                case SDL_MOUSEWHEEL:
                    InputFeedWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y
                                                                               : e.wheel.y);
                    break;
                case SDL_TEXTINPUT:  // on by default on desktops, besides the keys
                    InputFeedText(e.text.text);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !x11Window_ && window_) {
                        SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
                        SetupView();
                    }
                    break;
#if defined(SDL_VIDEO_DRIVER_X11)
                case SDL_SYSWMEVENT:
                    if (const SDL_SysWMmsg* msg = e.syswm.msg) {
                        const XEvent& x = msg->msg.x11.event;
                        if (window_ && x11Window_ && msg->subsystem == SDL_SYSWM_X11 &&
                            x.type == ConfigureNotify && x.xconfigure.window == x11Window_ &&
                            (x.xconfigure.width != drawW_ || x.xconfigure.height != drawH_)) {
                            drawW_ = x.xconfigure.width;
                            drawH_ = x.xconfigure.height;
                            SetupView();
                        }
                    }
                    break;
#endif
                case SDL_QUIT:
                    // Closing the window asks the program to end the way it ends
                    // itself: with Escape.
                    InputFeedKey(KEY_ESCAPE, true);
                    InputFeedKey(KEY_ESCAPE, false);
                    break;
                default:
                    break;
            }
        }
    }

    int Millis() override {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start_)
                                    .count());
    }

    void Sleep(int ms) override {
        if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
    }

    uint32_t CreateTexture(const Pixmap& pixels, int texWidth, int texHeight, int flags) override {
        if (!window_ || texWidth <= 0 || texHeight <= 0) return 0;
        std::vector<uint8_t> level(size_t(texWidth) * texHeight * 4, 0);
        const int w = std::min(pixels.width, texWidth), h = std::min(pixels.height, texHeight);
        for (int y = 0; y < h; ++y)
            std::copy_n(&pixels.rgba[size_t(y) * pixels.width * 4], size_t(w) * 4,
                        &level[size_t(y) * texWidth * 4]);
        GLuint id = 0;
        glGenTextures(1, &id);
        if (!id) return 0;
        glBindTexture(GL_TEXTURE_2D, id);
        const bool filtered = flags & IMAGE_FILTERED, mipmapped = flags & IMAGE_MIPMAPPED;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        mipmapped ? (filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST)
                                  : (filtered ? GL_LINEAR : GL_NEAREST));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        int lw = texWidth, lh = texHeight;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        for (int n = 1; mipmapped && (lw > 1 || lh > 1); ++n) {
            level = HalfSize(level, lw, lh);
            lw = std::max(1, lw / 2);
            lh = std::max(1, lh / 2);
            glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         level.data());
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        return id;
    }

    void DestroyTexture(uint32_t texture) override {
        if (!window_ || !texture) return;
        GLuint id = texture;
        glDeleteTextures(1, &id);
    }

    // The swap copies on the drivers we run on (Mesa under X and offscreen), so
    // the back buffer still holds the frame just presented; the front buffer of
    // an X window reads back empty there.
    Pixmap GrabScreen() override {
        Pixmap out;
        if (!window_) return out;
        out.width = viewW_;
        out.height = viewH_;
        out.rgba.resize(size_t(viewW_) * viewH_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(viewX_, viewY_, viewW_, viewH_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        // GL rows run bottom to top.
        const size_t row = size_t(viewW_) * 4;
        std::vector<uint8_t> tmp(row);
        for (int y = 0; y < viewH_ / 2; ++y) {
            uint8_t* a = &out.rgba[y * row];
            uint8_t* b = &out.rgba[(viewH_ - 1 - y) * row];
            std::copy_n(a, row, tmp.data());
            std::copy_n(b, row, a);
            std::copy_n(tmp.data(), row, b);
        }
        return out;
    }

    void SetMouseVisible(bool visible) override {
        mouseVisible_ = visible;
        if (window_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

private:
    static GLenum GlMode(GfxMesh mesh) {
        switch (mesh) {
            case GfxMesh::Lines:
                return GL_LINES;
            case GfxMesh::Fan:
                return GL_TRIANGLE_FAN;
            case GfxMesh::Strip:
                return GL_TRIANGLE_STRIP;
            case GfxMesh::Quads:
                return GL_QUADS;
            default:
                return GL_TRIANGLES;
        }
    }

    // Text always drops its glyphs' transparent texels: in the modes that do not
    // blend they would otherwise paint the glyph box.
    static void SetBlend(int blend, bool text) {
        const bool alphaTest =
            blend == BLEND_MASK || (text && blend == BLEND_SOLID) || (text && blend == BLEND_SHADE);
        if (alphaTest) {
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GEQUAL, 0.5f);
        } else {
            glDisable(GL_ALPHA_TEST);
        }
        switch (blend) {
            case BLEND_ALPHA:
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                break;
            case BLEND_LIGHT:
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
                break;
            case BLEND_SHADE:
                glEnable(GL_BLEND);
                glBlendFunc(GL_DST_COLOR, GL_ZERO);
                break;
            default:
                glDisable(GL_BLEND);
                break;
        }
    }

    // A y-down projection of the logical picture, scaled to fit the drawable
    // area the window really has (drawW_ x drawH_) and centred in it.
    void SetupView() {
        const int dw = drawW_ > 0 ? drawW_ : width_, dh = drawH_ > 0 ? drawH_ : height_;
        // Window points per drawable pixel (above 1 on high-density displays). SDL
        // states both sizes the same way, so their ratio holds even when the sizes
        // themselves are only the ones asked for.
        int winW = 0, winH = 0, sdlW = 0, sdlH = 0;
        SDL_GetWindowSize(window_, &winW, &winH);
        SDL_GL_GetDrawableSize(window_, &sdlW, &sdlH);
        pixelScale_ = std::min(float(dw) / width_, float(dh) / height_);
        if (pixelScale_ <= 0) pixelScale_ = 1;
        viewW_ = std::max(1, static_cast<int>(width_ * pixelScale_ + 0.5f));
        viewH_ = std::max(1, static_cast<int>(height_ * pixelScale_ + 0.5f));
        viewX_ = (dw - viewW_) / 2;
        viewY_ = (dh - viewH_) / 2;
        letterboxed_ = viewW_ != dw || viewH_ != dh;
        windowPerDrawable_ = sdlW > 0 && winW > 0 ? float(winW) / sdlW : 1;
        glViewport(viewX_, viewY_, viewW_, viewH_);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width_, height_, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_SCISSOR_TEST);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }

    // Window pixels to the logical picture's pixels.
    void FeedMouse(int x, int y) {
        float dx = x / windowPerDrawable_ - viewX_, dy = y / windowPerDrawable_ - viewY_;
        InputFeedMouseMove(static_cast<int>(std::floor(dx / pixelScale_)),
                           static_cast<int>(std::floor(dy / pixelScale_)));
    }

    std::chrono::steady_clock::time_point start_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_ = 0, height_ = 0;
    int drawW_ = 0, drawH_ = 0;    // the drawable's real size in pixels
    unsigned long x11Window_ = 0;  // the X window, or 0 on other video drivers
    int viewX_ = 0, viewY_ = 0, viewW_ = 0, viewH_ = 0;
    float pixelScale_ = 1, windowPerDrawable_ = 1;
    bool letterboxed_ = false;
    bool mouseVisible_ = true;
};

std::unique_ptr<GfxBackend> MakeSdlGlBackend() {
    return std::make_unique<SdlGlBackend>();
}

}  // namespace

void HostProvideWindow() {
    HostSetWindowBackend(MakeSdlGlBackend);
}

}  // namespace sm
