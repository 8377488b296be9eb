// An advanced body's rigs and images: their slots and per-member operations.
#include <utility>

#include "adv_body.h"
#include "constraint.h"
#include "internal/adv_body_slots.h"
#include "mass.h"
#include "rig.h"

namespace sm {

using detail::Append;
using detail::Clean;
using detail::Own;
using detail::Slot;
using detail::Swap;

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
