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
    bool queries = false;  // a ray to the mouse and the surface nearest it, in any scene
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

// --- The queries drawn (the query scene's, and the queries view in any scene) ---

/// A cross of half-size size at (x, y), world units.
void DrawCross(float x, float y, float size);
/// A circle's outline of radius r around (x, y).
void DrawCircle(float x, float y, float r);
/// The ray (radius 0) or thick ray from (x1, y1) to (x2, y2): bright up to its first
/// hit, with the hit point and the normal there (and the circle where a thick ray
/// stops), dim beyond it or all the way when it hits nothing.
void DrawQueryRay(float x1, float y1, float x2, float y2, float radius);
/// The surface nearest (x, y) within reach, joined to it by a line: true with its hit.
bool DrawNearest(float x, float y, float reach, sm::TQueryHit& hit);
/// The queries view: a ray from the view's centre (cx, cy) to the mouse, and the
/// surface nearest the mouse.
void DrawQueryView(float cx, float cy);

}  // namespace testbed
