#pragma once
/// The game's globals, its start-up and its frame loop.
#include <functional>
#include <memory>
#include <string>

#include "gfx.h"

namespace orb {

class TLevel;
class TBlob;

/// The chosen graphics mode (pixels) and its colour depth (0: a window).
extern int screenW, screenH, halfW, halfH, screenDepth;
/// The one level and the player's blob (replaced on every reset).
extern std::shared_ptr<TLevel> level;
extern std::shared_ptr<TBlob> blob;
/// The face frames (64 x 64, handle at the middle) and the blob's body texture.
extern sm::Image faceImage;
extern sm::Image sphereImage;
/// 1 once the blob has reached the finish area.
extern int finished;
/// Milliseconds spent on the last frame's update and world drawing.
extern int frameTime;

/// The media files the game needs, relative to the working directory.
extern const char* const kFacesPath;
extern const char* const kSpherePath;
extern const char* const kSphere4Path;

/// How a run is driven. The defaults are a person playing in a window.
struct GameOptions {
    bool headless = false;  ///< the headless backend, frames unpaced
    std::string record;     ///< replay file to write, or empty
    std::string replay;     ///< replay file to play back, or empty
    int frames = -1;        ///< stop after this many frames (< 0: no limit)
    int mode = 0;           ///< graphics mode 1..4 chosen up front (0: ask in the menu)
    bool stats = false;     ///< print frame timing at exit
    bool quiet = false;     ///< no end-of-run line
    /// Called before each frame of play with the frame number; tools use it to drive
    /// the input (InputSetExternal + InputLoad) and the clock (ClockSetOverride).
    std::function<void(int frame)> pilot;
    /// Called after each frame of play; returning false ends the run.
    std::function<bool(int frame)> afterFrame;
};

/// The outcome of a run.
struct GameResult {
    int exitCode = 0;
    int frames = 0;  ///< frames of play run
    int finished = 0;
    float cx = 0, cy = 0;  ///< the blob's centre at the end
};

/// One run of the game, a pass at a time, for hosts that call back once a frame
/// instead of letting a loop run (a web page): the start-up checks, each pass of the
/// menu, each frame of play, and the shutdown, as GameRun runs them in a loop.
class GameSession {
public:
    explicit GameSession(GameOptions options);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;
    /// The next pass: the start-up (the first call), a pass of the menu, or a frame
    /// of play. False once the run is over; Result() then tells how it went.
    bool Pass();
    /// Whether the run is playing (not in its start-up or menu, not over).
    bool Playing() const;
    const GameResult& Result() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Runs the game once with the given options: menu (unless a mode is given or a
/// replay supplies it), play until Escape or the end of the replay or frame limit,
/// shutdown. Failures print one line to stderr and give a non-zero exit code.
GameResult GameRun(const GameOptions& options);

/// Reads the command line (--record FILE, --replay FILE, --headless, --frames N,
/// --mode N, --stats, --help) into options: -1 to go on, else the process exit code
/// (0 after --help; 2 for a refused command line, which prints one line saying why).
int ParseGameOptions(int argc, char** argv, GameOptions& options);

/// Parses the command line and runs the game. Returns the process exit code.
int GameMain(int argc, char** argv);

/// Opens the graphics in a mode of width x height (depth 0: a window; any other
/// depth: full screen, the mouse pointer hidden), sets the screen globals to it, and
/// makes a fresh world and the empty level the course is built in. The start-up, the
/// tests and the tools all begin here. False when no display could be opened (the
/// world is then not made).
bool SetupScreenAndWorld(int width, int height, int depth);
/// Adds the blob, its images and the course to the world SetupScreenAndWorld made,
/// as the start-up does. False (with a line on stderr) when an image cannot be
/// loaded.
bool GameSetup();
/// One frame of play: update, step, finish test, camera, drawing, HUD, present.
void GameFrame();
/// Lets go of what GameSetup built (blob, level, images, world) and closes the
/// graphics, before the library's tables go at exit.
void GameShutDown();

}  // namespace orb
