#include "rig.h"

#include <algorithm>

#include "constraint.h"
#include "internal/physics_internal.h"
#include "mass.h"

namespace sm {

TRigPtr TRig::Create(const Image& image, const TMassPtr& mass, const TConstraintPtr& con,
                     float angle) {
    auto r = std::make_shared<TRig>();
    r->name = "Rig";
    r->image = image;
    r->mass = mass;
    r->con = con;
    r->angle = angle;
    return r;
}

int TRig::SetName(const std::string& n) {
    name = n;
    return 0;
}
std::string TRig::GetName() {
    return name;
}

int TRig::SetImage(const Image& img) {
    image = img;
    return 0;
}
Image TRig::GetImage() {
    return image;
}

int TRig::SetMass(const TMassPtr& m) {
    mass = m;
    return 0;
}
TMassPtr TRig::GetMass() {
    return mass;
}

int TRig::SetConstraint(const TConstraintPtr& c) {
    con = c;
    return 0;
}
TConstraintPtr TRig::GetConstraint() {
    return con;
}

int TRig::SetAngle(float a) {
    angle = a;
    return 0;
}
float TRig::GetAngle() {
    return angle;
}

int TRig::SetScale(float sx, float sy) {
    scaleX = sx;
    scaleY = sy;
    return 0;
}
int TRig::GetScale(float& sx, float& sy) {
    sx = scaleX;
    sy = scaleY;
    return 0;
}

int TRig::SetColor(int r, int g, int b) {
    StoreColor(r, g, b);
    return 0;
}
int TRig::GetColor(int& r, int& g, int& b) {
    ReadColor(r, g, b);
    return 0;
}

int TRig::SetAlpha(float a) {
    alpha = ClampAlpha(a);
    return 0;
}
float TRig::GetAlpha() {
    return alpha;
}

int TRig::SetBlend(int mode) {
    blend = mode;
    return 0;
}
int TRig::GetBlend() {
    return blend;
}

int TRig::GetIndex() {
    return index;
}

TAdvBodyPtr TRig::GetAdvBody() {
    return detail::OwnerOf(*this, &TAdvBody::RigGet);
}

int TRig::Draw() {
    if (!image || !mass) return 0;
    const GfxStateScope scope;
    const GfxState& was = scope.Saved();
    Apply(was);  // the rig tints whatever colour and alpha are current
    GfxSetRotation(con ? con->GetAngle() + angle : angle);
    GfxSetScale(scaleX, scaleY);
    TPhysics::DrawImage(image, mass->posX, mass->posY, 0);
    return 0;
}

}  // namespace sm
