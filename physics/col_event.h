#pragma once
/// Collision events: one queued event per touching pair per step. With sleeping on
/// (TPhysics::SetSleep) a pair of asleep masses raises none: the queue shows what moved.
#include "physics.h"

namespace sm {

class TColEvent : public Object {
public:
    /// CON_BREAK: a constraint broke (TConstraint::SetBreakStress); the mass is its
    /// first, the other object the constraint, the point its middle, the force its
    /// stress.
    enum { MASS_CUSTOM = -1, MASS_MASS = 1, MASS_ZONE = 2, MASS_BOUNDS = 3, CON_BREAK = 4 };
    enum { MODE_DISCARD = 0, MODE_UPDATE = 1, MODE_REPLACE = 2 };

    int id = 0;
    TMassPtr obj1;
    ObjectPtr obj2;
    float x = 0, y = 0;
    float force = 0;

    /// A new, unqueued event; its id follows the kind of other.
    static TColEventPtr Create(const TMassPtr& mass, const ObjectPtr& other, float x, float y,
                               float force);
    static int SetMode(int mode);
    /// Runs the hook chain on the event, then posts what it returns under the mode.
    static int Emit(const TColEventPtr& event);
    static int Post(const TColEventPtr& event, int mode);
    static TColEventPtr Poll();
    static TColEventPtr Peek();
    /// The event of the pair (a, b) in either order; a null b is the current world.
    static TColEventPtr Seek(const ObjectPtr& a, const ObjectPtr& b);
    static int Flush();
    static TColEventPtr GetCurrent();
    /// The hook id collision events run through.
    static int HookId();

    /// What the library's contacts call: Create + Emit, but merging into an
    /// existing pair's event without allocating when no hook is registered.
    static void Raise(TMass* mass, Object* other, float x, float y, float force);

    virtual int GetID();
    virtual TMassPtr GetMass1();
    virtual TMassPtr GetMass2();
    virtual TZonePtr GetZone();
    /// The broken constraint of a CON_BREAK event, or null.
    virtual TConstraintPtr GetConstraint();
    virtual float GetX();
    virtual float GetY();
    virtual float GetForce();
};

/// Creates the collision-event state (hook id, queue, pair index); library start-up.
void ColEventStart();

}  // namespace sm
