/* The C interface of SpryMesh, a position-based (Verlet) 2D physics library.
 *
 * Valid C99 and C++. Link libsprymesh_c (CMake: find_package(SpryMesh COMPONENTS c),
 * target SpryMesh::sprymesh_c; pkg-config: sprymesh_c). It needs no C++ header and
 * exports nothing but the sm_ functions below.
 *
 * Every function of the procedural interface is here as sm_<Name>, declared below
 * with its types: sm_PhysicsCreate(width, height, gravityY, gravityX, iterations),
 * sm_MassCreate(x, y, mass, radius, friction, group), sm_MassGetX(mass), ... They are
 * written by tools/gen_interface.py from the library's one table of signatures
 * (sprymesh/procedural_table.h, which explains each parameter and result code), so
 * they cannot drift from the C++ functions. Beside them: start-up, handles, errors,
 * versions, memory buffers and hooks.
 *
 * Handles. Objects are opaque handles (sm_Mass*, sm_Constraint*, ...). A handle
 * holds one reference on its object, which lives while any handle or the library
 * itself refers to it; sm_<Kind>Release(h) drops the handle. Every function that
 * returns an object returns a new handle, or NULL for none, which the caller
 * releases. Releasing a handle twice or using a released one is the caller's fault.
 * NULL is always safe: the function does nothing and returns 0 or NULL. So is a
 * handle of the wrong kind (a mass where a zone is asked for): the function refuses
 * it without touching either object, returns 0 or NULL, and sm_LastError() names the
 * argument and the kind it got. A handle given to a callback is the library's, valid
 * during the call: sm_<Kind>Retain makes one to keep.
 *
 * Errors. Nothing is thrown across this interface. A call that fails returns its
 * documented failure value (NULL, -1 or 0) and leaves a message, read by
 * sm_LastError() on the same thread; every call clears it first (but sm_LastError,
 * sm_Version, sm_AbiVersion and sm_BufferRelease, which leave it). The string
 * sm_LastError() returns is the library's: it stays valid and unchanged until the
 * next sm_ call on the same thread (copy it to keep it longer).
 *
 * Threads. The library is single-threaded by design: one world per process, used
 * from one thread at a time (the batched step's own worker threads aside, which the
 * library starts and joins inside sm_PhysicsUpdate). A call that enters while
 * another thread is inside a call is refused: it does nothing, returns 0 or NULL,
 * and sm_LastError() says "called from two threads at once". A callback may call
 * back into the interface on its own thread.
 *
 * Strings go in as UTF-8 (NULL taken as ""); a string result is copied into the
 * caller's buffer (cut to size - 1 bytes and terminated when size > 0) and the
 * function returns its full length, as snprintf does. A list result (events,
 * constraints, values) is the full count; its first max items are written to out.
 */
#ifndef SPRYMESH_C_H
#define SPRYMESH_C_H

#include <stddef.h>

#include "sprymesh/sprymesh_version.h"

/** The version of this interface's binary contract; sm_AbiVersion() is the
 *  library's, and the two must agree. */
#define SM_ABI_VERSION 1

#if defined(SM_BUILDING_C_LIBRARY) && defined(__GNUC__)
#define SM_API __attribute__((visibility("default")))
#else
#define SM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Handles. */
typedef struct sm_Mass sm_Mass;
typedef struct sm_Constraint sm_Constraint;
typedef struct sm_Body sm_Body;
typedef struct sm_AdvBody sm_AdvBody;
typedef struct sm_Rig sm_Rig;
typedef struct sm_Zone sm_Zone;
typedef struct sm_ColEvent sm_ColEvent;
typedef struct sm_Image sm_Image;
typedef struct sm_QuadTree sm_QuadTree;

/* Callbacks: each receives the library's handle, valid during the call, and the
 * user pointer given with it. */
typedef int (*sm_MassFn)(sm_Mass* mass, void* user);
typedef int (*sm_ConstraintFn)(sm_Constraint* constraint, void* user);
typedef int (*sm_ZoneFn)(sm_Zone* zone, void* user);
typedef int (*sm_AdvBodyFn)(sm_AdvBody* body, void* user);
/** A zone's collision response: the zone, the mass, the push-out direction and depth. */
typedef int (*sm_ZoneResponseFn)(sm_Zone* zone, sm_Mass* mass, float nx, float ny, float depth,
                                 void* user);
/** A collision-event hook: non-zero posts the event, 0 drops it. */
typedef int (*sm_ColEventHookFn)(sm_ColEvent* event, void* user);

/** One answer of a query (sm_PhysicsRayCast, sm_PhysicsQueryPoint, ...). Filled by a
 *  query, mass and zone are new handles (NULL for none) which the caller releases;
 *  in a hit given to a callback they are the library's, valid during the call. */
typedef struct sm_QueryHit {
    sm_Mass* mass;  /* the mass hit, or NULL */
    sm_Zone* zone;  /* the zone hit, or NULL */
    int edge;       /* the zone's edge (vertex edge to edge + 1), or -1 */
    float x, y;     /* the point on the surface hit or nearest */
    float nx, ny;   /* the unit surface normal there */
    float fraction; /* ray casts: where along the ray, 0 at the start, 1 at the end */
    float distance; /* point queries: from the point to the surface, negative inside */
} sm_QueryHit;
/** A hit of sm_PhysicsRayCastAll: returns the fraction to clip the ray to (0 stops,
 *  1 goes on, the hit's own fraction keeps only closer hits). */
typedef float (*sm_RayCastFn)(const sm_QueryHit* hit, void* user);
/** A hit of sm_PhysicsQueryBox: returns 0 to stop. */
typedef int (*sm_QueryBoxFn)(const sm_QueryHit* hit, void* user);

/* Constants, as in the C++ classes. */
enum {
    SM_HOST_BACKEND_SDL_GL = 0, /* needs the window library; without it no window opens */
    SM_HOST_BACKEND_HEADLESS = 1
};
enum { SM_SOLVER_EXACT = 0, SM_SOLVER_BATCHED = 1 };
/* The step's phases, for sm_PhysicsGetPhaseTime (milliseconds of the last step while
 * sm_PhysicsSetProfiling(1)): as TStepProfile::Phase. */
enum { SM_PHASE_INTEGRATE = 0, SM_PHASE_PAIRS = 1, SM_PHASE_COLOUR = 2, SM_PHASE_CONSTRAINTS = 3,
       SM_PHASE_CONTACTS = 4, SM_PHASE_ZONES = 5, SM_PHASE_EVENTS = 6, SM_PHASE_WRITE_BACK = 7,
       SM_PHASE_TOTAL = 8 };
enum { SM_ZONE_LINE = 0, SM_ZONE_LOOP = 1, SM_ZONE_FILL = 2, SM_ZONE_HOLE = 3 };
enum { SM_MASS_CUSTOM = -1, SM_MASS_MASS = 1, SM_MASS_ZONE = 2, SM_MASS_BOUNDS = 3,
       SM_CON_BREAK = 4 };
enum { SM_MODE_DISCARD = 0, SM_MODE_UPDATE = 1, SM_MODE_REPLACE = 2 };
enum { SM_BLEND_MASK = 1, SM_BLEND_SOLID = 2, SM_BLEND_ALPHA = 3, SM_BLEND_LIGHT = 4,
       SM_BLEND_SHADE = 5 };

/* --- Start-up, versions, errors ------------------------------------------ */
/** Starts the host services once with a backend (SM_HOST_BACKEND_...); returns 0. */
SM_API int sm_HostStart(int backend);
/** Starts the library once (the host with its default backend if not yet); returns 0. */
SM_API int sm_LibraryStart(void);
/** The library's version, "major.minor.patch" (SM_VERSION of the build). */
SM_API const char* sm_Version(void);
/** The library's SM_ABI_VERSION. */
SM_API int sm_AbiVersion(void);
/** The message of the last failed call on this thread, "" when it succeeded; valid
 *  until the next sm_ call on this thread. */
SM_API const char* sm_LastError(void);

/* --- Handles --------------------------------------------------------------- */
/** Drops the handle (NULL is ignored; a handle of another kind is refused, kept). */
SM_API void sm_MassRelease(sm_Mass* mass);
SM_API void sm_ConstraintRelease(sm_Constraint* constraint);
SM_API void sm_BodyRelease(sm_Body* body);
SM_API void sm_AdvBodyRelease(sm_AdvBody* body);
SM_API void sm_RigRelease(sm_Rig* rig);
SM_API void sm_ZoneRelease(sm_Zone* zone);
SM_API void sm_ColEventRelease(sm_ColEvent* event);
SM_API void sm_ImageRelease(sm_Image* image);
SM_API void sm_QuadTreeRelease(sm_QuadTree* tree);
/** A second handle on the same object (NULL for NULL). */
SM_API sm_Mass* sm_MassRetain(sm_Mass* mass);
SM_API sm_Constraint* sm_ConstraintRetain(sm_Constraint* constraint);
SM_API sm_Body* sm_BodyRetain(sm_Body* body);
SM_API sm_AdvBody* sm_AdvBodyRetain(sm_AdvBody* body);
SM_API sm_Rig* sm_RigRetain(sm_Rig* rig);
SM_API sm_Zone* sm_ZoneRetain(sm_Zone* zone);
SM_API sm_ColEvent* sm_ColEventRetain(sm_ColEvent* event);
SM_API sm_Image* sm_ImageRetain(sm_Image* image);
/** 1 when the two handles refer to the same object (NULL equals NULL). */
SM_API int sm_SameObject(const void* a, const void* b);
/** The advanced body as a body (for sm_ConstraintAssign and the sm_Body functions). */
SM_API sm_Body* sm_AdvBodyAsBody(sm_AdvBody* body);

/* --- Images, quadtrees, memory buffers, hooks ------------------------------ */
/** Loads a PNG (flags: -1 default, or IMAGE_... bits); NULL when nothing loads. */
SM_API sm_Image* sm_ImageLoad(const char* path, int flags);
/** An image of one frame from width * height RGBA pixels, rows top down. */
SM_API sm_Image* sm_ImageCreate(int width, int height, const unsigned char* rgba);
/** The image's width in pixels. */
SM_API int sm_ImageGetWidth(sm_Image* image);
/** The image's height in pixels. */
SM_API int sm_ImageGetHeight(sm_Image* image);
/** The zone's quadtree (brought up to date first); NULL when it has none. */
SM_API sm_QuadTree* sm_ZoneGetQuadTree(sm_Zone* zone);
/** The tree's cell and its number of children; 0. */
SM_API int sm_QuadTreeGetCell(sm_QuadTree* tree, float* x, float* y, float* w, float* h,
                              int* children);
/** Reads a body file from memory: a new registered body (activated when activate is
 *  not 0), or NULL. */
SM_API sm_AdvBody* sm_AdvBodyLoadMemory(const void* data, size_t size, int activate);
/** Writes the body file, images inside, into a new buffer (*data, *size; release it
 *  with sm_BufferRelease); 0, or -1 when nothing was written. */
SM_API int sm_AdvBodySaveMemory(sm_AdvBody* body, void** data, size_t* size);
/** Reads a zone file from memory: a new active zone, or NULL. */
SM_API sm_Zone* sm_ZoneLoadMemory(const void* data, size_t size, int flags);
/** Writes the zone file, image inside, into a new buffer; 0, or -1. */
SM_API int sm_ZoneSaveMemory(sm_Zone* zone, void** data, size_t* size);
/** Frees a buffer made by a ...SaveMemory function (NULL is ignored). */
SM_API void sm_BufferRelease(void* data);
/** Runs fn on every collision event before it is posted; returns the hook's
 *  number for sm_ColEventRemoveHook. A step with a hook runs in the exact order. */
SM_API int sm_ColEventAddHook(sm_ColEventHookFn fn, void* user);
/** Removes a hook added by sm_ColEventAddHook; returns 0. */
SM_API int sm_ColEventRemoveHook(int hook);

/* --- The procedural interface --------------------------------------------- */
/* Every function of the table, by class word, in the order of its rows. */
/* --- Generated by tools/gen_interface.py from sprymesh/procedural_table.h: edit the table --- */

/* World (TPhysics) */
/// Makes a new current world with its box (0, 0)-(width, height); vertical gravity comes first.
SM_API int sm_PhysicsCreate(float width, float height, float gravityY, float gravityX,
                            int iterations);
/// Frees the current world; its objects stay while something holds them.
SM_API int sm_PhysicsFree(void);
/// Sets gravity, a displacement per step added to every free mass.
SM_API int sm_PhysicsSetGravity(float x, float y);
/// Sets the constraint and contact passes of each step.
SM_API int sm_PhysicsSetIterations(int n);
/// Sets the world box (corners in any order).
SM_API int sm_PhysicsSetBounds(float x1, float y1, float x2, float y2);
/// The world box's corners.
SM_API int sm_PhysicsGetBounds(float* minX, float* minY, float* maxX, float* maxY);
/// Sets the box's friction (clamped to 0 ... 1).
SM_API int sm_PhysicsSetFriction(float friction);
/// Mass pairs through the spatial grid (non-zero) or all pairs tested (0).
SM_API int sm_PhysicsUseShiftedGrid(int flag);
/// Sets the grid's cells per axis (clamped to 8 ... 128).
SM_API int sm_PhysicsSetGridSize(int n);
/// Runs one simulation step.
SM_API int sm_PhysicsUpdate(void);
/// Chooses the step's solver: SOLVER_EXACT (the default) or SOLVER_BATCHED.
SM_API int sm_PhysicsSetSolver(int solver);
/// The current world's solver.
SM_API int sm_PhysicsGetSolver(void);
/// Threads of the batched solver, the calling one included (1 to 64).
SM_API int sm_PhysicsSetThreads(int n);
/// Threads of the batched solver.
SM_API int sm_PhysicsGetThreads(void);
/// Turns the timing of the step's phases on (non-zero) or off.
SM_API int sm_PhysicsSetProfiling(int on);
/// 1 while the step's phases are timed, else 0.
SM_API int sm_PhysicsGetProfiling(void);
/// Turns continuous collision on (non-zero) or off (the default).
SM_API int sm_PhysicsSetContinuous(int on);
/// 1 while continuous collision is on, else 0.
SM_API int sm_PhysicsGetContinuous(void);
/// Milliseconds of one phase of the last step while profiling (0 otherwise).
SM_API float sm_PhysicsGetPhaseTime(int phase);
/// Lets still islands of masses sleep (non-zero; off by default); off wakes every mass.
SM_API int sm_PhysicsSetSleep(int on);
/// 1 while still islands may sleep, else 0.
SM_API int sm_PhysicsGetSleep(void);
/// Sets the speed (units a step) under which a mass counts as still.
SM_API int sm_PhysicsSetSleepSpeed(float unitsPerStep);
/// The speed under which a mass counts as still.
SM_API float sm_PhysicsGetSleepSpeed(void);
/// Sets the steps an island must stay still before it sleeps.
SM_API int sm_PhysicsSetSleepSteps(int steps);
/// The steps an island must stay still before it sleeps.
SM_API int sm_PhysicsGetSleepSteps(void);
/// The number of active masses that are awake.
SM_API int sm_PhysicsAwakeMassCount(void);
/// Sets the world point drawn at the screen's origin.
SM_API int sm_PhysicsSetDrawCoords(float x, float y);
/// Sets the view's zoom (1: one unit a pixel).
SM_API int sm_PhysicsSetDrawZoom(float zoom);
/// Sets the view's rotation in degrees.
SM_API int sm_PhysicsSetDrawRotation(float degrees);
/// Recomputes the view transform from its settings.
SM_API int sm_PhysicsUpdateTransform(void);
/// The screen x of the world point (x, y).
SM_API float sm_PhysicsScreenX(float x, float y);
/// The screen y of the world point (x, y).
SM_API float sm_PhysicsScreenY(float x, float y);
/// The world x of the screen point (sx, sy).
SM_API float sm_PhysicsSimX(float sx, float sy);
/// The world y of the screen point (sx, sy).
SM_API float sm_PhysicsSimY(float sx, float sy);
/// The world x under the mouse.
SM_API float sm_PhysicsMouseX(void);
/// The world y under the mouse.
SM_API float sm_PhysicsMouseY(void);
/// Draws a frame of the image at the world point (x, y) through the view.
SM_API int sm_PhysicsDrawImage(sm_Image* image, float x, float y, int frame);
/// Draws the polygon xy, offset by (x, y), through the view.
SM_API int sm_PhysicsDrawPoly(const float* xy, int count, float x, float y);
/// Draws a line between two world points through the view.
SM_API int sm_PhysicsDrawLine(float x1, float y1, float x2, float y2);
/// Draws an oval in the world box (x, y, w, h) through the view.
SM_API int sm_PhysicsDrawOval(float x, float y, float w, float h);
/// Draws a rectangle in world units through the view.
SM_API int sm_PhysicsDrawRect(float x, float y, float w, float h);

/* queries (query.h) */
/// The closest hit of a ray (radius > 0: a moving circle), skipping group: 1 with hit filled, or 0.
SM_API int sm_PhysicsRayCast(float x1, float y1, float x2, float y2, float radius, int group,
                             sm_QueryHit* hit);
/// Every hit of the ray, once each; fn returns the fraction to clip to. The number of hits.
SM_API int sm_PhysicsRayCastAll(float x1, float y1, float x2, float y2, float radius, int group,
                                sm_RayCastFn fn, void* user);
/// The nearest mass or zone surface within maxDistance: 1 with hit filled, or 0.
SM_API int sm_PhysicsQueryPoint(float x, float y, float maxDistance, int group, sm_QueryHit* hit);
/// Every mass and zone overlapping the box; fn returns 0 to stop. The number reported.
SM_API int sm_PhysicsQueryBox(float x1, float y1, float x2, float y2, int group, sm_QueryBoxFn fn,
                              void* user);

/* Masses (TMass) */
/// A new inactive mass at rest at (x, y); group -1 takes an automatic group.
SM_API sm_Mass* sm_MassCreate(float x, float y, float mass, float radius, float friction,
                              int group);
/// The number of active masses.
SM_API int sm_MassCountActive(void);
/// Calls fn for every active mass in slot order.
SM_API int sm_MassApplyToActive(sm_MassFn fn, void* user);
/// A new inactive mass with the same settings and state.
SM_API sm_Mass* sm_MassCopy(sm_Mass* mass);
/// Sets the mass's name.
SM_API int sm_MassSetName(sm_Mass* mass, const char* name);
/// The mass's name.
SM_API size_t sm_MassGetName(sm_Mass* mass, char* buf, size_t size);
/// Moves the mass by (dx, dy); the shift becomes velocity.
SM_API int sm_MassMove(sm_Mass* mass, float dx, float dy);
/// Shifts the mass and its previous position by (dx, dy); velocity kept.
SM_API int sm_MassTranslate(sm_Mass* mass, float dx, float dy);
/// Puts the mass at (x, y) at rest.
SM_API int sm_MassPosition(sm_Mass* mass, float x, float y);
/// The mass's x.
SM_API float sm_MassGetPositionX(sm_Mass* mass);
/// The mass's y.
SM_API float sm_MassGetPositionY(sm_Mass* mass);
/// The mass's position.
SM_API int sm_MassGetPosition(sm_Mass* mass, float* x, float* y);
/// The mass's x.
SM_API float sm_MassGetX(sm_Mass* mass);
/// The mass's y.
SM_API float sm_MassGetY(sm_Mass* mass);
/// Sets the mass's mass.
SM_API int sm_MassSetMass(sm_Mass* mass, float m);
/// The mass's mass.
SM_API float sm_MassGetMass(sm_Mass* mass);
/// Sets the mass's radius.
SM_API int sm_MassSetRadius(sm_Mass* mass, float r);
/// The mass's radius.
SM_API float sm_MassGetRadius(sm_Mass* mass);
/// Sets the mass's friction (clamped to 0 ... 1).
SM_API int sm_MassSetFriction(sm_Mass* mass, float f);
/// The mass's friction.
SM_API float sm_MassGetFriction(sm_Mass* mass);
/// Freezes the mass: the step no longer moves it.
SM_API int sm_MassFreeze(sm_Mass* mass);
/// Lets the step move the mass again.
SM_API int sm_MassThaw(sm_Mass* mass);
/// 1 when the mass is frozen, else 0.
SM_API int sm_MassIsFrozen(sm_Mass* mass);
/// 1 when the mass's island sleeps, else 0.
SM_API int sm_MassIsAsleep(sm_Mass* mass);
/// Wakes the mass's island.
SM_API int sm_MassWake(sm_Mass* mass);
/// Sets the mass's velocity, a displacement per step.
SM_API int sm_MassSetVelocity(sm_Mass* mass, float vx, float vy);
/// Adds to the mass's velocity.
SM_API int sm_MassAddVelocity(sm_Mass* mass, float vx, float vy);
/// The mass's velocity along x.
SM_API float sm_MassGetVelocityX(sm_Mass* mass);
/// The mass's velocity along y.
SM_API float sm_MassGetVelocityY(sm_Mass* mass);
/// The mass's velocity along x.
SM_API float sm_MassGetVX(sm_Mass* mass);
/// The mass's velocity along y.
SM_API float sm_MassGetVY(sm_Mass* mass);
/// The mass's speed.
SM_API float sm_MassGetVelocity(sm_Mass* mass);
/// The mass's collision group.
SM_API int sm_MassGetColGroup(sm_Mass* mass);
/// Sets the mass's collision group (-1: a fresh automatic one).
SM_API int sm_MassSetColGroup(sm_Mass* mass, int group);
/// 1 when the mass takes part in the simulation, else 0.
SM_API int sm_MassIsActive(sm_Mass* mass);
/// The mass's slot in the active-mass table, or -1.
SM_API int sm_MassGetIndex(sm_Mass* mass);
/// The advanced body that owns the mass, or none.
SM_API sm_AdvBody* sm_MassGetAdvBody(sm_Mass* mass);
/// Draws the mass as a circle through the view.
SM_API int sm_MassDraw(sm_Mass* mass);

/* Constraints (TConstraint) */
/// A new unassigned constraint (none without two masses); restLength <= 0: their distance.
SM_API sm_Constraint* sm_ConstraintCreate(sm_Mass* m1, sm_Mass* m2, float restLength,
                                          float stiffness);
/// The number of active constraints.
SM_API int sm_ConstraintCountActive(void);
/// Calls fn for every active constraint in slot order.
SM_API int sm_ConstraintApplyToActive(sm_ConstraintFn fn, void* user);
/// Sets the constraint's name.
SM_API int sm_ConstraintSetName(sm_Constraint* constraint, const char* name);
/// The constraint's name.
SM_API size_t sm_ConstraintGetName(sm_Constraint* constraint, char* buf, size_t size);
/// Puts the constraint, and with it its masses, into the world through body.
SM_API int sm_ConstraintAssign(sm_Constraint* constraint, sm_Body* body);
/// Takes the constraint out of the world if body put it there.
SM_API int sm_ConstraintFree(sm_Constraint* constraint, sm_Body* body);
/// The constraint's first mass.
SM_API sm_Mass* sm_ConstraintGetMass1(sm_Constraint* constraint);
/// The constraint's second mass.
SM_API sm_Mass* sm_ConstraintGetMass2(sm_Constraint* constraint);
/// Sets the constraint's rest length.
SM_API int sm_ConstraintSetRestLength(sm_Constraint* constraint, float length);
/// The constraint's rest length.
SM_API float sm_ConstraintGetRestLength(sm_Constraint* constraint);
/// Sets the constraint's stiffness (clamped to 0 ... 1).
SM_API int sm_ConstraintSetStiffness(sm_Constraint* constraint, float s);
/// The constraint's stiffness.
SM_API float sm_ConstraintGetStiffness(sm_Constraint* constraint);
/// The constraint's angle in degrees, from its first mass to its second.
SM_API float sm_ConstraintGetAngle(sm_Constraint* constraint);
/// The distance between the constraint's masses.
SM_API float sm_ConstraintGetLength(sm_Constraint* constraint);
/// The constraint's length over its rest length.
SM_API float sm_ConstraintGetStress(sm_Constraint* constraint);
/// Sets the damping of the masses' motion along the constraint.
SM_API int sm_ConstraintSetDamping(sm_Constraint* constraint, float d);
/// The constraint's damping.
SM_API float sm_ConstraintGetDamping(sm_Constraint* constraint);
/// Sets the stress past which the constraint breaks (0: never).
SM_API int sm_ConstraintSetBreakStress(sm_Constraint* constraint, float s);
/// The constraint's break stress.
SM_API float sm_ConstraintGetBreakStress(sm_Constraint* constraint);
/// 1 when the constraint is in the world, else 0.
SM_API int sm_ConstraintIsActive(sm_Constraint* constraint);
/// The constraint's slot in the active-constraint table, or -1.
SM_API int sm_ConstraintGetIndex(sm_Constraint* constraint);
/// The advanced body that owns the constraint, or none.
SM_API sm_AdvBody* sm_ConstraintGetAdvBody(sm_Constraint* constraint);
/// Draws the constraint as a line through the view.
SM_API int sm_ConstraintDraw(sm_Constraint* constraint);

/* Bodies (TBody) */
/// A new body named "Body" with no constraints.
SM_API sm_Body* sm_BodyCreate(void);
/// Sets the body's name.
SM_API int sm_BodySetName(sm_Body* body, const char* name);
/// The body's name.
SM_API size_t sm_BodyGetName(sm_Body* body, char* buf, size_t size);
/// The constraints the body put into the world.
SM_API int sm_BodyGetConstraints(sm_Body* body, sm_Constraint** out, int max);
/// Takes every constraint of the body out of the world, as BodyClear.
SM_API int sm_BodyFree(sm_Body* body);
/// Takes every constraint of the body out of the world and empties its list.
SM_API int sm_BodyClear(sm_Body* body);

/* Advanced bodies (TAdvBody) */
/// A new empty advanced body, registered.
SM_API sm_AdvBody* sm_AdvBodyCreate(void);
/// Reads a body file: a new registered body (activated when activate is not 0), or none.
SM_API sm_AdvBody* sm_AdvBodyLoad(const char* source, int activate);
/// Why the last body load on this thread failed, or "".
SM_API size_t sm_AdvBodyLastLoadError(char* buf, size_t size);
/// The number of advanced bodies not yet freed.
SM_API int sm_AdvBodyCountAll(void);
/// Calls fn for every registered advanced body.
SM_API int sm_AdvBodyApplyToAll(sm_AdvBodyFn fn, void* user);
/// Writes the body file (backup: keep a .bak; inside: images in the file): 0, or -1.
SM_API int sm_AdvBodySave(sm_AdvBody* body, const char* destination, int backup, int inside);
/// A new registered copy of the body (activated when activate is not 0).
SM_API sm_AdvBody* sm_AdvBodyCopy(sm_AdvBody* body, int activate);
/// Packs the slots of all four families.
SM_API int sm_AdvBodyCleanIndex(sm_AdvBody* body);
/// Puts every member constraint, and with them their masses, into the world.
SM_API int sm_AdvBodyActivate(sm_AdvBody* body);
/// Takes every member constraint out of the world.
SM_API int sm_AdvBodyDeActivate(sm_AdvBody* body);
/// Removes every member, takes them out of the world and leaves the registry.
SM_API int sm_AdvBodyFree(sm_AdvBody* body);
/// Sets the gas outline, mass slots in order: 1 when set, 0 when cleared (under 3 slots), -1 when a slot holds no mass.
SM_API int sm_AdvBodySetHull(sm_AdvBody* body, const int* slots, int count);
/// The gas outline's mass slots.
SM_API int sm_AdvBodyGetHull(sm_AdvBody* body, int* out, int max);
/// Sets the gas pressure (0: none); the present area becomes the rest area.
SM_API int sm_AdvBodySetPressure(sm_AdvBody* body, float p);
/// The gas pressure.
SM_API float sm_AdvBodyGetPressure(sm_AdvBody* body);
/// The area inside the gas outline now.
SM_API float sm_AdvBodyGetHullArea(sm_AdvBody* body);
/// Sets the area the gas pushes toward.
SM_API int sm_AdvBodySetRestArea(sm_AdvBody* body, float area);
/// The area the gas pushes toward.
SM_API float sm_AdvBodyGetRestArea(sm_AdvBody* body);
/// Draws the body's rigs in slot order.
SM_API int sm_AdvBodyDraw(sm_AdvBody* body);
/// Moves every unfrozen member mass by (dx, dy); the shift becomes velocity.
SM_API int sm_AdvBodyMove(sm_AdvBody* body, float dx, float dy);
/// Shifts every member mass and its previous position; velocities kept.
SM_API int sm_AdvBodyTranslate(sm_AdvBody* body, float dx, float dy);
/// Puts the reference mass at (x, y) and the others at their offsets, at rest.
SM_API int sm_AdvBodyPosition(sm_AdvBody* body, float x, float y);
/// The reference mass's position.
SM_API int sm_AdvBodyGetPosition(sm_AdvBody* body, float* x, float* y);
/// The reference mass's x.
SM_API float sm_AdvBodyGetX(sm_AdvBody* body);
/// The reference mass's y.
SM_API float sm_AdvBodyGetY(sm_AdvBody* body);
/// Turns the body about its reference mass to the rotation angle, at rest.
SM_API int sm_AdvBodyRotate(sm_AdvBody* body, float angle);
/// The reference constraint's angle in degrees.
SM_API float sm_AdvBodyGetRotation(sm_AdvBody* body);
/// Turns the body by angle with Move: it starts to spin.
SM_API int sm_AdvBodySpin(sm_AdvBody* body, float angle);
/// Turns the body by angle with Translate: velocities kept.
SM_API int sm_AdvBodyTurn(sm_AdvBody* body, float angle);
/// Freezes every member mass.
SM_API int sm_AdvBodyFreeze(sm_AdvBody* body);
/// Thaws every member mass.
SM_API int sm_AdvBodyThaw(sm_AdvBody* body);
/// The last step's events between the body's masses and other's.
SM_API int sm_AdvBodyCollideAdvBody(sm_AdvBody* body, sm_AdvBody* other, sm_ColEvent** out,
                                    int max);
/// The last step's events between the body's masses and the zone.
SM_API int sm_AdvBodyCollideZone(sm_AdvBody* body, sm_Zone* zone, sm_ColEvent** out, int max);
/// The last step's events between the body's masses and the world box.
SM_API int sm_AdvBodyCollideBounds(sm_AdvBody* body, sm_ColEvent** out, int max);

/* its masses */
/// A new mass in the next slot; its index.
SM_API int sm_AdvBodyMassAdd(sm_AdvBody* body, float x, float y, float mass, float radius,
                             float friction, int colGroup);
/// Empties mass slot i, first removing the rigs and constraints that use it.
SM_API int sm_AdvBodyMassRemove(sm_AdvBody* body, int i);
/// The number of mass slots.
SM_API int sm_AdvBodyMassMaxIndex(sm_AdvBody* body);
/// Exchanges mass slots a and b.
SM_API int sm_AdvBodyMassSwapIndex(sm_AdvBody* body, int a, int b);
/// Packs the filled mass slots down.
SM_API int sm_AdvBodyMassCleanIndex(sm_AdvBody* body);
/// 1 when mass slot i is filled, else 0.
SM_API int sm_AdvBodyMassExists(sm_AdvBody* body, int i);
/// The mass in slot i, or none.
SM_API sm_Mass* sm_AdvBodyMassGet(sm_AdvBody* body, int i);
/// As MassSetName, for the mass in slot i.
SM_API int sm_AdvBodyMassSetName(sm_AdvBody* body, int i, const char* name);
/// As MassGetName, for the mass in slot i.
SM_API size_t sm_AdvBodyMassGetName(sm_AdvBody* body, int i, char* buf, size_t size);
/// As MassMove, for the mass in slot i.
SM_API int sm_AdvBodyMassMove(sm_AdvBody* body, int i, float dx, float dy);
/// As MassTranslate, for the mass in slot i.
SM_API int sm_AdvBodyMassTranslate(sm_AdvBody* body, int i, float dx, float dy);
/// As MassPosition, for the mass in slot i.
SM_API int sm_AdvBodyMassPosition(sm_AdvBody* body, int i, float x, float y);
/// As MassGetPositionX, for the mass in slot i.
SM_API float sm_AdvBodyMassGetPositionX(sm_AdvBody* body, int i);
/// As MassGetPositionY, for the mass in slot i.
SM_API float sm_AdvBodyMassGetPositionY(sm_AdvBody* body, int i);
/// As MassGetPosition, for the mass in slot i.
SM_API int sm_AdvBodyMassGetPosition(sm_AdvBody* body, int i, float* x, float* y);
/// As MassGetX, for the mass in slot i.
SM_API float sm_AdvBodyMassGetX(sm_AdvBody* body, int i);
/// As MassGetY, for the mass in slot i.
SM_API float sm_AdvBodyMassGetY(sm_AdvBody* body, int i);
/// As MassSetMass, for the mass in slot i.
SM_API int sm_AdvBodyMassSetMass(sm_AdvBody* body, int i, float m);
/// As MassGetMass, for the mass in slot i.
SM_API float sm_AdvBodyMassGetMass(sm_AdvBody* body, int i);
/// As MassSetRadius, for the mass in slot i.
SM_API int sm_AdvBodyMassSetRadius(sm_AdvBody* body, int i, float r);
/// As MassGetRadius, for the mass in slot i.
SM_API float sm_AdvBodyMassGetRadius(sm_AdvBody* body, int i);
/// As MassSetFriction, for the mass in slot i.
SM_API int sm_AdvBodyMassSetFriction(sm_AdvBody* body, int i, float f);
/// As MassGetFriction, for the mass in slot i.
SM_API float sm_AdvBodyMassGetFriction(sm_AdvBody* body, int i);
/// As MassFreeze, for the mass in slot i.
SM_API int sm_AdvBodyMassFreeze(sm_AdvBody* body, int i);
/// As MassThaw, for the mass in slot i.
SM_API int sm_AdvBodyMassThaw(sm_AdvBody* body, int i);
/// As MassIsFrozen, for the mass in slot i.
SM_API int sm_AdvBodyMassIsFrozen(sm_AdvBody* body, int i);
/// As MassSetVelocity, for the mass in slot i.
SM_API int sm_AdvBodyMassSetVelocity(sm_AdvBody* body, int i, float vx, float vy);
/// As MassAddVelocity, for the mass in slot i.
SM_API int sm_AdvBodyMassAddVelocity(sm_AdvBody* body, int i, float vx, float vy);
/// As MassGetVelocityX, for the mass in slot i.
SM_API float sm_AdvBodyMassGetVelocityX(sm_AdvBody* body, int i);
/// As MassGetVelocityY, for the mass in slot i.
SM_API float sm_AdvBodyMassGetVelocityY(sm_AdvBody* body, int i);
/// As MassGetVX, for the mass in slot i.
SM_API float sm_AdvBodyMassGetVX(sm_AdvBody* body, int i);
/// As MassGetVY, for the mass in slot i.
SM_API float sm_AdvBodyMassGetVY(sm_AdvBody* body, int i);
/// As MassGetVelocity, for the mass in slot i.
SM_API float sm_AdvBodyMassGetVelocity(sm_AdvBody* body, int i);
/// As MassGetColGroup, for the mass in slot i.
SM_API int sm_AdvBodyMassGetColGroup(sm_AdvBody* body, int i);
/// As MassSetColGroup, for the mass in slot i.
SM_API int sm_AdvBodyMassSetColGroup(sm_AdvBody* body, int i, int group);
/// As MassIsActive, for the mass in slot i.
SM_API int sm_AdvBodyMassIsActive(sm_AdvBody* body, int i);
/// As MassDraw, for the mass in slot i.
SM_API int sm_AdvBodyMassDraw(sm_AdvBody* body, int i);
/// Draws every member mass.
SM_API int sm_AdvBodyMassDrawAll(sm_AdvBody* body);

/* its constraints */
/// A new constraint between mass slots m1 and m2 in the next slot: its index, or -1.
SM_API int sm_AdvBodyConAdd(sm_AdvBody* body, int m1, int m2, float restLength, float stiffness);
/// A constraint at present length between every pair of member masses.
SM_API int sm_AdvBodyConAddAll(sm_AdvBody* body, float stiffness);
/// Empties constraint slot i and frees the constraint from the world.
SM_API int sm_AdvBodyConRemove(sm_AdvBody* body, int i);
/// The number of constraint slots.
SM_API int sm_AdvBodyConMaxIndex(sm_AdvBody* body);
/// Exchanges constraint slots a and b.
SM_API int sm_AdvBodyConSwapIndex(sm_AdvBody* body, int a, int b);
/// Packs the filled constraint slots down.
SM_API int sm_AdvBodyConCleanIndex(sm_AdvBody* body);
/// 1 when constraint slot i is filled, else 0.
SM_API int sm_AdvBodyConExists(sm_AdvBody* body, int i);
/// The constraint in slot i, or none.
SM_API sm_Constraint* sm_AdvBodyConGet(sm_AdvBody* body, int i);
/// As ConstraintSetName, for the constraint in slot i.
SM_API int sm_AdvBodyConSetName(sm_AdvBody* body, int i, const char* name);
/// As ConstraintGetName, for the constraint in slot i.
SM_API size_t sm_AdvBodyConGetName(sm_AdvBody* body, int i, char* buf, size_t size);
/// Puts constraint slot i into the world through this body.
SM_API int sm_AdvBodyConAssign(sm_AdvBody* body, int i);
/// Takes constraint slot i out of the world if this body put it there.
SM_API int sm_AdvBodyConFree(sm_AdvBody* body, int i);
/// The mass slot of constraint i's first mass.
SM_API int sm_AdvBodyConGetMass1(sm_AdvBody* body, int i);
/// The mass slot of constraint i's second mass.
SM_API int sm_AdvBodyConGetMass2(sm_AdvBody* body, int i);
/// As ConstraintSetRestLength, for the constraint in slot i.
SM_API int sm_AdvBodyConSetRestLength(sm_AdvBody* body, int i, float length);
/// As ConstraintGetRestLength, for the constraint in slot i.
SM_API float sm_AdvBodyConGetRestLength(sm_AdvBody* body, int i);
/// As ConstraintSetStiffness, for the constraint in slot i.
SM_API int sm_AdvBodyConSetStiffness(sm_AdvBody* body, int i, float s);
/// As ConstraintGetStiffness, for the constraint in slot i.
SM_API float sm_AdvBodyConGetStiffness(sm_AdvBody* body, int i);
/// As ConstraintGetAngle, for the constraint in slot i.
SM_API float sm_AdvBodyConGetAngle(sm_AdvBody* body, int i);
/// As ConstraintGetLength, for the constraint in slot i.
SM_API float sm_AdvBodyConGetLength(sm_AdvBody* body, int i);
/// As ConstraintGetStress, for the constraint in slot i.
SM_API float sm_AdvBodyConGetStress(sm_AdvBody* body, int i);
/// As ConstraintDraw, for the constraint in slot i.
SM_API int sm_AdvBodyConDraw(sm_AdvBody* body, int i);
/// Draws every member constraint.
SM_API int sm_AdvBodyConDrawAll(sm_AdvBody* body);

/* its rigs */
/// A new rig of image slot image at mass slot mass, turned by con slot con: its index, or -1.
SM_API int sm_AdvBodyRigAdd(sm_AdvBody* body, int image, int mass, int con, float angle);
/// Empties rig slot i.
SM_API int sm_AdvBodyRigRemove(sm_AdvBody* body, int i);
/// The number of rig slots.
SM_API int sm_AdvBodyRigMaxIndex(sm_AdvBody* body);
/// Exchanges rig slots a and b.
SM_API int sm_AdvBodyRigSwapIndex(sm_AdvBody* body, int a, int b);
/// Packs the filled rig slots down.
SM_API int sm_AdvBodyRigCleanIndex(sm_AdvBody* body);
/// 1 when rig slot i is filled, else 0.
SM_API int sm_AdvBodyRigExists(sm_AdvBody* body, int i);
/// The rig in slot i, or none.
SM_API sm_Rig* sm_AdvBodyRigGet(sm_AdvBody* body, int i);
/// As RigSetName, for the rig in slot i.
SM_API int sm_AdvBodyRigSetName(sm_AdvBody* body, int i, const char* name);
/// As RigGetName, for the rig in slot i.
SM_API size_t sm_AdvBodyRigGetName(sm_AdvBody* body, int i, char* buf, size_t size);
/// Sets rig i's image slot.
SM_API int sm_AdvBodyRigSetImage(sm_AdvBody* body, int i, int img);
/// Rig i's image slot.
SM_API int sm_AdvBodyRigGetImage(sm_AdvBody* body, int i);
/// Sets rig i's mass slot.
SM_API int sm_AdvBodyRigSetMass(sm_AdvBody* body, int i, int m);
/// Rig i's mass slot.
SM_API int sm_AdvBodyRigGetMass(sm_AdvBody* body, int i);
/// Sets rig i's constraint slot.
SM_API int sm_AdvBodyRigSetConstraint(sm_AdvBody* body, int i, int c);
/// Rig i's constraint slot.
SM_API int sm_AdvBodyRigGetConstraint(sm_AdvBody* body, int i);
/// As RigSetAngle, for the rig in slot i.
SM_API int sm_AdvBodyRigSetAngle(sm_AdvBody* body, int i, float angle);
/// As RigGetAngle, for the rig in slot i.
SM_API float sm_AdvBodyRigGetAngle(sm_AdvBody* body, int i);
/// As RigSetScale, for the rig in slot i.
SM_API int sm_AdvBodyRigSetScale(sm_AdvBody* body, int i, float sx, float sy);
/// As RigGetScale, for the rig in slot i.
SM_API int sm_AdvBodyRigGetScale(sm_AdvBody* body, int i, float* sx, float* sy);
/// As RigSetColor, for the rig in slot i.
SM_API int sm_AdvBodyRigSetColor(sm_AdvBody* body, int i, int r, int g, int b);
/// As RigGetColor, for the rig in slot i.
SM_API int sm_AdvBodyRigGetColor(sm_AdvBody* body, int i, int* r, int* g, int* b);
/// As RigSetAlpha, for the rig in slot i.
SM_API int sm_AdvBodyRigSetAlpha(sm_AdvBody* body, int i, float a);
/// As RigGetAlpha, for the rig in slot i.
SM_API float sm_AdvBodyRigGetAlpha(sm_AdvBody* body, int i);
/// As RigSetBlend, for the rig in slot i.
SM_API int sm_AdvBodyRigSetBlend(sm_AdvBody* body, int i, int mode);
/// As RigGetBlend, for the rig in slot i.
SM_API int sm_AdvBodyRigGetBlend(sm_AdvBody* body, int i);
/// As RigDraw, for the rig in slot i.
SM_API int sm_AdvBodyRigDraw(sm_AdvBody* body, int i);

/* its images */
/// Adds the image in the next slot: its index, or -1.
SM_API int sm_AdvBodyImageAdd(sm_AdvBody* body, sm_Image* image);
/// Loads a PNG into the next image slot: its index, or -1.
SM_API int sm_AdvBodyImageAddFile(sm_AdvBody* body, const char* source);
/// Empties image slot i.
SM_API int sm_AdvBodyImageRemove(sm_AdvBody* body, int i);
/// The number of image slots.
SM_API int sm_AdvBodyImageMaxIndex(sm_AdvBody* body);
/// Replaces the image in slot i.
SM_API int sm_AdvBodyImageReplace(sm_AdvBody* body, int i, sm_Image* image);
/// Replaces the image in slot i by a PNG loaded from a file.
SM_API int sm_AdvBodyImageReplaceFile(sm_AdvBody* body, int i, const char* source);
/// Exchanges image slots a and b.
SM_API int sm_AdvBodyImageSwapIndex(sm_AdvBody* body, int a, int b);
/// Packs the filled image slots down.
SM_API int sm_AdvBodyImageCleanIndex(sm_AdvBody* body);
/// 1 when image slot i is filled, else 0.
SM_API int sm_AdvBodyImageExists(sm_AdvBody* body, int i);
/// The image in slot i, or none.
SM_API sm_Image* sm_AdvBodyImageGet(sm_AdvBody* body, int i);

/* Rigs (TRig) */
/// A new rig drawing image at mass, turned by con (none: no turning) plus angle.
SM_API sm_Rig* sm_RigCreate(sm_Image* image, sm_Mass* mass, sm_Constraint* con, float angle);
/// Sets the rig's name.
SM_API int sm_RigSetName(sm_Rig* rig, const char* name);
/// The rig's name.
SM_API size_t sm_RigGetName(sm_Rig* rig, char* buf, size_t size);
/// Sets the rig's image.
SM_API int sm_RigSetImage(sm_Rig* rig, sm_Image* img);
/// The rig's image.
SM_API sm_Image* sm_RigGetImage(sm_Rig* rig);
/// Sets the mass the rig is drawn at.
SM_API int sm_RigSetMass(sm_Rig* rig, sm_Mass* m);
/// The mass the rig is drawn at.
SM_API sm_Mass* sm_RigGetMass(sm_Rig* rig);
/// Sets the constraint that turns the rig (none: no turning).
SM_API int sm_RigSetConstraint(sm_Rig* rig, sm_Constraint* c);
/// The constraint that turns the rig.
SM_API sm_Constraint* sm_RigGetConstraint(sm_Rig* rig);
/// Sets the rig's own angle in degrees, added to the constraint's.
SM_API int sm_RigSetAngle(sm_Rig* rig, float a);
/// The rig's own angle.
SM_API float sm_RigGetAngle(sm_Rig* rig);
/// Sets the rig's scale.
SM_API int sm_RigSetScale(sm_Rig* rig, float sx, float sy);
/// The rig's scale.
SM_API int sm_RigGetScale(sm_Rig* rig, float* sx, float* sy);
/// Sets the rig's colour (each clamped to 0 ... 255).
SM_API int sm_RigSetColor(sm_Rig* rig, int r, int g, int b);
/// The rig's colour.
SM_API int sm_RigGetColor(sm_Rig* rig, int* r, int* g, int* b);
/// Sets the rig's alpha (clamped to 0 ... 1).
SM_API int sm_RigSetAlpha(sm_Rig* rig, float a);
/// The rig's alpha.
SM_API float sm_RigGetAlpha(sm_Rig* rig);
/// Sets the rig's blend mode (BLEND_...).
SM_API int sm_RigSetBlend(sm_Rig* rig, int mode);
/// The rig's blend mode.
SM_API int sm_RigGetBlend(sm_Rig* rig);
/// The rig's slot in its advanced body, or -1.
SM_API int sm_RigGetIndex(sm_Rig* rig);
/// The advanced body that owns the rig, or none.
SM_API sm_AdvBody* sm_RigGetAdvBody(sm_Rig* rig);
/// Draws the rig's image at its mass through the view.
SM_API int sm_RigDraw(sm_Rig* rig);

/* Zones (TZone) */
/// A new active zone of the polygon area (x0, y0, x1, y1, ...) and style, or none.
SM_API sm_Zone* sm_ZoneCreate(const float* area, int count, int style, float friction, int colGroup,
                              int qtLevel);
/// Reads a zone file: a new active zone, or none.
SM_API sm_Zone* sm_ZoneLoad(const char* source, int flags);
/// Why the last zone load on this thread failed, or "".
SM_API size_t sm_ZoneLastLoadError(char* buf, size_t size);
/// The number of active zones.
SM_API int sm_ZoneCountActive(void);
/// Calls fn for every active zone in slot order.
SM_API int sm_ZoneApplyToActive(sm_ZoneFn fn, void* user);
/// Writes the zone file (backup: keep a .bak; embed: image in the file): 0, or -1.
SM_API int sm_ZoneSave(sm_Zone* zone, const char* destination, int backup, int embed);
/// A new active copy of the zone.
SM_API sm_Zone* sm_ZoneCopy(sm_Zone* zone);
/// Puts the zone into the world.
SM_API int sm_ZoneActivate(sm_Zone* zone);
/// Takes the zone out of the world.
SM_API int sm_ZoneDeActivate(sm_Zone* zone);
/// Takes the zone out of the world, as ZoneDeActivate.
SM_API int sm_ZoneFree(sm_Zone* zone);
/// Sets the zone's name.
SM_API int sm_ZoneSetName(sm_Zone* zone, const char* name);
/// The zone's name.
SM_API size_t sm_ZoneGetName(sm_Zone* zone, char* buf, size_t size);
/// Sets the zone's friction (clamped to 0 ... 1).
SM_API int sm_ZoneSetFriction(sm_Zone* zone, float f);
/// The zone's friction.
SM_API float sm_ZoneGetFriction(sm_Zone* zone);
/// Sets the zone's style: ZONE_LINE, _LOOP, _FILL or _HOLE.
SM_API int sm_ZoneSetStyle(sm_Zone* zone, int s);
/// The zone's style.
SM_API int sm_ZoneGetStyle(sm_Zone* zone);
/// Puts the zone's offset at (x, y).
SM_API int sm_ZonePosition(sm_Zone* zone, float x, float y);
/// Moves the zone's offset by (dx, dy).
SM_API int sm_ZoneMove(sm_Zone* zone, float dx, float dy);
/// The zone's offset x.
SM_API float sm_ZoneGetPositionX(sm_Zone* zone);
/// The zone's offset y.
SM_API float sm_ZoneGetPositionY(sm_Zone* zone);
/// The zone's offset x.
SM_API float sm_ZoneGetX(sm_Zone* zone);
/// The zone's offset y.
SM_API float sm_ZoneGetY(sm_Zone* zone);
/// Sets the zone's rotation in degrees.
SM_API int sm_ZoneRotate(sm_Zone* zone, float angle);
/// Turns the zone by d degrees.
SM_API int sm_ZoneTurn(sm_Zone* zone, float d);
/// The zone's rotation in degrees.
SM_API float sm_ZoneGetRotation(sm_Zone* zone);
/// Sets the zone's scale.
SM_API int sm_ZoneSetScale(sm_Zone* zone, float sx, float sy);
/// The zone's scale.
SM_API int sm_ZoneGetScale(sm_Zone* zone, float* sx, float* sy);
/// Sets the zone's colour (each clamped to 0 ... 255).
SM_API int sm_ZoneSetColor(sm_Zone* zone, int r, int g, int b);
/// The zone's colour.
SM_API int sm_ZoneGetColor(sm_Zone* zone, int* r, int* g, int* b);
/// Sets the zone's alpha (clamped to 0 ... 1).
SM_API int sm_ZoneSetAlpha(sm_Zone* zone, float a);
/// The zone's alpha.
SM_API float sm_ZoneGetAlpha(sm_Zone* zone);
/// Sets the zone's blend mode (BLEND_...).
SM_API int sm_ZoneSetBlend(sm_Zone* zone, int mode);
/// The zone's blend mode.
SM_API int sm_ZoneGetBlend(sm_Zone* zone);
/// The number of the zone's vertices.
SM_API int sm_ZoneVertCount(sm_Zone* zone);
/// Adds a vertex after the last.
SM_API int sm_ZoneVertAddLast(sm_Zone* zone, float x, float y);
/// Adds a vertex before the first.
SM_API int sm_ZoneVertAddFirst(sm_Zone* zone, float x, float y);
/// Inserts a vertex before vertex i.
SM_API int sm_ZoneVertInsert(sm_Zone* zone, int i, float x, float y);
/// Removes the last vertex.
SM_API int sm_ZoneVertRemoveLast(sm_Zone* zone);
/// Removes the first vertex.
SM_API int sm_ZoneVertRemoveFirst(sm_Zone* zone);
/// Removes vertex i.
SM_API int sm_ZoneVertRemove(sm_Zone* zone, int i);
/// Moves vertex i to (x, y), before placement.
SM_API int sm_ZoneVertPosition(sm_Zone* zone, int i, float x, float y);
/// Vertex i's position, before placement.
SM_API int sm_ZoneVertGetPosition(sm_Zone* zone, int i, float* x, float* y);
/// Vertex i's x, before placement.
SM_API float sm_ZoneVertGetX(sm_Zone* zone, int i);
/// Vertex i's y, before placement.
SM_API float sm_ZoneVertGetY(sm_Zone* zone, int i);
/// Rebuilds the zone's quadtree to the given depth.
SM_API int sm_ZoneCalcQuadTree(sm_Zone* zone, int level);
/// The depth of the zone's quadtree.
SM_API int sm_ZoneGetQTLevel(sm_Zone* zone);
/// The placed polygon (x0, y0, x1, y1, ...).
SM_API int sm_ZoneGetArea(sm_Zone* zone, float* out, int max);
/// Sets the zone's collision group (-1: a fresh automatic one).
SM_API int sm_ZoneSetColGroup(sm_Zone* zone, int g);
/// The zone's collision group.
SM_API int sm_ZoneGetColGroup(sm_Zone* zone);
/// Sets the image drawn in the zone.
SM_API int sm_ZoneImageSet(sm_Zone* zone, sm_Image* img);
/// The image drawn in the zone.
SM_API sm_Image* sm_ZoneImageGet(sm_Zone* zone);
/// Sets the scale of the zone's image.
SM_API int sm_ZoneImageSetScale(sm_Zone* zone, float sx, float sy);
/// The scale of the zone's image.
SM_API int sm_ZoneImageGetScale(sm_Zone* zone, float* sx, float* sy);
/// Draws the zone through the view.
SM_API int sm_ZoneDraw(sm_Zone* zone);
/// Draws the zone's quadtree cells (filled when filled is not 0).
SM_API int sm_ZoneDrawQuadTree(sm_Zone* zone, int filled);
/// Replaces the zone's collision response by fn (none: the default again).
SM_API int sm_ZoneOverrideCollision(sm_Zone* zone, sm_ZoneResponseFn fn, void* user);

/* Collision events (TColEvent) */
/// A new collision event of mass against other (a mass, a zone or none) at (x, y).
SM_API sm_ColEvent* sm_ColEventCreate(sm_Mass* mass, void* other, float x, float y, float force);
/// Sets how a new event meets an existing one of its pair: MODE_DISCARD, _UPDATE or _REPLACE.
SM_API int sm_ColEventSetMode(int mode);
/// Runs the hooks on the event and posts it when they keep it.
SM_API int sm_ColEventEmit(sm_ColEvent* e);
/// Posts the event to the queue in the given mode.
SM_API int sm_ColEventPost(sm_ColEvent* e, int mode);
/// Takes the first event off the queue, or none.
SM_API sm_ColEvent* sm_ColEventPoll(void);
/// The first event of the queue, left on it, or none.
SM_API sm_ColEvent* sm_ColEventPeek(void);
/// The queued event of the pair a, b, or none.
SM_API sm_ColEvent* sm_ColEventSeek(void* a, void* b);
/// Empties the event queue.
SM_API int sm_ColEventFlush(void);
/// The event the hooks are running on, or none.
SM_API sm_ColEvent* sm_ColEventGetCurrent(void);
/// The event's kind: MASS_MASS, MASS_ZONE, MASS_BOUNDS, MASS_CUSTOM or CON_BREAK.
SM_API int sm_ColEventGetID(sm_ColEvent* event);
/// The event's mass.
SM_API sm_Mass* sm_ColEventGetMass1(sm_ColEvent* event);
/// The event's other mass, or none.
SM_API sm_Mass* sm_ColEventGetMass2(sm_ColEvent* event);
/// The event's zone, or none.
SM_API sm_Zone* sm_ColEventGetZone(sm_ColEvent* event);
/// The broken constraint of a CON_BREAK event, or none.
SM_API sm_Constraint* sm_ColEventGetConstraint(sm_ColEvent* event);
/// The event's contact x.
SM_API float sm_ColEventGetX(sm_ColEvent* event);
/// The event's contact y.
SM_API float sm_ColEventGetY(sm_ColEvent* event);
/// The event's force.
SM_API float sm_ColEventGetForce(sm_ColEvent* event);
/* --- End of the generated part --- */

#ifdef __cplusplus
}
#endif

#endif /* SPRYMESH_C_H */
