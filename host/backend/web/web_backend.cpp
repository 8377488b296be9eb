// The browser's window: a canvas drawn with WebGL 2, keys, mouse and wheel through
// emscripten's html5 events. The canvas keeps the picture's aspect inside the
// browser window: a full-screen mode fills it, a window shows at its own size when
// it fits; its pixels are the screen's (the device pixel ratio), as a full-screen
// window's are natively. The frame is the page's to call (emscripten's main loop):
// Sleep never blocks, and presenting is the browser's once the frame returns.
//
// What a frame draws is kept (its vertices in one array, cut where the texture or
// the blend changes) and handed to WebGL once the page's callback has returned, in
// a microtask before the browser shows the canvas: a clear drops what was drawn
// before it, so a callback that runs many frames (a replay played as fast as the
// page can) draws only the one that shows.
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../backend.h"
#include "../../input.h"
#include "../../window.h"

namespace sm {
namespace {

// What the html5 callbacks saw since the last PollEvents, delivered there, where a
// window delivers its own.
struct Event {
    enum Kind { Key, Button, Move, Wheel, Text } kind;
    int a = 0, b = 0;
    std::string text;
};
std::vector<Event> pending;

// The browser's key codes are the Windows virtual-key codes for the keys the host
// knows; the rest are dropped, as natively.
int MapKey(int code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return code;
    if (code >= 112 && code <= 123) return code;  // F1-F12
    if (code >= 96 && code <= 105) return code;   // keypad digits
    switch (code) {
        case 8: case 9: case 13: case 16: case 17: case 18: case 27: case 32:
        case 33: case 34: case 35: case 36: case 37: case 38: case 39: case 40:
        case 45: case 46:
            return code;
        default:
            return 0;
    }
}

// Keys the page would act on itself (scrolling, find, reload, focus moves) are the
// program's while it runs.
bool KeepFromPage(int key) {
    return key == 8 || key == 9 || key == 32 || (key >= 33 && key <= 40) ||
           (key >= 112 && key <= 121);
}

// One character typed: a key whose name is a single code point.
bool IsTyped(const char* key) {
    const size_t n = std::strlen(key);
    if (n == 0 || n > 4) return false;
    const unsigned char c = static_cast<unsigned char>(key[0]);
    const size_t want = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 0;
    return want == n && (c >= 0x20 || n > 1) && c != 0x7f;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
    const int key = MapKey(static_cast<int>(e->keyCode));
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (key && !e->repeat) pending.push_back({Event::Key, key, down, {}});
    if (down && !e->ctrlKey && !e->metaKey && IsTyped(e->key))
        pending.push_back({Event::Text, 0, 0, e->key});
    return key && KeepFromPage(key);
}

// The canvas's place on the page in CSS pixels.
EM_JS(void, CanvasRect, (double* out), {
    const r = Module['canvas'].getBoundingClientRect();
    HEAPF64[(out >> 3)] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// Sets the canvas's CSS box (centred in the browser window) and its pixels.
EM_JS(void, PlaceCanvas, (double left, double top, double width, double height, int pixelsW,
                          int pixelsH), {
    const c = Module['canvas'];
    c.style.position = 'absolute';
    c.style.left = left + 'px';
    c.style.top = top + 'px';
    c.style.width = width + 'px';
    c.style.height = height + 'px';
    c.width = pixelsW;
    c.height = pixelsH;
});

EM_JS(void, SetCanvasCursor, (int visible), {
    Module['canvas'].style.cursor = visible ? 'default' : 'none';
});

EM_JS(double, WindowWidth, (), { return window.innerWidth; });
EM_JS(double, WindowHeight, (), { return window.innerHeight; });

int logicalW = 1, logicalH = 1;

void PushMouse(const EmscriptenMouseEvent* e) {
    double r[4];
    CanvasRect(r);
    const double scale = r[2] > 0 ? r[2] / logicalW : 1;
    pending.push_back({Event::Move, static_cast<int>(std::floor((e->clientX - r[0]) / scale)),
                       static_cast<int>(std::floor((e->clientY - r[1]) / scale)),
                       {}});
}

int MapButton(unsigned short button) {
    return button == 0 ? MOUSE_LEFT : button == 2 ? MOUSE_RIGHT : button == 1 ? MOUSE_MIDDLE : 0;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN || type == EMSCRIPTEN_EVENT_MOUSEUP) {
        if (int button = MapButton(e->button))
            pending.push_back({Event::Button, button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, {}});
    }
    PushMouse(e);
    // Pressing on the canvas takes no text selection and no page menu.
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;
}

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
    if (e->deltaY != 0) pending.push_back({Event::Wheel, e->deltaY < 0 ? 1 : -1, 0, {}});
    return true;
}

const char* const kVertexShader = R"(#version 300 es
in vec2 aPos;
in vec2 aUV;
in vec4 aColor;
uniform vec2 uSize;
out vec2 vUV;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos.x * 2.0 / uSize.x - 1.0, 1.0 - aPos.y * 2.0 / uSize.y, 0.0, 1.0);
    vUV = aUV;
    vColor = aColor;
}
)";

// The native window's fixed function: the colour times the texel, and the alpha
// test at a half where the blend mode asks for it.
const char* const kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
uniform bool uTextured;
uniform bool uAlphaTest;
out vec4 colour;
void main() {
    vec4 c = vColor;
    if (uTextured) c *= texture(uTexture, vUV);
    if (uAlphaTest && c.a < 0.5) discard;
    colour = c;
}
)";

struct Vertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

// The next mipmap level: 2 x 2 box average (a side of 1 stays 1), as natively.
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

GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        emscripten_log(EM_LOG_ERROR, "shader: %s", log);
    }
    return s;
}

class WebBackend;
WebBackend* active = nullptr;

// Hands the kept frame to WebGL after the page's callback (see the top).
EM_JS(void, SubmitSoon, (), {
    queueMicrotask(function() { Module['_sm_web_submit'](); });
});

class WebBackend : public GfxBackend {
public:
    WebBackend() { active = this; }
    ~WebBackend() override {
        if (active == this) active = nullptr;
    }

    bool Open(int width, int height, int depth, int /*hertz*/, const std::string& title) override {
        if (!context_ && !MakeContext()) return false;
        emscripten_webgl_make_context_current(context_);
        emscripten_set_window_title(title.c_str());
        width_ = logicalW = width;
        height_ = logicalH = height;
        depth_ = depth;
        open_ = true;
        Layout();
        pending.clear();
        SetCanvasCursor(mouseVisible_);
        return true;
    }

    void Close() override {
        Submit();
        open_ = false;
        pending.clear();
    }

    bool WantsGeometry() const override { return true; }

    void Clear(int r, int g, int b) override {
        if (!open_) return;
        batch_.clear();
        runs_.clear();
        cleared_ = true;
        clearR_ = r;
        clearG_ = g;
        clearB_ = b;
        Soon();
    }

    void Draw(const GfxPrim& prim) override {
        if (!open_ || prim.vertCount == 0) return;
        const bool text = prim.kind == GfxPrimKind::Text;
        const int blend = prim.paint.blend;
        const bool alphaTest = blend == BLEND_MASK || (text && blend == BLEND_SOLID) ||
                               (text && blend == BLEND_SHADE);
        if (runs_.empty() || prim.texture != runs_.back().texture ||
            blend != runs_.back().blend || alphaTest != runs_.back().alphaTest)
            runs_.push_back({prim.texture, blend, alphaTest, batch_.size()});
        Soon();
        Vertex c{};
        c.r = static_cast<uint8_t>(std::clamp(prim.paint.r, 0, 255));
        c.g = static_cast<uint8_t>(std::clamp(prim.paint.g, 0, 255));
        c.b = static_cast<uint8_t>(std::clamp(prim.paint.b, 0, 255));
        c.a = static_cast<uint8_t>(std::lround(std::clamp(prim.paint.alpha, 0.0f, 1.0f) * 255));
        const GfxTexVertex* v = prim.verts;
        const int n = prim.vertCount;
        auto put = [&](const GfxTexVertex& p) {
            c.x = p.x;
            c.y = p.y;
            c.u = p.u;
            c.v = p.v;
            batch_.push_back(c);
        };
        switch (prim.mesh) {
            case GfxMesh::Lines:
                for (int i = 0; i + 1 < n; i += 2) Line(v[i], v[i + 1], prim.paint.lineWidth, c);
                break;
            case GfxMesh::Triangles:
                for (int i = 0; i + 2 < n; i += 3) put(v[i]), put(v[i + 1]), put(v[i + 2]);
                break;
            case GfxMesh::Fan:
                for (int i = 1; i + 1 < n; ++i) put(v[0]), put(v[i]), put(v[i + 1]);
                break;
            case GfxMesh::Strip:
                for (int i = 0; i + 2 < n; ++i) {
                    if (i % 2 == 0)
                        put(v[i]), put(v[i + 1]), put(v[i + 2]);
                    else
                        put(v[i + 1]), put(v[i]), put(v[i + 2]);
                }
                break;
            case GfxMesh::Quads:
                for (int i = 0; i + 3 < n; i += 4) {
                    put(v[i]), put(v[i + 1]), put(v[i + 2]);
                    put(v[i]), put(v[i + 2]), put(v[i + 3]);
                }
                break;
        }
    }

    void Present() override { Soon(); }

    void PollEvents() override {
        // Taken out first: a fed event may run code that opens or closes.
        std::vector<Event> events;
        events.swap(pending);
        for (const Event& e : events) {
            switch (e.kind) {
                case Event::Key:
                    InputFeedKey(e.a, e.b != 0);
                    break;
                case Event::Button:
                    InputFeedMouseButton(e.a, e.b != 0);
                    break;
                case Event::Move:
                    InputFeedMouseMove(e.a, e.b);
                    break;
                case Event::Wheel:
                    InputFeedWheel(e.a);
                    break;
                case Event::Text:
                    InputFeedText(e.text);
                    break;
            }
        }
        // The browser window may have changed size since the last frame.
        if (open_ && (WindowWidth() != windowW_ || WindowHeight() != windowH_)) Layout();
    }

    int Millis() override { return static_cast<int>(emscripten_get_now() - start_); }

    void Sleep(int) override {}

    uint32_t CreateTexture(const Pixmap& pixels, int texWidth, int texHeight, int flags) override {
        if (!context_ || texWidth <= 0 || texHeight <= 0) return 0;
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
        if (!context_ || !texture) return;
        Submit();
        GLuint id = texture;
        glDeleteTextures(1, &id);
    }

    // The drawing buffer is kept after presenting, so the frame just shown is read.
    Pixmap GrabScreen() override {
        Pixmap out;
        if (!open_) return out;
        Submit();
        out.width = pixelsW_;
        out.height = pixelsH_;
        out.rgba.resize(size_t(pixelsW_) * pixelsH_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, pixelsW_, pixelsH_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
        const size_t row = size_t(pixelsW_) * 4;
        std::vector<uint8_t> tmp(row);
        for (int y = 0; y < pixelsH_ / 2; ++y) {
            uint8_t* a = &out.rgba[y * row];
            uint8_t* b = &out.rgba[(pixelsH_ - 1 - y) * row];
            std::copy_n(a, row, tmp.data());
            std::copy_n(b, row, a);
            std::copy_n(tmp.data(), row, b);
        }
        return out;
    }

    void SetMouseVisible(bool visible) override {
        mouseVisible_ = visible;
        if (context_) SetCanvasCursor(visible);
    }

private:
    bool MakeContext() {
        EmscriptenWebGLContextAttributes a;
        emscripten_webgl_init_context_attributes(&a);
        a.majorVersion = 2;
        a.minorVersion = 0;
        a.alpha = false;
        a.depth = false;
        a.stencil = false;
        a.antialias = false;
        a.preserveDrawingBuffer = true;
        context_ = emscripten_webgl_create_context("#canvas", &a);
        if (context_ <= 0) {
            context_ = 0;
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        program_ = glCreateProgram();
        glAttachShader(program_, Compile(GL_VERTEX_SHADER, kVertexShader));
        glAttachShader(program_, Compile(GL_FRAGMENT_SHADER, kFragmentShader));
        glBindAttribLocation(program_, 0, "aPos");
        glBindAttribLocation(program_, 1, "aUV");
        glBindAttribLocation(program_, 2, "aColor");
        glLinkProgram(program_);
        sizeAt_ = glGetUniformLocation(program_, "uSize");
        texturedAt_ = glGetUniformLocation(program_, "uTextured");
        alphaTestAt_ = glGetUniformLocation(program_, "uAlphaTest");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);

        const char* const window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
        emscripten_set_keydown_callback(window, nullptr, true, OnKey);
        emscripten_set_keyup_callback(window, nullptr, true, OnKey);
        emscripten_set_mousedown_callback("#canvas", nullptr, true, OnMouse);
        emscripten_set_mouseup_callback(window, nullptr, true, OnMouse);
        emscripten_set_mousemove_callback(window, nullptr, true, OnMouse);
        emscripten_set_wheel_callback("#canvas", nullptr, true, OnWheel);
        return true;
    }

    // The canvas in the browser window: a full-screen mode as large as the window
    // allows, a window at its own size unless it does not fit; centred, the aspect
    // kept either way, and its pixels the screen's.
    void Layout() {
        windowW_ = WindowWidth();
        windowH_ = WindowHeight();
        double scale = std::min(windowW_ / width_, windowH_ / height_);
        if (depth_ == 0) scale = std::min(scale, 1.0);
        if (!(scale > 0)) scale = 1;
        const double cssW = width_ * scale, cssH = height_ * scale;
        const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
        pixelsW_ = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
        pixelsH_ = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
        PlaceCanvas(std::floor((windowW_ - cssW) / 2), std::floor((windowH_ - cssH) / 2), cssW, cssH,
                    pixelsW_, pixelsH_);
        pixelScale_ = static_cast<float>(pixelsW_) / width_;
    }

    // A line as a quad of its width in screen pixels (at least one), reaching half
    // the width past either end: the pixels the native window's line and its end
    // point cover. Pixel centres sit at half coordinates.
    void Line(const GfxTexVertex& a, const GfxTexVertex& b, float lineWidth, Vertex c) {
        float w = std::max(lineWidth, 0.0f) * pixelScale_;
        if (!(w > 1)) w = 1;
        const float half = 0.5f * w / pixelScale_;
        float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0) {
            dx /= len;
            dy /= len;
        } else {
            dx = 1;
            dy = 0;
        }
        const float ax = a.x + 0.5f - dx * half, ay = a.y + 0.5f - dy * half;
        const float bx = b.x + 0.5f + dx * half, by = b.y + 0.5f + dy * half;
        const float nx = -dy * half, ny = dx * half;
        const float q[4][2] = {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny},
                               {ax - nx, ay - ny}};
        for (int k : {0, 1, 2, 0, 2, 3}) {
            c.x = q[k][0];
            c.y = q[k][1];
            c.u = c.v = 0;
            batch_.push_back(c);
        }
    }

public:
    // Draws the kept frame: its clear, then its runs from one upload.
    void Submit() {
        submitting_ = false;
        if (!open_ || !context_) {
            batch_.clear();
            runs_.clear();
            cleared_ = false;
            return;
        }
        emscripten_webgl_make_context_current(context_);
        glViewport(0, 0, pixelsW_, pixelsH_);
        glDisable(GL_SCISSOR_TEST);
        if (cleared_) {
            glClearColor(clearR_ / 255.0f, clearG_ / 255.0f, clearB_ / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            cleared_ = false;
        }
        if (batch_.empty()) {
            runs_.clear();
            return;
        }
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const GLsizeiptr bytes = static_cast<GLsizeiptr>(batch_.size() * sizeof(Vertex));
        if (bytes > vboBytes_) {
            vboBytes_ = std::max<GLsizeiptr>(bytes, 2 * vboBytes_);
            glBufferData(GL_ARRAY_BUFFER, vboBytes_, nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, batch_.data());
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, u)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, r)));
        glUniform2f(sizeAt_, static_cast<float>(width_), static_cast<float>(height_));
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        for (size_t k = 0; k < runs_.size(); ++k) {
            const Run& run = runs_[k];
            const size_t end = k + 1 < runs_.size() ? runs_[k + 1].first : batch_.size();
            if (end == run.first) continue;
            glUniform1i(texturedAt_, run.texture != 0);
            glUniform1i(alphaTestAt_, run.alphaTest);
            glBindTexture(GL_TEXTURE_2D, run.texture);
            SetBlend(run.blend);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first),
                         static_cast<GLsizei>(end - run.first));
        }
        glBindVertexArray(0);
        batch_.clear();
        runs_.clear();
    }

private:
    static void SetBlend(int blend) {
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

    void Soon() {
        if (submitting_) return;
        submitting_ = true;
        SubmitSoon();
    }

    // A stretch of the kept vertices drawn with one texture and blend.
    struct Run {
        uint32_t texture;
        int blend;
        bool alphaTest;
        size_t first;
    };

    double start_ = emscripten_get_now();
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    GLint sizeAt_ = -1, texturedAt_ = -1, alphaTestAt_ = -1;
    GLsizeiptr vboBytes_ = 0;
    std::vector<Vertex> batch_;
    std::vector<Run> runs_;
    bool cleared_ = false, submitting_ = false;
    int clearR_ = 0, clearG_ = 0, clearB_ = 0;
    bool open_ = false;
    int width_ = 1, height_ = 1, depth_ = 0;
    int pixelsW_ = 1, pixelsH_ = 1;
    float pixelScale_ = 1;
    double windowW_ = 0, windowH_ = 0;
    bool mouseVisible_ = true;
};

std::unique_ptr<GfxBackend> MakeWebBackend() {
    return std::make_unique<WebBackend>();
}

}  // namespace

// Called by SubmitSoon's microtask; also for anything else that draws into the
// canvas with WebGL of its own (the testbed's panel), first, so that it comes after
// what the frame drew so far.
extern "C" EMSCRIPTEN_KEEPALIVE void sm_web_submit() {
    if (active) active->Submit();
}

void HostProvideWindow() {
    HostSetWindowBackend(MakeWebBackend);
}

}  // namespace sm
