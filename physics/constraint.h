#pragma once
/// Distance constraints between two masses.
#include <functional>
#include <string>
#include <vector>

#include "physics.h"

namespace sm {

/// The fields the step reads come first, in the object's first cache line; the
/// order of fields is not otherwise observable.
class TConstraint : public Object {
public:
    TMassPtr m[2];
    float restLength = 0;
    float stiffness = 0;
    int refCounter = 0;
    int aIndex = -1;
    int abID = -1;
    int index = -1;
    std::string name;
    /// Damping (0..1) and break stress (0: never); see SetDamping, SetBreakStress.
    float damping = 0;
    float breakStress = 0;
    /// The stress at which it broke, 0 while whole; set by the step that breaks it.
    float brokenAt = 0;
    /// The bodies that have assigned it (Assign, Free and a body's Clear keep it), so
    /// that a break can free it from every one of them.
    std::vector<TBody*> holders;

    ~TConstraint() override;

    /// A new inactive constraint; restLength <= 0 takes the present distance. Null
    /// when either mass is null.
    static TConstraintPtr Create(const TMassPtr& m1, const TMassPtr& m2, float restLength,
                                 float stiffness);
    static int CountActive();
    static int ApplyToActive(const std::function<int(const TConstraintPtr&)>& fn);

    virtual int SetName(const std::string& n);
    virtual std::string GetName();
    virtual int Assign(TBody& body);
    virtual int Free(TBody& body);
    virtual TMassPtr GetMass1();
    virtual TMassPtr GetMass2();
    virtual int SetRestLength(float len);
    virtual float GetRestLength();
    virtual int SetStiffness(float s);
    virtual float GetStiffness();
    virtual float GetAngle();
    virtual float GetLength();
    virtual float GetStress();
    virtual int IsActive();
    virtual int GetIndex();
    /// The owning advanced body, or null.
    virtual TAdvBodyPtr GetAdvBody();
    virtual int Draw();
    /// One relaxation toward the rest length.
    virtual int Satisfy();
    virtual int AddRef();
    virtual int SubRef();

    /// After each relaxation the step takes this fraction (clamped to 0..1) of the
    /// two masses' relative velocity along the constraint off, through their old
    /// positions, split by their masses as the relaxation is. 0 (the default): none.
    virtual int SetDamping(float d);
    virtual float GetDamping();
    /// A stress (GetStress) above s, measured after a step's integration and before
    /// its first relaxation, breaks the constraint: it is not relaxed again, a
    /// CON_BREAK event (the constraint, its stress) is raised, and at the end of that
    /// step it is freed from every body that assigned it. 0 (the default): never.
    /// A world that uses damping or break stress is stepped in the exact order.
    virtual int SetBreakStress(float s);
    virtual float GetBreakStress();
};

}  // namespace sm
