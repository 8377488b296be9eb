#include <cstdio>
#include <cstdlib>
#include <string>

#include "game.h"

namespace orb {

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: squidge-orb [--record FILE] [--replay FILE] [--headless] [--frames N]\n"
                 "                   [--mode 1-4] [--stats]\n");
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
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--record" && hasValue) {
            options.record = argv[++i];
        } else if (arg == "--replay" && hasValue) {
            options.replay = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            if (!ParseInt(argv[++i], 0, 1 << 30, options.frames)) {
                std::fprintf(stderr, "squidge-orb: --frames needs a count, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (arg == "--mode" && hasValue) {
            if (!ParseInt(argv[++i], 1, 4, options.mode)) {
                std::fprintf(stderr, "squidge-orb: --mode needs 1, 2, 3 or 4, got '%s'\n", argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "squidge-orb: unknown or incomplete option '%s'\n", arg.c_str());
            Usage();
            return 2;
        }
    }
    if (options.headless && options.replay.empty() && options.mode == 0) {
        std::fprintf(stderr, "squidge-orb: --headless has no keyboard: give --replay or --mode\n");
        return 2;
    }
    if (!options.record.empty() && !options.replay.empty()) {
        std::fprintf(stderr, "squidge-orb: --record and --replay cannot be combined\n");
        return 2;
    }
    return GameRun(options).exitCode;
}

}  // namespace orb
