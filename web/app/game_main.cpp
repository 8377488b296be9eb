// The game's page: the command line comes from the page's address (shell.html
// turns ?replay=URL, ?mode=N, ?frames=N, ?stats into it), and the game runs a pass
// each time the browser calls back. Play is paced at 60 frames a second whatever
// the display's rate; a replay runs as fast as the page can. When a run ends by
// Escape the menu comes back; a replay's or a frame limit's run ends the page's.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>

#include "game.h"
#include "host.h"

namespace {

orb::GameOptions options;
std::unique_ptr<orb::GameSession> session;
double due = 0;  // when the next paced pass is due, in ms

constexpr double kPeriod = 1000.0 / 60;
// How long one callback may run replay frames before the page gets its turn.
constexpr double kReplaySliceMs = 50;

void Ended() {
    const orb::GameResult& r = session->Result();
    session.reset();
    if (options.replay.empty() && options.frames < 0 && r.exitCode == 0) {
        session = std::make_unique<orb::GameSession>(options);  // back to the menu
        return;
    }
    emscripten_cancel_main_loop();
    EM_ASM({ if (Module['onGameEnd']) Module['onGameEnd']($0); }, r.exitCode);
}

void Tick() {
    if (!session) return;
    const double now = emscripten_get_now();
    if (!options.replay.empty()) {
        // Unpaced: frames until the slice is used up; the last one drawn shows.
        do {
            if (!session->Pass()) return Ended();
        } while (emscripten_get_now() - now < kReplaySliceMs);
        return;
    }
    // Paced: a display faster than 60 Hz calls back more often than a pass is due;
    // a late pass starts a new schedule rather than rushing to catch up.
    if (now < due - 2) return;
    due += kPeriod;
    if (due < now - kPeriod) due = now + kPeriod;
    if (!session->Pass()) Ended();
}

}  // namespace

// A file the user opened in the page: a recording plays (as fast as the page can),
// from the start.
extern "C" EMSCRIPTEN_KEEPALIVE void page_open(const char* path) {
    if (session) {
        // The run under way ends here, its world and graphics let go.
        if (session->Playing()) orb::GameShutDown();
        sm::GfxClose();
        sm::InputSetExternal(false);
        sm::ClockClearOverride();
    }
    options.replay = path;
    options.record.clear();
    options.mode = 0;
    options.frames = -1;
    session = std::make_unique<orb::GameSession>(options);
    emscripten_cancel_main_loop();
    emscripten_set_main_loop(Tick, 0, 0);
}

int main(int argc, char** argv) {
    const int parsed = orb::ParseGameOptions(argc, argv, options);
    if (parsed >= 0) return parsed;
    if (options.headless) {
        std::fprintf(stderr, "squidge-orb: the page has no headless run\n");
        return 2;
    }
    session = std::make_unique<orb::GameSession>(options);
    due = emscripten_get_now();
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}
