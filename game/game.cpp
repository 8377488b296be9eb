#include "game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "blob.h"
#include "course.h"
#include "file.h"
#include "host.h"
#include "hud.h"
#include "level.h"
#include "mode_menu.h"
#include "replay.h"
#include "sprymesh.h"
#include "window.h"

namespace orb {

int screenW = 0, screenH = 0, halfW = 0, halfH = 0, screenDepth = 0;
std::shared_ptr<TLevel> level;
std::shared_ptr<TBlob> blob;
sm::Image faceImage;
sm::Image sphereImage;
int finished = 0;
int frameTime = 0;

const char* const kFacesPath = "media/faces.png";
const char* const kSpherePath = "media/sphere.png";
const char* const kSphere4Path = "media/sphere4.png";

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Wall time of each frame's update and world drawing, for --stats.
std::vector<double>* frameSamples = nullptr;

int Fail(const std::string& message) {
    std::fprintf(stderr, "squidge-orb: %s\n", message.c_str());
    return 1;
}

// One message for a media file that is missing and for one that holds no picture.
int MediaFail(const char* path) {
    return Fail(std::string("missing or unusable media file ") + path);
}

// Whether a media file holds a picture, checked before anything opens so that a bad
// file is found at start-up rather than when the game first loads it.
bool MediaUsable(const char* path) {
    if (sm::FileKind(path) != sm::FILE_FILE) return false;
    sm::StreamPtr s = sm::StreamOpenRead(sm::StreamSource(path));
    if (!s) return false;
    sm::Pixmap pixels;
    bool ok = sm::PngLoad(*s, pixels) && pixels.width > 0 && pixels.height > 0;
    try {
        sm::StreamClose(s);
    } catch (const sm::StreamError&) {
        ok = false;
    }
    return ok;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

bool SetupScreenAndWorld(int width, int height, int depth) {
    screenW = width;
    screenH = height;
    halfW = screenW / 2;
    halfH = screenH / 2;
    screenDepth = depth;
    if (!sm::GfxOpen(screenW, screenH, screenDepth, 60)) return false;
    if (screenDepth != 0) sm::InputHideMouse();

    finished = 0;
    frameTime = 0;
    // The world reads the screen size, so it is made after the graphics are open.
    sm::PhysicsCreate(2048, 1024, 0.1f, 0, 2);
    level = std::make_shared<TLevel>();
    level->spawnX = 25;
    level->spawnY = 850;
    level->width = 2048;
    level->height = 1024;
    sm::TPhysics::SetBounds(0, 0, static_cast<float>(level->width),
                            static_cast<float>(level->height));
    return true;
}

bool GameSetup() {
    blob = TBlob::Create(static_cast<float>(level->spawnX), static_cast<float>(level->spawnY));

    faceImage = sm::GfxLoadAnimImage(kFacesPath, 64, 64, 0, 5, 6);
    if (!faceImage) {
        MediaFail(kFacesPath);
        return false;
    }
    sm::GfxSetImageHandle(faceImage, 32, 32);
    sphereImage = sm::GfxLoadImage(kSpherePath, sm::IMAGE_DEFAULT);
    if (!sphereImage) {
        MediaFail(kSpherePath);
        return false;
    }

    BuildCourse();

    sm::GfxSetClsColor(127, 127, 127);
    sm::GfxSetLineWidth(1);
    sm::GfxSetBlend(sm::BLEND_ALPHA);
    return true;
}

void GameFrame() {
    int t0 = sm::ClockMillis();
    Clock::time_point wall0 = Clock::now();

    blob->Update();  // may replace blob
    level->Update();
    sm::PhysicsUpdate();

    if (blob->cx > 1900 && blob->cy < 275) finished = 1;
    if (finished == 1 && blob->mList[0]->GetMass() < 4) {
        // Loaded anew for every transformed blob; the previous image is released.
        if (sm::Image heavy = sm::GfxLoadImage(kSphere4Path, sm::IMAGE_DEFAULT)) {
            sphereImage = heavy;
        }
        for (const sm::TMassPtr& m : blob->mList) {
            m->SetMass(4);
            m->SetFriction(0);
        }
    }

    // Keep the blob centred until the view meets an edge of the level; the lower
    // limit is applied last.
    float ox = halfW - blob->cx;
    if (ox > 0) ox = 0;
    if (ox < screenW - level->width) ox = static_cast<float>(screenW - level->width);
    float oy = halfH - blob->cy;
    if (oy > 0) oy = 0;
    if (oy < screenH - level->height) oy = static_cast<float>(screenH - level->height);
    sm::GfxSetOrigin(ox, oy);

    sm::GfxCls();
    DrawMessages();
    level->Draw();
    blob->Draw();
    sm::GfxSetRotation(0);
    frameTime = sm::ClockMillis() - t0;
    if (frameSamples) frameSamples->push_back(MsSince(wall0));

    sm::GfxSetOrigin(0, 0);
    DrawHud(frameTime, screenW, screenH);
    sm::GfxFlip(-1);
}

struct GameSession::State {
    enum class Phase { Start, Menu, Play, Over };
    Phase phase = Phase::Start;
    GameOptions options;
    GameResult result;
    Clock::time_point start = Clock::now();
    Replay replay;
    bool replaying = false;
    bool recording = false;
    ReplayWriter writer;
    bool recordFailed = false;
    double firstFlipMs = -1, firstPlayFlipMs = -1;
    ModeChoice choice;
    std::vector<double> samples;
    Clock::time_point loopStart;
    int recordFrames = -1;
    int frame = 0;

    // The checks and the host's start-up; the menu's window unless the mode is
    // known. False when the run ended there.
    bool Begin() {
        for (const char* path : {kFacesPath, kSpherePath, kSphere4Path}) {
            if (!MediaUsable(path)) {
                result.exitCode = MediaFail(path);
                return false;
            }
        }
        replaying = !options.replay.empty();
        if (replaying) {
            std::string error;
            if (!ReplayRead(options.replay, replay, error)) {
                result.exitCode = Fail(error);
                return false;
            }
        }

        // A recording that cannot be made is refused before anything opens.
        recording = !options.record.empty();
        if (recording && !writer.Open(options.record)) {
            result.exitCode = Fail("cannot record to " + options.record + ": " + writer.Error());
            return false;
        }

        sm::HostProvideWindow();
        sm::HostStart(options.headless ? sm::HOST_BACKEND_HEADLESS : sm::HOST_BACKEND_SDL_GL);
        sm::LibraryStart();
        sm::GfxSetTitle("Squidge Orb (Prototype)");

        if (replaying) {
            choice = ModeFor(replay.mode, replay.renderer);
        } else if (options.mode != 0) {
            choice = ModeFor(options.mode, 0);
        } else {
            if (!sm::GfxOpen(400, 300, 0, 60)) {
                result.exitCode = Fail("cannot open a 400x300 window for the menu (no display?)");
                return false;
            }
            choice = ModeChoice();
            phase = Phase::Menu;
            return true;
        }
        return BeginPlay();
    }

    // One pass of the menu; play begins after the one that saw Enter.
    bool Menu() {
        const bool chosen = MenuPass(choice);
        if (firstFlipMs < 0) firstFlipMs = MsSince(start);
        if (!chosen) return true;
        sm::GfxClose();
        return BeginPlay();
    }

    // The graphics mode chosen, the world, the course and the recording's header.
    bool BeginPlay() {
        if (choice.renderer == sm::RENDERER_OPENGL) {
            sm::GfxSelectRenderer(sm::RENDERER_OPENGL, sm::GFX_BACKBUFFER);
        }
        if (!SetupScreenAndWorld(choice.width, choice.height, choice.depth)) {
            result.exitCode = Fail("cannot open the graphics mode " + std::to_string(screenW) +
                                   "x" + std::to_string(screenH) + " (no display?)");
            return false;
        }
        if (!GameSetup()) {
            sm::PhysicsFree();
            sm::GfxClose();
            result.exitCode = 1;
            return false;
        }

        if (recording && !writer.Begin(choice.mode, choice.renderer)) {
            GameShutDown();
            result.exitCode =
                Fail("error writing replay file " + options.record + ": " + writer.Error());
            return false;
        }
        if (replaying) sm::InputSetExternal(true);

        if (options.stats) frameSamples = &samples;
        loopStart = Clock::now();

        // A recording backend keeps only the frame being drawn.
        recordFrames = sm::GfxRecordFrames();
        sm::GfxSetRecordFrames(1);
        frame = 0;
        phase = Phase::Play;
        return true;
    }

    // One frame of play; false once play is over (then ended).
    bool Play() {
        if (options.frames >= 0 && frame >= options.frames) return EndPlay();
        if (replaying) {
            if (frame >= static_cast<int>(replay.frames.size())) return EndPlay();
            const ReplayFrame& rec = replay.frames[frame];
            sm::ClockSetOverride(rec.clock);
            sm::InputLoad(ReplayInput(rec));
        }
        if (options.pilot) options.pilot(frame);
        sm::InputState input = sm::InputSave();

        GameFrame();

        if (firstPlayFlipMs < 0) firstPlayFlipMs = MsSince(start);
        if (recording && !recordFailed && !writer.Write(ReplayCapture(input, level->gameTime))) {
            // Told at once; play goes on, and the file the path held is kept.
            recordFailed = true;
            result.exitCode =
                Fail("error writing replay file " + options.record + " at frame " +
                     std::to_string(frame) + ": " + writer.Error() + "; recording stopped");
        }
        ++frame;
        if (options.afterFrame && !options.afterFrame(frame - 1)) return EndPlay();
        if (sm::InputKeyHit(sm::KEY_ESCAPE)) return EndPlay();
        return true;
    }

    bool EndPlay() {
        double loopMs = MsSince(loopStart);
        frameSamples = nullptr;
        sm::GfxSetRecordFrames(recordFrames);

        result.frames = frame;
        result.finished = finished;
        result.cx = blob->cx;
        result.cy = blob->cy;

        if (recording && !recordFailed && !writer.Close()) {
            result.exitCode =
                Fail("error writing replay file " + options.record + ": " + writer.Error());
        }
        if ((replaying || options.frames >= 0) && !options.quiet) {
            std::printf("frames=%d finished=%d cx=%.9g cy=%.9g\n", result.frames, result.finished,
                        static_cast<double>(result.cx), static_cast<double>(result.cy));
        }
        if (options.stats) {
            std::printf(
                "stats: frames=%d frame_time_median_ms=%.3f loop_fps=%.1f first_flip_ms=%.1f "
                "first_play_flip_ms=%.1f\n",
                frame, Median(samples), loopMs > 0 ? frame * 1000.0 / loopMs : 0.0,
                firstFlipMs < 0 ? firstPlayFlipMs : firstFlipMs, firstPlayFlipMs);
        }
        std::fflush(stdout);

        if (replaying) sm::InputSetExternal(false);
        sm::ClockClearOverride();
        GameShutDown();
        return false;
    }
};

GameSession::GameSession(GameOptions options) : s_(std::make_unique<State>()) {
    s_->options = std::move(options);
}

GameSession::~GameSession() = default;

bool GameSession::Pass() {
    State& s = *s_;
    bool goOn = false;
    switch (s.phase) {
        case State::Phase::Start:
            goOn = s.Begin();
            break;
        case State::Phase::Menu:
            goOn = s.Menu();
            break;
        case State::Phase::Play:
            goOn = s.Play();
            break;
        case State::Phase::Over:
            return false;
    }
    if (!goOn) s.phase = State::Phase::Over;
    return goOn;
}

bool GameSession::Playing() const {
    return s_->phase == State::Phase::Play;
}

const GameResult& GameSession::Result() const {
    return s_->result;
}

GameResult GameRun(const GameOptions& options) {
    GameSession session(options);
    while (session.Pass()) {
    }
    return session.Result();
}

void GameShutDown() {
    blob.reset();
    level.reset();
    faceImage.reset();
    sphereImage.reset();
    sm::PhysicsFree();
    sm::GfxClose();
}

}  // namespace orb
