#include "adv_body.h"

#include <algorithm>
#include <utility>

#include "constraint.h"
#include "internal/physics_internal.h"
#include "internal/slot_table_impl.h"
#include "mass.h"

namespace sm {

// --- The slot scheme, shared by the four families ------------------------------

namespace {

/// The member in slot i, or null for an empty slot or an index outside the array.
template <class P>
const P& Slot(const std::vector<P>& arr, int count, int i) {
    static const P none{};
    if (i < 0 || i >= count || i >= static_cast<int>(arr.size())) return none;
    return arr[i];
}

// Members that know their slot; images do not.
void Renumber(const TMassPtr& m, int i) {
    if (m) m->index = i;
}
void Renumber(const TConstraintPtr& c, int i) {
    if (c) c->index = i;
}
void Renumber(const TRigPtr& r, int i) {
    if (r) r->index = i;
}
void Renumber(const Image&, int) {}

void Own(TMass& m, int body, int i) {
    m.abID = body;
    m.index = i;
}
void Own(TConstraint& c, int body, int i) {
    c.abID = body;
    c.index = i;
}
void Own(TRig& r, int body, int i) {
    r.abID = body;
    r.index = i;
}

/// Takes the next slot, doubling the array (to twice the new count) when it is
/// full: 2, 6, 14, 30, ... slots as the count reaches 1, 3, 7, 15, ...
template <class P>
int Append(int& count, std::vector<P>& arr, P member) {
    ++count;
    if (static_cast<int>(arr.size()) < count) arr.resize(static_cast<size_t>(count) * 2);
    arr[count - 1] = std::move(member);
    return count - 1;
}

template <class P>
void Swap(int count, std::vector<P>& arr, int a, int b) {
    if (a < 0 || b < 0 || a >= count || b >= count) return;
    std::swap(arr[a], arr[b]);
    Renumber(arr[a], a);
    Renumber(arr[b], b);
}

/// Packs the members down in order; the array keeps its length.
template <class P>
void Clean(int& count, std::vector<P>& arr) {
    int k = 0;
    for (int j = 0; j < count; ++j) {
        if (arr[j]) Swap(count, arr, k++, j);
    }
    count = k;
}

}  // namespace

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
    if (pressure != 0.0f) --detail::pressureBodies;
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

// --- Rigs --------------------------------------------------------------------

int TAdvBody::RigAdd(int image, int mass, int con, float angle) {
    Hold();
    const Image& img = Slot(iArray, iIndex, image);
    const TMassPtr& m = Slot(mArray, mIndex, mass);
    if (!img || !m) return -1;
    TRigPtr r = TRig::Create(img, m, con < 0 ? nullptr : Slot(cArray, cIndex, con), angle);
    TRig& made = *r;
    const int i = Append(rIndex, rArray, std::move(r));
    Own(made, aIndex, i);
    return i;
}

int TAdvBody::RigRemove(int i) {
    const TRigPtr& r = Slot(rArray, rIndex, i);
    if (!r) return 0;
    r->abID = -1;
    rArray[i].reset();
    return 0;
}

int TAdvBody::RigMaxIndex() {
    return rIndex - 1;
}
int TAdvBody::RigSwapIndex(int a, int b) {
    Swap(rIndex, rArray, a, b);
    return 0;
}
int TAdvBody::RigCleanIndex() {
    Clean(rIndex, rArray);
    return 0;
}
int TAdvBody::RigExists(int i) {
    return Slot(rArray, rIndex, i) ? 1 : 0;
}
TRigPtr TAdvBody::RigGet(int i) {
    return Slot(rArray, rIndex, i);
}

int TAdvBody::RigSetName(int i, const std::string& n) {
    if (auto* r = RigAt(i)) r->SetName(n);
    return 0;
}
std::string TAdvBody::RigGetName(int i) {
    auto* r = RigAt(i);
    return r ? r->GetName() : std::string();
}
int TAdvBody::RigSetImage(int i, int img) {
    auto* r = RigAt(i);
    const Image& image = Slot(iArray, iIndex, img);
    if (r && image) r->SetImage(image);
    return 0;
}
int TAdvBody::RigGetImage(int i) {
    auto* r = RigAt(i);
    if (!r) return 0;
    const Image image = r->GetImage();
    for (int k = 0; image && k < iIndex; ++k) {
        if (iArray[k] == image) return k;
    }
    return -1;  // drawn from an image the body does not hold
}
int TAdvBody::RigSetMass(int i, int mass) {
    auto* r = RigAt(i);
    const TMassPtr& m = Slot(mArray, mIndex, mass);
    if (r && m) r->SetMass(m);
    return 0;
}
int TAdvBody::RigGetMass(int i) {
    auto* r = RigAt(i);
    if (!r) return 0;
    const TMassPtr m = r->GetMass();
    return m ? m->index : -1;
}
int TAdvBody::RigSetConstraint(int i, int c) {
    if (auto* r = RigAt(i)) r->SetConstraint(c == -1 ? nullptr : Slot(cArray, cIndex, c));
    return 0;
}
int TAdvBody::RigGetConstraint(int i) {
    auto* r = RigAt(i);
    if (!r) return 0;
    const TConstraintPtr c = r->GetConstraint();
    return c ? c->index : -1;
}
int TAdvBody::RigSetAngle(int i, float angle) {
    if (auto* r = RigAt(i)) r->SetAngle(angle);
    return 0;
}
float TAdvBody::RigGetAngle(int i) {
    auto* r = RigAt(i);
    return r ? r->GetAngle() : 0.0f;
}
int TAdvBody::RigSetScale(int i, float sx, float sy) {
    if (auto* r = RigAt(i)) r->SetScale(sx, sy);
    return 0;
}
int TAdvBody::RigGetScale(int i, float& sx, float& sy) {
    if (auto* r = RigAt(i)) r->GetScale(sx, sy);
    return 0;
}
int TAdvBody::RigSetColor(int i, int red, int green, int blue) {
    if (auto* r = RigAt(i)) r->SetColor(red, green, blue);
    return 0;
}
int TAdvBody::RigGetColor(int i, int& red, int& green, int& blue) {
    if (auto* r = RigAt(i)) r->GetColor(red, green, blue);
    return 0;
}
int TAdvBody::RigSetAlpha(int i, float a) {
    if (auto* r = RigAt(i)) r->SetAlpha(a);
    return 0;
}
float TAdvBody::RigGetAlpha(int i) {
    auto* r = RigAt(i);
    return r ? r->GetAlpha() : 0.0f;
}
int TAdvBody::RigSetBlend(int i, int mode) {
    if (auto* r = RigAt(i)) r->SetBlend(mode);
    return 0;
}
int TAdvBody::RigGetBlend(int i) {
    auto* r = RigAt(i);
    return r ? r->GetBlend() : 0;
}
int TAdvBody::RigDraw(int i) {
    if (auto* r = RigAt(i)) r->Draw();
    return 0;
}

// --- Images ------------------------------------------------------------------

int TAdvBody::ImageAdd(const Image& image) {
    Hold();
    if (!image) return -1;
    return Append(iIndex, iArray, image);
}

int TAdvBody::ImageAdd(const StreamSource& source) {
    return ImageAdd(GfxLoadImage(source, IMAGE_DEFAULT));
}

int TAdvBody::ImageRemove(int i) {
    const Image image = Slot(iArray, iIndex, i);
    if (!image) return 0;
    for (int j = 0; j < rIndex; ++j) {
        if (rArray[j] && rArray[j]->image == image) RigRemove(j);
    }
    iArray[i].reset();
    return 0;
}

int TAdvBody::ImageReplace(int i, const Image& image) {
    // A slot outside the count is no slot of the body's: giving it an image would
    // leave a member beyond the count.
    if (!image || i < 0 || i >= iIndex) return 0;
    const Image old = iArray[i];
    for (int j = 0; old && j < rIndex; ++j) {
        if (rArray[j] && rArray[j]->image == old) rArray[j]->SetImage(image);
    }
    iArray[i] = image;
    return 1;
}

int TAdvBody::ImageReplace(int i, const StreamSource& source) {
    return ImageReplace(i, GfxLoadImage(source, IMAGE_DEFAULT));
}

int TAdvBody::ImageMaxIndex() {
    return iIndex - 1;
}
int TAdvBody::ImageSwapIndex(int a, int b) {
    Swap(iIndex, iArray, a, b);
    return 0;
}
int TAdvBody::ImageCleanIndex() {
    Clean(iIndex, iArray);
    return 0;
}
int TAdvBody::ImageExists(int i) {
    return Slot(iArray, iIndex, i) ? 1 : 0;
}
Image TAdvBody::ImageGet(int i) {
    return Slot(iArray, iIndex, i);
}

}  // namespace sm
