#pragma once
/// Distance constraints between two masses.
#include <functional>
#include <string>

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

    /// A new inactive constraint; restLength <= 0 takes the present distance.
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
};

}  // namespace sm
