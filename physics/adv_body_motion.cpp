// Whole-body placement, turning, freezing, drawing and collision queries. None of
// them keeps state: they work on the member masses through the mass operations.
#include <cmath>

#include "adv_body.h"
#include "col_event.h"
#include "constraint.h"
#include "internal/physics_internal.h"
#include "mass.h"
#include "zone.h"

namespace sm {

namespace {

/// The member in the lowest filled slot below count, or null.
template <class P>
const P* Lowest(const std::vector<P>& arr, int count) {
    for (int i = 0; i < count && i < static_cast<int>(arr.size()); ++i) {
        if (arr[i]) return &arr[i];
    }
    return nullptr;
}

double Length(float dx, float dy) {
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

/// The shift that turns m about (px, py) by turn degrees, keeping its distance.
void Turned(const TMass& m, float px, float py, double turn, double& x, double& y) {
    const float dx = m.posX - px;
    const float dy = m.posY - py;
    const double d = Length(dx, dy);
    const double t = Atan2Deg(dy, dx) + turn;
    x = CosDeg(t) * d - dx;
    y = SinDeg(t) * d - dy;
}

}  // namespace

int TAdvBody::Draw() {
    for (int i = 0; i < rIndex; ++i) RigDraw(i);
    return 0;
}

int TAdvBody::Move(float dx, float dy) {
    for (int i = 0; i < mIndex; ++i) MassMove(i, dx, dy);
    return 0;
}

int TAdvBody::Translate(float dx, float dy) {
    for (int i = 0; i < mIndex; ++i) MassTranslate(i, dx, dy);
    return 0;
}

int TAdvBody::Position(float x, float y) {
    const TMassPtr* ref = Lowest(mArray, mIndex);
    if (!ref) return 0;
    const float rx = (*ref)->GetPositionX();
    const float ry = (*ref)->GetPositionY();
    for (int j = 0; j < mIndex; ++j) {
        if (!mArray[j]) continue;
        MassPosition(j, (x + mArray[j]->posX) - rx, (y + mArray[j]->posY) - ry);
    }
    return 0;
}

int TAdvBody::GetPosition(float& x, float& y) {
    if (const TMassPtr* ref = Lowest(mArray, mIndex)) (*ref)->GetPosition(x, y);
    return 0;
}

float TAdvBody::GetX() {
    const TMassPtr* ref = Lowest(mArray, mIndex);
    return ref ? (*ref)->GetX() : 0.0f;
}

float TAdvBody::GetY() {
    const TMassPtr* ref = Lowest(mArray, mIndex);
    return ref ? (*ref)->GetY() : 0.0f;
}

float TAdvBody::GetRotation() {
    const TConstraintPtr* ref = Lowest(cArray, cIndex);
    return ref ? (*ref)->GetAngle() : 0.0f;
}

int TAdvBody::Rotate(float angle) {
    const TMassPtr* ref = Lowest(mArray, mIndex);
    if (!ref) return 0;
    const float px = (*ref)->posX;
    const float py = (*ref)->posY;
    const double r0 = GetRotation();
    for (int j = 0; j < mIndex; ++j) {
        TMass* m = mArray[j].get();
        if (!m) continue;
        const float dx = m->posX - px;
        const float dy = m->posY - py;
        const double d = Length(dx, dy);
        const double t = Atan2Deg(dy, dx) - r0;
        m->Position(static_cast<float>(px + CosDeg(t + angle) * d),
                    static_cast<float>(py + SinDeg(t + angle) * d));
    }
    return 0;
}

int TAdvBody::Spin(float angle) {
    return TurnBy(angle, false);
}

int TAdvBody::Turn(float angle) {
    return TurnBy(angle, true);
}

int TAdvBody::TurnBy(float angle, bool keepVelocity) {
    const TMassPtr* ref = Lowest(mArray, mIndex);
    if (!ref) return 0;
    const float px = (*ref)->posX;
    const float py = (*ref)->posY;
    for (int j = 0; j < mIndex; ++j) {
        TMass* m = mArray[j].get();
        if (!m) continue;
        double sx, sy;
        Turned(*m, px, py, angle, sx, sy);
        if (keepVelocity) {
            m->Translate(static_cast<float>(sx), static_cast<float>(sy));
        } else {
            m->Move(static_cast<float>(sx), static_cast<float>(sy));
        }
    }
    return 0;
}

int TAdvBody::Freeze() {
    for (int i = 0; i < mIndex; ++i) MassFreeze(i);
    return 0;
}

int TAdvBody::Thaw() {
    for (int i = 0; i < mIndex; ++i) MassThaw(i);
    return 0;
}

namespace {

/// Appends the last step's event of (mass, other), if any; the list is made on
/// the first.
void SeekInto(TColEventList& list, TMass* mass, Object* other, bool otherIsMass) {
    TColEventPtr e = detail::SeekWithMass(mass, other, otherIsMass);
    if (!e) return;
    if (!list) list = std::make_shared<std::vector<TColEventPtr>>();
    list->push_back(std::move(e));
}

}  // namespace

TColEventList TAdvBody::CollideAdvBody(const TAdvBodyPtr& other) {
    TColEventList found;
    if (!other) return found;
    for (int i = 0; i < mIndex; ++i) {
        TMass* a = mArray[i].get();
        if (!a) continue;
        // Read on every pass: the other body may be this one.
        for (int j = 0; j < other->mIndex; ++j) {
            if (TMass* b = other->mArray[j].get()) SeekInto(found, a, b, true);
        }
    }
    return found;
}

TColEventList TAdvBody::CollideZone(const TZonePtr& zone) {
    TColEventList found;
    if (!zone) return found;  // a null party would mean the world box
    for (int i = 0; i < mIndex; ++i) {
        if (TMass* a = mArray[i].get()) SeekInto(found, a, zone.get(), false);
    }
    return found;
}

TColEventList TAdvBody::CollideBounds() {
    TColEventList found;
    TPhysics* world = currentWorld.get();
    if (!world) return found;
    for (int i = 0; i < mIndex; ++i) {
        if (TMass* a = mArray[i].get()) SeekInto(found, a, world, false);
    }
    return found;
}

}  // namespace sm
