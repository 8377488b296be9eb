#include "mass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "internal/physics_internal.h"
#include "internal/sleep.h"
#include "internal/slot_table_impl.h"

namespace sm {

TMass::~TMass() {
    // An intrusive link must not outlive its mass in the live world's grid (at
    // program exit the grid goes with the tables and is walked no more).
    if (!detail::TablesGone()) detail::GridForget(*this, currentWorld.get());
}

TMassPtr TMass::Create(float x, float y, float mass, float radius, float friction, int group) {
    auto m = std::make_shared<TMass>();
    m->name = "Mass";
    m->posX = m->oldPosX = x;
    m->posY = m->oldPosY = y;
    m->mass = mass;
    m->radius = radius;
    m->SetFriction(friction);
    m->SetColGroup(group);
    return m;
}

int TMass::CountActive() {
    return masses.Active();
}

int TMass::ApplyToActive(const std::function<int(const TMassPtr&)>& fn) {
    masses.ForEach(fn);
    return 0;
}

TMassPtr TMass::Copy() {
    auto c = std::make_shared<TMass>();
    c->name = name;
    c->posX = posX;
    c->posY = posY;
    c->oldPosX = oldPosX;
    c->oldPosY = oldPosY;
    c->mass = mass;
    c->radius = radius;
    c->friction = friction;
    c->colGroup = colGroup;
    c->frozen = frozen;
    c->index = index;
    return c;
}

int TMass::SetName(const std::string& n) {
    name = n;
    return 0;
}
std::string TMass::GetName() {
    return name;
}

int TMass::Move(float dx, float dy) {
    detail::WakeMass(*this);
    detail::MassesMoved();  // the queries' measure of the grid is behind
    if (frozen) return 0;
    posX += dx;
    posY += dy;
    return 0;
}

int TMass::Translate(float dx, float dy) {
    detail::WakeMass(*this);
    detail::MassesMoved();  // the queries' measure of the grid is behind
    posX += dx;
    oldPosX += dx;
    posY += dy;
    oldPosY += dy;
    return 0;
}

int TMass::Position(float x, float y) {
    detail::WakeMass(*this);
    detail::MassesMoved();  // the queries' measure of the grid is behind
    posX = oldPosX = x;
    posY = oldPosY = y;
    return 0;
}

float TMass::GetPositionX() {
    return posX;
}
float TMass::GetPositionY() {
    return posY;
}
int TMass::GetPosition(float& x, float& y) {
    x = posX;
    y = posY;
    return 0;
}
float TMass::GetX() {
    return posX;
}
float TMass::GetY() {
    return posY;
}

int TMass::SetMass(float m) {
    detail::WakeMass(*this);
    mass = m;
    return 0;
}
float TMass::GetMass() {
    return mass;
}

int TMass::SetRadius(float r) {
    detail::WakeMass(*this);
    detail::MassesMoved();  // the queries' measure of the grid is behind
    radius = r;
    return 0;
}
float TMass::GetRadius() {
    return radius;
}

int TMass::SetFriction(float f) {
    friction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    return 0;
}
float TMass::GetFriction() {
    return friction;
}

int TMass::Freeze() {
    detail::WakeMass(*this);
    oldPosX = posX;
    oldPosY = posY;
    frozen = 1;
    return 0;
}
int TMass::Thaw() {
    detail::WakeMass(*this);
    frozen = 0;
    return 0;
}
int TMass::IsFrozen() {
    return frozen;
}

int TMass::SetVelocity(float vx, float vy) {
    detail::WakeMass(*this);
    if (frozen) return 0;
    oldPosX = posX - vx;
    oldPosY = posY - vy;
    return 0;
}

int TMass::AddVelocity(float vx, float vy) {
    detail::WakeMass(*this);
    if (frozen) return 0;
    oldPosX -= vx;
    oldPosY -= vy;
    return 0;
}

float TMass::GetVelocityX() {
    return posX - oldPosX;
}
float TMass::GetVelocityY() {
    return posY - oldPosY;
}
float TMass::GetVX() {
    return posX - oldPosX;
}
float TMass::GetVY() {
    return posY - oldPosY;
}
float TMass::GetVelocity() {
    const float vx = posX - oldPosX;
    const float vy = posY - oldPosY;
    return std::sqrt(vx * vx + vy * vy);
}

int TMass::GetColGroup() {
    // Truncation is defined only for reals that truncate into the int range: the
    // rest saturates (2^31 and -2^31 are exact floats).
    if (colGroup != colGroup) return 0;
    if (!(colGroup > -2147483648.0f)) return INT32_MIN;
    if (!(colGroup < 2147483648.0f)) return INT32_MAX;
    return static_cast<int>(colGroup);
}

int TMass::SetColGroup(int g) {
    colGroup = static_cast<float>(g == -1 ? TakeAutoColGroup() : g);
    return 0;
}

int TMass::IsActive() {
    return refCounter > 0 ? 1 : 0;
}
int TMass::GetIndex() {
    return index;
}

TAdvBodyPtr TMass::GetAdvBody() {
    return detail::OwnerOf(*this, &TAdvBody::MassGet);
}

int TMass::AddRef() {
    if (refCounter == 0) {
        sleepIsland = -1;  // an island of a world or a time it was not in the table
        stillSteps = 0;
        aIndex = masses.Claim(std::static_pointer_cast<TMass>(weak_from_this().lock()));
        AddToGrid();
    }
    ++refCounter;
    return 0;
}

int TMass::SubRef() {
    --refCounter;
    if (refCounter == 0) {
        const auto keep = weak_from_this().lock();  // the table may hold the last reference
        detail::WakeMass(*this);  // its island loses a mass
        masses.Release(aIndex, this);
        aIndex = -1;
        RemoveFromGrid();
    }
    return 0;
}

int TMass::AddToGrid() {
    if (TPhysics* w = currentWorld.get()) {
        detail::GridRegister(*this, *w, detail::TableHolds(*this) ? aIndex : -1);
    } else {
        detail::GridForget(*this, nullptr);
    }
    return 0;
}

void TMass::RemoveFromGrid() {
    detail::GridForget(*this, currentWorld.get());
}

int TMass::Collide(TMass* other) {
    if (other) detail::CollideMasses(*this, *other);
    return 0;
}

}  // namespace sm
