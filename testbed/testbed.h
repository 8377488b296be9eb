#pragma once
// The testbed program: a scene at a time, stepped and drawn, with the mouse and keys;
// or run headless for a number of steps.
#include <memory>
#include <string>
#include <vector>

#include "scene.h"
#include "views.h"

namespace testbed {

/// The overlay's figures: the last step's counts, and the mean step time.
struct Figures {
    int steps = 0;          // world steps since the scene started
    double stepMs = 0;      // mean time of TPhysics::Update over those steps
    double lastStepMs = 0;  // time of the last one
    /// The last frame's other parts: the scene and views drawn, the panel laid out
    /// and drawn.
    double drawMs = 0, panelMs = 0;
    /// The step's phases as the library times them, the mean of the last steps
    /// (up to kProfileSteps); solver: the one that ran the last of them.
    sm::TStepProfile phases;
    int profiled = 0;  // steps in that mean
    int masses = 0, constraints = 0;
    int awake = 0;  // active masses not asleep
    /// Touching pairs the last step resolved, by kind (each pair's event in the queue).
    int massContacts = 0, zoneContacts = 0, boxContacts = 0;
    int events = 0;  // every event in the queue after the last step
    int Contacts() const { return massContacts + zoneContacts + boxContacts; }
};

/// Steps the panel's profile of the phases is the mean of.
constexpr int kProfileSteps = 30;

/// The command line.
struct Options {
    std::string scene;       // --scene NAME
    std::string load;        // --load FILE
    int steps = -1;          // --steps N: headless, prints the figures
    std::string screenshot;  // --screenshot FILE.png: after the steps
};

/// Reads the command line into options: -1 to go on, else the exit code (0 after
/// --help; 2, with one line on stderr, for a command line that cannot work).
int ParseOptions(int argc, char** argv, Options& options);

/// How the world is stepped.
enum class StepMode { Exact, Batched };

class Gui;

/// A key pressed, with the modifiers (KeyMods) held at that moment.
struct KeyPress {
    int key;
    int mods;
};

/// The input as the scene gets it in a frame: nothing of the mouse that the panel
/// takes, and the keys pressed, in order.
struct FrameInput {
    int leftHits = 0, rightHits = 0;
    bool leftDown = false, rightDown = false, middleDown = false;
    int wheel = 0;
    int x = 0, y = 0;  // the mouse, in window pixels
    bool keys = true;  // false while the panel takes the keys (a text field)
    std::vector<KeyPress> presses;
};

/// One scene running, and everything the testbed keeps around it.
class Testbed {
public:
    explicit Testbed(SceneSettings settings = {});
    ~Testbed();

    /// Starts the scene in a fresh world; false (with Error()) when it cannot be made.
    bool Start(const SceneDef& def);
    bool Restart() { return Start(*def_); }
    /// The scene's step, the mouse spring, one world step and the events' figures.
    void Step();
    /// The keys pressed since the last call (the frame's, with the panel), each in
    /// turn to the testbed and the scene; false once the program should end (Escape).
    bool Keys();
    /// The mouse: picking and dragging a mass (or the editor's tools), panning, and
    /// zooming about the cursor with the wheel.
    void Mouse();
    /// Draws a whole frame (without presenting it).
    void Draw();
    /// One frame of the program: the panel takes its input first, then the keys,
    /// the mouse, a step unless paused, and the drawing. False once it should end.
    bool Frame();
    /// Starts the panel (render: draw it with OpenGL; without, it is laid out only).
    void StartGui(bool render);

    /// The world's settings, as the panel shows and changes them.
    void SetIterations(int n);
    int Iterations() const;
    float Zoom() const { return zoom_; }
    /// The line of settings the overlay shows (also printed when it changes).
    std::string SettingsLine() const;
    /// Switches to scene k of the table (the first when it cannot be made); false
    /// when no scene could.
    bool Switch(const SceneDef& def);
    /// Loads a body or zone file into the running scene when it takes files, else
    /// into the scene that opens them.
    bool LoadFile(const std::string& path);

    const Figures& figures() const { return figures_; }
    const SceneDef& def() const { return *def_; }
    Scene& scene() { return *scene_; }
    const std::string& Error() const { return settings_.error; }
    bool paused = false;
    Views views;
    /// Whether every active mass has a finite position.
    static bool AllFinite();
    /// One line of the figures, as --steps prints it, with the state hash of the
    /// active masses (the scenes library's), to hold two runs or builds to the same bits.
    std::string FiguresLine() const;

private:
    void ApplyView();
    void DrawPanel();
    void EchoSettings();
    void ZoomAt(int steps, float sx, float sy);
    void CollectEvents();
    void MeanProfile();
    void DrawOverlay();
    void Drop();
    void TakeKeys();

    SceneSettings settings_;
    const SceneDef* def_ = nullptr;
    std::unique_ptr<Scene> scene_;
    Figures figures_;
    double stepMsTotal_ = 0;
    std::vector<EventMark> marks_;
    // The last steps' profiles, a ring of kProfileSteps from profileNext_.
    std::vector<sm::TStepProfile> profiles_;
    size_t profileNext_ = 0;
    StepMode mode_ = StepMode::Exact;
    int threads_ = 0;  // of the batched step; 0: as many as the machine has cores
    bool sleep_ = false, continuous_ = false;  // the World tab's checkboxes
    float viewX_ = 0, viewY_ = 0, zoom_ = 1;
    // The mass held by the mouse, and where it was picked up.
    sm::TMassPtr dragged_;
    float pickX_ = 0, pickY_ = 0;
    bool panning_ = false;
    int panX_ = 0, panY_ = 0;
    FrameInput in_;
    std::unique_ptr<Gui> gui_;
    std::string echoed_;     // the settings line last printed
    int heldMods_ = 0;       // the modifiers, as the key events without a panel left them
    std::string fileError_;  // why the last file of the panel did not load
    char loadPath_[512] = {};
    const Scene* tabFor_ = nullptr;  // the scene whose own tab the panel opened
};

/// The program: parses the command line and runs. Returns the exit code.
int TestbedMain(int argc, char** argv);

}  // namespace testbed
