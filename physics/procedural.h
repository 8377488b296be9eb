#pragma once
/// The procedural interface: every public operation of the library as a free
/// function named class word + operation (PhysicsSetGravity, MassGetVelocity,
/// AdvBodyMassAdd, ...). A per-object function takes the object first, then the
/// operation's arguments; a class-level one takes the operation's arguments.
///
/// Each function only forwards. Those in the "result" lists return what the
/// operation returns; those in the "0" lists return the integer 0 whatever it
/// returned (they act, set, or answer through out-parameters). Saving is the one
/// exception: ZoneSave and AdvBodySave pass on 0 (written) or -1 (nothing written).
#include <memory>
#include <utility>

#include "adv_body.h"
#include "body.h"
#include "col_event.h"
#include "constraint.h"
#include "mass.h"
#include "physics.h"
#include "query.h"
#include "rig.h"
#include "zone.h"

namespace sm {

// The four shapes of forwarding function; W is the class word, C the class.
#define SM_STATIC(W, C, Op)                  \
    template <class... A>                    \
    inline decltype(auto) W##Op(A&&... a) {  \
        return C::Op(std::forward<A>(a)...); \
    }
#define SM_STATIC_0(W, C, Op)         \
    template <class... A>             \
    inline int W##Op(A&&... a) {      \
        C::Op(std::forward<A>(a)...); \
        return 0;                     \
    }
#define SM_OBJECT(W, C, Op)                                                   \
    template <class... A>                                                     \
    inline decltype(auto) W##Op(const std::shared_ptr<C>& object, A&&... a) { \
        return object->Op(std::forward<A>(a)...);                             \
    }
#define SM_OBJECT_0(W, C, Op)                                      \
    template <class... A>                                          \
    inline int W##Op(const std::shared_ptr<C>& object, A&&... a) { \
        object->Op(std::forward<A>(a)...);                         \
        return 0;                                                  \
    }

// --- World -------------------------------------------------------------------
SM_STATIC(Physics, TPhysics, Create)
SM_STATIC_0(Physics, TPhysics, Free)
SM_STATIC_0(Physics, TPhysics, SetGravity)
SM_STATIC_0(Physics, TPhysics, SetIterations)
SM_STATIC_0(Physics, TPhysics, SetBounds)
SM_STATIC_0(Physics, TPhysics, GetBounds)
SM_STATIC_0(Physics, TPhysics, SetFriction)
SM_STATIC_0(Physics, TPhysics, UseShiftedGrid)
SM_STATIC_0(Physics, TPhysics, SetGridSize)
SM_STATIC_0(Physics, TPhysics, Update)
SM_STATIC_0(Physics, TPhysics, SetSolver)
SM_STATIC(Physics, TPhysics, GetSolver)
SM_STATIC_0(Physics, TPhysics, SetThreads)
SM_STATIC(Physics, TPhysics, GetThreads)
SM_STATIC_0(Physics, TPhysics, SetDrawCoords)
SM_STATIC_0(Physics, TPhysics, SetDrawZoom)
SM_STATIC_0(Physics, TPhysics, SetDrawRotation)
SM_STATIC_0(Physics, TPhysics, UpdateTransform)
SM_STATIC(Physics, TPhysics, ScreenX)
SM_STATIC(Physics, TPhysics, ScreenY)
SM_STATIC(Physics, TPhysics, SimX)
SM_STATIC(Physics, TPhysics, SimY)
SM_STATIC(Physics, TPhysics, MouseX)
SM_STATIC(Physics, TPhysics, MouseY)
SM_STATIC_0(Physics, TPhysics, DrawImage)
SM_STATIC_0(Physics, TPhysics, DrawPoly)
SM_STATIC_0(Physics, TPhysics, DrawLine)
SM_STATIC_0(Physics, TPhysics, DrawOval)
SM_STATIC_0(Physics, TPhysics, DrawRect)

// --- Masses ------------------------------------------------------------------
SM_STATIC(Mass, TMass, Create)
SM_STATIC(Mass, TMass, CountActive)
SM_STATIC_0(Mass, TMass, ApplyToActive)
SM_OBJECT(Mass, TMass, Copy)
SM_OBJECT_0(Mass, TMass, SetName)
SM_OBJECT(Mass, TMass, GetName)
SM_OBJECT_0(Mass, TMass, Move)
SM_OBJECT_0(Mass, TMass, Translate)
SM_OBJECT_0(Mass, TMass, Position)
SM_OBJECT(Mass, TMass, GetPositionX)
SM_OBJECT(Mass, TMass, GetPositionY)
SM_OBJECT_0(Mass, TMass, GetPosition)
SM_OBJECT(Mass, TMass, GetX)
SM_OBJECT(Mass, TMass, GetY)
SM_OBJECT_0(Mass, TMass, SetMass)
SM_OBJECT(Mass, TMass, GetMass)
SM_OBJECT_0(Mass, TMass, SetRadius)
SM_OBJECT(Mass, TMass, GetRadius)
SM_OBJECT_0(Mass, TMass, SetFriction)
SM_OBJECT(Mass, TMass, GetFriction)
SM_OBJECT_0(Mass, TMass, Freeze)
SM_OBJECT_0(Mass, TMass, Thaw)
SM_OBJECT(Mass, TMass, IsFrozen)
SM_OBJECT_0(Mass, TMass, SetVelocity)
SM_OBJECT_0(Mass, TMass, AddVelocity)
SM_OBJECT(Mass, TMass, GetVelocityX)
SM_OBJECT(Mass, TMass, GetVelocityY)
SM_OBJECT(Mass, TMass, GetVX)
SM_OBJECT(Mass, TMass, GetVY)
SM_OBJECT(Mass, TMass, GetVelocity)
SM_OBJECT(Mass, TMass, GetColGroup)
SM_OBJECT_0(Mass, TMass, SetColGroup)
SM_OBJECT(Mass, TMass, IsActive)
SM_OBJECT(Mass, TMass, GetIndex)
SM_OBJECT(Mass, TMass, GetAdvBody)
SM_OBJECT_0(Mass, TMass, Draw)

// --- Constraints -------------------------------------------------------------
SM_STATIC(Constraint, TConstraint, Create)
SM_STATIC(Constraint, TConstraint, CountActive)
SM_STATIC_0(Constraint, TConstraint, ApplyToActive)
SM_OBJECT_0(Constraint, TConstraint, SetName)
SM_OBJECT(Constraint, TConstraint, GetName)
SM_OBJECT_0(Constraint, TConstraint, Assign)
SM_OBJECT_0(Constraint, TConstraint, Free)
SM_OBJECT(Constraint, TConstraint, GetMass1)
SM_OBJECT(Constraint, TConstraint, GetMass2)
SM_OBJECT_0(Constraint, TConstraint, SetRestLength)
SM_OBJECT(Constraint, TConstraint, GetRestLength)
SM_OBJECT_0(Constraint, TConstraint, SetStiffness)
SM_OBJECT(Constraint, TConstraint, GetStiffness)
SM_OBJECT(Constraint, TConstraint, GetAngle)
SM_OBJECT(Constraint, TConstraint, GetLength)
SM_OBJECT(Constraint, TConstraint, GetStress)
SM_OBJECT(Constraint, TConstraint, IsActive)
SM_OBJECT(Constraint, TConstraint, GetIndex)
SM_OBJECT(Constraint, TConstraint, GetAdvBody)
SM_OBJECT_0(Constraint, TConstraint, Draw)

// --- Bodies ------------------------------------------------------------------
/// A new body named "Body" with no constraints.
inline TBodyPtr BodyCreate() {
    return std::make_shared<TBody>();
}
SM_OBJECT_0(Body, TBody, SetName)
SM_OBJECT(Body, TBody, GetName)
SM_OBJECT(Body, TBody, GetConstraints)
SM_OBJECT_0(Body, TBody, Free)
SM_OBJECT_0(Body, TBody, Clear)

// --- Advanced bodies ---------------------------------------------------------
/// A new, empty, registered advanced body.
inline TAdvBodyPtr AdvBodyCreate() {
    return TAdvBody::Create();
}
SM_STATIC(AdvBody, TAdvBody, Load)
SM_STATIC(AdvBody, TAdvBody, CountAll)
SM_STATIC_0(AdvBody, TAdvBody, ApplyToAll)
SM_OBJECT(AdvBody, TAdvBody, Save)  // 0 written, -1 not
SM_OBJECT(AdvBody, TAdvBody, Copy)
SM_OBJECT_0(AdvBody, TAdvBody, CleanIndex)
SM_OBJECT_0(AdvBody, TAdvBody, Activate)
SM_OBJECT_0(AdvBody, TAdvBody, DeActivate)
SM_OBJECT_0(AdvBody, TAdvBody, Free)
SM_OBJECT_0(AdvBody, TAdvBody, Draw)
SM_OBJECT_0(AdvBody, TAdvBody, Move)
SM_OBJECT_0(AdvBody, TAdvBody, Translate)
SM_OBJECT_0(AdvBody, TAdvBody, Position)
SM_OBJECT_0(AdvBody, TAdvBody, GetPosition)
SM_OBJECT(AdvBody, TAdvBody, GetX)
SM_OBJECT(AdvBody, TAdvBody, GetY)
SM_OBJECT_0(AdvBody, TAdvBody, Rotate)
SM_OBJECT(AdvBody, TAdvBody, GetRotation)
SM_OBJECT_0(AdvBody, TAdvBody, Spin)
SM_OBJECT_0(AdvBody, TAdvBody, Turn)
SM_OBJECT_0(AdvBody, TAdvBody, Freeze)
SM_OBJECT_0(AdvBody, TAdvBody, Thaw)
SM_OBJECT(AdvBody, TAdvBody, CollideAdvBody)
SM_OBJECT(AdvBody, TAdvBody, CollideZone)
SM_OBJECT(AdvBody, TAdvBody, CollideBounds)
// masses
SM_OBJECT(AdvBody, TAdvBody, MassAdd)
SM_OBJECT_0(AdvBody, TAdvBody, MassRemove)
SM_OBJECT(AdvBody, TAdvBody, MassMaxIndex)
SM_OBJECT_0(AdvBody, TAdvBody, MassSwapIndex)
SM_OBJECT_0(AdvBody, TAdvBody, MassCleanIndex)
SM_OBJECT(AdvBody, TAdvBody, MassExists)
SM_OBJECT(AdvBody, TAdvBody, MassGet)
SM_OBJECT_0(AdvBody, TAdvBody, MassSetName)
SM_OBJECT(AdvBody, TAdvBody, MassGetName)
SM_OBJECT_0(AdvBody, TAdvBody, MassMove)
SM_OBJECT_0(AdvBody, TAdvBody, MassTranslate)
SM_OBJECT_0(AdvBody, TAdvBody, MassPosition)
SM_OBJECT(AdvBody, TAdvBody, MassGetPositionX)
SM_OBJECT(AdvBody, TAdvBody, MassGetPositionY)
SM_OBJECT_0(AdvBody, TAdvBody, MassGetPosition)
SM_OBJECT(AdvBody, TAdvBody, MassGetX)
SM_OBJECT(AdvBody, TAdvBody, MassGetY)
SM_OBJECT_0(AdvBody, TAdvBody, MassSetMass)
SM_OBJECT(AdvBody, TAdvBody, MassGetMass)
SM_OBJECT_0(AdvBody, TAdvBody, MassSetRadius)
SM_OBJECT(AdvBody, TAdvBody, MassGetRadius)
SM_OBJECT_0(AdvBody, TAdvBody, MassSetFriction)
SM_OBJECT(AdvBody, TAdvBody, MassGetFriction)
SM_OBJECT_0(AdvBody, TAdvBody, MassFreeze)
SM_OBJECT_0(AdvBody, TAdvBody, MassThaw)
SM_OBJECT(AdvBody, TAdvBody, MassIsFrozen)
SM_OBJECT_0(AdvBody, TAdvBody, MassSetVelocity)
SM_OBJECT_0(AdvBody, TAdvBody, MassAddVelocity)
SM_OBJECT(AdvBody, TAdvBody, MassGetVelocityX)
SM_OBJECT(AdvBody, TAdvBody, MassGetVelocityY)
SM_OBJECT(AdvBody, TAdvBody, MassGetVX)
SM_OBJECT(AdvBody, TAdvBody, MassGetVY)
SM_OBJECT(AdvBody, TAdvBody, MassGetVelocity)
SM_OBJECT(AdvBody, TAdvBody, MassGetColGroup)
SM_OBJECT_0(AdvBody, TAdvBody, MassSetColGroup)
SM_OBJECT(AdvBody, TAdvBody, MassIsActive)
SM_OBJECT_0(AdvBody, TAdvBody, MassDraw)
SM_OBJECT_0(AdvBody, TAdvBody, MassDrawAll)
// constraints
SM_OBJECT(AdvBody, TAdvBody, ConAdd)
SM_OBJECT_0(AdvBody, TAdvBody, ConAddAll)
SM_OBJECT_0(AdvBody, TAdvBody, ConRemove)
SM_OBJECT(AdvBody, TAdvBody, ConMaxIndex)
SM_OBJECT_0(AdvBody, TAdvBody, ConSwapIndex)
SM_OBJECT_0(AdvBody, TAdvBody, ConCleanIndex)
SM_OBJECT(AdvBody, TAdvBody, ConExists)
SM_OBJECT(AdvBody, TAdvBody, ConGet)
SM_OBJECT_0(AdvBody, TAdvBody, ConSetName)
SM_OBJECT(AdvBody, TAdvBody, ConGetName)
SM_OBJECT_0(AdvBody, TAdvBody, ConAssign)
SM_OBJECT_0(AdvBody, TAdvBody, ConFree)
SM_OBJECT(AdvBody, TAdvBody, ConGetMass1)
SM_OBJECT(AdvBody, TAdvBody, ConGetMass2)
SM_OBJECT_0(AdvBody, TAdvBody, ConSetRestLength)
SM_OBJECT(AdvBody, TAdvBody, ConGetRestLength)
SM_OBJECT_0(AdvBody, TAdvBody, ConSetStiffness)
SM_OBJECT(AdvBody, TAdvBody, ConGetStiffness)
SM_OBJECT(AdvBody, TAdvBody, ConGetAngle)
SM_OBJECT(AdvBody, TAdvBody, ConGetLength)
SM_OBJECT(AdvBody, TAdvBody, ConGetStress)
SM_OBJECT_0(AdvBody, TAdvBody, ConDraw)
SM_OBJECT_0(AdvBody, TAdvBody, ConDrawAll)
// rigs
SM_OBJECT(AdvBody, TAdvBody, RigAdd)
SM_OBJECT_0(AdvBody, TAdvBody, RigRemove)
SM_OBJECT(AdvBody, TAdvBody, RigMaxIndex)
SM_OBJECT_0(AdvBody, TAdvBody, RigSwapIndex)
SM_OBJECT_0(AdvBody, TAdvBody, RigCleanIndex)
SM_OBJECT(AdvBody, TAdvBody, RigExists)
SM_OBJECT(AdvBody, TAdvBody, RigGet)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetName)
SM_OBJECT(AdvBody, TAdvBody, RigGetName)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetImage)
SM_OBJECT(AdvBody, TAdvBody, RigGetImage)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetMass)
SM_OBJECT(AdvBody, TAdvBody, RigGetMass)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetConstraint)
SM_OBJECT(AdvBody, TAdvBody, RigGetConstraint)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetAngle)
SM_OBJECT(AdvBody, TAdvBody, RigGetAngle)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetScale)
SM_OBJECT_0(AdvBody, TAdvBody, RigGetScale)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetColor)
SM_OBJECT_0(AdvBody, TAdvBody, RigGetColor)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetAlpha)
SM_OBJECT(AdvBody, TAdvBody, RigGetAlpha)
SM_OBJECT_0(AdvBody, TAdvBody, RigSetBlend)
SM_OBJECT(AdvBody, TAdvBody, RigGetBlend)
SM_OBJECT_0(AdvBody, TAdvBody, RigDraw)
// images
SM_OBJECT(AdvBody, TAdvBody, ImageAdd)
SM_OBJECT_0(AdvBody, TAdvBody, ImageRemove)
SM_OBJECT(AdvBody, TAdvBody, ImageMaxIndex)
SM_OBJECT(AdvBody, TAdvBody, ImageReplace)
SM_OBJECT_0(AdvBody, TAdvBody, ImageSwapIndex)
SM_OBJECT_0(AdvBody, TAdvBody, ImageCleanIndex)
SM_OBJECT(AdvBody, TAdvBody, ImageExists)
SM_OBJECT(AdvBody, TAdvBody, ImageGet)

// --- Rigs --------------------------------------------------------------------
SM_STATIC(Rig, TRig, Create)
SM_OBJECT_0(Rig, TRig, SetName)
SM_OBJECT(Rig, TRig, GetName)
SM_OBJECT_0(Rig, TRig, SetImage)
SM_OBJECT(Rig, TRig, GetImage)
SM_OBJECT_0(Rig, TRig, SetMass)
SM_OBJECT(Rig, TRig, GetMass)
SM_OBJECT_0(Rig, TRig, SetConstraint)
SM_OBJECT(Rig, TRig, GetConstraint)
SM_OBJECT_0(Rig, TRig, SetAngle)
SM_OBJECT(Rig, TRig, GetAngle)
SM_OBJECT_0(Rig, TRig, SetScale)
SM_OBJECT_0(Rig, TRig, GetScale)
SM_OBJECT_0(Rig, TRig, SetColor)
SM_OBJECT_0(Rig, TRig, GetColor)
SM_OBJECT_0(Rig, TRig, SetAlpha)
SM_OBJECT(Rig, TRig, GetAlpha)
SM_OBJECT_0(Rig, TRig, SetBlend)
SM_OBJECT(Rig, TRig, GetBlend)
SM_OBJECT(Rig, TRig, GetIndex)
SM_OBJECT(Rig, TRig, GetAdvBody)
SM_OBJECT_0(Rig, TRig, Draw)

// --- Zones -------------------------------------------------------------------
SM_STATIC(Zone, TZone, Create)
SM_STATIC(Zone, TZone, Load)
SM_STATIC(Zone, TZone, CountActive)
SM_STATIC_0(Zone, TZone, ApplyToActive)
SM_OBJECT(Zone, TZone, Save)  // 0 written, -1 not
SM_OBJECT(Zone, TZone, Copy)
SM_OBJECT_0(Zone, TZone, Activate)
SM_OBJECT_0(Zone, TZone, DeActivate)
SM_OBJECT_0(Zone, TZone, Free)
SM_OBJECT_0(Zone, TZone, SetName)
SM_OBJECT(Zone, TZone, GetName)
SM_OBJECT_0(Zone, TZone, SetFriction)
SM_OBJECT(Zone, TZone, GetFriction)
SM_OBJECT_0(Zone, TZone, SetStyle)
SM_OBJECT(Zone, TZone, GetStyle)
SM_OBJECT_0(Zone, TZone, Position)
SM_OBJECT_0(Zone, TZone, Move)
SM_OBJECT(Zone, TZone, GetPositionX)
SM_OBJECT(Zone, TZone, GetPositionY)
SM_OBJECT(Zone, TZone, GetX)
SM_OBJECT(Zone, TZone, GetY)
SM_OBJECT_0(Zone, TZone, Rotate)
SM_OBJECT_0(Zone, TZone, Turn)
SM_OBJECT(Zone, TZone, GetRotation)
SM_OBJECT_0(Zone, TZone, SetScale)
SM_OBJECT_0(Zone, TZone, GetScale)
SM_OBJECT_0(Zone, TZone, SetColor)
SM_OBJECT_0(Zone, TZone, GetColor)
SM_OBJECT_0(Zone, TZone, SetAlpha)
SM_OBJECT(Zone, TZone, GetAlpha)
SM_OBJECT_0(Zone, TZone, SetBlend)
SM_OBJECT(Zone, TZone, GetBlend)
SM_OBJECT(Zone, TZone, VertCount)
SM_OBJECT_0(Zone, TZone, VertAddLast)
SM_OBJECT_0(Zone, TZone, VertAddFirst)
SM_OBJECT_0(Zone, TZone, VertInsert)
SM_OBJECT_0(Zone, TZone, VertRemoveLast)
SM_OBJECT_0(Zone, TZone, VertRemoveFirst)
SM_OBJECT_0(Zone, TZone, VertRemove)
SM_OBJECT_0(Zone, TZone, VertPosition)
SM_OBJECT_0(Zone, TZone, VertGetPosition)
SM_OBJECT(Zone, TZone, VertGetX)
SM_OBJECT(Zone, TZone, VertGetY)
SM_OBJECT_0(Zone, TZone, CalcQuadTree)
SM_OBJECT(Zone, TZone, GetQTLevel)
SM_OBJECT(Zone, TZone, GetArea)
SM_OBJECT_0(Zone, TZone, SetColGroup)
SM_OBJECT(Zone, TZone, GetColGroup)
SM_OBJECT_0(Zone, TZone, ImageSet)
SM_OBJECT(Zone, TZone, ImageGet)
SM_OBJECT_0(Zone, TZone, ImageSetScale)
SM_OBJECT_0(Zone, TZone, ImageGetScale)
SM_OBJECT_0(Zone, TZone, Draw)
SM_OBJECT_0(Zone, TZone, DrawQuadTree)
SM_OBJECT_0(Zone, TZone, OverrideCollision)

// --- Collision events ----------------------------------------------------------
SM_STATIC(ColEvent, TColEvent, Create)
SM_STATIC_0(ColEvent, TColEvent, SetMode)
SM_STATIC_0(ColEvent, TColEvent, Emit)
SM_STATIC_0(ColEvent, TColEvent, Post)
SM_STATIC(ColEvent, TColEvent, Poll)
SM_STATIC(ColEvent, TColEvent, Peek)
SM_STATIC(ColEvent, TColEvent, Seek)
SM_STATIC_0(ColEvent, TColEvent, Flush)
SM_STATIC(ColEvent, TColEvent, GetCurrent)
SM_OBJECT(ColEvent, TColEvent, GetID)
SM_OBJECT(ColEvent, TColEvent, GetMass1)
SM_OBJECT(ColEvent, TColEvent, GetMass2)
SM_OBJECT(ColEvent, TColEvent, GetZone)
SM_OBJECT(ColEvent, TColEvent, GetX)
SM_OBJECT(ColEvent, TColEvent, GetY)
SM_OBJECT(ColEvent, TColEvent, GetForce)

// --- Queries, damped and breakable constraints, gas ----------------------------
// Kept together: ray casts and point and box queries (query.h), constraint damping
// and break stress, an advanced body's outline and pressure, the break event's
// constraint. Results as the other lists: answers returned, setters return 0.
SM_STATIC(Physics, TPhysics, RayCast)
SM_STATIC(Physics, TPhysics, RayCastAll)
SM_STATIC(Physics, TPhysics, QueryPoint)
SM_STATIC(Physics, TPhysics, QueryBox)
SM_OBJECT_0(Constraint, TConstraint, SetDamping)
SM_OBJECT(Constraint, TConstraint, GetDamping)
SM_OBJECT_0(Constraint, TConstraint, SetBreakStress)
SM_OBJECT(Constraint, TConstraint, GetBreakStress)
SM_OBJECT(AdvBody, TAdvBody, SetHull)
SM_OBJECT(AdvBody, TAdvBody, GetHull)
SM_OBJECT_0(AdvBody, TAdvBody, SetPressure)
SM_OBJECT(AdvBody, TAdvBody, GetPressure)
SM_OBJECT(AdvBody, TAdvBody, GetHullArea)
SM_OBJECT_0(AdvBody, TAdvBody, SetRestArea)
SM_OBJECT(AdvBody, TAdvBody, GetRestArea)
SM_OBJECT(ColEvent, TColEvent, GetConstraint)

#undef SM_STATIC
#undef SM_STATIC_0
#undef SM_OBJECT
#undef SM_OBJECT_0

}  // namespace sm
