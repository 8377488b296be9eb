/* The one table of the procedural interface: every function with its full signature.
 *
 * The C++ free functions (procedural.h, namespace sm) and the C interface
 * (<sprymesh_c.h>, sm_<Name>) are both made from these rows, so their names,
 * parameters and results cannot drift apart. The file is read by the C and C++
 * preprocessors alike; it has no include guard on purpose: each reader defines the
 * row macros and the type codes below, includes it, and undefines them again.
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
 * string or null. Adding a function is adding its row where its class's operations
 * are; a new parameter or result type is a new code, defined in procedural.h and in
 * sprymesh_c.h/sprymesh_c.cpp.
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
SM_S(Physics, Create, World, 5,
     (float, width, float, height, float, gravityY, float, gravityX, int, iterations))
SM_S(Physics, Free, zero, 0, ())
SM_S(Physics, SetGravity, zero, 2, (float, x, float, y))
SM_S(Physics, SetIterations, zero, 1, (int, n))
SM_S(Physics, SetBounds, zero, 4, (float, x1, float, y1, float, x2, float, y2))
SM_S(Physics, GetBounds, zero, 4,
     (float_out, minX, float_out, minY, float_out, maxX, float_out, maxY))
SM_S(Physics, SetFriction, zero, 1, (float, friction))
SM_S(Physics, UseShiftedGrid, zero, 1, (int, flag))
SM_S(Physics, SetGridSize, zero, 1, (int, n))
SM_S(Physics, Update, zero, 0, ())
SM_S(Physics, SetSolver, zero, 1, (int, solver))
SM_S(Physics, GetSolver, int, 0, ())
SM_S(Physics, SetThreads, zero, 1, (int, n))
SM_S(Physics, GetThreads, int, 0, ())
SM_S(Physics, SetProfiling, zero, 1, (int, on))
SM_S(Physics, GetProfiling, int, 0, ())
SM_S(Physics, GetPhaseTime, float, 1, (int, phase))
SM_S(Physics, SetSleep, zero, 1, (int, on))
SM_S(Physics, GetSleep, int, 0, ())
SM_S(Physics, SetSleepSpeed, zero, 1, (float, unitsPerStep))
SM_S(Physics, GetSleepSpeed, float, 0, ())
SM_S(Physics, SetSleepSteps, zero, 1, (int, steps))
SM_S(Physics, GetSleepSteps, int, 0, ())
SM_S(Physics, AwakeMassCount, int, 0, ())
SM_S(Physics, SetDrawCoords, zero, 2, (float, x, float, y))
SM_S(Physics, SetDrawZoom, zero, 1, (float, zoom))
SM_S(Physics, SetDrawRotation, zero, 1, (float, degrees))
SM_S(Physics, UpdateTransform, zero, 0, ())
SM_S(Physics, ScreenX, float, 2, (float, x, float, y))
SM_S(Physics, ScreenY, float, 2, (float, x, float, y))
SM_S(Physics, SimX, float, 2, (float, sx, float, sy))
SM_S(Physics, SimY, float, 2, (float, sx, float, sy))
SM_S(Physics, MouseX, float, 0, ())
SM_S(Physics, MouseY, float, 0, ())
SM_S(Physics, DrawImage, zero, 4, (Image, image, float, x, float, y, int, frame))
SM_S(Physics, DrawPoly, zero, 3, (floats, xy, float, x, float, y))
SM_S(Physics, DrawLine, zero, 4, (float, x1, float, y1, float, x2, float, y2))
SM_S(Physics, DrawOval, zero, 4, (float, x, float, y, float, w, float, h))
SM_S(Physics, DrawRect, zero, 4, (float, x, float, y, float, w, float, h))
/* queries (query.h) */
SM_S(Physics, RayCast, int, 7,
     (float, x1, float, y1, float, x2, float, y2, float, radius, int, group, Hit, hit))
SM_S(Physics, RayCastAll, int, 7,
     (float, x1, float, y1, float, x2, float, y2, float, radius, int, group, RayFn, fn))
SM_S(Physics, QueryPoint, int, 5,
     (float, x, float, y, float, maxDistance, int, group, Hit, hit))
SM_S(Physics, QueryBox, int, 6,
     (float, x1, float, y1, float, x2, float, y2, int, group, BoxFn, fn))

/* --- Masses (TMass) -------------------------------------------------------- */
SM_S(Mass, Create, Mass, 6,
     (float, x, float, y, float, mass, float, radius, float, friction, int, group))
SM_S(Mass, CountActive, int, 0, ())
SM_S(Mass, ApplyToActive, zero, 1, (MassFn, fn))
SM_O(Mass, Copy, Mass, 0, ())
SM_O(Mass, SetName, zero, 1, (string, name))
SM_O(Mass, GetName, string, 0, ())
SM_O(Mass, Move, zero, 2, (float, dx, float, dy))
SM_O(Mass, Translate, zero, 2, (float, dx, float, dy))
SM_O(Mass, Position, zero, 2, (float, x, float, y))
SM_O(Mass, GetPositionX, float, 0, ())
SM_O(Mass, GetPositionY, float, 0, ())
SM_O(Mass, GetPosition, zero, 2, (float_out, x, float_out, y))
SM_O(Mass, GetX, float, 0, ())
SM_O(Mass, GetY, float, 0, ())
SM_O(Mass, SetMass, zero, 1, (float, m))
SM_O(Mass, GetMass, float, 0, ())
SM_O(Mass, SetRadius, zero, 1, (float, r))
SM_O(Mass, GetRadius, float, 0, ())
SM_O(Mass, SetFriction, zero, 1, (float, f))
SM_O(Mass, GetFriction, float, 0, ())
SM_O(Mass, Freeze, zero, 0, ())
SM_O(Mass, Thaw, zero, 0, ())
SM_O(Mass, IsFrozen, int, 0, ())
SM_O(Mass, IsAsleep, int, 0, ())
SM_O(Mass, Wake, zero, 0, ())
SM_O(Mass, SetVelocity, zero, 2, (float, vx, float, vy))
SM_O(Mass, AddVelocity, zero, 2, (float, vx, float, vy))
SM_O(Mass, GetVelocityX, float, 0, ())
SM_O(Mass, GetVelocityY, float, 0, ())
SM_O(Mass, GetVX, float, 0, ())
SM_O(Mass, GetVY, float, 0, ())
SM_O(Mass, GetVelocity, float, 0, ())
SM_O(Mass, GetColGroup, int, 0, ())
SM_O(Mass, SetColGroup, zero, 1, (int, group))
SM_O(Mass, IsActive, int, 0, ())
SM_O(Mass, GetIndex, int, 0, ())
SM_O(Mass, GetAdvBody, AdvBody, 0, ())
SM_O(Mass, Draw, zero, 0, ())

/* --- Constraints (TConstraint) --------------------------------------------- */
SM_S(Constraint, Create, Constraint, 4,
     (Mass, m1, Mass, m2, float, restLength, float, stiffness))
SM_S(Constraint, CountActive, int, 0, ())
SM_S(Constraint, ApplyToActive, zero, 1, (ConstraintFn, fn))
SM_O(Constraint, SetName, zero, 1, (string, name))
SM_O(Constraint, GetName, string, 0, ())
SM_O(Constraint, Assign, zero, 1, (BodyRef, body))
SM_O(Constraint, Free, zero, 1, (BodyRef, body))
SM_O(Constraint, GetMass1, Mass, 0, ())
SM_O(Constraint, GetMass2, Mass, 0, ())
SM_O(Constraint, SetRestLength, zero, 1, (float, length))
SM_O(Constraint, GetRestLength, float, 0, ())
SM_O(Constraint, SetStiffness, zero, 1, (float, s))
SM_O(Constraint, GetStiffness, float, 0, ())
SM_O(Constraint, GetAngle, float, 0, ())
SM_O(Constraint, GetLength, float, 0, ())
SM_O(Constraint, GetStress, float, 0, ())
SM_O(Constraint, SetDamping, zero, 1, (float, d))
SM_O(Constraint, GetDamping, float, 0, ())
SM_O(Constraint, SetBreakStress, zero, 1, (float, s))
SM_O(Constraint, GetBreakStress, float, 0, ())
SM_O(Constraint, IsActive, int, 0, ())
SM_O(Constraint, GetIndex, int, 0, ())
SM_O(Constraint, GetAdvBody, AdvBody, 0, ())
SM_O(Constraint, Draw, zero, 0, ())

/* --- Bodies (TBody) -------------------------------------------------------- */
SM_NEW(Body)
SM_O(Body, SetName, zero, 1, (string, name))
SM_O(Body, GetName, string, 0, ())
SM_O(Body, GetConstraints, ConstraintList, 0, ())
SM_O(Body, Free, zero, 0, ())
SM_O(Body, Clear, zero, 0, ())

/* --- Advanced bodies (TAdvBody) -------------------------------------------- */
SM_S(AdvBody, Create, AdvBody, 0, ())
SM_S(AdvBody, Load, AdvBodyOrFail, 2, (path, source, int, activate))
SM_S(AdvBody, LastLoadError, string, 0, ())
SM_S(AdvBody, CountAll, int, 0, ())
SM_S(AdvBody, ApplyToAll, zero, 1, (AdvBodyFn, fn))
SM_O(AdvBody, Save, status, 3, (path, destination, int, backup, int, inside))
SM_O(AdvBody, Copy, AdvBody, 1, (int, activate))
SM_O(AdvBody, CleanIndex, zero, 0, ())
SM_O(AdvBody, Activate, zero, 0, ())
SM_O(AdvBody, DeActivate, zero, 0, ())
SM_O(AdvBody, Free, zero, 0, ())
SM_O(AdvBody, SetHull, int, 1, (ints, slots))
SM_O(AdvBody, GetHull, IntList, 0, ())
SM_O(AdvBody, SetPressure, zero, 1, (float, p))
SM_O(AdvBody, GetPressure, float, 0, ())
SM_O(AdvBody, GetHullArea, float, 0, ())
SM_O(AdvBody, SetRestArea, zero, 1, (float, area))
SM_O(AdvBody, GetRestArea, float, 0, ())
SM_O(AdvBody, Draw, zero, 0, ())
SM_O(AdvBody, Move, zero, 2, (float, dx, float, dy))
SM_O(AdvBody, Translate, zero, 2, (float, dx, float, dy))
SM_O(AdvBody, Position, zero, 2, (float, x, float, y))
SM_O(AdvBody, GetPosition, zero, 2, (float_out, x, float_out, y))
SM_O(AdvBody, GetX, float, 0, ())
SM_O(AdvBody, GetY, float, 0, ())
SM_O(AdvBody, Rotate, zero, 1, (float, angle))
SM_O(AdvBody, GetRotation, float, 0, ())
SM_O(AdvBody, Spin, zero, 1, (float, angle))
SM_O(AdvBody, Turn, zero, 1, (float, angle))
SM_O(AdvBody, Freeze, zero, 0, ())
SM_O(AdvBody, Thaw, zero, 0, ())
SM_O(AdvBody, CollideAdvBody, EventList, 1, (AdvBody, other))
SM_O(AdvBody, CollideZone, EventList, 1, (Zone, zone))
SM_O(AdvBody, CollideBounds, EventList, 0, ())
/* its masses */
SM_O(AdvBody, MassAdd, int, 6,
     (float, x, float, y, float, mass, float, radius, float, friction, int, colGroup))
SM_O(AdvBody, MassRemove, zero, 1, (int, i))
SM_O(AdvBody, MassMaxIndex, int, 0, ())
SM_O(AdvBody, MassSwapIndex, zero, 2, (int, a, int, b))
SM_O(AdvBody, MassCleanIndex, zero, 0, ())
SM_O(AdvBody, MassExists, int, 1, (int, i))
SM_O(AdvBody, MassGet, Mass, 1, (int, i))
SM_O(AdvBody, MassSetName, zero, 2, (int, i, string, name))
SM_O(AdvBody, MassGetName, string, 1, (int, i))
SM_O(AdvBody, MassMove, zero, 3, (int, i, float, dx, float, dy))
SM_O(AdvBody, MassTranslate, zero, 3, (int, i, float, dx, float, dy))
SM_O(AdvBody, MassPosition, zero, 3, (int, i, float, x, float, y))
SM_O(AdvBody, MassGetPositionX, float, 1, (int, i))
SM_O(AdvBody, MassGetPositionY, float, 1, (int, i))
SM_O(AdvBody, MassGetPosition, zero, 3, (int, i, float_out, x, float_out, y))
SM_O(AdvBody, MassGetX, float, 1, (int, i))
SM_O(AdvBody, MassGetY, float, 1, (int, i))
SM_O(AdvBody, MassSetMass, zero, 2, (int, i, float, m))
SM_O(AdvBody, MassGetMass, float, 1, (int, i))
SM_O(AdvBody, MassSetRadius, zero, 2, (int, i, float, r))
SM_O(AdvBody, MassGetRadius, float, 1, (int, i))
SM_O(AdvBody, MassSetFriction, zero, 2, (int, i, float, f))
SM_O(AdvBody, MassGetFriction, float, 1, (int, i))
SM_O(AdvBody, MassFreeze, zero, 1, (int, i))
SM_O(AdvBody, MassThaw, zero, 1, (int, i))
SM_O(AdvBody, MassIsFrozen, int, 1, (int, i))
SM_O(AdvBody, MassSetVelocity, zero, 3, (int, i, float, vx, float, vy))
SM_O(AdvBody, MassAddVelocity, zero, 3, (int, i, float, vx, float, vy))
SM_O(AdvBody, MassGetVelocityX, float, 1, (int, i))
SM_O(AdvBody, MassGetVelocityY, float, 1, (int, i))
SM_O(AdvBody, MassGetVX, float, 1, (int, i))
SM_O(AdvBody, MassGetVY, float, 1, (int, i))
SM_O(AdvBody, MassGetVelocity, float, 1, (int, i))
SM_O(AdvBody, MassGetColGroup, int, 1, (int, i))
SM_O(AdvBody, MassSetColGroup, zero, 2, (int, i, int, group))
SM_O(AdvBody, MassIsActive, int, 1, (int, i))
SM_O(AdvBody, MassDraw, zero, 1, (int, i))
SM_O(AdvBody, MassDrawAll, zero, 0, ())
/* its constraints */
SM_O(AdvBody, ConAdd, index, 4, (int, m1, int, m2, float, restLength, float, stiffness))
SM_O(AdvBody, ConAddAll, zero, 1, (float, stiffness))
SM_O(AdvBody, ConRemove, zero, 1, (int, i))
SM_O(AdvBody, ConMaxIndex, int, 0, ())
SM_O(AdvBody, ConSwapIndex, zero, 2, (int, a, int, b))
SM_O(AdvBody, ConCleanIndex, zero, 0, ())
SM_O(AdvBody, ConExists, int, 1, (int, i))
SM_O(AdvBody, ConGet, Constraint, 1, (int, i))
SM_O(AdvBody, ConSetName, zero, 2, (int, i, string, name))
SM_O(AdvBody, ConGetName, string, 1, (int, i))
SM_O(AdvBody, ConAssign, zero, 1, (int, i))
SM_O(AdvBody, ConFree, zero, 1, (int, i))
SM_O(AdvBody, ConGetMass1, int, 1, (int, i))
SM_O(AdvBody, ConGetMass2, int, 1, (int, i))
SM_O(AdvBody, ConSetRestLength, zero, 2, (int, i, float, length))
SM_O(AdvBody, ConGetRestLength, float, 1, (int, i))
SM_O(AdvBody, ConSetStiffness, zero, 2, (int, i, float, s))
SM_O(AdvBody, ConGetStiffness, float, 1, (int, i))
SM_O(AdvBody, ConGetAngle, float, 1, (int, i))
SM_O(AdvBody, ConGetLength, float, 1, (int, i))
SM_O(AdvBody, ConGetStress, float, 1, (int, i))
SM_O(AdvBody, ConDraw, zero, 1, (int, i))
SM_O(AdvBody, ConDrawAll, zero, 0, ())
/* its rigs */
SM_O(AdvBody, RigAdd, index, 4, (int, image, int, mass, int, con, float, angle))
SM_O(AdvBody, RigRemove, zero, 1, (int, i))
SM_O(AdvBody, RigMaxIndex, int, 0, ())
SM_O(AdvBody, RigSwapIndex, zero, 2, (int, a, int, b))
SM_O(AdvBody, RigCleanIndex, zero, 0, ())
SM_O(AdvBody, RigExists, int, 1, (int, i))
SM_O(AdvBody, RigGet, Rig, 1, (int, i))
SM_O(AdvBody, RigSetName, zero, 2, (int, i, string, name))
SM_O(AdvBody, RigGetName, string, 1, (int, i))
SM_O(AdvBody, RigSetImage, zero, 2, (int, i, int, img))
SM_O(AdvBody, RigGetImage, int, 1, (int, i))
SM_O(AdvBody, RigSetMass, zero, 2, (int, i, int, m))
SM_O(AdvBody, RigGetMass, int, 1, (int, i))
SM_O(AdvBody, RigSetConstraint, zero, 2, (int, i, int, c))
SM_O(AdvBody, RigGetConstraint, int, 1, (int, i))
SM_O(AdvBody, RigSetAngle, zero, 2, (int, i, float, angle))
SM_O(AdvBody, RigGetAngle, float, 1, (int, i))
SM_O(AdvBody, RigSetScale, zero, 3, (int, i, float, sx, float, sy))
SM_O(AdvBody, RigGetScale, zero, 3, (int, i, float_out, sx, float_out, sy))
SM_O(AdvBody, RigSetColor, zero, 4, (int, i, int, r, int, g, int, b))
SM_O(AdvBody, RigGetColor, zero, 4, (int, i, int_out, r, int_out, g, int_out, b))
SM_O(AdvBody, RigSetAlpha, zero, 2, (int, i, float, a))
SM_O(AdvBody, RigGetAlpha, float, 1, (int, i))
SM_O(AdvBody, RigSetBlend, zero, 2, (int, i, int, mode))
SM_O(AdvBody, RigGetBlend, int, 1, (int, i))
SM_O(AdvBody, RigDraw, zero, 1, (int, i))
/* its images */
SM_O(AdvBody, ImageAdd, index, 1, (Image, image))
SM_O_AS(AdvBody, ImageAddFile, ImageAdd, index, 1, (path, source))
SM_O(AdvBody, ImageRemove, zero, 1, (int, i))
SM_O(AdvBody, ImageMaxIndex, int, 0, ())
SM_O(AdvBody, ImageReplace, int, 2, (int, i, Image, image))
SM_O_AS(AdvBody, ImageReplaceFile, ImageReplace, int, 2, (int, i, path, source))
SM_O(AdvBody, ImageSwapIndex, zero, 2, (int, a, int, b))
SM_O(AdvBody, ImageCleanIndex, zero, 0, ())
SM_O(AdvBody, ImageExists, int, 1, (int, i))
SM_O(AdvBody, ImageGet, Image, 1, (int, i))

/* --- Rigs (TRig) ----------------------------------------------------------- */
SM_S(Rig, Create, Rig, 4, (Image, image, Mass, mass, Constraint, con, float, angle))
SM_O(Rig, SetName, zero, 1, (string, name))
SM_O(Rig, GetName, string, 0, ())
SM_O(Rig, SetImage, zero, 1, (Image, img))
SM_O(Rig, GetImage, Image, 0, ())
SM_O(Rig, SetMass, zero, 1, (Mass, m))
SM_O(Rig, GetMass, Mass, 0, ())
SM_O(Rig, SetConstraint, zero, 1, (Constraint, c))
SM_O(Rig, GetConstraint, Constraint, 0, ())
SM_O(Rig, SetAngle, zero, 1, (float, a))
SM_O(Rig, GetAngle, float, 0, ())
SM_O(Rig, SetScale, zero, 2, (float, sx, float, sy))
SM_O(Rig, GetScale, zero, 2, (float_out, sx, float_out, sy))
SM_O(Rig, SetColor, zero, 3, (int, r, int, g, int, b))
SM_O(Rig, GetColor, zero, 3, (int_out, r, int_out, g, int_out, b))
SM_O(Rig, SetAlpha, zero, 1, (float, a))
SM_O(Rig, GetAlpha, float, 0, ())
SM_O(Rig, SetBlend, zero, 1, (int, mode))
SM_O(Rig, GetBlend, int, 0, ())
SM_O(Rig, GetIndex, int, 0, ())
SM_O(Rig, GetAdvBody, AdvBody, 0, ())
SM_O(Rig, Draw, zero, 0, ())

/* --- Zones (TZone) --------------------------------------------------------- */
SM_S(Zone, Create, Zone, 5,
     (Area, area, int, style, float, friction, int, colGroup, int, qtLevel))
SM_S(Zone, Load, ZoneOrFail, 2, (path, source, int, flags))
SM_S(Zone, LastLoadError, string, 0, ())
SM_S(Zone, CountActive, int, 0, ())
SM_S(Zone, ApplyToActive, zero, 1, (ZoneFn, fn))
SM_O(Zone, Save, status, 3, (path, destination, int, backup, int, embed))
SM_O(Zone, Copy, Zone, 0, ())
SM_O(Zone, Activate, zero, 0, ())
SM_O(Zone, DeActivate, zero, 0, ())
SM_O(Zone, Free, zero, 0, ())
SM_O(Zone, SetName, zero, 1, (string, name))
SM_O(Zone, GetName, string, 0, ())
SM_O(Zone, SetFriction, zero, 1, (float, f))
SM_O(Zone, GetFriction, float, 0, ())
SM_O(Zone, SetStyle, zero, 1, (int, s))
SM_O(Zone, GetStyle, int, 0, ())
SM_O(Zone, Position, zero, 2, (float, x, float, y))
SM_O(Zone, Move, zero, 2, (float, dx, float, dy))
SM_O(Zone, GetPositionX, float, 0, ())
SM_O(Zone, GetPositionY, float, 0, ())
SM_O(Zone, GetX, float, 0, ())
SM_O(Zone, GetY, float, 0, ())
SM_O(Zone, Rotate, zero, 1, (float, angle))
SM_O(Zone, Turn, zero, 1, (float, d))
SM_O(Zone, GetRotation, float, 0, ())
SM_O(Zone, SetScale, zero, 2, (float, sx, float, sy))
SM_O(Zone, GetScale, zero, 2, (float_out, sx, float_out, sy))
SM_O(Zone, SetColor, zero, 3, (int, r, int, g, int, b))
SM_O(Zone, GetColor, zero, 3, (int_out, r, int_out, g, int_out, b))
SM_O(Zone, SetAlpha, zero, 1, (float, a))
SM_O(Zone, GetAlpha, float, 0, ())
SM_O(Zone, SetBlend, zero, 1, (int, mode))
SM_O(Zone, GetBlend, int, 0, ())
SM_O(Zone, VertCount, int, 0, ())
SM_O(Zone, VertAddLast, zero, 2, (float, x, float, y))
SM_O(Zone, VertAddFirst, zero, 2, (float, x, float, y))
SM_O(Zone, VertInsert, zero, 3, (int, i, float, x, float, y))
SM_O(Zone, VertRemoveLast, zero, 0, ())
SM_O(Zone, VertRemoveFirst, zero, 0, ())
SM_O(Zone, VertRemove, zero, 1, (int, i))
SM_O(Zone, VertPosition, zero, 3, (int, i, float, x, float, y))
SM_O(Zone, VertGetPosition, zero, 3, (int, i, float_out, x, float_out, y))
SM_O(Zone, VertGetX, float, 1, (int, i))
SM_O(Zone, VertGetY, float, 1, (int, i))
SM_O(Zone, CalcQuadTree, zero, 1, (int, level))
SM_O(Zone, GetQTLevel, int, 0, ())
SM_O(Zone, GetArea, FloatList, 0, ())
SM_O(Zone, SetColGroup, zero, 1, (int, g))
SM_O(Zone, GetColGroup, int, 0, ())
SM_O(Zone, ImageSet, zero, 1, (Image, img))
SM_O(Zone, ImageGet, Image, 0, ())
SM_O(Zone, ImageSetScale, zero, 2, (float, sx, float, sy))
SM_O(Zone, ImageGetScale, zero, 2, (float_out, sx, float_out, sy))
SM_O(Zone, Draw, zero, 0, ())
SM_O(Zone, DrawQuadTree, zero, 1, (int, filled))
SM_O(Zone, OverrideCollision, zero, 1, (Response, fn))

/* --- Collision events (TColEvent) ------------------------------------------ */
SM_S(ColEvent, Create, ColEvent, 5,
     (Mass, mass, Object, other, float, x, float, y, float, force))
SM_S(ColEvent, SetMode, zero, 1, (int, mode))
SM_S(ColEvent, Emit, zero, 1, (ColEvent, e))
SM_S(ColEvent, Post, zero, 2, (ColEvent, e, int, mode))
SM_S(ColEvent, Poll, ColEvent, 0, ())
SM_S(ColEvent, Peek, ColEvent, 0, ())
SM_S(ColEvent, Seek, ColEvent, 2, (Object, a, Object, b))
SM_S(ColEvent, Flush, zero, 0, ())
SM_S(ColEvent, GetCurrent, ColEvent, 0, ())
SM_O(ColEvent, GetID, int, 0, ())
SM_O(ColEvent, GetMass1, Mass, 0, ())
SM_O(ColEvent, GetMass2, Mass, 0, ())
SM_O(ColEvent, GetZone, Zone, 0, ())
SM_O(ColEvent, GetConstraint, Constraint, 0, ())
SM_O(ColEvent, GetX, float, 0, ())
SM_O(ColEvent, GetY, float, 0, ())
SM_O(ColEvent, GetForce, float, 0, ())
