#pragma once
// The testbed's debug views: what the library holds, drawn through its view
// transform over the scene.
#include <vector>

#include "scene.h"

namespace testbed {

/// Which views are on.
struct Views {
    bool masses = true;
    bool constraints = true;
    bool grid = false;
    bool quadtrees = false;
    bool events = false;
    bool overlay = true;
    bool help = false;
};

/// A collision event as the events view keeps it: where, what kind, how strong,
/// and how many steps ago.
struct EventMark {
    float x, y, force;
    int kind;
    int age;
};

/// Steps an event's mark stays on screen, fading.
constexpr int kMarkSteps = 40;

/// The zones (always), the grid's cells with the occupied ones shaded, and the
/// zones' quadtrees, under the bodies.
void DrawBackViews(const Views& views, const Scene& scene);
/// The constraints, masses (the dragged one highlighted), the rigs (always, over
/// their masses) and event marks, over the bodies.
void DrawFrontViews(const Views& views, const std::vector<EventMark>& marks,
                    const sm::TMass* dragged);
/// The mark of the last step nearest the screen point within a few pixels, or null.
const EventMark* MarkAt(const std::vector<EventMark>& marks, float sx, float sy);
/// The name of an event kind ("mass-mass", ...).
const char* KindName(int kind);

}  // namespace testbed
