// Advanced bodies as a whole: the registry, freeing, copying, packing and
// activation. Members: adv_body_members.cpp; rigs and images: adv_body_rigs.cpp.
#include "adv_body.h"

#include <utility>

#include "constraint.h"
#include "internal/adv_body_slots.h"
#include "internal/physics_internal.h"
#include "internal/slot_table_impl.h"
#include "mass.h"

namespace sm {

using detail::Own;
using detail::Slot;

TAdvBodyPtr detail::AdvBodyAt(int id) {
    if (id < 0 || id >= advBodies.count || id >= static_cast<int>(advBodies.items.size()))
        return nullptr;
    return advBodies.items[id];
}

// --- The body as a whole -------------------------------------------------------

TAdvBody::TAdvBody() {
    aIndex = advBodies.Claim(nullptr);
    registry_ = advBodies.id;
}

TAdvBody::~TAdvBody() {
    // Only a body the registry never held dies with its index still claimed.
    if (aIndex >= 0 && registry_ == advBodies.id && !detail::TablesGone())
        advBodies.ReleaseEmpty(aIndex);
}

TAdvBodyPtr TAdvBody::Create() {
    TAdvBodyPtr body = std::make_shared<TAdvBody>();
    body->Hold();
    return body;
}

void TAdvBody::Hold() {
    if (aIndex < 0 || registry_ != advBodies.id || aIndex >= advBodies.count ||
        advBodies.items[aIndex])
        return;
    if (ObjectPtr self = weak_from_this().lock())
        advBodies.items[aIndex] = std::static_pointer_cast<TAdvBody>(self);
    if (pressure != 0.0f) detail::ExtrasMayRun();
}

int TAdvBody::CountAll() {
    return advBodies.Active();
}

int TAdvBody::ApplyToAll(const std::function<int(const TAdvBodyPtr&)>& fn) {
    advBodies.ForEach(fn);
    return 0;
}

int TAdvBody::Free() {
    if (aIndex == -1) return 0;
    const auto keep = weak_from_this().lock();  // the registry may hold the last reference
    for (int i = 0; i < rIndex; ++i) RigRemove(i);
    for (int i = 0; i < iIndex; ++i) ImageRemove(i);
    for (int i = 0; i < cIndex; ++i) ConRemove(i);
    for (int i = 0; i < mIndex; ++i) MassRemove(i);
    DeActivate();
    // A body of a replaced world is not in this registry: nothing to give back.
    if (registry_ == advBodies.id && !advBodies.Release(aIndex, this))
        advBodies.ReleaseEmpty(aIndex);
    aIndex = -1;
    return 0;
}

TAdvBodyPtr TAdvBody::Copy(int activate) {
    TAdvBodyPtr c = Create();
    c->name = name;
    c->mIndex = mIndex;
    c->mArray.assign(static_cast<size_t>(mIndex), nullptr);
    c->cIndex = cIndex;
    c->cArray.assign(static_cast<size_t>(cIndex), nullptr);
    c->iIndex = iIndex;
    c->iArray.assign(static_cast<size_t>(iIndex), nullptr);
    c->rIndex = rIndex;
    c->rArray.assign(static_cast<size_t>(rIndex), nullptr);

    // Masses; copies of masses that shared a negative group share a fresh one.
    std::vector<std::pair<int, int>> renewed;
    for (int j = 0; j < mIndex; ++j) {
        const TMassPtr& src = Slot(mArray, mIndex, j);
        if (!src) continue;
        TMassPtr m = src->Copy();
        Own(*m, c->aIndex, j);
        c->mArray[j] = m;
        const int group = m->GetColGroup();
        if (group >= 0) continue;
        bool found = false;
        for (const auto& [from, to] : renewed) {
            if (from == group) {
                m->SetColGroup(to);
                found = true;
                break;
            }
        }
        if (!found) {
            m->SetColGroup(-1);
            renewed.emplace_back(group, m->GetColGroup());
        }
    }
    for (int i = 0; i < cIndex; ++i) {
        const TConstraintPtr& src = Slot(cArray, cIndex, i);
        if (!src) continue;
        const TMassPtr& m1 = Slot(c->mArray, mIndex, ConGetMass1(i));
        const TMassPtr& m2 = Slot(c->mArray, mIndex, ConGetMass2(i));
        if (!m1 || !m2) continue;  // not held by this body: nothing to tie
        TConstraintPtr con = TConstraint::Create(m1, m2, ConGetRestLength(i), ConGetStiffness(i));
        Own(*con, c->aIndex, i);
        con->SetName(src->GetName());
        con->SetDamping(src->GetDamping());
        con->SetBreakStress(src->GetBreakStress());
        c->cArray[i] = con;
    }
    for (int i = 0; i < iIndex; ++i) c->iArray[i] = Slot(iArray, iIndex, i);
    for (int i = 0; i < rIndex; ++i) {
        const TRigPtr& src = Slot(rArray, rIndex, i);
        if (!src) continue;
        const int conSlot = RigGetConstraint(i);
        TRigPtr r =
            TRig::Create(src->GetImage(), Slot(c->mArray, mIndex, RigGetMass(i)),
                         conSlot < 0 ? nullptr : Slot(c->cArray, cIndex, conSlot), src->GetAngle());
        r->SetName(src->GetName());
        float sx, sy;
        src->GetScale(sx, sy);
        r->SetScale(sx, sy);
        int red, green, blue;
        src->GetColor(red, green, blue);
        r->SetColor(red, green, blue);
        r->SetAlpha(src->GetAlpha());
        r->SetBlend(src->GetBlend());
        Own(*r, c->aIndex, i);
        c->rArray[i] = r;
    }
    c->hull = hull;
    c->restArea = restArea;
    c->SetPressure(pressure);
    c->restArea = restArea;
    if (activate) c->Activate();
    return c;
}

int TAdvBody::CleanIndex() {
    MassCleanIndex();
    ConCleanIndex();
    RigCleanIndex();
    ImageCleanIndex();
    return 0;
}

int TAdvBody::Activate() {
    Hold();
    for (int i = 0; i < cIndex; ++i) ConAssign(i);
    return 0;
}

int TAdvBody::DeActivate() {
    for (int i = 0; i < cIndex; ++i) ConFree(i);
    return 0;
}

}  // namespace sm
