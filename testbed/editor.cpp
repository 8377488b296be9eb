#include "editor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "files.h"
#include "scene.h"

namespace testbed {

using namespace sm;

bool ZoneDoc::operator==(const ZoneDoc& o) const {
    return verts == o.verts && style == o.style && friction == o.friction &&
           std::equal(color, color + 3, o.color) && alpha == o.alpha && qtLevel == o.qtLevel;
}
bool MassDoc::operator==(const MassDoc& o) const {
    return x == o.x && y == o.y && mass == o.mass && radius == o.radius && friction == o.friction &&
           group == o.group;
}
bool ConDoc::operator==(const ConDoc& o) const {
    return a == o.a && b == o.b && stiffness == o.stiffness && rest == o.rest &&
           damping == o.damping && breakStress == o.breakStress;
}
bool RigDoc::operator==(const RigDoc& o) const {
    return picture == o.picture && mass == o.mass && con == o.con && angle == o.angle &&
           scale == o.scale;
}
bool BodyDoc::operator==(const BodyDoc& o) const {
    return masses == o.masses && cons == o.cons && rigs == o.rigs && hull == o.hull &&
           pressure == o.pressure && restArea == o.restArea;
}

float BodyDoc::HullArea() const {
    if (hull.size() < 3) return 0;
    double twice = 0;
    for (size_t k = 0; k < hull.size(); ++k) {
        const MassDoc& a = masses[hull[k]];
        const MassDoc& b = masses[hull[(k + 1) % hull.size()]];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return static_cast<float>(std::fabs(twice) / 2);
}

const std::vector<Field<MassDoc>>& MassFields() {
    static const std::vector<Field<MassDoc>> fields = {
        {"mass", &MassDoc::mass, 0.05f, 20},
        {"radius", &MassDoc::radius, 1, 60},
        {"friction", &MassDoc::friction, 0, 1},
    };
    return fields;
}

const std::vector<Field<ConDoc>>& ConFields() {
    static const std::vector<Field<ConDoc>> fields = {
        {"stiffness", &ConDoc::stiffness, 0.01f, 1},
        {"rest length", &ConDoc::rest, 0, 400, "as placed"},
        {"damping", &ConDoc::damping, 0, 1},
        // The stress is the length over the rest length.
        {"break stress", &ConDoc::breakStress, 0, 4, "never"},
    };
    return fields;
}

// --- History -------------------------------------------------------------------

namespace {
constexpr size_t kMaxUndo = 500;  // whole documents; a zone of 1,000 vertices is 8 KB
}

void History::Push(const EditDoc& before) {
    if (undo_.size() >= kMaxUndo) undo_.erase(undo_.begin());
    undo_.push_back(before);
    redo_.clear();
}

bool History::Undo(EditDoc& doc) {
    if (undo_.empty()) return false;
    redo_.push_back(std::move(doc));
    doc = std::move(undo_.back());
    undo_.pop_back();
    return true;
}

bool History::Redo(EditDoc& doc) {
    if (redo_.empty()) return false;
    undo_.push_back(std::move(doc));
    doc = std::move(redo_.back());
    redo_.pop_back();
    return true;
}

// --- Editor --------------------------------------------------------------------

Editor::Editor() : pictures{MakePicture(0), MakePicture(1)} {}

Editor::~Editor() {
    Stop();
    if (zone_) zone_->Free();
}

void Editor::Edit() {
    history_.Push(doc_);
}

// The zone follows the document: a new one when the vertex count changed, else
// each moved vertex through VertPosition (the tree updated where it changed).
void Editor::Follow() {
    const ZoneDoc& z = doc_.zone;
    const int n = static_cast<int>(z.verts.size() / 2);
    if (n < 2) {
        if (zone_) zone_->Free();
        zone_.reset();
        return;
    }
    if (!zone_ || zone_->VertCount() != n) {
        if (zone_) zone_->Free();
        zone_ = TZone::Create(Floats(z.verts), z.style, z.friction, -1, z.qtLevel);
        zone_->SetName("edited");
    } else {
        for (int i = 0; i < n; ++i)
            if (zone_->VertGetX(i) != z.verts[2 * i] || zone_->VertGetY(i) != z.verts[2 * i + 1])
                zone_->VertPosition(i, z.verts[2 * i], z.verts[2 * i + 1]);
    }
    zone_->SetFriction(z.friction);
    zone_->SetColor(z.color[0], z.color[1], z.color[2]);
    zone_->SetAlpha(z.alpha);
    zone_->SetBlend(z.alpha < 1 ? BLEND_ALPHA : BLEND_MASK);
    if (zone_->GetStyle() != z.style || zone_->GetQTLevel() != z.qtLevel) {
        zone_->SetStyle(z.style);
        zone_->CalcQuadTree(z.qtLevel);
    }
}

void Editor::AddZoneVertex(float x, float y) {
    Edit();
    doc_.zone.verts.push_back(x);
    doc_.zone.verts.push_back(y);
    Follow();
}

void Editor::InsertZoneVertex(int i, float x, float y) {
    const int n = static_cast<int>(doc_.zone.verts.size() / 2);
    if (i < 0 || i > n) return;
    Edit();
    doc_.zone.verts.insert(doc_.zone.verts.begin() + 2 * i, {x, y});
    if (zone_ && n >= 2) {
        zone_->VertInsert(i, x, y);  // the tree follows the inserted vertex alone
    }
    Follow();
}

void Editor::RemoveZoneVertex(int i) {
    const int n = static_cast<int>(doc_.zone.verts.size() / 2);
    if (i < 0 || i >= n) return;
    Edit();
    doc_.zone.verts.erase(doc_.zone.verts.begin() + 2 * i, doc_.zone.verts.begin() + 2 * i + 2);
    if (zone_ && n >= 3) zone_->VertRemove(i);
    Follow();
}

void Editor::StartDrag() {
    Edit();
}

void Editor::DragZoneVertex(int i, float x, float y) {
    if (i < 0 || 2 * static_cast<size_t>(i) + 1 >= doc_.zone.verts.size()) return;
    doc_.zone.verts[2 * i] = x;
    doc_.zone.verts[2 * i + 1] = y;
    if (zone_) zone_->VertPosition(i, x, y);
}

void Editor::DragMass(int i, float x, float y) {
    if (i < 0 || i >= static_cast<int>(doc_.body.masses.size())) return;
    doc_.body.masses[i].x = x;
    doc_.body.masses[i].y = y;
}

void Editor::SetZone(const ZoneDoc& zone, bool merge) {
    if (zone == doc_.zone) return;
    if (!merge) Edit();
    doc_.zone = zone;
    Follow();
}

void Editor::ClearZone() {
    if (doc_.zone.verts.empty()) return;
    Edit();
    doc_.zone.verts.clear();
    Follow();
}

int Editor::AddMass(const MassDoc& mass) {
    Edit();
    doc_.body.masses.push_back(mass);
    return static_cast<int>(doc_.body.masses.size()) - 1;
}

void Editor::RemoveMass(int i) {
    BodyDoc& b = doc_.body;
    if (i < 0 || i >= static_cast<int>(b.masses.size())) return;
    Edit();
    b.masses.erase(b.masses.begin() + i);
    // Constraints on the mass go with it, and rigs at it or on those constraints;
    // the indices above it move down by one.
    std::vector<int> conTo(b.cons.size(), -1);
    std::vector<ConDoc> cons;
    for (size_t k = 0; k < b.cons.size(); ++k) {
        ConDoc c = b.cons[k];
        if (c.a == i || c.b == i) continue;
        c.a -= c.a > i;
        c.b -= c.b > i;
        conTo[k] = static_cast<int>(cons.size());
        cons.push_back(c);
    }
    std::vector<RigDoc> rigs;
    for (RigDoc r : b.rigs) {
        if (r.mass == i || conTo[r.con] < 0) continue;
        r.mass -= r.mass > i;
        r.con = conTo[r.con];
        rigs.push_back(r);
    }
    b.cons = std::move(cons);
    b.rigs = std::move(rigs);
    std::vector<int> hull;
    for (int h : b.hull)
        if (h != i) hull.push_back(h - (h > i));
    b.hull = std::move(hull);
}

void Editor::SetMass(int i, const MassDoc& mass, bool merge) {
    if (i < 0 || i >= static_cast<int>(doc_.body.masses.size()) || doc_.body.masses[i] == mass)
        return;
    if (!merge) Edit();
    doc_.body.masses[i] = mass;
}

int Editor::AddCon(int a, int b) {
    const int n = static_cast<int>(doc_.body.masses.size());
    if (a < 0 || b < 0 || a >= n || b >= n || a == b) return -1;
    for (const ConDoc& c : doc_.body.cons)
        if ((c.a == a && c.b == b) || (c.a == b && c.b == a)) return -1;
    Edit();
    ConDoc c;
    c.a = a;
    c.b = b;
    doc_.body.cons.push_back(c);
    return static_cast<int>(doc_.body.cons.size()) - 1;
}

void Editor::RemoveCon(int i) {
    BodyDoc& b = doc_.body;
    if (i < 0 || i >= static_cast<int>(b.cons.size())) return;
    Edit();
    b.cons.erase(b.cons.begin() + i);
    std::vector<RigDoc> rigs;
    for (RigDoc r : b.rigs) {
        if (r.con == i) continue;
        r.con -= r.con > i;
        rigs.push_back(r);
    }
    b.rigs = std::move(rigs);
}

void Editor::SetCon(int i, const ConDoc& con, bool merge) {
    if (i < 0 || i >= static_cast<int>(doc_.body.cons.size()) || doc_.body.cons[i] == con) return;
    if (!merge) Edit();
    doc_.body.cons[i] = con;
}

bool Editor::AddHullMass(int i) {
    std::vector<int>& hull = doc_.body.hull;
    if (i < 0 || i >= static_cast<int>(doc_.body.masses.size()) ||
        std::find(hull.begin(), hull.end(), i) != hull.end())
        return false;
    Edit();
    hull.push_back(i);
    return true;
}

void Editor::SetHull(const std::vector<int>& hull) {
    const int n = static_cast<int>(doc_.body.masses.size());
    std::vector<char> seen(n, 0);
    for (int h : hull)
        if (h < 0 || h >= n || seen[h]++) return;
    if (hull == doc_.body.hull) return;
    Edit();
    doc_.body.hull = hull;
}

void Editor::SetGas(float pressure, float restArea, bool merge) {
    BodyDoc& b = doc_.body;
    if (pressure == b.pressure && restArea == b.restArea) return;
    if (!merge) Edit();
    b.pressure = pressure;
    b.restArea = restArea;
}

int Editor::AddRig(const RigDoc& rig) {
    const BodyDoc& b = doc_.body;
    if (rig.mass < 0 || rig.mass >= static_cast<int>(b.masses.size()) || rig.con < 0 ||
        rig.con >= static_cast<int>(b.cons.size()) || rig.picture < 0 ||
        rig.picture >= static_cast<int>(pictures.size()))
        return -1;
    Edit();
    doc_.body.rigs.push_back(rig);
    return static_cast<int>(doc_.body.rigs.size()) - 1;
}

void Editor::RemoveRig(int i) {
    if (i < 0 || i >= static_cast<int>(doc_.body.rigs.size())) return;
    Edit();
    doc_.body.rigs.erase(doc_.body.rigs.begin() + i);
}

void Editor::ClearBody() {
    if (doc_.body == BodyDoc()) return;
    Edit();
    doc_.body = BodyDoc();
}

bool Editor::Undo() {
    if (!history_.Undo(doc_)) return false;
    Follow();
    return true;
}

bool Editor::Redo() {
    if (!history_.Redo(doc_)) return false;
    Follow();
    return true;
}

// --- Picking ---------------------------------------------------------------------

namespace {

float DistToSegment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

int Editor::ZoneVertexAt(float x, float y, float reach) const {
    const std::vector<float>& v = doc_.zone.verts;
    int best = -1;
    float bestD = reach;
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
        const float d = std::hypot(v[k] - x, v[k + 1] - y);
        if (d <= bestD) bestD = d, best = static_cast<int>(k / 2);
    }
    return best;
}

int Editor::ZoneEdgeAt(float x, float y, float reach) const {
    const std::vector<float>& v = doc_.zone.verts;
    const int n = static_cast<int>(v.size() / 2);
    const bool closed = doc_.zone.style != TZone::LINE && n > 2;
    int best = -1;
    float bestD = reach;
    for (int k = 1; k <= n; ++k) {
        if (k == n && !closed) break;
        const int a = k - 1, b = k % n;
        const float d = DistToSegment(x, y, v[2 * a], v[2 * a + 1], v[2 * b], v[2 * b + 1]);
        if (d <= bestD) bestD = d, best = k;
    }
    return best;  // insert at k: between k - 1 and k (k == n: after the last)
}

int Editor::MassAt(float x, float y, float reach) const {
    int best = -1;
    float bestD = 0;
    const auto& ms = doc_.body.masses;
    for (size_t k = 0; k < ms.size(); ++k) {
        const float d = std::hypot(ms[k].x - x, ms[k].y - y);
        if (d <= ms[k].radius + reach && (best < 0 || d < bestD))
            bestD = d, best = static_cast<int>(k);
    }
    return best;
}

int Editor::ConAt(float x, float y, float reach) const {
    const auto& ms = doc_.body.masses;
    int best = -1;
    float bestD = reach;
    for (size_t k = 0; k < doc_.body.cons.size(); ++k) {
        const ConDoc& c = doc_.body.cons[k];
        const float d = DistToSegment(x, y, ms[c.a].x, ms[c.a].y, ms[c.b].x, ms[c.b].y);
        if (d <= bestD) bestD = d, best = static_cast<int>(k);
    }
    return best;
}

// --- The body in the world ---------------------------------------------------------

std::vector<int> LinkOrder(const BodyDoc& body) {
    // Each link takes the first colour neither of its masses has yet, in the
    // document's order (the masses' colours as bits; a mass with all 64 taken puts
    // its further links in a colour of their own, after the rest).
    const size_t n = body.cons.size();
    std::vector<uint64_t> used(body.masses.size(), 0);
    std::vector<int> colour(n, 64);
    for (size_t i = 0; i < n; ++i) {
        const ConDoc& c = body.cons[i];
        if (c.a < 0 || c.b < 0 || c.a >= static_cast<int>(used.size()) ||
            c.b >= static_cast<int>(used.size()))
            continue;
        const uint64_t taken = used[c.a] | used[c.b];
        if (taken == ~0ull) continue;
        const int k = __builtin_ctzll(~taken);
        colour[i] = k;
        used[c.a] |= 1ull << k;
        used[c.b] |= 1ull << k;
    }
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return colour[x] < colour[y]; });
    return order;
}

TAdvBodyPtr Editor::MakeBody() const {
    TAdvBodyPtr body = TAdvBody::Create();
    body->DeActivate();
    const int own = TakeAutoColGroup();  // the masses without a group never hit each other
    std::vector<int> slot;               // of each mass of the document
    for (const MassDoc& m : doc_.body.masses)
        slot.push_back(
            body->MassAdd(m.x, m.y, m.mass, m.radius, m.friction, m.group == -1 ? own : m.group));
    // The links in LinkOrder: a ring linked round in the order it was drawn is made
    // even links, then odd ones, and relaxed so it carries no direction round.
    std::vector<int> conSlot(doc_.body.cons.size(), -1);  // of each link of the document
    for (int i : LinkOrder(doc_.body)) {
        const ConDoc& c = doc_.body.cons[static_cast<size_t>(i)];
        const int k = body->ConAdd(slot[c.a], slot[c.b], c.rest, c.stiffness);
        conSlot[static_cast<size_t>(i)] = k;
        if (const TConstraintPtr con = body->ConGet(k)) {
            con->SetDamping(c.damping);
            con->SetBreakStress(c.breakStress);
        }
    }
    std::vector<int> hull;
    for (int h : doc_.body.hull) hull.push_back(slot[h]);
    if (body->SetHull(hull)) {
        body->SetPressure(doc_.body.pressure);  // the rest area: the outline's as placed
        if (doc_.body.restArea > 0) body->SetRestArea(doc_.body.restArea);
    }
    for (const Image& p : pictures) body->ImageAdd(p);
    for (const RigDoc& r : doc_.body.rigs) {
        const bool known = r.con >= 0 && r.con < static_cast<int>(conSlot.size());
        const int con = known ? conSlot[static_cast<size_t>(r.con)] : r.con;
        const int k = body->RigAdd(r.picture, r.mass, con, r.angle);
        body->RigSetScale(k, r.scale, r.scale);
    }
    return body;
}

void Editor::Run() {
    Stop();
    if (doc_.body.masses.empty()) return;
    runner_ = MakeBody();
    runner_->Activate();
}

void Editor::Stop() {
    if (runner_) runner_->Free();
    runner_.reset();
}

// --- Files -----------------------------------------------------------------------

bool Editor::SaveZone(const std::string& path, std::string& why) {
    if (!zone_) {
        why = "no zone to save: click two vertices or more";
        return false;
    }
    if (zone_->Save(path, 0, 1) != 0) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}

bool Editor::LoadZone(const std::string& path, std::string& why) {
    TZonePtr z;
    std::string thrown;
    try {
        z = TZone::Load(path);
    } catch (const StreamError& e) {
        thrown = e.what();
    }
    if (!z) {
        why = LoadFailure(path, LoadKind::Zone, thrown);
        return false;
    }
    ZoneDoc d = doc_.zone;
    d.verts = *z->GetArea();
    for (size_t k = 0; k + 1 < d.verts.size(); k += 2) {
        d.verts[k] += z->GetX();
        d.verts[k + 1] += z->GetY();
    }
    d.style = z->GetStyle();
    d.friction = z->GetFriction();
    z->GetColor(d.color[0], d.color[1], d.color[2]);
    d.alpha = z->GetAlpha();
    d.qtLevel = std::max(1, z->GetQTLevel());
    z->Free();
    Edit();
    doc_.zone = d;
    if (zone_) zone_->Free();
    zone_.reset();  // a new zone, its tree built afresh
    Follow();
    return true;
}

bool Editor::SaveBody(const std::string& path, std::string& why) {
    if (doc_.body.masses.empty()) {
        why = "no body to save: place a mass first";
        return false;
    }
    TAdvBodyPtr body = MakeBody();
    const bool ok = body->Save(path, 0, 1) == 0;
    body->Free();
    if (!ok) why = "cannot write " + path;
    return ok;
}

bool Editor::LoadBody(const std::string& path, std::string& why) {
    TAdvBodyPtr body;
    std::string thrown;
    try {
        body = TAdvBody::Load(path, 0);
    } catch (const StreamError& e) {
        thrown = e.what();
    }
    if (!body) {
        why = LoadFailure(path, LoadKind::Body, thrown);
        return false;
    }
    BodyDoc d;
    std::map<int, int> massAt, conAt, imageAt;
    for (int i = 0; i <= body->MassMaxIndex(); ++i) {
        if (!body->MassExists(i)) continue;
        MassDoc m;
        m.x = body->MassGetX(i);
        m.y = body->MassGetY(i);
        m.mass = body->MassGetMass(i);
        m.radius = body->MassGetRadius(i);
        m.friction = body->MassGetFriction(i);
        const int g = body->MassGetColGroup(i);
        m.group = g < 0 ? -1 : g;
        massAt[i] = static_cast<int>(d.masses.size());
        d.masses.push_back(m);
    }
    for (int i = 0; i <= body->ConMaxIndex(); ++i) {
        if (!body->ConExists(i)) continue;
        ConDoc c;
        c.a = massAt[body->ConGetMass1(i)];
        c.b = massAt[body->ConGetMass2(i)];
        c.stiffness = body->ConGetStiffness(i);
        c.rest = body->ConGetRestLength(i);
        if (const TConstraintPtr con = body->ConGet(i)) {
            c.damping = con->GetDamping();
            c.breakStress = con->GetBreakStress();
        }
        conAt[i] = static_cast<int>(d.cons.size());
        d.cons.push_back(c);
    }
    std::vector<Image> images;
    for (int i = 0; i <= body->ImageMaxIndex(); ++i) {
        if (!body->ImageExists(i)) continue;
        imageAt[i] = static_cast<int>(images.size());
        images.push_back(body->ImageGet(i));
    }
    for (int i = 0; i <= body->RigMaxIndex(); ++i) {
        if (!body->RigExists(i)) continue;
        RigDoc r;
        r.picture = imageAt[body->RigGetImage(i)];
        r.mass = massAt[body->RigGetMass(i)];
        r.con = conAt[body->RigGetConstraint(i)];
        r.angle = body->RigGetAngle(i);
        float sx = 1, sy = 1;
        body->RigGetScale(i, sx, sy);
        r.scale = sx;
        d.rigs.push_back(r);
    }
    for (int slot : body->GetHull()) {
        if (massAt.count(slot)) d.hull.push_back(massAt[slot]);
    }
    if (!d.hull.empty()) {
        d.pressure = body->GetPressure();
        d.restArea = body->GetRestArea();
    }
    body->Free();
    if (!images.empty()) pictures = images;
    Edit();
    doc_.body = d;
    return true;
}

void Editor::DrawBody(int selectedMass, int selectedCon) const {
    const GfxStateScope scope;
    const auto& ms = doc_.body.masses;
    for (size_t k = 0; k < doc_.body.cons.size(); ++k) {
        const ConDoc& c = doc_.body.cons[k];
        if (static_cast<int>(k) == selectedCon)
            GfxSetColor(255, 220, 0);
        else
            GfxSetColor(120, 200, 255);
        TPhysics::DrawLine(ms[c.a].x, ms[c.a].y, ms[c.b].x, ms[c.b].y);
    }
    for (size_t k = 0; k < ms.size(); ++k) {
        if (static_cast<int>(k) == selectedMass)
            GfxSetColor(255, 220, 0);
        else
            GfxSetColor(230, 230, 240);
        const float r = ms[k].radius;
        const int sides = 16;
        for (int s = 0; s < sides; ++s) {
            const double a0 = 360.0 * s / sides, a1 = 360.0 * (s + 1) / sides;
            TPhysics::DrawLine(ms[k].x + r * static_cast<float>(CosDeg(a0)),
                               ms[k].y + r * static_cast<float>(SinDeg(a0)),
                               ms[k].x + r * static_cast<float>(CosDeg(a1)),
                               ms[k].y + r * static_cast<float>(SinDeg(a1)));
        }
    }
    // The gas's outline, in its order (closed from three masses on).
    const std::vector<int>& hull = doc_.body.hull;
    GfxSetColor(120, 255, 140);
    for (size_t k = 0; k + 1 < hull.size() + (hull.size() >= 3 ? 1 : 0); ++k) {
        const MassDoc& a = ms[hull[k]];
        const MassDoc& b = ms[hull[(k + 1) % hull.size()]];
        TPhysics::DrawLine(a.x, a.y, b.x, b.y);
    }
    // A rig: its picture at its mass, turned as its constraint points.
    for (const RigDoc& rig : doc_.body.rigs) {
        if (rig.picture < 0 || rig.picture >= static_cast<int>(pictures.size())) continue;
        const ConDoc& c = doc_.body.cons[rig.con];
        const float angle =
            static_cast<float>(Atan2Deg(ms[c.b].y - ms[c.a].y, ms[c.b].x - ms[c.a].x));
        GfxSetColor(255, 255, 255);
        GfxSetRotation(angle + rig.angle);
        GfxSetScale(rig.scale, rig.scale);
        TPhysics::DrawImage(pictures[rig.picture], ms[rig.mass].x, ms[rig.mass].y, 0);
    }
}

}  // namespace testbed
