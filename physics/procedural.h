#pragma once
/// The procedural interface: every public operation of the library as a free
/// function named class word + operation (PhysicsSetGravity, MassGetVelocity,
/// AdvBodyMassAdd, ...). A per-object function takes the object first, then the
/// operation's arguments; a class-level one takes the operation's arguments.
///
/// Each function only forwards. Those whose result is `zero` in the table return the
/// integer 0 whatever the operation returned (they act, set, or answer through
/// out-parameters); the others return what the operation returns (ZoneSave and
/// AdvBodySave pass on 0, written, or -1, nothing written). Given a null object a
/// function does nothing and returns 0, an empty string or null.
///
/// The functions are made from one table of signatures, procedural_table.h, which
/// also makes the C interface (<sprymesh_c.h>).
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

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

// The C++ face of the table: each type code's C++ type, and each result code's type
// and how the operation's result becomes the function's.
#define SMX_T_float float
#define SMX_T_int int
#define SMX_T_string const std::string&
#define SMX_T_path const StreamSource&
#define SMX_T_float_out float&
#define SMX_T_int_out int&
#define SMX_T_Mass const TMassPtr&
#define SMX_T_Constraint const TConstraintPtr&
#define SMX_T_Body const TBodyPtr&
#define SMX_T_AdvBody const TAdvBodyPtr&
#define SMX_T_Rig const TRigPtr&
#define SMX_T_Zone const TZonePtr&
#define SMX_T_ColEvent const TColEventPtr&
#define SMX_T_Image const Image&
#define SMX_T_BodyRef TBody&
#define SMX_T_Object const ObjectPtr&
#define SMX_T_floats const std::vector<float>&
#define SMX_T_Area const FloatArray&
#define SMX_T_MassFn const std::function<int(const TMassPtr&)>&
#define SMX_T_ConstraintFn const std::function<int(const TConstraintPtr&)>&
#define SMX_T_ZoneFn const std::function<int(const TZonePtr&)>&
#define SMX_T_AdvBodyFn const std::function<int(const TAdvBodyPtr&)>&
#define SMX_T_Response ZoneResponse
#define SMX_T_ints const std::vector<int>&
#define SMX_T_Hit TQueryHit&
#define SMX_T_RayFn const std::function<float(const TQueryHit&)>&
#define SMX_T_BoxFn const std::function<int(const TQueryHit&)>&

#define SMX_R_zero int
#define SMX_R_int int
#define SMX_R_float float
#define SMX_R_string std::string
#define SMX_R_status int
#define SMX_R_index int
#define SMX_R_World TPhysicsPtr
#define SMX_R_Mass TMassPtr
#define SMX_R_Constraint TConstraintPtr
#define SMX_R_Body TBodyPtr
#define SMX_R_AdvBody TAdvBodyPtr
#define SMX_R_Rig TRigPtr
#define SMX_R_Zone TZonePtr
#define SMX_R_ColEvent TColEventPtr
#define SMX_R_Image Image
#define SMX_R_AdvBodyOrFail TAdvBodyPtr
#define SMX_R_ZoneOrFail TZonePtr
#define SMX_R_EventList TColEventList
#define SMX_R_ConstraintList std::list<TConstraintPtr>
#define SMX_R_FloatList FloatArray
#define SMX_R_IntList std::vector<int>

#define SMX_DECL(t, n) SMX_T_##t n
#define SMX_ARG(t, n) n
// `zero` discards the operation's result; every other code passes it on.
#define SMX_RETURN(R, call) SMX_RETURN_##R(call)
#define SMX_RETURN_zero(call) \
    call;                     \
    return 0
#define SMX_RETURN_PASS(call) return call
#define SMX_RETURN_int SMX_RETURN_PASS
#define SMX_RETURN_float SMX_RETURN_PASS
#define SMX_RETURN_string SMX_RETURN_PASS
#define SMX_RETURN_status SMX_RETURN_PASS
#define SMX_RETURN_index SMX_RETURN_PASS
#define SMX_RETURN_World SMX_RETURN_PASS
#define SMX_RETURN_Mass SMX_RETURN_PASS
#define SMX_RETURN_Constraint SMX_RETURN_PASS
#define SMX_RETURN_Body SMX_RETURN_PASS
#define SMX_RETURN_AdvBody SMX_RETURN_PASS
#define SMX_RETURN_Rig SMX_RETURN_PASS
#define SMX_RETURN_Zone SMX_RETURN_PASS
#define SMX_RETURN_ColEvent SMX_RETURN_PASS
#define SMX_RETURN_Image SMX_RETURN_PASS
#define SMX_RETURN_AdvBodyOrFail SMX_RETURN_PASS
#define SMX_RETURN_ZoneOrFail SMX_RETURN_PASS
#define SMX_RETURN_EventList SMX_RETURN_PASS
#define SMX_RETURN_ConstraintList SMX_RETURN_PASS
#define SMX_RETURN_FloatList SMX_RETURN_PASS
#define SMX_RETURN_IntList SMX_RETURN_PASS

#define SM_S(W, Op, R, N, P)                             \
    inline SMX_R_##R W##Op(SM_LIST(SMX_DECL, N, P)) {    \
        SMX_RETURN(R, T##W::Op(SM_LIST(SMX_ARG, N, P))); \
    }
#define SM_O_AS(W, CName, Op, R, N, P)                                              \
    inline SMX_R_##R W##Op(                                                         \
        const std::shared_ptr<T##W>& object SM_COMMA_##N SM_LIST(SMX_DECL, N, P)) { \
        if (!object) return {};                                                     \
        SMX_RETURN(R, object->Op(SM_LIST(SMX_ARG, N, P)));                          \
    }
#define SM_O(W, Op, R, N, P) SM_O_AS(W, Op, Op, R, N, P)
/// BodyCreate(): a new body named "Body" with no constraints.
#define SM_NEW(W)                        \
    inline T##W##Ptr W##Create() {       \
        return std::make_shared<T##W>(); \
    }

#include "procedural_table.h"

#undef SM_S
#undef SM_O
#undef SM_O_AS
#undef SM_NEW
#undef SMX_DECL
#undef SMX_ARG

}  // namespace sm
