#pragma once
/// Point masses: Verlet state, activation through constraints, grid registration,
/// mass-against-mass collision.
#include <functional>
#include <string>

#include "physics.h"

namespace sm {

/// Aligned so that what the step reads of a mass (its numbers and its slot) sits in
/// one cache line; the order of fields is not otherwise observable.
class alignas(64) TMass : public Object {
public:
    float posX = 0, posY = 0;
    float oldPosX = 0, oldPosY = 0;
    float mass = 0;
    float radius = 0;
    float colGroup = 0;
    float friction = 0;
    int frozen = 0;
    int aIndex = -1;
    /// Grid registration: the cell (null when unregistered), the entry in it, the
    /// world the registration belongs to, and the cell's column and row. The
    /// library's own: they change through AddToGrid, RemoveFromGrid and the step
    /// only (the batched step keeps what it registered from one step to the next).
    GridCell* gridlink = nullptr;
    int gridSlot = -1;
    uint64_t gridWorld = 0;
    int gridx = 0, gridy = 0;
    int refCounter = 0;
    int abID = -1;
    int index = -1;
    /// This step's collision events anchored at this mass (collision-event module).
    uint64_t evStamp = 0;
    int evHead = -1;
    std::string name;
    /// Sleeping (TPhysics::SetSleep): the asleep island holding the mass (-1 while
    /// awake), and the steps in a row it has moved less than the sleep speed. The
    /// library's own.
    int sleepIsland = -1;
    int stillSteps = 0;

    ~TMass() override;

    /// A new inactive mass at rest at (x, y); group -1 takes an automatic group.
    static TMassPtr Create(float x, float y, float mass, float radius, float friction, int group);
    static int CountActive();
    static int ApplyToActive(const std::function<int(const TMassPtr&)>& fn);

    virtual TMassPtr Copy();
    virtual int SetName(const std::string& n);
    virtual std::string GetName();
    virtual int Move(float dx, float dy);
    virtual int Translate(float dx, float dy);
    virtual int Position(float x, float y);
    virtual float GetPositionX();
    virtual float GetPositionY();
    virtual int GetPosition(float& x, float& y);
    virtual float GetX();
    virtual float GetY();
    virtual int SetMass(float m);
    virtual float GetMass();
    virtual int SetRadius(float r);
    virtual float GetRadius();
    virtual int SetFriction(float f);
    virtual float GetFriction();
    virtual int Freeze();
    virtual int Thaw();
    virtual int IsFrozen();
    virtual int SetVelocity(float vx, float vy);
    virtual int AddVelocity(float vx, float vy);
    virtual float GetVelocityX();
    virtual float GetVelocityY();
    virtual float GetVX();
    virtual float GetVY();
    virtual float GetVelocity();
    /// colGroup truncated toward zero, saturated to the int range; a group that is no
    /// number gives 0.
    virtual int GetColGroup();
    virtual int SetColGroup(int g);
    virtual int IsActive();
    virtual int GetIndex();
    /// The owning advanced body, or null.
    virtual TAdvBodyPtr GetAdvBody();
    virtual int Draw();
    virtual int AddRef();
    virtual int AddToGrid();
    virtual int SubRef();
    /// Resolves an overlap with another mass and raises its event.
    virtual int Collide(TMass* other);
    /// 1 while the mass sleeps (TPhysics::SetSleep): it is not stepped, keeps its
    /// position bits and reads a velocity of 0.
    virtual int IsAsleep();
    /// Wakes the mass's island, whole, and restarts its still count.
    virtual int Wake();

    /// Unlinks from the grid cell (a stale registration of a discarded world is
    /// only forgotten).
    void RemoveFromGrid();
};

}  // namespace sm
