#pragma once
// The testbed's scenes: each shows one thing the library does. A scene lives in a
// file of its own and is registered as data (a SceneDef) in scene_table.cpp.
#include <sprymesh.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace testbed {

/// What a scene is built from; kept across restarts, so that a key can change it
/// and restart the scene.
struct SceneSettings {
    int rings = 100;                        // soft rings: 10, 100 or 1000
    bool ringsFromTop = false;              // soft rings: dropped, else started low
    int ringsIterations = 2;                // soft rings: 2, 4, 8 or 16
    bool rainOnTerrain = false;             // zone rain: the terrain, else the course
    std::string loadPath;                   // the file scene's .smb or .smz file
    std::string savePath = "creature.smb";  // where the creature scene saves (data folder)
    std::string error;                      // why create gave no scene
};

/// A running scene: what it keeps between steps. The world itself is the library's
/// current world, made anew by every create.
class Scene {
public:
    virtual ~Scene() = default;
    /// The grid the scene set up (cells per side, on or off), for the grid view and
    /// its toggle; the library does not report them back.
    int gridSize = 8;
    bool gridOn = false;
    /// The view the scene starts with: the world point at the window's centre, and
    /// the zoom.
    float viewX = 512, viewY = 384, viewZoom = 1;
    /// Views the scene turns on when it starts (events, quadtrees).
    bool showEvents = false;
    bool showQuadTrees = false;
    /// The scene starts on the batched step (the testbed's exact / batched choice is
    /// set to it); otherwise the choice stays as it was.
    bool startBatched = false;
    /// A line the scene shows under the overlay (what its last key did).
    std::string status;
    /// A point the view keeps centred on while the scene runs (the blob's camera);
    /// false for a still view.
    virtual bool Focus(float& x, float& y) const {
        (void)x, (void)y;
        return false;
    }
};

/// The screen around the scene's view: the panel on the right, the overlay's lines
/// along the top.
constexpr int kPanelWidth = 300, kOverlayHeight = 98;

/// A scene as data. create builds a fresh world and returns null (with
/// settings.error) when it cannot; step runs before every world step (the scene's
/// own motion and controls); draw adds what the testbed's views do not show; keys
/// reads the scene's own keys once a frame and returns true to restart the scene.
struct SceneDef {
    const char* name;   // for --scene
    const char* title;  // one line: what the scene shows
    const char* help;   // its own keys
    std::unique_ptr<Scene> (*create)(SceneSettings& settings);
    void (*step)(Scene& scene);
    void (*draw)(Scene& scene);
    bool (*keys)(Scene& scene, SceneSettings& settings);
};

/// Every scene, in the order of their number keys (1, 2, ...).
const std::vector<const SceneDef*>& SceneTable();
/// The scene of that name, or null.
const SceneDef* FindScene(const std::string& name);

// --- Helpers the scenes share ------------------------------------------------

/// The key number of a letter: its capital's character code (A = 65 ... Z = 90).
constexpr int Key(char capital) {
    return capital;
}
/// The key number of function key n (F1 = 112).
constexpr int FKey(int n) {
    return 111 + n;
}

/// A shared vertex array.
sm::FloatArray Floats(std::vector<float> v);
/// A new world of width x height with gravity 0.1 down, the view fitted to it.
void NewWorld(Scene& scene, float width, float height, int iterations);
/// Centres the scene's view on a box of width x height at the origin and zooms it to
/// fit the window beside the panel and under the overlay.
void FitView(Scene& scene, float width, float height);
/// Puts a lone mass into the simulation the way the library activates masses: a
/// slack link to itself (which never pulls), assigned to body.
void Activate(const sm::TMassPtr& mass, sm::TBody& body);
/// A chain of count masses from (x0, y0) to (x1, y1), linked in order; the links
/// are assigned to body. Returns the masses.
std::vector<sm::TMassPtr> Chain(float x0, float y0, float x1, float y1, int count, float mass,
                                float radius, float stiffness, int group, sm::TBody& body);
/// Drops of rain: lone masses let in along a line at a steady rate, each in a
/// collision group of its own so that they collide with one another too; the
/// oldest leaves when there would be more than a limit.
class Rain {
public:
    Rain(float left, float right, float top, int limit, int stepsPerDrop)
        : left_(left), right_(right), top_(top), limit_(limit), every_(stepsPerDrop) {}
    /// Lets in the next drop when it is due.
    void Step();
    int Count() const { return static_cast<int>(drops_.size()); }

private:
    float Next();  // 0..1, the same sequence on every run
    float left_, right_, top_;
    int limit_, every_;
    sm::TBody body_;
    std::deque<sm::TConstraintPtr> drops_;  // each drop's link to itself
    uint32_t seed_ = 12345;
    int steps_ = 0;
};

/// A small picture made here (no media files): a face (kind 0) or a hat (kind 1),
/// masked on black.
sm::Image MakePicture(int kind);

/// Each scene's definition, in its own file.
extern const SceneDef kRingsScene;
extern const SceneDef kZonesScene;
extern const SceneDef kEventsScene;
extern const SceneDef kCreatureScene;
extern const SceneDef kRopeScene;
extern const SceneDef kBlobScene;
extern const SceneDef kFileScene;
extern const SceneDef kRainScene;
extern const SceneDef kRestScene;
extern const SceneDef kQueryScene;
extern const SceneDef kEditorScene;

}  // namespace testbed
