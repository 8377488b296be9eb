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
/// A per-object function given a null object does nothing and returns 0 or null
/// (an empty text for a name).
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
// A null object (a failed AdvBodyLoad, say) does nothing and gives the default
// result, 0 or null, as the operations give without a world.
#define SM_OBJECT(W, C, Op)                                                   \
    template <class... A>                                                     \
    inline decltype(auto) W##Op(const std::shared_ptr<C>& object, A&&... a) { \
        using R = decltype(object->Op(std::forward<A>(a)...));                \
        if (!object) return R();                                              \
        return object->Op(std::forward<A>(a)...);                             \
    }
#define SM_OBJECT_0(W, C, Op)                                      \
    template <class... A>                                          \
    inline int W##Op(const std::shared_ptr<C>& object, A&&... a) { \
        if (object) object->Op(std::forward<A>(a)...);             \
        return 0;                                                  \
    }

#include "procedural_table.h"

/// A new body named "Body" with no constraints.
inline TBodyPtr BodyCreate() {
    return std::make_shared<TBody>();
}
/// A new, empty, registered advanced body.
inline TAdvBodyPtr AdvBodyCreate() {
    return TAdvBody::Create();
}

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
