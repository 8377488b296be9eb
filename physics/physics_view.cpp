// The view transform (centre, zoom, rotation) and drawing in world space. Every
// drawing operation puts back the host state it changed. With no world (before
// Create, after Free) the setters and drawing operations do nothing and the
// conversions return 0.
#include "constraint.h"
#include "mass.h"
#include "physics.h"

namespace sm {

int TPhysics::SetDrawCoords(float x, float y) {
    if (!currentWorld) return 0;
    currentWorld->centerX = x;
    currentWorld->centerY = y;
    return UpdateTransform();
}

int TPhysics::SetDrawZoom(float z) {
    if (!currentWorld) return 0;
    currentWorld->drawScale = z;
    return UpdateTransform();
}

int TPhysics::SetDrawRotation(float degrees) {
    if (!currentWorld) return 0;
    currentWorld->drawRot = degrees;
    return UpdateTransform();
}

int TPhysics::UpdateTransform() {
    if (!currentWorld) return 0;
    TPhysics& w = *currentWorld;
    const double r = w.drawRot;
    const double s = w.drawScale;
    w.drawIX = static_cast<float>(CosDeg(r) * s);
    w.drawIY = static_cast<float>(-SinDeg(r) * s);
    w.drawJX = static_cast<float>(SinDeg(r) * s);
    w.drawJY = static_cast<float>(CosDeg(r) * s);
    w.drawOffsetX =
        (-w.centerX * w.drawIX - w.centerY * w.drawIY) + static_cast<float>(GfxWidth()) * 0.5f;
    w.drawOffsetY =
        (-w.centerX * w.drawJX - w.centerY * w.drawJY) + static_cast<float>(GfxHeight()) * 0.5f;
    return 0;
}

float TPhysics::ScreenX(float x, float y) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    return w.drawOffsetX + x * w.drawIX + y * w.drawIY;
}

float TPhysics::ScreenY(float x, float y) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    return w.drawOffsetY + x * w.drawJX + y * w.drawJY;
}

// The matrix is a rotation times the zoom, so its inverse is the transpose over
// the zoom squared.
float TPhysics::SimX(float sx, float sy) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    const float u = sx - w.drawOffsetX;
    const float v = sy - w.drawOffsetY;
    return (u * w.drawIX - v * w.drawIY) / (w.drawScale * w.drawScale);
}

float TPhysics::SimY(float sx, float sy) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    const float u = sx - w.drawOffsetX;
    const float v = sy - w.drawOffsetY;
    return (-u * w.drawJX + v * w.drawJY) / (w.drawScale * w.drawScale);
}

float TPhysics::MouseX() {
    return SimX(static_cast<float>(InputMouseX()), static_cast<float>(InputMouseY()));
}

float TPhysics::MouseY() {
    return SimY(static_cast<float>(InputMouseX()), static_cast<float>(InputMouseY()));
}

int TPhysics::DrawImage(const Image& image, float x, float y, int frame) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    const GfxStateScope scope;
    const GfxState& was = scope.Saved();
    GfxSetScale(w.drawScale * was.scaleX, w.drawScale * was.scaleY);
    GfxSetRotation(was.rotation + w.drawRot);
    GfxDrawImage(image, ScreenX(x, y), ScreenY(x, y), frame);
    return 0;
}

int TPhysics::DrawPoly(const std::vector<float>& xy, float x, float y) {
    if (!currentWorld) return 0;
    const TPhysics& w = *currentWorld;
    const GfxStateScope scope;
    const GfxState& was = scope.Saved();
    GfxSetScale(w.drawScale, w.drawScale);  // replaces the caller's scale
    GfxSetOrigin(ScreenX(x, y) + was.originX, ScreenY(x, y) + was.originY);
    GfxSetRotation(w.drawRot + was.rotation);
    GfxDrawPoly(xy);
    return 0;
}

int TPhysics::DrawLine(float x1, float y1, float x2, float y2) {
    if (!currentWorld) return 0;
    GfxDrawLine(ScreenX(x1, y1), ScreenY(x1, y1), ScreenX(x2, y2), ScreenY(x2, y2));
    return 0;
}

namespace {

/// A host box primitive whose corner is the world point (x, y): the box turns with
/// the view around that corner and is scaled by the zoom.
void DrawTurnedBox(void (*draw)(float, float, float, float), float x, float y, float w, float h) {
    if (!currentWorld) return;
    const float s = currentWorld->drawScale;
    const GfxStateScope scope;
    GfxSetRotation(currentWorld->drawRot + scope.Saved().rotation);
    draw(TPhysics::ScreenX(x, y), TPhysics::ScreenY(x, y), w * s, h * s);
}

}  // namespace

int TPhysics::DrawOval(float x, float y, float w, float h) {
    DrawTurnedBox(GfxDrawOval, x, y, w, h);
    return 0;
}

int TPhysics::DrawRect(float x, float y, float w, float h) {
    DrawTurnedBox(GfxDrawRect, x, y, w, h);
    return 0;
}

int TMass::Draw() {
    if (!currentWorld) return 0;
    const GfxStateScope scope;
    GfxSetRotation(0);
    TPhysics::DrawOval(posX - radius, posY - radius, radius * 2, radius * 2);
    return 0;
}

int TConstraint::Draw() {
    if (!currentWorld) return 0;
    return TPhysics::DrawLine(m[0]->posX, m[0]->posY, m[1]->posX, m[1]->posY);
}

}  // namespace sm
