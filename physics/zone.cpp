#include "zone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "internal/slot_table_impl.h"
#include "quadtree.h"
#include "internal/quadtree_edit.h"

namespace sm {

namespace {

// Scale along the zone's own axes, then turn in polar form; every step is rounded
// to float as it is stored, so results are bit-for-bit repeatable.
void TransformVertex(const TZone& z, float x, float y, float& outX, float& outY) {
    const float sx = x * z.scaleX;
    const float sy = y * z.scaleY;
    const float r =
        static_cast<float>(std::sqrt(static_cast<double>(sx) * sx + static_cast<double>(sy) * sy));
    const double theta = Atan2Deg(sy, sx);
    const float phi = static_cast<float>(theta + z.angle);
    outX = static_cast<float>(CosDeg(phi) * r);
    outY = static_cast<float>(r * SinDeg(phi));
}

bool ValidVertex(const TZone& z, int i) {
    return i >= 0 && 2 * static_cast<size_t>(i) + 1 < z.origArea->size() &&
           2 * static_cast<size_t>(i) + 1 < z.area->size();
}

}  // namespace

TZonePtr TZone::Create(const FloatArray& area, int style, float friction, int colGroup,
                       int qtLevel) {
    if (!area || area->size() < 4 || area->size() % 2 != 0) return nullptr;
    auto z = std::make_shared<TZone>();
    z->name = "Zone";
    z->origArea = area;
    z->area = std::make_shared<std::vector<float>>(*area);
    z->style = style;
    z->SetFriction(friction);
    z->SetColGroup(colGroup);
    z->Activate();
    z->CalcQuadTree(qtLevel);
    return z;
}

int TZone::CountActive() {
    return zones.Active();
}

int TZone::ApplyToActive(const std::function<int(const TZonePtr&)>& fn) {
    zones.ForEach(fn);
    return 0;
}

TZonePtr TZone::Copy() {
    auto c = std::make_shared<TZone>();
    c->name = name;
    c->origArea = std::make_shared<std::vector<float>>(*origArea);
    c->area = std::make_shared<std::vector<float>>(*area);
    c->style = style;
    c->friction = friction;
    c->offsetX = offsetX;
    c->offsetY = offsetY;
    c->angle = angle;
    c->scaleX = scaleX;
    c->scaleY = scaleY;
    static_cast<Appearance&>(*c) = *this;
    c->colGroup = colGroup;
    c->ColResponse = ColResponse;
    c->quadTree = quadTree;      // brought up to date first
    c->builtTree_ = builtTree_;  // the shared tree is updated, never changed, by an edit
    c->builtStyle_ = builtStyle_;
    c->qtLevel = qtLevel;
    c->image = image;
    c->imgScaleX = imgScaleX;
    c->imgScaleY = imgScaleY;
    c->Activate();
    return c;
}

int TZone::Activate() {
    if (aIndex != -1) return 0;
    // A zone not held by a shared pointer cannot sit in the table.
    auto self = std::static_pointer_cast<TZone>(weak_from_this().lock());
    if (!self) return 0;
    aIndex = zones.Claim(std::move(self));
    return 0;
}

int TZone::DeActivate() {
    if (aIndex < 0) return 0;
    zones.Release(aIndex, this);
    aIndex = -1;
    return 0;
}

int TZone::Free() {
    return DeActivate();
}

int TZone::SetName(const std::string& n) {
    name = n;
    return 0;
}
std::string TZone::GetName() {
    return name;
}

int TZone::SetFriction(float f) {
    friction = f < 0 ? 0 : (f > 1 ? 1 : f);
    return 0;
}
float TZone::GetFriction() {
    return friction;
}

int TZone::SetStyle(int s) {
    SettleTree();  // edits before take effect under the style they were made in
    style = s;     // the tree keeps the cells built for the previous style
    return 0;
}
int TZone::GetStyle() {
    return style;
}

int TZone::Position(float x, float y) {
    offsetX = x;
    offsetY = y;
    return 0;
}
int TZone::Move(float dx, float dy) {
    offsetX += dx;
    offsetY += dy;
    return 0;
}
float TZone::GetPositionX() {
    return offsetX;
}
float TZone::GetPositionY() {
    return offsetY;
}
float TZone::GetX() {
    return offsetX;
}
float TZone::GetY() {
    return offsetY;
}

int TZone::Rotate(float a) {
    angle = a;
    TransformAll();
    return CalcQuadTree(qtLevel);
}
int TZone::Turn(float d) {
    angle += d;
    TransformAll();
    return CalcQuadTree(qtLevel);
}
float TZone::GetRotation() {
    return angle;
}

int TZone::SetScale(float sx, float sy) {
    scaleX = sx;
    scaleY = sy;
    TransformAll();
    return CalcQuadTree(qtLevel);
}
int TZone::GetScale(float& sx, float& sy) {
    sx = scaleX;
    sy = scaleY;
    return 0;
}

int TZone::SetColor(int r, int g, int b) {
    StoreColor(r, g, b);
    return 0;
}
int TZone::GetColor(int& r, int& g, int& b) {
    ReadColor(r, g, b);
    return 0;
}

int TZone::SetAlpha(float a) {
    alpha = a;
    return 0;
}
float TZone::GetAlpha() {
    return alpha;
}
int TZone::SetBlend(int mode) {
    blend = mode;
    return 0;
}
int TZone::GetBlend() {
    return blend;
}

int TZone::VertCount() {
    return static_cast<int>((origArea->size() + 1) / 2);
}

// Vertex edits change the arrays in place, unless someone else holds one (the
// caller's array given to Create, or an array read out of the field): that one is
// left as it was and the zone goes on with a copy of its own.
namespace {
std::vector<float>& Own(FloatArray& array) {
    if (array.use_count() > 1) array = std::make_shared<std::vector<float>>(*array);
    return *array;
}
}  // namespace

int TZone::VertInsert(int i, float x, float y) {
    const int n = VertCount();
    if (i < 0 || i > n) return 0;
    const size_t at = 2 * static_cast<size_t>(i);
    std::vector<float>& o = Own(origArea);
    std::vector<float>& a = Own(area);
    a.resize(o.size());
    float tx, ty;
    TransformVertex(*this, x, y, tx, ty);
    o.insert(o.begin() + static_cast<long>(std::min(at, o.size())), {x, y});
    a.insert(a.begin() + static_cast<long>(std::min(at, a.size())), {tx, ty});
    QuadTreeChange change{tx, ty, tx, ty};
    AddNeighbours(change, i);
    TreeAfterEdit(change);
    return 0;
}
int TZone::VertAddLast(float x, float y) {
    return VertInsert(VertCount(), x, y);
}
int TZone::VertAddFirst(float x, float y) {
    return VertInsert(0, x, y);
}

int TZone::VertRemove(int i) {
    const int n = VertCount();
    if (n < 3 || i < 0 || i >= n) return 0;
    std::vector<float>& o = Own(origArea);
    std::vector<float>& a = Own(area);
    a.resize(o.size());
    const size_t at = 2 * static_cast<size_t>(i);
    const size_t end = std::min(at + 2, o.size());
    QuadTreeChange change{a[at], a[at + 1], a[at], a[at + 1]};
    AddNeighbours(change, i);
    o.erase(o.begin() + static_cast<long>(at), o.begin() + static_cast<long>(end));
    a.erase(a.begin() + static_cast<long>(at), a.begin() + static_cast<long>(end));
    TreeAfterEdit(change);
    return 0;
}
int TZone::VertRemoveLast() {
    if (VertCount() <= 2) return 0;
    return VertRemove(VertCount() - 1);
}
int TZone::VertRemoveFirst() {
    if (VertCount() <= 2) return 0;
    return VertRemove(0);
}

int TZone::VertPosition(int i, float x, float y) {
    if (!ValidVertex(*this, i)) return 0;
    std::vector<float>& a = *area;
    QuadTreeChange change{a[2 * i], a[2 * i + 1], a[2 * i], a[2 * i + 1]};
    (*origArea)[2 * i] = x;
    (*origArea)[2 * i + 1] = y;
    TransformVertex(*this, x, y, a[2 * i], a[2 * i + 1]);
    Grow(change, a[2 * i], a[2 * i + 1]);
    AddNeighbours(change, i);
    TreeAfterEdit(change);
    return 0;
}

int TZone::VertGetPosition(int i, float& x, float& y) {
    if (!ValidVertex(*this, i)) return 0;
    x = (*origArea)[2 * i];
    y = (*origArea)[2 * i + 1];
    return 0;
}

// The caller owes a valid index; out of range still reads nothing outside the array.
float TZone::VertGetX(int i) {
    return ValidVertex(*this, i) ? (*origArea)[2 * i] : 0.0f;
}
float TZone::VertGetY(int i) {
    return ValidVertex(*this, i) ? (*origArea)[2 * i + 1] : 0.0f;
}

// The root cell: the bounding box of area grown by 1 on every side. False for an
// area of no vertex.
bool TZone::RootCell(float& x, float& y, float& w, float& h) const {
    const std::vector<float>& a = *area;
    if (a.size() < 2) return false;
    float minX = a[0], maxX = a[0], minY = a[1], maxY = a[1];
    for (size_t k = 2; k + 1 < a.size(); k += 2) {
        minX = std::min(minX, a[k]);
        maxX = std::max(maxX, a[k]);
        minY = std::min(minY, a[k + 1]);
        maxY = std::max(maxY, a[k + 1]);
    }
    x = minX - 1;
    y = minY - 1;
    w = (maxX - minX) + 2;
    h = (maxY - minY) + 2;
    return true;
}

int TZone::CalcQuadTree(int level) {
    // Built no deeper than the tree allows, and GetQTLevel says so.
    qtLevel = std::min(level, TQuadTree::MAX_LEVEL);
    float x, y, w, h;
    if (!RootCell(x, y, w, h)) {
        quadTree.reset();
    } else {
        quadTree = QuadTreeBuild(*area, style, x, y, w, h, level, treeTests_);
    }  // any edits noted before are in the new tree
    builtTree_ = quadTree.tree_.get();
    builtStyle_ = style;
    return 0;
}

void TZone::Grow(QuadTreeChange& change, float x, float y) {
    change.minX = std::min(change.minX, x);
    change.maxX = std::max(change.maxX, x);
    change.minY = std::min(change.minY, y);
    change.maxY = std::max(change.maxY, y);
}

// The edges that changed end at vertex i's neighbours: the vertices before and
// after index i (around the loop, except for a LINE).
void TZone::AddNeighbours(QuadTreeChange& change, int i) const {
    const std::vector<float>& a = *area;
    const int n = static_cast<int>(a.size() / 2);
    if (n == 0) return;
    const bool closed = style != LINE;
    for (int k : {i - 1, i, i + 1}) {
        if (k < 0 || k >= n) {
            if (!closed) continue;
            k = (k % n + n) % n;
        }
        Grow(change, a[2 * k], a[2 * k + 1]);
    }
}

void TZone::TreeAfterEdit(const QuadTreeChange& change) {
    if (!treeStale_) {
        treeStale_ = true;
        staleMinX_ = change.minX;
        staleMinY_ = change.minY;
        staleMaxX_ = change.maxX;
        staleMaxY_ = change.maxY;
        return;
    }
    staleMinX_ = std::min(staleMinX_, change.minX);
    staleMinY_ = std::min(staleMinY_, change.minY);
    staleMaxX_ = std::max(staleMaxX_, change.maxX);
    staleMaxY_ = std::max(staleMaxY_, change.maxY);
}

// After vertex edits: the tree over the edited polygon, as CalcQuadTree(qtLevel)
// builds it. While the tree is the one last built here, for the current style and
// the same root cell, only the cells the edits reached are tested again (a cell
// clear of every edit's box answers as before); a polygon whose bounding box moved
// is built whole.
void TZone::SettleTree() {
    if (!treeStale_) return;
    treeStale_ = false;
    QuadTreeChange change{staleMinX_, staleMinY_, staleMaxX_, staleMaxY_};
    float x, y, w, h;
    const TQuadTree* root = quadTree.tree_.get();
    if (!root || root != builtTree_ || builtStyle_ != style || !RootCell(x, y, w, h) ||
        root->posX != x || root->posY != y || root->sizeX != w || root->sizeY != h) {
        CalcQuadTree(qtLevel);
        return;
    }
    // A margin against rounding in the segment tests near the box's edge.
    const float reach = std::max({std::fabs(x), std::fabs(y), std::fabs(x + w), std::fabs(y + h)});
    const float margin = 1e-3f + 1e-4f * reach;
    change.minX -= margin;
    change.minY -= margin;
    change.maxX += margin;
    change.maxY += margin;
    quadTree.tree_ =
        QuadTreeAfterEdit(quadTree.tree_, *area, style, x, y, w, h, qtLevel, change, treeTests_);
    builtTree_ = quadTree.tree_.get();
}

ZoneQuadTree& ZoneQuadTree::operator=(TQuadTreePtr tree) {
    tree_ = std::move(tree);
    zone_->treeStale_ = false;  // this tree as it is, whatever was edited before
    return *this;
}

uint64_t ZoneTreeTests(const TZone& zone) {
    return zone.treeTests_;
}

const TQuadTreePtr& ZoneQuadTree::Get() const {
    if (zone_->treeStale_) zone_->SettleTree();
    return tree_;
}

int TZone::GetQTLevel() {
    return qtLevel;
}

FloatArray TZone::GetArea() {
    return std::make_shared<std::vector<float>>(*area);
}

int TZone::SetColGroup(int g) {
    colGroup = g == -1 ? TakeAutoColGroup() : g;
    return 0;
}
int TZone::GetColGroup() {
    return colGroup;
}

int TZone::ImageSet(const Image& img) {
    image = img;
    return 0;
}
Image TZone::ImageGet() {
    return image;
}
int TZone::ImageSetScale(float sx, float sy) {
    imgScaleX = sx;
    imgScaleY = sy;
    return 0;
}
int TZone::ImageGetScale(float& sx, float& sy) {
    sx = imgScaleX;
    sy = imgScaleY;
    return 0;
}

int TZone::Draw() {
    if (!currentWorld) return 0;  // no view to draw through
    const GfxStateScope scope;
    const GfxState& was = scope.Saved();
    Apply(was);  // the zone's colour modulates the caller's

    if (image) {
        GfxSetRotation(angle);
        GfxSetScale(scaleX * imgScaleX, scaleY * imgScaleY);
        TPhysics::DrawImage(image, offsetX, offsetY, 0);
    } else {
        GfxSetRotation(0);
        GfxSetScale(1, 1);
        const std::vector<float>& a = *area;
        const size_t n = a.size() / 2;
        auto line = [&](size_t p, size_t q) {
            TPhysics::DrawLine(a[2 * p] + offsetX, a[2 * p + 1] + offsetY, a[2 * q] + offsetX,
                               a[2 * q + 1] + offsetY);
        };
        switch (style) {
            case LINE:
            case LOOP:
            case HOLE:
                for (size_t k = 0; k + 1 < n; ++k) line(k, k + 1);
                if (style != LINE && n > 0) line(n - 1, 0);
                break;
            case FILL:
                TPhysics::DrawPoly(a, offsetX, offsetY);
                break;
            default:
                break;
        }
    }
    return 0;
}

int TZone::DrawQuadTree(int filled) {
    if (quadTree) quadTree->Draw(offsetX, offsetY, filled);
    return 0;
}

int TZone::OverrideCollision(ZoneResponse fn) {
    ColResponse = std::move(fn);
    return 0;
}

int TZone::UpdateArea() {
    SettleTree();  // the tree over the polygon as edited so far
    TransformAll();
    builtTree_ = nullptr;  // the tree stays, but over the polygon before
    return 0;
}

void TZone::TransformAll() {
    const std::vector<float>& o = *origArea;
    std::vector<float>& a = *area;
    a.resize(o.size());
    for (size_t k = 0; k + 1 < o.size(); k += 2)
        TransformVertex(*this, o[k], o[k + 1], a[k], a[k + 1]);
}

}  // namespace sm
