#pragma once
// The editor scene: zones and bodies made with the mouse and the panel.
#include <string>

#include "editor.h"
#include "scene.h"
#include "testbed.h"

namespace testbed {

struct EditorScene : Scene {
    Editor editor;
    enum Tool { ZONE, MASSES, CONSTRAINTS, HULL };
    int tool = ZONE;
    MassDoc massTemplate;  // what a click places
    RigDoc rigTemplate;
    int dragVertex = -1, dragMass = -1;
    int selMass = -1, selCon = -1;
    int linkFrom = -1;  // the first mass of a constraint being made
    bool held = false;  // a slider of the panel changed a value and is still held
    char zoneFile[256] = "zone.smz";
    char bodyFile[256] = "body.smb";
};

/// The editor's tools under the mouse at world point (wx, wy), reach in world units.
/// False when the mouse is the testbed's (while the body runs).
bool EditorMouse(EditorScene& scene, const FrameInput& in, float wx, float wy, float reach);
/// The editor's part of the panel.
void EditorPanel(EditorScene& scene);
/// Loads a body or zone file into the editor, saying what came of it.
void EditorLoad(EditorScene& scene, const std::string& path);

}  // namespace testbed
