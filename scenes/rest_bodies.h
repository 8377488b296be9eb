#pragma once
// Bodies at rest: a scene shared by the tests, the benchmarks and the testbed. A
// body dropped onto flat ground comes to rest and should stay there, whatever order
// its constraints were assigned in; the watch measures how far it drifts and turns.
#include <memory>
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
/// it, summed step by step: call Update after every step.
class RestWatch {
public:
    explicit RestWatch(std::vector<TMassPtr> masses);
    void Update();
    double X() const { return x; }
    double Y() const { return y; }
    /// Degrees turned since the watch began, positive from +x toward +y.
    double Turn() const { return turn; }
    const std::vector<TMassPtr>& Masses() const { return ms; }

private:
    void Centre(double& cx, double& cy) const;
    std::vector<TMassPtr> ms;
    std::vector<double> angle;  // each mass's angle about the centre at the last Update
    double x = 0, y = 0, turn = 0;
};

/// A world of 1024 x 512 (gravity 0.1, two iterations, world friction 1, grid on)
/// holding one body dropped from `drop` units above its floor, in the middle (a box
/// stack starts 2 units above it: dropped, it falls apart).
class RestScene {
public:
    RestScene(RestBody body, RestFloor floor, float drop = 60);
    ~RestScene();
    RestScene(const RestScene&) = delete;
    RestScene& operator=(const RestScene&) = delete;

    void Step();
    const RestWatch& Watch() const { return *watch; }

    static constexpr float kWidth = 1024, kHeight = 512;
    /// The zone floor's top.
    static constexpr float kZoneTop = 400;

    std::unique_ptr<TBody> body;
    TZonePtr zone;

private:
    std::unique_ptr<RestWatch> watch;
};

/// How a resting body moved: the centre and the turn averaged over steps
/// [400, 1400) and over [2400, 3400) of a RestScene, and how far the averages
/// lie apart (centre: the distance; turn: degrees).
struct RestDrift {
    double drift = 0, turn = 0;
};

/// Runs a RestScene for 3,400 steps with the current library settings of solver and
/// threads applied to its world.
RestDrift MeasureRest(RestBody body, RestFloor floor, int solver, int threads);

}  // namespace sm::scenes
