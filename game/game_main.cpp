#include <string>

#include "command_line.h"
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

const sm::CommandLine kCommand{"squidge-orb", kUsage};

}  // namespace

int ParseGameOptions(int argc, char** argv, GameOptions& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            return kCommand.Help();
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--record" && hasValue) {
            options.record = argv[++i];
        } else if (arg == "--replay" && hasValue) {
            options.replay = argv[++i];
        } else if (arg == "--frames" && hasValue) {
            if (!sm::CommandLine::Count(argv[++i], 0, 1 << 30, options.frames))
                return kCommand.Refuse(std::string("--frames needs a count, got '") + argv[i] +
                                       "'");
        } else if (arg == "--mode" && hasValue) {
            if (!sm::CommandLine::Count(argv[++i], 1, 4, options.mode))
                return kCommand.Refuse(std::string("--mode needs 1, 2, 3 or 4, got '") + argv[i] +
                                       "'");
        } else if (arg == "--record" || arg == "--replay" || arg == "--frames" || arg == "--mode") {
            return kCommand.Refuse(arg + " needs a value");
        } else {
            return kCommand.Refuse("unknown option '" + arg + "'");
        }
    }
    if (!options.record.empty() && !options.replay.empty())
        return kCommand.Refuse("--record and --replay cannot be combined");
    if (options.mode != 0 && !options.replay.empty())
        return kCommand.Refuse(
            "--mode cannot be combined with --replay, which plays in its recorded mode");
    if (options.headless && options.replay.empty() && (options.mode == 0 || options.frames < 0))
        return kCommand.Refuse(
            "--headless has no keyboard to choose or stop with: give --replay FILE, or "
            "--mode N and --frames N");
    return -1;
}

int GameMain(int argc, char** argv) {
    GameOptions options;
    const int parsed = ParseGameOptions(argc, argv, options);
    if (parsed >= 0) return parsed;
    return GameRun(options).exitCode;
}

}  // namespace orb
