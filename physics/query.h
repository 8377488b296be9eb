#pragma once
/// Asking the world: ray casts (thin and thick), point and box queries. They read
/// the structures the step uses (the grid's cells, the zones' quadtrees) and never
/// change the world. They are class-level operations of TPhysics, declared there.
///
/// What is hit: every active mass (a circle of its radius; frozen ones too) and every
/// active zone by its style as its collision sees it: LINE its open polyline, LOOP
/// its closed outline, FILL the polygon's inside, HOLE everything outside it. A
/// `group` other than 0 skips the masses and zones of that collision group (the
/// caller's own body). With no current world every query returns 0 and calls nothing;
/// nor does a query that is no number (a ray's end point that is not a finite number,
/// a point or a box corner that is NaN), with the grid on or off. A ray may reach as
/// far as a float goes (start + direction * 1e10 for an endless one): it is tested
/// where it can hit, and a ray gives the same answer, to the bit, with the grid on or
/// off (a mass before a zone met at the same fraction, the lower slot first).
///
/// With the grid on, masses are found through its cells: those along a ray, around a
/// point, under a box. A mass found where the last step or registration left it is
/// still found after a caller moved it through Move, Translate or Position, or gave
/// it another radius through SetRadius; fields written directly are seen after the
/// next step. With the grid off every active mass is tested.
#include "physics.h"

namespace sm {

/// One answer of a query.
struct TQueryHit {
    TMassPtr mass;  ///< the mass hit, or null
    TZonePtr zone;  ///< the zone hit, or null
    /// The zone's edge: vertex edge to edge + 1, the last one back to 0 where the
    /// style closes; -1 for a mass, a box query, or a ray that starts in the solid.
    int edge = -1;
    float x = 0, y = 0;  ///< the point on the surface hit or nearest
    /// The unit surface normal there. Ray casts: toward the ray's start (against the
    /// ray when it starts in the solid). Point queries: out of the solid, so toward
    /// the query point when it lies outside.
    float nx = 0, ny = 0;
    float fraction = 0;  ///< ray casts: where along the ray, 0 at the start, 1 at the end
    float distance = 0;  ///< point queries: from the point to the surface, negative inside
};

}  // namespace sm
