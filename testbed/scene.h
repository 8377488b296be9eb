#pragma once
// The testbed's scenes: each shows one thing the library does. A scene lives in a
// file of its own: a class over Scene, overriding what it does besides being stepped
// and drawn by the testbed, and one line beside it that registers it (a
// SceneRegistrar), so that the testbed finds it without knowing its name.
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

struct FrameInput;

/// Modifier keys held at a key's press.
enum KeyMods { MOD_CTRL = 1, MOD_SHIFT = 2, MOD_ALT = 4 };

/// A running scene: what it keeps between steps, and what it does with the keys, the
/// mouse and the panel. The world itself is the library's current world, made anew
/// by every create.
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
    /// The scene draws the queries itself (the testbed's queries view is then off).
    bool drawsQueries = false;
    /// The right button is the scene's (the testbed pans with the middle one only).
    bool ownsRightButton = false;
    /// A line the scene shows under the overlay (what its last key did).
    std::string status;

    /// A point the view keeps centred on while the scene runs (the blob's camera);
    /// false for a still view.
    virtual bool Focus(float& x, float& y) const {
        (void)x, (void)y;
        return false;
    }
    /// Runs before every world step: the scene's own motion.
    virtual void Step() {}
    /// Draws what the testbed's views do not show.
    virtual void Draw() {}
    /// A key pressed, with the modifiers held at that moment (KeyMods); one call per
    /// press, in the order they came. True to restart the scene (settings changed).
    virtual bool Keyboard(int key, int mods, SceneSettings& settings) {
        (void)key, (void)mods, (void)settings;
        return false;
    }
    /// Once a frame while the scene has the keys: what held keys do.
    virtual void HeldKeys() {}
    /// The mouse at world point (wx, wy), reach in world units; true when the scene
    /// took it (the testbed's drag and pan then leave it alone).
    virtual bool Mouse(const FrameInput& in, float wx, float wy, float reach) {
        (void)in, (void)wx, (void)wy, (void)reach;
        return false;
    }
    /// The title of the scene's own tab of the panel, or null for none; its
    /// contents are DrawControls's.
    virtual const char* ControlsTab() const { return nullptr; }
    virtual void DrawControls() {}
    /// Loads a body or zone file into the running scene; false when the scene does
    /// not take files (the testbed then opens the file in the scene that does).
    virtual bool Load(const std::string& path) {
        (void)path;
        return false;
    }
};

/// The screen around the scene's view: the panel on the right, the overlay's lines
/// along the top.
constexpr int kPanelWidth = 300, kOverlayHeight = 98;

/// A scene as the testbed lists it. create builds a fresh world and returns null
/// (with settings.error) when it cannot.
struct SceneDef {
    int order;          // its place in the list, and so its number key (1, 2, ...)
    const char* name;   // for --scene
    const char* title;  // one line: what the scene shows
    const char* help;   // its own keys
    std::unique_ptr<Scene> (*create)(SceneSettings& settings);
    /// What --load and the panel's files do with it.
    enum Files { NO_FILES, TAKES_FILES, OPENS_FILES };
    /// TAKES_FILES: --load may start it with a file (settings.loadPath);
    /// OPENS_FILES: besides, a file opens in it when no scene takes it.
    Files files = NO_FILES;
};

/// Registers a scene with the testbed: one line beside the scene's class,
///     const SceneRegistrar kRegistered({8, "rain", "...", "...", Create});
/// The definition is copied; the list stays in the order of the definitions' order.
class SceneRegistrar {
public:
    explicit SceneRegistrar(const SceneDef& def);
};

/// Every scene, in the order of their number keys (1, 2, ...).
const std::vector<const SceneDef*>& SceneTable();
/// The scene of that name, or null.
const SceneDef* FindScene(const std::string& name);
/// The scene a file opens in when the running one does not take it (null if none).
const SceneDef* FileScene();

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

}  // namespace testbed
