// The testbed's page: the testbed as its window runs it, a frame each time the
// browser calls back, paced at 60 frames a second. The page's address is the
// command line (?scene=NAME, ?load=URL).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "sprymesh.h"
#include "testbed.h"
#include "window.h"

namespace {

constexpr int kWindowW = 1024, kWindowH = 768;  // as the native window
constexpr double kPeriod = 1000.0 / 60;

std::unique_ptr<testbed::Testbed> bed;
double due = 0;

void Tick() {
    const double now = emscripten_get_now();
    if (now < due - 2) return;
    due += kPeriod;
    if (due < now - kPeriod) due = now + kPeriod;
    if (!bed->Frame()) {
        // Escape: the scene starts again rather than leaving an empty page.
        bed->Restart();
    }
    sm::GfxFlip(-1);
}

}  // namespace

// A file the user opened in the page: a body or zone file, loaded as the panel's
// Load button loads one.
extern "C" EMSCRIPTEN_KEEPALIVE void page_open(const char* path) {
    if (bed) bed->LoadFile(path);
}

int main(int argc, char** argv) {
    testbed::Options o;
    const int parsed = testbed::ParseOptions(argc, argv, o);
    if (parsed >= 0) return parsed;
    const testbed::SceneDef* def = !o.scene.empty()  ? testbed::FindScene(o.scene)
                                   : !o.load.empty() ? testbed::FileScene()
                                                     : testbed::SceneTable().front();
    testbed::SceneSettings settings;
    settings.loadPath = o.load;
    sm::HostProvideWindow();
    sm::HostStart(sm::HOST_BACKEND_SDL_GL);
    sm::LibraryStart();
    sm::GfxSetTitle("SpryMesh testbed");
    if (!sm::GfxOpen(kWindowW, kWindowH, 0, 60)) {
        std::fprintf(stderr, "sprymesh-testbed: cannot open a %dx%d canvas (no WebGL 2?)\n",
                     kWindowW, kWindowH);
        return 1;
    }
    bed = std::make_unique<testbed::Testbed>(settings);
    if (!def || !bed->Start(*def)) {
        std::fprintf(stderr, "sprymesh-testbed: %s\n", bed->Error().c_str());
        return 1;
    }
    bed->StartGui(true);
    due = emscripten_get_now();
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}
