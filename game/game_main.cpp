#include <cstdio>
#include <cstdlib>
#include <string>

#include "game.h"

namespace orb {

namespace {

const char kUsage[] =
    "usage: squidge-orb [--record FILE | --replay FILE] [--mode 1-4] [--headless] [--frames N]\n"
    "                   [--stats] [--help]\n"
    "With no options: the graphics-mode menu, then play until Escape.\n"
    "  --record FILE  record the clock and input of every frame into FILE (a regular\n"
    "                 file; an existing one is replaced only by a complete recording)\n"
    "  --replay FILE  play a recording back (its graphics mode is the one recorded)\n"
    "  --mode N       skip the menu and open mode N: 1 an 800x600 window, 2 800x600,\n"
    "                 3 1024x768, 4 1280x768 full screen\n"
    "  --headless     no window, frames unpaced: with --replay, or with --mode and --frames\n"
    "  --frames N     stop after N frames\n"
    "  --stats        print the median frame time and the start-up time at exit\n"
    "  -h, --help     print this and exit\n";

// A refused command line: one line saying why, exit code 2.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "squidge-orb: %s (see --help)\n", why.c_str());
    return 2;
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

int GameMain(int argc, char** argv) {
    GameOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--record" && hasValue) {
            options.record = argv[++i];
        } else if (arg == "--replay" && hasValue) {
            options.replay = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            if (!ParseInt(argv[++i], 0, 1 << 30, options.frames))
                return Refuse(std::string("--frames needs a count, got '") + argv[i] + "'");
        } else if (arg == "--mode" && hasValue) {
            if (!ParseInt(argv[++i], 1, 4, options.mode))
                return Refuse(std::string("--mode needs 1, 2, 3 or 4, got '") + argv[i] + "'");
        } else if (arg == "--record" || arg == "--replay" || arg == "--frames" || arg == "--mode") {
            return Refuse(arg + " needs a value");
        } else {
            return Refuse("unknown option '" + arg + "'");
        }
    }
    if (!options.record.empty() && !options.replay.empty())
        return Refuse("--record and --replay cannot be combined");
    if (options.mode != 0 && !options.replay.empty())
        return Refuse("--mode cannot be combined with --replay, which plays in its recorded mode");
    if (options.headless && options.replay.empty() && (options.mode == 0 || options.frames < 0))
        return Refuse(
            "--headless has no keyboard to choose or stop with: give --replay FILE, or "
            "--mode N and --frames N");
    return GameRun(options).exitCode;
}

}  // namespace orb
