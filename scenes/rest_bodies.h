#pragma once
// Bodies at rest: a scene shared by the tests, the benchmarks and the testbed. A
// body dropped onto flat ground comes to rest and should stay there, whatever order
// its constraints were assigned in; the watch measures how far it drifts and turns.
// A body file (the testbed's samples) rests the same way.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "soft_rings.h"
#include "sprymesh.h"

namespace sm::scenes {

/// What rests.
enum class RestBody {
    RingEvenThenOdd,  ///< a soft ring (AddRing), rim even links then odd ones
    RingInOrder,      ///< the same, rim link after link
    RingReversed,     ///< the same, numbered the other way round
    Blob,             ///< the game's blob, built as the game builds it, left alone
    BoxStack,         ///< three boxes of 5 x 3 masses, each on the one below
};

/// What it rests on.
enum class RestFloor {
    Box,   ///< the world box's floor
    Zone,  ///< a flat filled zone
};

const char* Name(RestBody body);
const char* Name(RestFloor floor);

/// The game's blob as the game builds it (24 rim masses of mass 2, radius 0,
/// friction 1, group 2, the rim assigned from both ends inward, then the spokes),
/// with the lengths and stiffnesses the game gives it every frame when no key is
/// held. Returns the rim masses.
std::vector<TMassPtr> AddBlob(TBody& body, float cx, float cy);

/// A stack of `boxes` boxes, each 5 x 3 masses of radius 6 (mass 1, friction 0.5) 8
/// apart, held by their neighbours and diagonals (stiffness 1), each its own
/// collision group from `group` on; every box is set a quarter of a gap sideways from
/// the middle, the other way from the one below, so that its masses nest between
/// those below. The lowest masses are centred on x, `lift` above `floorY`. Returns the
/// masses, box after box.
std::vector<TMassPtr> AddBoxStack(TBody& body, float x, float floorY, int boxes, int group,
                                  float lift);

/// A flat filled zone (friction 1, group 10) whose top edge is y, from x0 to x1.
TZonePtr AddFloorZone(float x0, float x1, float y);

/// The centre (mean position) of a set of masses and how far they have turned about
/// it, summed step by step, and where it first came to rest: call Update after every
/// step.
class RestWatch {
public:
    explicit RestWatch(std::vector<TMassPtr> masses);
    void Update();
    double X() const { return x; }
    double Y() const { return y; }
    /// Degrees turned since the watch began, positive from +x toward +y.
    double Turn() const { return turn; }
    const std::vector<TMassPtr>& Masses() const { return ms; }

    /// A body has come to rest once its centre and turn averaged over the last
    /// kSettle updates lie within kRestMove and kRestTurn degrees of their averages
    /// over the kSettle before (a body may rock about where it rests: the averages
    /// leave that out, as the rest table's do). Where it rests is the later average.
    static constexpr int kSettle = 200;
    static constexpr double kRestMove = 0.5, kRestTurn = 1.0;
    /// Updates the drift since rest averages over, as the rest table's windows do.
    static constexpr int kMean = 1000;
    /// Whether the body has come to rest (it stays so), the Update it did so at
    /// (counted from 1), and how far its centre has moved and how far it has turned
    /// (degrees) since: its averages over the last kMean updates (no earlier than the
    /// kSettle it came to rest over), against where it came to rest.
    bool Rested() const { return restStep > 0; }
    int RestStep() const { return restStep; }
    double DriftSinceRest() const { return Rested() ? std::hypot(meanX - restX, meanY - restY) : 0.0; }
    double TurnSinceRest() const { return Rested() ? meanTurn - restTurn : 0.0; }

private:
    void Centre(double& cx, double& cy) const;
    std::vector<TMassPtr> ms;
    std::vector<double> angle;  // each mass's angle about the centre at the last Update
    double x = 0, y = 0, turn = 0;
    /// The mean of (x, y, turn) over `count` updates ending `back` updates ago.
    void Mean(int back, int count, double (&out)[3]) const;
    int updates = 0, restStep = 0;
    double restX = 0, restY = 0, restTurn = 0;
    double meanX = 0, meanY = 0, meanTurn = 0;
    std::vector<double> past;  // (x, y, turn) of the last kMean updates, a ring
};

/// A world of 1024 x 512 (gravity 0.1, two iterations, world friction 1, grid on)
/// holding one body dropped from `drop` units above its floor, in the middle (a box
/// stack starts 2 units above it: dropped, it falls apart).
class RestScene {
public:
    RestScene(RestBody body, RestFloor floor, float drop = 60);
    /// The same with the body of a body file (".smb"), its lowest mass `drop` units
    /// above the floor, in the middle; `loaded` tells whether the file gave a body.
    RestScene(const std::string& bodyFile, RestFloor floor, float drop = 60);
    ~RestScene();
    RestScene(const RestScene&) = delete;
    RestScene& operator=(const RestScene&) = delete;

    void Step();
    const RestWatch& Watch() const { return *watch; }

    static constexpr float kWidth = 1024, kHeight = 512;
    /// The zone floor's top.
    static constexpr float kZoneTop = 400;

    std::unique_ptr<TBody> body;
    TAdvBodyPtr fileBody;
    TZonePtr zone;
    bool loaded = true;

private:
    void World(RestFloor floor);
    std::unique_ptr<RestWatch> watch;
};

/// How a resting body moved: the centre and the turn averaged over steps
/// [400, 1400) and over [2400, 3400) of a RestScene, and how far the averages
/// lie apart (centre: the distance; turn: degrees).
/// Besides, what the testbed's rest scene shows: the step the body came to rest at
/// (0: never) and the farthest its centre moved and turned from there in the run.
struct RestDrift {
    double drift = 0, turn = 0;
    int restStep = 0;
    double sinceRest = 0, turnSinceRest = 0;
    bool loaded = true;  // a body file gave a body
};

/// Runs a RestScene for 3,400 steps with the given solver and threads.
RestDrift MeasureRest(RestBody body, RestFloor floor, int solver, int threads);
RestDrift MeasureRest(const std::string& bodyFile, RestFloor floor, int solver, int threads);

}  // namespace sm::scenes
