// An advanced body's masses and constraints: their slots and per-member operations.
#include <algorithm>
#include <utility>

#include "adv_body.h"
#include "constraint.h"
#include "internal/adv_body_slots.h"
#include "mass.h"

namespace sm {

using detail::Append;
using detail::Clean;
using detail::Own;
using detail::Slot;
using detail::Swap;

// --- Masses ----------------------------------------------------------------

int TAdvBody::MassAdd(float x, float y, float mass, float radius, float friction, int colGroup) {
    Hold();
    TMassPtr m = TMass::Create(x, y, mass, radius, friction, colGroup);
    TMass& made = *m;
    const int i = Append(mIndex, mArray, std::move(m));
    Own(made, aIndex, i);
    return i;
}

int TAdvBody::MassRemove(int i) {
    const TMassPtr m = Slot(mArray, mIndex, i);
    if (!m) return 0;
    for (int j = 0; j < rIndex; ++j) {
        if (rArray[j] && rArray[j]->mass == m) RigRemove(j);
    }
    for (int j = 0; j < cIndex; ++j) {
        const TConstraintPtr& c = cArray[j];
        if (c && (c->m[0] == m || c->m[1] == m)) ConRemove(j);
    }
    m->abID = -1;
    mArray[i].reset();
    if (std::find(hull.begin(), hull.end(), i) != hull.end()) HullFollow(HullMasses());
    return 0;
}

int TAdvBody::MassMaxIndex() {
    return mIndex - 1;
}
// The outline names masses by slot: it follows them to their new slots.
int TAdvBody::MassSwapIndex(int a, int b) {
    const std::vector<TMass*> ring = HullMasses();
    Swap(mIndex, mArray, a, b);
    HullFollow(ring);
    return 0;
}
int TAdvBody::MassCleanIndex() {
    const std::vector<TMass*> ring = HullMasses();
    Clean(mIndex, mArray);
    HullFollow(ring);
    return 0;
}
int TAdvBody::MassExists(int i) {
    return Slot(mArray, mIndex, i) ? 1 : 0;
}
TMassPtr TAdvBody::MassGet(int i) {
    return Slot(mArray, mIndex, i);
}

// Per-member operations: the member's own operation, or nothing and the default
// for an empty slot.
TMass* TAdvBody::MassAt(int i) const {
    return Slot(mArray, mIndex, i).get();
}
TConstraint* TAdvBody::ConAt(int i) const {
    return Slot(cArray, cIndex, i).get();
}
TRig* TAdvBody::RigAt(int i) const {
    return Slot(rArray, rIndex, i).get();
}

int TAdvBody::MassSetName(int i, const std::string& n) {
    if (auto* m = MassAt(i)) m->SetName(n);
    return 0;
}
std::string TAdvBody::MassGetName(int i) {
    auto* m = MassAt(i);
    return m ? m->GetName() : std::string();
}
int TAdvBody::MassMove(int i, float dx, float dy) {
    if (auto* m = MassAt(i)) m->Move(dx, dy);
    return 0;
}
int TAdvBody::MassTranslate(int i, float dx, float dy) {
    if (auto* m = MassAt(i)) m->Translate(dx, dy);
    return 0;
}
int TAdvBody::MassPosition(int i, float x, float y) {
    if (auto* m = MassAt(i)) m->Position(x, y);
    return 0;
}
float TAdvBody::MassGetPositionX(int i) {
    auto* m = MassAt(i);
    return m ? m->GetPositionX() : 0.0f;
}
float TAdvBody::MassGetPositionY(int i) {
    auto* m = MassAt(i);
    return m ? m->GetPositionY() : 0.0f;
}
int TAdvBody::MassGetPosition(int i, float& x, float& y) {
    if (auto* m = MassAt(i)) m->GetPosition(x, y);
    return 0;
}
float TAdvBody::MassGetX(int i) {
    auto* m = MassAt(i);
    return m ? m->GetX() : 0.0f;
}
float TAdvBody::MassGetY(int i) {
    auto* m = MassAt(i);
    return m ? m->GetY() : 0.0f;
}
int TAdvBody::MassSetMass(int i, float v) {
    if (auto* m = MassAt(i)) m->SetMass(v);
    return 0;
}
float TAdvBody::MassGetMass(int i) {
    auto* m = MassAt(i);
    return m ? m->GetMass() : 0.0f;
}
int TAdvBody::MassSetRadius(int i, float r) {
    if (auto* m = MassAt(i)) m->SetRadius(r);
    return 0;
}
float TAdvBody::MassGetRadius(int i) {
    auto* m = MassAt(i);
    return m ? m->GetRadius() : 0.0f;
}
int TAdvBody::MassSetFriction(int i, float f) {
    if (auto* m = MassAt(i)) m->SetFriction(f);
    return 0;
}
float TAdvBody::MassGetFriction(int i) {
    auto* m = MassAt(i);
    return m ? m->GetFriction() : 0.0f;
}
int TAdvBody::MassFreeze(int i) {
    if (auto* m = MassAt(i)) m->Freeze();
    return 0;
}
int TAdvBody::MassThaw(int i) {
    if (auto* m = MassAt(i)) m->Thaw();
    return 0;
}
int TAdvBody::MassIsFrozen(int i) {
    auto* m = MassAt(i);
    return m ? m->IsFrozen() : 0;
}
int TAdvBody::MassSetVelocity(int i, float vx, float vy) {
    if (auto* m = MassAt(i)) m->SetVelocity(vx, vy);
    return 0;
}
int TAdvBody::MassAddVelocity(int i, float vx, float vy) {
    if (auto* m = MassAt(i)) m->AddVelocity(vx, vy);
    return 0;
}
float TAdvBody::MassGetVelocityX(int i) {
    auto* m = MassAt(i);
    return m ? m->GetVelocityX() : 0.0f;
}
float TAdvBody::MassGetVelocityY(int i) {
    auto* m = MassAt(i);
    return m ? m->GetVelocityY() : 0.0f;
}
float TAdvBody::MassGetVX(int i) {
    auto* m = MassAt(i);
    return m ? m->GetVX() : 0.0f;
}
float TAdvBody::MassGetVY(int i) {
    auto* m = MassAt(i);
    return m ? m->GetVY() : 0.0f;
}
float TAdvBody::MassGetVelocity(int i) {
    auto* m = MassAt(i);
    return m ? m->GetVelocity() : 0.0f;
}
int TAdvBody::MassGetColGroup(int i) {
    auto* m = MassAt(i);
    return m ? m->GetColGroup() : 0;
}
int TAdvBody::MassSetColGroup(int i, int group) {
    if (auto* m = MassAt(i)) m->SetColGroup(group);
    return 0;
}
int TAdvBody::MassIsActive(int i) {
    auto* m = MassAt(i);
    return m ? m->IsActive() : 0;
}
int TAdvBody::MassDraw(int i) {
    if (auto* m = MassAt(i)) m->Draw();
    return 0;
}
int TAdvBody::MassDrawAll() {
    for (int i = 0; i < mIndex; ++i) MassDraw(i);
    return 0;
}

// --- Constraints -------------------------------------------------------------

int TAdvBody::ConAdd(int m1, int m2, float restLength, float stiffness) {
    Hold();
    const TMassPtr& a = Slot(mArray, mIndex, m1);
    const TMassPtr& b = Slot(mArray, mIndex, m2);
    if (!a || !b || m1 == m2) return -1;
    TConstraintPtr c = TConstraint::Create(a, b, restLength, stiffness);
    TConstraint& made = *c;
    const int i = Append(cIndex, cArray, std::move(c));
    Own(made, aIndex, i);
    return i;
}

int TAdvBody::ConAddAll(float stiffness) {
    for (int i = 0; i < mIndex; ++i) {
        for (int j = i; j < mIndex; ++j) ConAdd(i, j, -1.0f, stiffness);
    }
    return 0;
}

int TAdvBody::ConRemove(int i) {
    const TConstraintPtr c = Slot(cArray, cIndex, i);
    if (!c) return 0;
    for (int j = 0; j < rIndex; ++j) {
        if (rArray[j] && rArray[j]->con == c) RigRemove(j);
    }
    ConFree(i);
    c->abID = -1;
    cArray[i].reset();
    return 0;
}

int TAdvBody::ConMaxIndex() {
    return cIndex - 1;
}
int TAdvBody::ConSwapIndex(int a, int b) {
    Swap(cIndex, cArray, a, b);
    return 0;
}
int TAdvBody::ConCleanIndex() {
    Clean(cIndex, cArray);
    return 0;
}
int TAdvBody::ConExists(int i) {
    return Slot(cArray, cIndex, i) ? 1 : 0;
}
TConstraintPtr TAdvBody::ConGet(int i) {
    return Slot(cArray, cIndex, i);
}

int TAdvBody::ConSetName(int i, const std::string& n) {
    if (auto* c = ConAt(i)) c->SetName(n);
    return 0;
}
std::string TAdvBody::ConGetName(int i) {
    auto* c = ConAt(i);
    return c ? c->GetName() : std::string();
}
int TAdvBody::ConAssign(int i) {
    if (auto* c = ConAt(i)) c->Assign(*this);
    return 0;
}
int TAdvBody::ConFree(int i) {
    if (auto* c = ConAt(i)) c->Free(*this);
    return 0;
}
int TAdvBody::ConGetMass1(int i) {
    auto* c = ConAt(i);
    const TMassPtr m = c ? c->GetMass1() : nullptr;
    return m ? m->index : 0;
}
int TAdvBody::ConGetMass2(int i) {
    auto* c = ConAt(i);
    const TMassPtr m = c ? c->GetMass2() : nullptr;
    return m ? m->index : 0;
}
int TAdvBody::ConSetRestLength(int i, float len) {
    if (auto* c = ConAt(i)) c->SetRestLength(len);
    return 0;
}
float TAdvBody::ConGetRestLength(int i) {
    auto* c = ConAt(i);
    return c ? c->GetRestLength() : 0.0f;
}
int TAdvBody::ConSetStiffness(int i, float s) {
    if (auto* c = ConAt(i)) c->SetStiffness(s);
    return 0;
}
float TAdvBody::ConGetStiffness(int i) {
    auto* c = ConAt(i);
    return c ? c->GetStiffness() : 0.0f;
}
float TAdvBody::ConGetAngle(int i) {
    auto* c = ConAt(i);
    return c ? c->GetAngle() : 0.0f;
}
float TAdvBody::ConGetLength(int i) {
    auto* c = ConAt(i);
    return c ? c->GetLength() : 0.0f;
}
float TAdvBody::ConGetStress(int i) {
    auto* c = ConAt(i);
    return c ? c->GetStress() : 0.0f;
}
int TAdvBody::ConDraw(int i) {
    if (auto* c = ConAt(i)) c->Draw();
    return 0;
}
int TAdvBody::ConDrawAll() {
    for (int i = 0; i < cIndex; ++i) ConDraw(i);
    return 0;
}

}  // namespace sm
