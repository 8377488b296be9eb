#pragma once
/// The level: its size, spawn point, clock and ordered list of objects, and the
/// four kinds of level object (scenery, lifts, bridges, platforms).
#include <list>
#include <memory>
#include <vector>

#include "body.h"
#include "mass.h"
#include "zone.h"

namespace orb {

/// Collision groups of the level objects and the blob.
enum { GROUP_BLOB = 2, GROUP_SCENERY = 10, GROUP_LIFT = 20, GROUP_PLATFORM = 30 };

/// The base of every level object; its operations do nothing.
class TLevelObj : public sm::Object {
public:
    virtual int Reset() { return 0; }
    virtual int Update() { return 0; }
    virtual int Draw() { return 0; }
};
using TLevelObjPtr = std::shared_ptr<TLevelObj>;

class TLevel : public sm::Object {
public:
    int width = 0, height = 0;
    int spawnX = 0, spawnY = 0;
    /// The objects in the order of their creation, which is also the order of
    /// updating and drawing.
    std::list<TLevelObjPtr> objList;
    /// The millisecond clock read at the start of the last Update; 0 before the first.
    int gameTime = 0;

    virtual int Reset();
    /// Stores the clock, then updates every object in list order.
    virtual int Update();
    virtual int Draw();
};

/// A static polygon zone (group 10), dark cyan with a black edge.
class TScenery : public TLevelObj {
public:
    sm::TZonePtr zone;

    /// area: interleaved x, y in world coordinates. Appends itself to the level.
    static std::shared_ptr<TScenery> Create(const std::vector<float>& area);
    int Draw() override;
};

/// A polygon zone (group 20) that bobs up and down about (posX, posY); orange.
class TLift : public TLevelObj {
public:
    sm::TZonePtr zone;
    float posX = 0, posY = 0;
    /// Degrees of phase per millisecond of the level's clock; negative reverses.
    float rate = 0;
    /// Amplitude in world units.
    float range = 0;
    /// 0: sine, otherwise cosine.
    int style = 0;

    /// area: interleaved x, y relative to the lift's position. Appends itself to the level.
    static std::shared_ptr<TLift> Create(const std::vector<float>& area, float x, float y,
                                         float rate, float range, int style);
    int Update() override;
    int Draw() override;
};

/// A chain of n heavy balls 40 apart, the two ends frozen.
class TBridge : public TLevelObj {
public:
    sm::TBodyPtr body;
    std::vector<sm::TMassPtr> mass;

    static std::shared_ptr<TBridge> Create(float x, float y, int n);
    int Draw() override;
};

/// A row of n frozen balls 20 apart (group 30) that slides to and fro about
/// (posX, posY), drawn as one orange bar.
class TPlatform : public TLevelObj {
public:
    sm::TBodyPtr body;
    std::vector<sm::TMassPtr> mass;
    float posX = 0, posY = 0;
    float rate = 0;
    float range = 0;
    int style = 0;
    /// Set to 0 at creation and otherwise unused.
    float oldX = 0;

    static std::shared_ptr<TPlatform> Create(float x, float y, int n, float rate, float range,
                                             int style);
    int Update() override;
    int Draw() override;
};

/// The wave of a moving object at the level's clock: sin (style 0) or cos of
/// gameTime * rate degrees.
float LevelWave(int gameTime, float rate, int style);

}  // namespace orb
