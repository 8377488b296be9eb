/* The C interface of SpryMesh, a position-based (Verlet) 2D physics library.
 *
 * Valid C99 and C++. Link libsprymesh_c (CMake: find_package(SpryMesh COMPONENTS c),
 * target SpryMesh::sprymesh_c; pkg-config: sprymesh_c). It needs no C++ header and
 * exports nothing but the sm_ functions below.
 *
 * Every function of the procedural interface is here as sm_<Name>, made from the
 * same table of signatures (sprymesh/procedural_table.h, where each row and its
 * types are explained): sm_PhysicsCreate(width, height, gravityY, gravityX,
 * iterations), sm_MassCreate(x, y, mass, radius, friction, group), sm_MassGetX(mass),
 * ... Beside them: start-up, handles, errors, versions, memory buffers and hooks.
 *
 * Handles. Objects are opaque handles (sm_Mass*, sm_Constraint*, ...). A handle
 * holds one reference on its object, which lives while any handle or the library
 * itself refers to it; sm_<Kind>Release(h) drops the handle. Every function that
 * returns an object returns a new handle, or NULL for none, which the caller
 * releases. Releasing a handle twice or using a released one is the caller's fault;
 * NULL is always safe: the function does nothing and returns 0 or NULL. A handle
 * given to a callback is the library's, valid during the call: sm_<Kind>Retain
 * makes one to keep.
 *
 * Errors. Nothing is thrown across this interface. A call that fails returns its
 * documented failure value (NULL, -1 or 0) and leaves a message, read by
 * sm_LastError() on the same thread; every call from the table clears it first.
 *
 * Strings go in as UTF-8 (NULL taken as ""); a string result is copied into the
 * caller's buffer (cut to size - 1 bytes and terminated when size > 0) and the
 * function returns its full length, as snprintf does.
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
/** The message of the last failed call on this thread, "" when it succeeded. */
SM_API const char* sm_LastError(void);

/* --- Handles --------------------------------------------------------------- */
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
SM_API int sm_ImageGetWidth(sm_Image* image);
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

/* --- The procedural interface, from its table ------------------------------- */
/* The C form of each type code of the table. */
#define SMC_T_float(n) float n
#define SMC_T_int(n) int n
#define SMC_T_string(n) const char* n
#define SMC_T_path(n) const char* n
#define SMC_T_float_out(n) float* n
#define SMC_T_int_out(n) int* n
#define SMC_T_Mass(n) sm_Mass* n
#define SMC_T_Constraint(n) sm_Constraint* n
#define SMC_T_Body(n) sm_Body* n
#define SMC_T_AdvBody(n) sm_AdvBody* n
#define SMC_T_Rig(n) sm_Rig* n
#define SMC_T_Zone(n) sm_Zone* n
#define SMC_T_ColEvent(n) sm_ColEvent* n
#define SMC_T_Image(n) sm_Image* n
#define SMC_T_BodyRef(n) sm_Body* n
#define SMC_T_Object(n) void* n
#define SMC_T_floats(n) const float* n, int count
#define SMC_T_Area(n) const float* n, int count
#define SMC_T_MassFn(n) sm_MassFn n, void* user
#define SMC_T_ConstraintFn(n) sm_ConstraintFn n, void* user
#define SMC_T_ZoneFn(n) sm_ZoneFn n, void* user
#define SMC_T_AdvBodyFn(n) sm_AdvBodyFn n, void* user
#define SMC_T_Response(n) sm_ZoneResponseFn n, void* user
#define SMC_T_ints(n) const int* n, int count
#define SMC_T_Hit(n) sm_QueryHit* n
#define SMC_T_RayFn(n) sm_RayCastFn n, void* user
#define SMC_T_BoxFn(n) sm_QueryBoxFn n, void* user
#define SMC_DECL(t, n) SMC_T_##t(n)

/* Each result code's C type, and the parameters it adds at the end. */
#define SMC_R_zero int
#define SMC_R_int int
#define SMC_R_float float
#define SMC_R_string size_t
#define SMC_R_status int
#define SMC_R_index int
#define SMC_R_World int
#define SMC_R_Mass sm_Mass*
#define SMC_R_Constraint sm_Constraint*
#define SMC_R_Body sm_Body*
#define SMC_R_AdvBody sm_AdvBody*
#define SMC_R_Rig sm_Rig*
#define SMC_R_Zone sm_Zone*
#define SMC_R_ColEvent sm_ColEvent*
#define SMC_R_Image sm_Image*
#define SMC_R_AdvBodyOrFail sm_AdvBody*
#define SMC_R_ZoneOrFail sm_Zone*
#define SMC_R_EventList int
#define SMC_R_ConstraintList int
#define SMC_R_FloatList int
#define SMC_R_IntList int
#define SMC_X_zero
#define SMC_X_int
#define SMC_X_float
#define SMC_X_string , char* buf, size_t size
#define SMC_X_status
#define SMC_X_index
#define SMC_X_World
#define SMC_X_Mass
#define SMC_X_Constraint
#define SMC_X_Body
#define SMC_X_AdvBody
#define SMC_X_Rig
#define SMC_X_Zone
#define SMC_X_ColEvent
#define SMC_X_Image
#define SMC_X_AdvBodyOrFail
#define SMC_X_ZoneOrFail
#define SMC_X_EventList , sm_ColEvent** out, int max
#define SMC_X_ConstraintList , sm_Constraint** out, int max
#define SMC_X_FloatList , float* out, int max
#define SMC_X_IntList , int* out, int max

/* The object parameter of each class word's per-object functions. */
#define SMC_SELF_Mass sm_Mass* mass
#define SMC_SELF_Constraint sm_Constraint* constraint
#define SMC_SELF_Body sm_Body* body
#define SMC_SELF_AdvBody sm_AdvBody* body
#define SMC_SELF_Rig sm_Rig* rig
#define SMC_SELF_Zone sm_Zone* zone
#define SMC_SELF_ColEvent sm_ColEvent* event

/* A class-level operation's list: with no parameters before a result's out-buffer,
 * that buffer alone (SMC_X0_), else void. */
#define SMC_PARAMS_S(R, N, P) SMC_PARAMS_S_##N(R, P)
#define SMC_PARAMS_S_0(R, P) (SMC_X0_##R)
#define SMC_PARAMS_S_1(R, P) (SM_LIST(SMC_DECL, 1, P) SMC_X_##R)
#define SMC_PARAMS_S_2(R, P) (SM_LIST(SMC_DECL, 2, P) SMC_X_##R)
#define SMC_PARAMS_S_3(R, P) (SM_LIST(SMC_DECL, 3, P) SMC_X_##R)
#define SMC_PARAMS_S_4(R, P) (SM_LIST(SMC_DECL, 4, P) SMC_X_##R)
#define SMC_PARAMS_S_5(R, P) (SM_LIST(SMC_DECL, 5, P) SMC_X_##R)
#define SMC_PARAMS_S_6(R, P) (SM_LIST(SMC_DECL, 6, P) SMC_X_##R)
#define SMC_PARAMS_S_7(R, P) (SM_LIST(SMC_DECL, 7, P) SMC_X_##R)
#define SMC_PARAMS_S_8(R, P) (SM_LIST(SMC_DECL, 8, P) SMC_X_##R)
#define SMC_X0_zero void
#define SMC_X0_int void
#define SMC_X0_float void
#define SMC_X0_string char* buf, size_t size
#define SMC_X0_status void
#define SMC_X0_index void
#define SMC_X0_World void
#define SMC_X0_Mass void
#define SMC_X0_Constraint void
#define SMC_X0_Body void
#define SMC_X0_AdvBody void
#define SMC_X0_Rig void
#define SMC_X0_Zone void
#define SMC_X0_ColEvent void
#define SMC_X0_Image void
#define SMC_X0_AdvBodyOrFail void
#define SMC_X0_ZoneOrFail void
#define SMC_X0_EventList sm_ColEvent** out, int max
#define SMC_X0_ConstraintList sm_Constraint** out, int max
#define SMC_X0_FloatList float* out, int max
#define SMC_X0_IntList int* out, int max
#define SMC_PARAMS_O(W, R, N, P) (SMC_SELF_##W SM_COMMA_##N SM_LIST(SMC_DECL, N, P) SMC_X_##R)

#define SM_S(W, Op, R, N, P) SM_API SMC_R_##R sm_##W##Op SMC_PARAMS_S(R, N, P);
#define SM_O_AS(W, CName, Op, R, N, P) SM_API SMC_R_##R sm_##W##CName SMC_PARAMS_O(W, R, N, P);
#define SM_O(W, Op, R, N, P) SM_O_AS(W, Op, Op, R, N, P)
#define SM_NEW(W) SM_API sm_##W* sm_##W##Create(void);
#include "sprymesh/procedural_table.h"
#undef SM_S
#undef SM_O
#undef SM_O_AS
#undef SM_NEW

#ifdef __cplusplus
}
#endif

#endif /* SPRYMESH_C_H */
