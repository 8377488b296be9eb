/* The one table of the procedural interface: every function with its full signature.
 *
 * The C++ free functions (procedural.h, namespace sm) and the C interface
 * (<sprymesh_c.h>, sm_<Name>) are both made from these rows, so their names,
 * parameters and results cannot drift apart. The file is read by the C and C++
 * preprocessors alike; it has no include guard on purpose: each reader defines the
 * row macros and the type codes below, includes it, and undefines them again.
 * tools/gen_interface.py reads it too: it writes the C interface's declarations
 * (sprymesh_c.h) and definitions (sprymesh_c_table.inc), each function with the
 * one-line /// comment above its row.
 *
 * Adding a function: add its row, with its /// line, where its class's operations
 * are, then run
 *
 *   python3 tools/gen_interface.py
 *
 * and commit what it writes (the test capi_interface_current fails until then).
 *
 * A row is one of
 *
 *   SM_S(Word, Op, Result, N, (type, name, ...))   a class-level operation, T<Word>::Op
 *   SM_O(Word, Op, Result, N, (type, name, ...))   a per-object operation, object->Op;
 *                                                  the object comes first
 *   SM_O_AS(Word, CName, Op, Result, N, (...))     as SM_O, for a C++ overload: the C
 *                                                  name is sm_<Word><CName>
 *   SM_NEW(Word)                                   <Word>Create(): a new T<Word>
 *
 * Word is the class word (Physics, Mass, Constraint, Body, AdvBody, Rig, Zone,
 * ColEvent); the C++ function is <Word><Op>, the C one sm_<Word><Op>. N counts the
 * parameters after the object (0 to 8); the list pairs a type code with a name.
 *
 * Parameter types:        C++                              C
 *   float, int            float, int                       float, int
 *   string                const std::string&               const char* (UTF-8, NULL = "")
 *   path                  const StreamSource&              const char* path
 *   float_out, int_out    float&, int&                     float*, int* (NULL allowed)
 *   Mass, Constraint,     const TMassPtr&, ...             sm_Mass*, ... (a handle)
 *   Body, AdvBody, Rig,
 *   Zone, ColEvent, Image
 *   BodyRef               TBody&                           sm_Body*
 *   Object                const ObjectPtr&                 void* (any handle, or NULL)
 *   floats                const std::vector<float>&        const float* xy, int count
 *   Area                  const FloatArray&                const float* xy, int count
 *   MassFn, ConstraintFn, const std::function<int(const    int (*fn)(sm_Mass*, void* user),
 *   ZoneFn, AdvBodyFn       TMassPtr&)>&, ...                void* user
 *   Response              ZoneResponse                     int (*fn)(sm_Zone*, sm_Mass*,
 *                                                            float nx, float ny, float depth,
 *                                                            void* user), void* user
 *   ints                  const std::vector<int>&          const int* n, int count
 *   Hit                   TQueryHit&                       sm_QueryHit* (NULL allowed); its
 *                                                          mass and zone become new handles
 *                                                          (NULL for none), the caller's
 *   RayFn                 const std::function<float(       float (*fn)(const sm_QueryHit*,
 *                           const TQueryHit&)>&              void* user), void* user
 *   BoxFn                 const std::function<int(         int (*fn)(const sm_QueryHit*,
 *                           const TQueryHit&)>&              void* user), void* user
 *                         (a hit given to a callback holds the library's handles, valid
 *                         during the call)
 * Results:
 *   zero                  int, always 0 (the operation acts, sets, or answers
 *                         through out-parameters)
 *   int, float            the operation's result
 *   string                std::string                      size_t: the length; the text is
 *                                                          copied into char* buf, size_t size
 *   status                int: 0 done, -1 nothing done     the same; -1 sets sm_LastError()
 *   index                 int: an index, -1 for none       the same; -1 sets sm_LastError()
 *   World                 TPhysicsPtr                      int: 1 when a world was made
 *   Mass, Constraint, ... the object (null for none)       a new handle (NULL for none)
 *   AdvBodyOrFail,        TAdvBodyPtr, TZonePtr            a new handle; NULL sets
 *   ZoneOrFail                                             sm_LastError()
 *   EventList             TColEventList                    int: the number of events; the
 *                                                          first max as new handles in
 *                                                          sm_ColEvent** out, int max
 *   ConstraintList        std::list<TConstraintPtr>        the same with sm_Constraint**
 *   FloatList             FloatArray                       int: the number of values; the
 *                                                          first max in float* out, int max
 *   IntList               std::vector<int>                 the same with int* out
 *
 * Every function is safe with a null object: it does nothing and returns 0, an empty
 * string or null. A new parameter or result type is a new code, defined in
 * procedural.h and in tools/gen_interface.py (PARAMS, RESULTS).
 */

/* Helpers of the readers: a parameter list expanded one pair at a time. */
#ifndef SM_PROCEDURAL_TABLE_HELPERS
#define SM_PROCEDURAL_TABLE_HELPERS
#define SM_UNPAREN(...) __VA_ARGS__
#define SM_APPLY(m, args) m args
/* SM_LIST(M, N, (t1, n1, ...)): M(t1, n1), M(t2, n2), ... */
#define SM_LIST(M, N, P) SM_APPLY(SM_LIST_##N, (M, SM_UNPAREN P))
#define SM_LIST_0(M, unused)
#define SM_LIST_1(M, t1, n1) M(t1, n1)
#define SM_LIST_2(M, t1, n1, t2, n2) M(t1, n1), M(t2, n2)
#define SM_LIST_3(M, t1, n1, t2, n2, t3, n3) M(t1, n1), M(t2, n2), M(t3, n3)
#define SM_LIST_4(M, t1, n1, t2, n2, t3, n3, t4, n4) \
    M(t1, n1), M(t2, n2), M(t3, n3), M(t4, n4)
#define SM_LIST_5(M, t1, n1, t2, n2, t3, n3, t4, n4, t5, n5) \
    M(t1, n1), M(t2, n2), M(t3, n3), M(t4, n4), M(t5, n5)
#define SM_LIST_6(M, t1, n1, t2, n2, t3, n3, t4, n4, t5, n5, t6, n6) \
    M(t1, n1), M(t2, n2), M(t3, n3), M(t4, n4), M(t5, n5), M(t6, n6)
#define SM_LIST_7(M, t1, n1, t2, n2, t3, n3, t4, n4, t5, n5, t6, n6, t7, n7) \
    M(t1, n1), M(t2, n2), M(t3, n3), M(t4, n4), M(t5, n5), M(t6, n6), M(t7, n7)
#define SM_LIST_8(M, t1, n1, t2, n2, t3, n3, t4, n4, t5, n5, t6, n6, t7, n7, t8, n8) \
    M(t1, n1), M(t2, n2), M(t3, n3), M(t4, n4), M(t5, n5), M(t6, n6), M(t7, n7), M(t8, n8)
/* A comma after the object when parameters follow; void for an empty C list. */
#define SM_COMMA_0
#define SM_COMMA_1 ,
#define SM_COMMA_2 ,
#define SM_COMMA_3 ,
#define SM_COMMA_4 ,
#define SM_COMMA_5 ,
#define SM_COMMA_6 ,
#define SM_COMMA_7 ,
#define SM_COMMA_8 ,
#define SM_VOID_0 void
#define SM_VOID_1
#define SM_VOID_2
#define SM_VOID_3
#define SM_VOID_4
#define SM_VOID_5
#define SM_VOID_6
#define SM_VOID_7
#define SM_VOID_8
#endif

/* --- World (TPhysics) ------------------------------------------------------ */
/// Makes a new current world with its box (0, 0)-(width, height); vertical gravity comes first.
SM_S(Physics, Create, World, 5,
     (float, width, float, height, float, gravityY, float, gravityX, int, iterations))
/// Frees the current world; its objects stay while something holds them.
SM_S(Physics, Free, zero, 0, ())
/// Sets gravity, a displacement per step added to every free mass.
SM_S(Physics, SetGravity, zero, 2, (float, x, float, y))
/// Sets the constraint and contact passes of each step.
SM_S(Physics, SetIterations, zero, 1, (int, n))
/// Sets the world box (corners in any order).
SM_S(Physics, SetBounds, zero, 4, (float, x1, float, y1, float, x2, float, y2))
/// The world box's corners.
SM_S(Physics, GetBounds, zero, 4,
     (float_out, minX, float_out, minY, float_out, maxX, float_out, maxY))
/// Sets the box's friction (clamped to 0 ... 1).
SM_S(Physics, SetFriction, zero, 1, (float, friction))
/// Mass pairs through the spatial grid (non-zero) or all pairs tested (0).
SM_S(Physics, UseShiftedGrid, zero, 1, (int, flag))
/// Sets the grid's cells per axis (clamped to 8 ... 128).
SM_S(Physics, SetGridSize, zero, 1, (int, n))
/// Runs one simulation step.
SM_S(Physics, Update, zero, 0, ())
/// Chooses the step's solver: SOLVER_EXACT (the default) or SOLVER_BATCHED.
SM_S(Physics, SetSolver, zero, 1, (int, solver))
/// The current world's solver.
SM_S(Physics, GetSolver, int, 0, ())
/// Threads of the batched solver, the calling one included (1 to 64).
SM_S(Physics, SetThreads, zero, 1, (int, n))
/// Threads of the batched solver.
SM_S(Physics, GetThreads, int, 0, ())
/// Turns the timing of the step's phases on (non-zero) or off.
SM_S(Physics, SetProfiling, zero, 1, (int, on))
/// 1 while the step's phases are timed, else 0.
SM_S(Physics, GetProfiling, int, 0, ())
/// Turns continuous collision on (non-zero) or off (the default).
SM_S(Physics, SetContinuous, zero, 1, (int, on))
/// 1 while continuous collision is on, else 0.
SM_S(Physics, GetContinuous, int, 0, ())
/// Milliseconds of one phase of the last step while profiling (0 otherwise).
SM_S(Physics, GetPhaseTime, float, 1, (int, phase))
/// Lets still islands of masses sleep (non-zero; off by default); off wakes every mass.
SM_S(Physics, SetSleep, zero, 1, (int, on))
/// 1 while still islands may sleep, else 0.
SM_S(Physics, GetSleep, int, 0, ())
/// Sets the speed (units a step) under which a mass counts as still.
SM_S(Physics, SetSleepSpeed, zero, 1, (float, unitsPerStep))
/// The speed under which a mass counts as still.
SM_S(Physics, GetSleepSpeed, float, 0, ())
/// Sets the steps an island must stay still before it sleeps.
SM_S(Physics, SetSleepSteps, zero, 1, (int, steps))
/// The steps an island must stay still before it sleeps.
SM_S(Physics, GetSleepSteps, int, 0, ())
/// The number of active masses that are awake.
SM_S(Physics, AwakeMassCount, int, 0, ())
/// Sets the world point drawn at the screen's origin.
SM_S(Physics, SetDrawCoords, zero, 2, (float, x, float, y))
/// Sets the view's zoom (1: one unit a pixel).
SM_S(Physics, SetDrawZoom, zero, 1, (float, zoom))
/// Sets the view's rotation in degrees.
SM_S(Physics, SetDrawRotation, zero, 1, (float, degrees))
/// Recomputes the view transform from its settings.
SM_S(Physics, UpdateTransform, zero, 0, ())
/// The screen x of the world point (x, y).
SM_S(Physics, ScreenX, float, 2, (float, x, float, y))
/// The screen y of the world point (x, y).
SM_S(Physics, ScreenY, float, 2, (float, x, float, y))
/// The world x of the screen point (sx, sy).
SM_S(Physics, SimX, float, 2, (float, sx, float, sy))
/// The world y of the screen point (sx, sy).
SM_S(Physics, SimY, float, 2, (float, sx, float, sy))
/// The world x under the mouse.
SM_S(Physics, MouseX, float, 0, ())
/// The world y under the mouse.
SM_S(Physics, MouseY, float, 0, ())
/// Draws a frame of the image at the world point (x, y) through the view.
SM_S(Physics, DrawImage, zero, 4, (Image, image, float, x, float, y, int, frame))
/// Draws the polygon xy, offset by (x, y), through the view.
SM_S(Physics, DrawPoly, zero, 3, (floats, xy, float, x, float, y))
/// Draws a line between two world points through the view.
SM_S(Physics, DrawLine, zero, 4, (float, x1, float, y1, float, x2, float, y2))
/// Draws an oval in the world box (x, y, w, h) through the view.
SM_S(Physics, DrawOval, zero, 4, (float, x, float, y, float, w, float, h))
/// Draws a rectangle in world units through the view.
SM_S(Physics, DrawRect, zero, 4, (float, x, float, y, float, w, float, h))
/* queries (query.h) */
/// The closest hit of a ray (radius > 0: a moving circle), skipping group: 1 with hit filled, or 0.
SM_S(Physics, RayCast, int, 7,
     (float, x1, float, y1, float, x2, float, y2, float, radius, int, group, Hit, hit))
/// Every hit of the ray, once each; fn returns the fraction to clip to. The number of hits.
SM_S(Physics, RayCastAll, int, 7,
     (float, x1, float, y1, float, x2, float, y2, float, radius, int, group, RayFn, fn))
/// The nearest mass or zone surface within maxDistance: 1 with hit filled, or 0.
SM_S(Physics, QueryPoint, int, 5,
     (float, x, float, y, float, maxDistance, int, group, Hit, hit))
/// Every mass and zone overlapping the box; fn returns 0 to stop. The number reported.
SM_S(Physics, QueryBox, int, 6,
     (float, x1, float, y1, float, x2, float, y2, int, group, BoxFn, fn))

/* --- Masses (TMass) -------------------------------------------------------- */
/// A new inactive mass at rest at (x, y); group -1 takes an automatic group.
SM_S(Mass, Create, Mass, 6,
     (float, x, float, y, float, mass, float, radius, float, friction, int, group))
/// The number of active masses.
SM_S(Mass, CountActive, int, 0, ())
/// Calls fn for every active mass in slot order.
SM_S(Mass, ApplyToActive, zero, 1, (MassFn, fn))
/// A new inactive mass with the same settings and state.
SM_O(Mass, Copy, Mass, 0, ())
/// Sets the mass's name.
SM_O(Mass, SetName, zero, 1, (string, name))
/// The mass's name.
SM_O(Mass, GetName, string, 0, ())
/// Moves the mass by (dx, dy); the shift becomes velocity.
SM_O(Mass, Move, zero, 2, (float, dx, float, dy))
/// Shifts the mass and its previous position by (dx, dy); velocity kept.
SM_O(Mass, Translate, zero, 2, (float, dx, float, dy))
/// Puts the mass at (x, y) at rest.
SM_O(Mass, Position, zero, 2, (float, x, float, y))
/// The mass's x.
SM_O(Mass, GetPositionX, float, 0, ())
/// The mass's y.
SM_O(Mass, GetPositionY, float, 0, ())
/// The mass's position.
SM_O(Mass, GetPosition, zero, 2, (float_out, x, float_out, y))
/// The mass's x.
SM_O(Mass, GetX, float, 0, ())
/// The mass's y.
SM_O(Mass, GetY, float, 0, ())
/// Sets the mass's mass.
SM_O(Mass, SetMass, zero, 1, (float, m))
/// The mass's mass.
SM_O(Mass, GetMass, float, 0, ())
/// Sets the mass's radius.
SM_O(Mass, SetRadius, zero, 1, (float, r))
/// The mass's radius.
SM_O(Mass, GetRadius, float, 0, ())
/// Sets the mass's friction (clamped to 0 ... 1).
SM_O(Mass, SetFriction, zero, 1, (float, f))
/// The mass's friction.
SM_O(Mass, GetFriction, float, 0, ())
/// Freezes the mass: the step no longer moves it.
SM_O(Mass, Freeze, zero, 0, ())
/// Lets the step move the mass again.
SM_O(Mass, Thaw, zero, 0, ())
/// 1 when the mass is frozen, else 0.
SM_O(Mass, IsFrozen, int, 0, ())
/// 1 when the mass's island sleeps, else 0.
SM_O(Mass, IsAsleep, int, 0, ())
/// Wakes the mass's island.
SM_O(Mass, Wake, zero, 0, ())
/// Sets the mass's velocity, a displacement per step.
SM_O(Mass, SetVelocity, zero, 2, (float, vx, float, vy))
/// Adds to the mass's velocity.
SM_O(Mass, AddVelocity, zero, 2, (float, vx, float, vy))
/// The mass's velocity along x.
SM_O(Mass, GetVelocityX, float, 0, ())
/// The mass's velocity along y.
SM_O(Mass, GetVelocityY, float, 0, ())
/// The mass's velocity along x.
SM_O(Mass, GetVX, float, 0, ())
/// The mass's velocity along y.
SM_O(Mass, GetVY, float, 0, ())
/// The mass's speed.
SM_O(Mass, GetVelocity, float, 0, ())
/// The mass's collision group.
SM_O(Mass, GetColGroup, int, 0, ())
/// Sets the mass's collision group (-1: a fresh automatic one).
SM_O(Mass, SetColGroup, zero, 1, (int, group))
/// 1 when the mass takes part in the simulation, else 0.
SM_O(Mass, IsActive, int, 0, ())
/// The mass's slot in the active-mass table, or -1.
SM_O(Mass, GetIndex, int, 0, ())
/// The advanced body that owns the mass, or none.
SM_O(Mass, GetAdvBody, AdvBody, 0, ())
/// Draws the mass as a circle through the view.
SM_O(Mass, Draw, zero, 0, ())

/* --- Constraints (TConstraint) --------------------------------------------- */
/// A new unassigned constraint (none without two masses); restLength <= 0: their distance.
SM_S(Constraint, Create, Constraint, 4,
     (Mass, m1, Mass, m2, float, restLength, float, stiffness))
/// The number of active constraints.
SM_S(Constraint, CountActive, int, 0, ())
/// Calls fn for every active constraint in slot order.
SM_S(Constraint, ApplyToActive, zero, 1, (ConstraintFn, fn))
/// Sets the constraint's name.
SM_O(Constraint, SetName, zero, 1, (string, name))
/// The constraint's name.
SM_O(Constraint, GetName, string, 0, ())
/// Puts the constraint, and with it its masses, into the world through body.
SM_O(Constraint, Assign, zero, 1, (BodyRef, body))
/// Takes the constraint out of the world if body put it there.
SM_O(Constraint, Free, zero, 1, (BodyRef, body))
/// The constraint's first mass.
SM_O(Constraint, GetMass1, Mass, 0, ())
/// The constraint's second mass.
SM_O(Constraint, GetMass2, Mass, 0, ())
/// Sets the constraint's rest length.
SM_O(Constraint, SetRestLength, zero, 1, (float, length))
/// The constraint's rest length.
SM_O(Constraint, GetRestLength, float, 0, ())
/// Sets the constraint's stiffness (clamped to 0 ... 1).
SM_O(Constraint, SetStiffness, zero, 1, (float, s))
/// The constraint's stiffness.
SM_O(Constraint, GetStiffness, float, 0, ())
/// The constraint's angle in degrees, from its first mass to its second.
SM_O(Constraint, GetAngle, float, 0, ())
/// The distance between the constraint's masses.
SM_O(Constraint, GetLength, float, 0, ())
/// The constraint's length over its rest length.
SM_O(Constraint, GetStress, float, 0, ())
/// Sets the damping of the masses' motion along the constraint.
SM_O(Constraint, SetDamping, zero, 1, (float, d))
/// The constraint's damping.
SM_O(Constraint, GetDamping, float, 0, ())
/// Sets the stress past which the constraint breaks (0: never).
SM_O(Constraint, SetBreakStress, zero, 1, (float, s))
/// The constraint's break stress.
SM_O(Constraint, GetBreakStress, float, 0, ())
/// 1 when the constraint is in the world, else 0.
SM_O(Constraint, IsActive, int, 0, ())
/// The constraint's slot in the active-constraint table, or -1.
SM_O(Constraint, GetIndex, int, 0, ())
/// The advanced body that owns the constraint, or none.
SM_O(Constraint, GetAdvBody, AdvBody, 0, ())
/// Draws the constraint as a line through the view.
SM_O(Constraint, Draw, zero, 0, ())

/* --- Bodies (TBody) -------------------------------------------------------- */
/// A new body named "Body" with no constraints.
SM_NEW(Body)
/// Sets the body's name.
SM_O(Body, SetName, zero, 1, (string, name))
/// The body's name.
SM_O(Body, GetName, string, 0, ())
/// The constraints the body put into the world.
SM_O(Body, GetConstraints, ConstraintList, 0, ())
/// Takes every constraint of the body out of the world, as BodyClear.
SM_O(Body, Free, zero, 0, ())
/// Takes every constraint of the body out of the world and empties its list.
SM_O(Body, Clear, zero, 0, ())

/* --- Advanced bodies (TAdvBody) -------------------------------------------- */
/// A new empty advanced body, registered.
SM_S(AdvBody, Create, AdvBody, 0, ())
/// Reads a body file: a new registered body (activated when activate is not 0), or none.
SM_S(AdvBody, Load, AdvBodyOrFail, 2, (path, source, int, activate))
/// Why the last body load on this thread failed, or "".
SM_S(AdvBody, LastLoadError, string, 0, ())
/// The number of advanced bodies not yet freed.
SM_S(AdvBody, CountAll, int, 0, ())
/// Calls fn for every registered advanced body.
SM_S(AdvBody, ApplyToAll, zero, 1, (AdvBodyFn, fn))
/// Writes the body file (backup: keep a .bak; inside: images in the file): 0, or -1.
SM_O(AdvBody, Save, status, 3, (path, destination, int, backup, int, inside))
/// A new registered copy of the body (activated when activate is not 0).
SM_O(AdvBody, Copy, AdvBody, 1, (int, activate))
/// Packs the slots of all four families.
SM_O(AdvBody, CleanIndex, zero, 0, ())
/// Puts every member constraint, and with them their masses, into the world.
SM_O(AdvBody, Activate, zero, 0, ())
/// Takes every member constraint out of the world.
SM_O(AdvBody, DeActivate, zero, 0, ())
/// Removes every member, takes them out of the world and leaves the registry.
SM_O(AdvBody, Free, zero, 0, ())
/// Sets the gas outline, mass slots in order: 1 when set, 0 when cleared (under 3 slots), -1 when a slot holds no mass.
SM_O(AdvBody, SetHull, status, 1, (ints, slots))
/// The gas outline's mass slots.
SM_O(AdvBody, GetHull, IntList, 0, ())
/// Sets the gas pressure (0: none); the present area becomes the rest area.
SM_O(AdvBody, SetPressure, zero, 1, (float, p))
/// The gas pressure.
SM_O(AdvBody, GetPressure, float, 0, ())
/// The area inside the gas outline now.
SM_O(AdvBody, GetHullArea, float, 0, ())
/// Sets the area the gas pushes toward.
SM_O(AdvBody, SetRestArea, zero, 1, (float, area))
/// The area the gas pushes toward.
SM_O(AdvBody, GetRestArea, float, 0, ())
/// Draws the body's rigs in slot order.
SM_O(AdvBody, Draw, zero, 0, ())
/// Moves every unfrozen member mass by (dx, dy); the shift becomes velocity.
SM_O(AdvBody, Move, zero, 2, (float, dx, float, dy))
/// Shifts every member mass and its previous position; velocities kept.
SM_O(AdvBody, Translate, zero, 2, (float, dx, float, dy))
/// Puts the reference mass at (x, y) and the others at their offsets, at rest.
SM_O(AdvBody, Position, zero, 2, (float, x, float, y))
/// The reference mass's position.
SM_O(AdvBody, GetPosition, zero, 2, (float_out, x, float_out, y))
/// The reference mass's x.
SM_O(AdvBody, GetX, float, 0, ())
/// The reference mass's y.
SM_O(AdvBody, GetY, float, 0, ())
/// Turns the body about its reference mass to the rotation angle, at rest.
SM_O(AdvBody, Rotate, zero, 1, (float, angle))
/// The reference constraint's angle in degrees.
SM_O(AdvBody, GetRotation, float, 0, ())
/// Turns the body by angle with Move: it starts to spin.
SM_O(AdvBody, Spin, zero, 1, (float, angle))
/// Turns the body by angle with Translate: velocities kept.
SM_O(AdvBody, Turn, zero, 1, (float, angle))
/// Freezes every member mass.
SM_O(AdvBody, Freeze, zero, 0, ())
/// Thaws every member mass.
SM_O(AdvBody, Thaw, zero, 0, ())
/// The last step's events between the body's masses and other's.
SM_O(AdvBody, CollideAdvBody, EventList, 1, (AdvBody, other))
/// The last step's events between the body's masses and the zone.
SM_O(AdvBody, CollideZone, EventList, 1, (Zone, zone))
/// The last step's events between the body's masses and the world box.
SM_O(AdvBody, CollideBounds, EventList, 0, ())
/* its masses */
/// A new mass in the next slot; its index.
SM_O(AdvBody, MassAdd, int, 6,
     (float, x, float, y, float, mass, float, radius, float, friction, int, colGroup))
/// Empties mass slot i, first removing the rigs and constraints that use it.
SM_O(AdvBody, MassRemove, zero, 1, (int, i))
/// The number of mass slots.
SM_O(AdvBody, MassMaxIndex, int, 0, ())
/// Exchanges mass slots a and b.
SM_O(AdvBody, MassSwapIndex, zero, 2, (int, a, int, b))
/// Packs the filled mass slots down.
SM_O(AdvBody, MassCleanIndex, zero, 0, ())
/// 1 when mass slot i is filled, else 0.
SM_O(AdvBody, MassExists, int, 1, (int, i))
/// The mass in slot i, or none.
SM_O(AdvBody, MassGet, Mass, 1, (int, i))
/// As MassSetName, for the mass in slot i.
SM_O(AdvBody, MassSetName, zero, 2, (int, i, string, name))
/// As MassGetName, for the mass in slot i.
SM_O(AdvBody, MassGetName, string, 1, (int, i))
/// As MassMove, for the mass in slot i.
SM_O(AdvBody, MassMove, zero, 3, (int, i, float, dx, float, dy))
/// As MassTranslate, for the mass in slot i.
SM_O(AdvBody, MassTranslate, zero, 3, (int, i, float, dx, float, dy))
/// As MassPosition, for the mass in slot i.
SM_O(AdvBody, MassPosition, zero, 3, (int, i, float, x, float, y))
/// As MassGetPositionX, for the mass in slot i.
SM_O(AdvBody, MassGetPositionX, float, 1, (int, i))
/// As MassGetPositionY, for the mass in slot i.
SM_O(AdvBody, MassGetPositionY, float, 1, (int, i))
/// As MassGetPosition, for the mass in slot i.
SM_O(AdvBody, MassGetPosition, zero, 3, (int, i, float_out, x, float_out, y))
/// As MassGetX, for the mass in slot i.
SM_O(AdvBody, MassGetX, float, 1, (int, i))
/// As MassGetY, for the mass in slot i.
SM_O(AdvBody, MassGetY, float, 1, (int, i))
/// As MassSetMass, for the mass in slot i.
SM_O(AdvBody, MassSetMass, zero, 2, (int, i, float, m))
/// As MassGetMass, for the mass in slot i.
SM_O(AdvBody, MassGetMass, float, 1, (int, i))
/// As MassSetRadius, for the mass in slot i.
SM_O(AdvBody, MassSetRadius, zero, 2, (int, i, float, r))
/// As MassGetRadius, for the mass in slot i.
SM_O(AdvBody, MassGetRadius, float, 1, (int, i))
/// As MassSetFriction, for the mass in slot i.
SM_O(AdvBody, MassSetFriction, zero, 2, (int, i, float, f))
/// As MassGetFriction, for the mass in slot i.
SM_O(AdvBody, MassGetFriction, float, 1, (int, i))
/// As MassFreeze, for the mass in slot i.
SM_O(AdvBody, MassFreeze, zero, 1, (int, i))
/// As MassThaw, for the mass in slot i.
SM_O(AdvBody, MassThaw, zero, 1, (int, i))
/// As MassIsFrozen, for the mass in slot i.
SM_O(AdvBody, MassIsFrozen, int, 1, (int, i))
/// As MassSetVelocity, for the mass in slot i.
SM_O(AdvBody, MassSetVelocity, zero, 3, (int, i, float, vx, float, vy))
/// As MassAddVelocity, for the mass in slot i.
SM_O(AdvBody, MassAddVelocity, zero, 3, (int, i, float, vx, float, vy))
/// As MassGetVelocityX, for the mass in slot i.
SM_O(AdvBody, MassGetVelocityX, float, 1, (int, i))
/// As MassGetVelocityY, for the mass in slot i.
SM_O(AdvBody, MassGetVelocityY, float, 1, (int, i))
/// As MassGetVX, for the mass in slot i.
SM_O(AdvBody, MassGetVX, float, 1, (int, i))
/// As MassGetVY, for the mass in slot i.
SM_O(AdvBody, MassGetVY, float, 1, (int, i))
/// As MassGetVelocity, for the mass in slot i.
SM_O(AdvBody, MassGetVelocity, float, 1, (int, i))
/// As MassGetColGroup, for the mass in slot i.
SM_O(AdvBody, MassGetColGroup, int, 1, (int, i))
/// As MassSetColGroup, for the mass in slot i.
SM_O(AdvBody, MassSetColGroup, zero, 2, (int, i, int, group))
/// As MassIsActive, for the mass in slot i.
SM_O(AdvBody, MassIsActive, int, 1, (int, i))
/// As MassDraw, for the mass in slot i.
SM_O(AdvBody, MassDraw, zero, 1, (int, i))
/// Draws every member mass.
SM_O(AdvBody, MassDrawAll, zero, 0, ())
/* its constraints */
/// A new constraint between mass slots m1 and m2 in the next slot: its index, or -1.
SM_O(AdvBody, ConAdd, index, 4, (int, m1, int, m2, float, restLength, float, stiffness))
/// A constraint at present length between every pair of member masses.
SM_O(AdvBody, ConAddAll, zero, 1, (float, stiffness))
/// Empties constraint slot i and frees the constraint from the world.
SM_O(AdvBody, ConRemove, zero, 1, (int, i))
/// The number of constraint slots.
SM_O(AdvBody, ConMaxIndex, int, 0, ())
/// Exchanges constraint slots a and b.
SM_O(AdvBody, ConSwapIndex, zero, 2, (int, a, int, b))
/// Packs the filled constraint slots down.
SM_O(AdvBody, ConCleanIndex, zero, 0, ())
/// 1 when constraint slot i is filled, else 0.
SM_O(AdvBody, ConExists, int, 1, (int, i))
/// The constraint in slot i, or none.
SM_O(AdvBody, ConGet, Constraint, 1, (int, i))
/// As ConstraintSetName, for the constraint in slot i.
SM_O(AdvBody, ConSetName, zero, 2, (int, i, string, name))
/// As ConstraintGetName, for the constraint in slot i.
SM_O(AdvBody, ConGetName, string, 1, (int, i))
/// Puts constraint slot i into the world through this body.
SM_O(AdvBody, ConAssign, zero, 1, (int, i))
/// Takes constraint slot i out of the world if this body put it there.
SM_O(AdvBody, ConFree, zero, 1, (int, i))
/// The mass slot of constraint i's first mass.
SM_O(AdvBody, ConGetMass1, int, 1, (int, i))
/// The mass slot of constraint i's second mass.
SM_O(AdvBody, ConGetMass2, int, 1, (int, i))
/// As ConstraintSetRestLength, for the constraint in slot i.
SM_O(AdvBody, ConSetRestLength, zero, 2, (int, i, float, length))
/// As ConstraintGetRestLength, for the constraint in slot i.
SM_O(AdvBody, ConGetRestLength, float, 1, (int, i))
/// As ConstraintSetStiffness, for the constraint in slot i.
SM_O(AdvBody, ConSetStiffness, zero, 2, (int, i, float, s))
/// As ConstraintGetStiffness, for the constraint in slot i.
SM_O(AdvBody, ConGetStiffness, float, 1, (int, i))
/// As ConstraintGetAngle, for the constraint in slot i.
SM_O(AdvBody, ConGetAngle, float, 1, (int, i))
/// As ConstraintGetLength, for the constraint in slot i.
SM_O(AdvBody, ConGetLength, float, 1, (int, i))
/// As ConstraintGetStress, for the constraint in slot i.
SM_O(AdvBody, ConGetStress, float, 1, (int, i))
/// As ConstraintDraw, for the constraint in slot i.
SM_O(AdvBody, ConDraw, zero, 1, (int, i))
/// Draws every member constraint.
SM_O(AdvBody, ConDrawAll, zero, 0, ())
/* its rigs */
/// A new rig of image slot image at mass slot mass, turned by con slot con: its index, or -1.
SM_O(AdvBody, RigAdd, index, 4, (int, image, int, mass, int, con, float, angle))
/// Empties rig slot i.
SM_O(AdvBody, RigRemove, zero, 1, (int, i))
/// The number of rig slots.
SM_O(AdvBody, RigMaxIndex, int, 0, ())
/// Exchanges rig slots a and b.
SM_O(AdvBody, RigSwapIndex, zero, 2, (int, a, int, b))
/// Packs the filled rig slots down.
SM_O(AdvBody, RigCleanIndex, zero, 0, ())
/// 1 when rig slot i is filled, else 0.
SM_O(AdvBody, RigExists, int, 1, (int, i))
/// The rig in slot i, or none.
SM_O(AdvBody, RigGet, Rig, 1, (int, i))
/// As RigSetName, for the rig in slot i.
SM_O(AdvBody, RigSetName, zero, 2, (int, i, string, name))
/// As RigGetName, for the rig in slot i.
SM_O(AdvBody, RigGetName, string, 1, (int, i))
/// Sets rig i's image slot.
SM_O(AdvBody, RigSetImage, zero, 2, (int, i, int, img))
/// Rig i's image slot.
SM_O(AdvBody, RigGetImage, int, 1, (int, i))
/// Sets rig i's mass slot.
SM_O(AdvBody, RigSetMass, zero, 2, (int, i, int, m))
/// Rig i's mass slot.
SM_O(AdvBody, RigGetMass, int, 1, (int, i))
/// Sets rig i's constraint slot.
SM_O(AdvBody, RigSetConstraint, zero, 2, (int, i, int, c))
/// Rig i's constraint slot.
SM_O(AdvBody, RigGetConstraint, int, 1, (int, i))
/// As RigSetAngle, for the rig in slot i.
SM_O(AdvBody, RigSetAngle, zero, 2, (int, i, float, angle))
/// As RigGetAngle, for the rig in slot i.
SM_O(AdvBody, RigGetAngle, float, 1, (int, i))
/// As RigSetScale, for the rig in slot i.
SM_O(AdvBody, RigSetScale, zero, 3, (int, i, float, sx, float, sy))
/// As RigGetScale, for the rig in slot i.
SM_O(AdvBody, RigGetScale, zero, 3, (int, i, float_out, sx, float_out, sy))
/// As RigSetColor, for the rig in slot i.
SM_O(AdvBody, RigSetColor, zero, 4, (int, i, int, r, int, g, int, b))
/// As RigGetColor, for the rig in slot i.
SM_O(AdvBody, RigGetColor, zero, 4, (int, i, int_out, r, int_out, g, int_out, b))
/// As RigSetAlpha, for the rig in slot i.
SM_O(AdvBody, RigSetAlpha, zero, 2, (int, i, float, a))
/// As RigGetAlpha, for the rig in slot i.
SM_O(AdvBody, RigGetAlpha, float, 1, (int, i))
/// As RigSetBlend, for the rig in slot i.
SM_O(AdvBody, RigSetBlend, zero, 2, (int, i, int, mode))
/// As RigGetBlend, for the rig in slot i.
SM_O(AdvBody, RigGetBlend, int, 1, (int, i))
/// As RigDraw, for the rig in slot i.
SM_O(AdvBody, RigDraw, zero, 1, (int, i))
/* its images */
/// Adds the image in the next slot: its index, or -1.
SM_O(AdvBody, ImageAdd, index, 1, (Image, image))
/// Loads a PNG into the next image slot: its index, or -1.
SM_O_AS(AdvBody, ImageAddFile, ImageAdd, index, 1, (path, source))
/// Empties image slot i.
SM_O(AdvBody, ImageRemove, zero, 1, (int, i))
/// The number of image slots.
SM_O(AdvBody, ImageMaxIndex, int, 0, ())
/// Replaces the image in slot i.
SM_O(AdvBody, ImageReplace, int, 2, (int, i, Image, image))
/// Replaces the image in slot i by a PNG loaded from a file.
SM_O_AS(AdvBody, ImageReplaceFile, ImageReplace, int, 2, (int, i, path, source))
/// Exchanges image slots a and b.
SM_O(AdvBody, ImageSwapIndex, zero, 2, (int, a, int, b))
/// Packs the filled image slots down.
SM_O(AdvBody, ImageCleanIndex, zero, 0, ())
/// 1 when image slot i is filled, else 0.
SM_O(AdvBody, ImageExists, int, 1, (int, i))
/// The image in slot i, or none.
SM_O(AdvBody, ImageGet, Image, 1, (int, i))

/* --- Rigs (TRig) ----------------------------------------------------------- */
/// A new rig drawing image at mass, turned by con (none: no turning) plus angle.
SM_S(Rig, Create, Rig, 4, (Image, image, Mass, mass, Constraint, con, float, angle))
/// Sets the rig's name.
SM_O(Rig, SetName, zero, 1, (string, name))
/// The rig's name.
SM_O(Rig, GetName, string, 0, ())
/// Sets the rig's image.
SM_O(Rig, SetImage, zero, 1, (Image, img))
/// The rig's image.
SM_O(Rig, GetImage, Image, 0, ())
/// Sets the mass the rig is drawn at.
SM_O(Rig, SetMass, zero, 1, (Mass, m))
/// The mass the rig is drawn at.
SM_O(Rig, GetMass, Mass, 0, ())
/// Sets the constraint that turns the rig (none: no turning).
SM_O(Rig, SetConstraint, zero, 1, (Constraint, c))
/// The constraint that turns the rig.
SM_O(Rig, GetConstraint, Constraint, 0, ())
/// Sets the rig's own angle in degrees, added to the constraint's.
SM_O(Rig, SetAngle, zero, 1, (float, a))
/// The rig's own angle.
SM_O(Rig, GetAngle, float, 0, ())
/// Sets the rig's scale.
SM_O(Rig, SetScale, zero, 2, (float, sx, float, sy))
/// The rig's scale.
SM_O(Rig, GetScale, zero, 2, (float_out, sx, float_out, sy))
/// Sets the rig's colour (each clamped to 0 ... 255).
SM_O(Rig, SetColor, zero, 3, (int, r, int, g, int, b))
/// The rig's colour.
SM_O(Rig, GetColor, zero, 3, (int_out, r, int_out, g, int_out, b))
/// Sets the rig's alpha (clamped to 0 ... 1).
SM_O(Rig, SetAlpha, zero, 1, (float, a))
/// The rig's alpha.
SM_O(Rig, GetAlpha, float, 0, ())
/// Sets the rig's blend mode (BLEND_...).
SM_O(Rig, SetBlend, zero, 1, (int, mode))
/// The rig's blend mode.
SM_O(Rig, GetBlend, int, 0, ())
/// The rig's slot in its advanced body, or -1.
SM_O(Rig, GetIndex, int, 0, ())
/// The advanced body that owns the rig, or none.
SM_O(Rig, GetAdvBody, AdvBody, 0, ())
/// Draws the rig's image at its mass through the view.
SM_O(Rig, Draw, zero, 0, ())

/* --- Zones (TZone) --------------------------------------------------------- */
/// A new active zone of the polygon area (x0, y0, x1, y1, ...) and style, or none.
SM_S(Zone, Create, Zone, 5,
     (Area, area, int, style, float, friction, int, colGroup, int, qtLevel))
/// Reads a zone file: a new active zone, or none.
SM_S(Zone, Load, ZoneOrFail, 2, (path, source, int, flags))
/// Why the last zone load on this thread failed, or "".
SM_S(Zone, LastLoadError, string, 0, ())
/// The number of active zones.
SM_S(Zone, CountActive, int, 0, ())
/// Calls fn for every active zone in slot order.
SM_S(Zone, ApplyToActive, zero, 1, (ZoneFn, fn))
/// Writes the zone file (backup: keep a .bak; embed: image in the file): 0, or -1.
SM_O(Zone, Save, status, 3, (path, destination, int, backup, int, embed))
/// A new active copy of the zone.
SM_O(Zone, Copy, Zone, 0, ())
/// Puts the zone into the world.
SM_O(Zone, Activate, zero, 0, ())
/// Takes the zone out of the world.
SM_O(Zone, DeActivate, zero, 0, ())
/// Takes the zone out of the world, as ZoneDeActivate.
SM_O(Zone, Free, zero, 0, ())
/// Sets the zone's name.
SM_O(Zone, SetName, zero, 1, (string, name))
/// The zone's name.
SM_O(Zone, GetName, string, 0, ())
/// Sets the zone's friction (clamped to 0 ... 1).
SM_O(Zone, SetFriction, zero, 1, (float, f))
/// The zone's friction.
SM_O(Zone, GetFriction, float, 0, ())
/// Sets the zone's style: ZONE_LINE, _LOOP, _FILL or _HOLE.
SM_O(Zone, SetStyle, zero, 1, (int, s))
/// The zone's style.
SM_O(Zone, GetStyle, int, 0, ())
/// Puts the zone's offset at (x, y).
SM_O(Zone, Position, zero, 2, (float, x, float, y))
/// Moves the zone's offset by (dx, dy).
SM_O(Zone, Move, zero, 2, (float, dx, float, dy))
/// The zone's offset x.
SM_O(Zone, GetPositionX, float, 0, ())
/// The zone's offset y.
SM_O(Zone, GetPositionY, float, 0, ())
/// The zone's offset x.
SM_O(Zone, GetX, float, 0, ())
/// The zone's offset y.
SM_O(Zone, GetY, float, 0, ())
/// Sets the zone's rotation in degrees.
SM_O(Zone, Rotate, zero, 1, (float, angle))
/// Turns the zone by d degrees.
SM_O(Zone, Turn, zero, 1, (float, d))
/// The zone's rotation in degrees.
SM_O(Zone, GetRotation, float, 0, ())
/// Sets the zone's scale.
SM_O(Zone, SetScale, zero, 2, (float, sx, float, sy))
/// The zone's scale.
SM_O(Zone, GetScale, zero, 2, (float_out, sx, float_out, sy))
/// Sets the zone's colour (each clamped to 0 ... 255).
SM_O(Zone, SetColor, zero, 3, (int, r, int, g, int, b))
/// The zone's colour.
SM_O(Zone, GetColor, zero, 3, (int_out, r, int_out, g, int_out, b))
/// Sets the zone's alpha (clamped to 0 ... 1).
SM_O(Zone, SetAlpha, zero, 1, (float, a))
/// The zone's alpha.
SM_O(Zone, GetAlpha, float, 0, ())
/// Sets the zone's blend mode (BLEND_...).
SM_O(Zone, SetBlend, zero, 1, (int, mode))
/// The zone's blend mode.
SM_O(Zone, GetBlend, int, 0, ())
/// The number of the zone's vertices.
SM_O(Zone, VertCount, int, 0, ())
/// Adds a vertex after the last.
SM_O(Zone, VertAddLast, zero, 2, (float, x, float, y))
/// Adds a vertex before the first.
SM_O(Zone, VertAddFirst, zero, 2, (float, x, float, y))
/// Inserts a vertex before vertex i.
SM_O(Zone, VertInsert, zero, 3, (int, i, float, x, float, y))
/// Removes the last vertex.
SM_O(Zone, VertRemoveLast, zero, 0, ())
/// Removes the first vertex.
SM_O(Zone, VertRemoveFirst, zero, 0, ())
/// Removes vertex i.
SM_O(Zone, VertRemove, zero, 1, (int, i))
/// Moves vertex i to (x, y), before placement.
SM_O(Zone, VertPosition, zero, 3, (int, i, float, x, float, y))
/// Vertex i's position, before placement.
SM_O(Zone, VertGetPosition, zero, 3, (int, i, float_out, x, float_out, y))
/// Vertex i's x, before placement.
SM_O(Zone, VertGetX, float, 1, (int, i))
/// Vertex i's y, before placement.
SM_O(Zone, VertGetY, float, 1, (int, i))
/// Rebuilds the zone's quadtree to the given depth.
SM_O(Zone, CalcQuadTree, zero, 1, (int, level))
/// The depth of the zone's quadtree.
SM_O(Zone, GetQTLevel, int, 0, ())
/// The placed polygon (x0, y0, x1, y1, ...).
SM_O(Zone, GetArea, FloatList, 0, ())
/// Sets the zone's collision group (-1: a fresh automatic one).
SM_O(Zone, SetColGroup, zero, 1, (int, g))
/// The zone's collision group.
SM_O(Zone, GetColGroup, int, 0, ())
/// Sets the image drawn in the zone.
SM_O(Zone, ImageSet, zero, 1, (Image, img))
/// The image drawn in the zone.
SM_O(Zone, ImageGet, Image, 0, ())
/// Sets the scale of the zone's image.
SM_O(Zone, ImageSetScale, zero, 2, (float, sx, float, sy))
/// The scale of the zone's image.
SM_O(Zone, ImageGetScale, zero, 2, (float_out, sx, float_out, sy))
/// Draws the zone through the view.
SM_O(Zone, Draw, zero, 0, ())
/// Draws the zone's quadtree cells (filled when filled is not 0).
SM_O(Zone, DrawQuadTree, zero, 1, (int, filled))
/// Replaces the zone's collision response by fn (none: the default again).
SM_O(Zone, OverrideCollision, zero, 1, (Response, fn))

/* --- Collision events (TColEvent) ------------------------------------------ */
/// A new collision event of mass against other (a mass, a zone or none) at (x, y).
SM_S(ColEvent, Create, ColEvent, 5,
     (Mass, mass, Object, other, float, x, float, y, float, force))
/// Sets how a new event meets an existing one of its pair: MODE_DISCARD, _UPDATE or _REPLACE.
SM_S(ColEvent, SetMode, zero, 1, (int, mode))
/// Runs the hooks on the event and posts it when they keep it.
SM_S(ColEvent, Emit, zero, 1, (ColEvent, e))
/// Posts the event to the queue in the given mode.
SM_S(ColEvent, Post, zero, 2, (ColEvent, e, int, mode))
/// Takes the first event off the queue, or none.
SM_S(ColEvent, Poll, ColEvent, 0, ())
/// The first event of the queue, left on it, or none.
SM_S(ColEvent, Peek, ColEvent, 0, ())
/// The queued event of the pair a, b, or none.
SM_S(ColEvent, Seek, ColEvent, 2, (Object, a, Object, b))
/// Empties the event queue.
SM_S(ColEvent, Flush, zero, 0, ())
/// The event the hooks are running on, or none.
SM_S(ColEvent, GetCurrent, ColEvent, 0, ())
/// The event's kind: MASS_MASS, MASS_ZONE, MASS_BOUNDS, MASS_CUSTOM or CON_BREAK.
SM_O(ColEvent, GetID, int, 0, ())
/// The event's mass.
SM_O(ColEvent, GetMass1, Mass, 0, ())
/// The event's other mass, or none.
SM_O(ColEvent, GetMass2, Mass, 0, ())
/// The event's zone, or none.
SM_O(ColEvent, GetZone, Zone, 0, ())
/// The broken constraint of a CON_BREAK event, or none.
SM_O(ColEvent, GetConstraint, Constraint, 0, ())
/// The event's contact x.
SM_O(ColEvent, GetX, float, 0, ())
/// The event's contact y.
SM_O(ColEvent, GetY, float, 0, ())
/// The event's force.
SM_O(ColEvent, GetForce, float, 0, ())
