#include "constraint.h"

#include <algorithm>
#include <cmath>

#include "body.h"
#include "internal/physics_internal.h"
#include "internal/sleep.h"
#include "internal/slot_table_impl.h"

namespace sm {

namespace {

float Distance(const TMass& a, const TMass& b) {
    const float dx = a.posX - b.posX;
    const float dy = a.posY - b.posY;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

/// A change to c wakes the islands of its masses.
static void WakeEnds(TConstraint& c) {
    if (c.m[0]) detail::WakeMass(*c.m[0]);
    if (c.m[1]) detail::WakeMass(*c.m[1]);
}

TConstraintPtr TConstraint::Create(const TMassPtr& m1, const TMassPtr& m2, float restLength,
                                   float stiffness) {
    if (!m1 || !m2) return nullptr;  // a constraint joins two masses; none without them
    auto c = std::make_shared<TConstraint>();
    c->name = "Con";
    c->m[0] = m1;
    c->m[1] = m2;
    c->restLength = restLength > 0.0f ? restLength : Distance(*m1, *m2);
    c->stiffness = stiffness;
    return c;
}

int TConstraint::CountActive() {
    return constraints.Active();
}

int TConstraint::ApplyToActive(const std::function<int(const TConstraintPtr&)>& fn) {
    constraints.ForEach(fn);
    return 0;
}

int TConstraint::SetName(const std::string& n) {
    name = n;
    return 0;
}
std::string TConstraint::GetName() {
    return name;
}

int TConstraint::Assign(TBody& body) {
    for (const TConstraintPtr& c : body.conList) {
        if (c.get() == this) return 0;
    }
    body.conList.push_back(std::static_pointer_cast<TConstraint>(weak_from_this().lock()));
    holders.push_back(&body);
    AddRef();
    return 0;
}

int TConstraint::Free(TBody& body) {
    auto found = std::find_if(body.conList.begin(), body.conList.end(),
                              [this](const TConstraintPtr& c) { return c.get() == this; });
    if (found == body.conList.end()) return 0;
    const TConstraintPtr keep = *found;  // the list may hold the last reference
    detail::DropHolder(*this, &body);
    SubRef();
    body.conList.erase(found);
    return 0;
}

TMassPtr TConstraint::GetMass1() {
    return m[0];
}
TMassPtr TConstraint::GetMass2() {
    return m[1];
}

int TConstraint::SetRestLength(float len) {
    WakeEnds(*this);
    restLength = len > 0.0f ? len : Distance(*m[0], *m[1]);
    return 0;
}
float TConstraint::GetRestLength() {
    return restLength;
}

int TConstraint::SetStiffness(float s) {
    WakeEnds(*this);
    stiffness = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    return 0;
}
float TConstraint::GetStiffness() {
    return stiffness;
}

float TConstraint::GetAngle() {
    return static_cast<float>(Atan2Deg(m[1]->posY - m[0]->posY, m[1]->posX - m[0]->posX));
}

float TConstraint::GetLength() {
    return Distance(*m[0], *m[1]);
}

// A zero rest length gives an infinite (or NaN) stress, as floats divide.
float TConstraint::GetStress() {
    return GetLength() / restLength;
}

int TConstraint::IsActive() {
    return refCounter > 0 ? 1 : 0;
}
int TConstraint::GetIndex() {
    return index;
}

TAdvBodyPtr TConstraint::GetAdvBody() {
    return detail::OwnerOf(*this, &TAdvBody::ConGet);
}

int TConstraint::Satisfy() {
    detail::SatisfyConstraint(*this);
    return 0;
}

int TConstraint::AddRef() {
    if (refCounter == 0) {
        m[0]->AddRef();
        m[1]->AddRef();
        WakeEnds(*this);
        aIndex = constraints.Claim(std::static_pointer_cast<TConstraint>(weak_from_this().lock()));
        if (damping > 0.0f || breakStress > 0.0f) detail::ExtrasMayRun();
    }
    ++refCounter;
    return 0;
}

int TConstraint::SubRef() {
    --refCounter;
    if (refCounter == 0) {
        const auto keep = weak_from_this().lock();
        WakeEnds(*this);
        m[0]->SubRef();
        m[1]->SubRef();
        constraints.Release(aIndex, this);
        aIndex = -1;
    }
    return 0;
}

TConstraint::~TConstraint() = default;

int TConstraint::SetDamping(float d) {
    damping = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;  // NaN gives 0
    if (damping > 0.0f) detail::ExtrasMayRun();
    return 0;
}
float TConstraint::GetDamping() {
    return damping;
}

int TConstraint::SetBreakStress(float s) {
    breakStress = s > 0.0f ? s : 0.0f;
    if (breakStress > 0.0f) detail::ExtrasMayRun();
    return 0;
}
float TConstraint::GetBreakStress() {
    return breakStress;
}

}  // namespace sm
