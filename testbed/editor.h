#pragma once
// The editor of zones and bodies: a document of plain values, the edits that change
// it (each one step of undo), the live zone that follows it, and its files.
//
// The document holds one zone polygon and one body. The zone lives in the world all
// the while (masses collide with it, its quadtree shows every edit); the body is
// drawn from the document while it is edited and made into an advanced body only
// to run it in the world or to save it.
#include <sprymesh.h>

#include <string>
#include <vector>

namespace testbed {

struct ZoneDoc {
    std::vector<float> verts;  // x0, y0, x1, y1, ... in world units
    int style = sm::TZone::FILL;
    float friction = 0.5f;
    int color[3] = {110, 170, 120};
    float alpha = 1;
    int qtLevel = 5;
    bool operator==(const ZoneDoc& o) const;
};

struct MassDoc {
    float x = 0, y = 0;
    float mass = 1, radius = 8, friction = 0.5f;
    int group = -1;  // -1: a group of the body's own, shared by its masses
    bool operator==(const MassDoc& o) const;
};

struct ConDoc {
    int a = 0, b = 0;  // mass indices of the document
    float stiffness = 1;
    float rest = 0;  // rest length; 0: the distance the masses are placed at
    float damping = 0;
    float breakStress = 0;  // 0: never breaks
    bool operator==(const ConDoc& o) const;
};

/// A picture drawn at a mass and turned with a constraint.
struct RigDoc {
    int picture = 0;  // index into Editor::pictures
    int mass = 0, con = 0;
    float angle = 90, scale = 1;
    bool operator==(const RigDoc& o) const;
};

struct BodyDoc {
    std::vector<MassDoc> masses;
    std::vector<ConDoc> cons;
    std::vector<RigDoc> rigs;
    /// The outline of the gas: mass indices in order around it (taken from three on).
    std::vector<int> hull;
    float pressure = 0;
    float restArea = 0;  // 0: the area the outline is placed with
    /// The area of the outline as placed (0 under three masses).
    float HullArea() const;
    bool operator==(const BodyDoc& o) const;
};

/// The order a body's links are made in (indices into body.cons): coloured greedily
/// in the document's order so that no two links of a colour share a mass, then colour
/// after colour, the document's order within each. A loop linked round in order comes
/// out as its even links, then its odd ones, and the step, which relaxes links in the
/// order they were made, carries no direction round it; an order that is already so
/// comes out unchanged.
std::vector<int> LinkOrder(const BodyDoc& body);

struct EditDoc {
    ZoneDoc zone;
    BodyDoc body;
    bool operator==(const EditDoc& o) const { return zone == o.zone && body == o.body; }
};

/// A number of a mass or constraint the panel shows and edits: one row each, so a
/// new property of the library is one more line in these tables.
template <class Doc>
struct Field {
    const char* label;
    float Doc::*member;
    float min, max;
    const char* atZero = nullptr;  // what 0 means, shown in its place ("never")
};
const std::vector<Field<MassDoc>>& MassFields();
const std::vector<Field<ConDoc>>& ConFields();

/// Undo and redo over whole documents: an edit pushes the document as it was.
class History {
public:
    void Push(const EditDoc& before);
    bool Undo(EditDoc& doc);
    bool Redo(EditDoc& doc);
    size_t UndoSteps() const { return undo_.size(); }
    size_t RedoSteps() const { return redo_.size(); }

private:
    std::vector<EditDoc> undo_, redo_;
};

class Editor {
public:
    Editor();
    ~Editor();

    const EditDoc& doc() const { return doc_; }
    /// The zone of the document, in the world; null while it has fewer than two
    /// vertices.
    const sm::TZonePtr& zone() const { return zone_; }
    /// The pictures rigs draw: a face and a hat, or those of the body file loaded.
    std::vector<sm::Image> pictures;

    // --- Edits: each is one step of undo. Indices out of range do nothing. -------
    void AddZoneVertex(float x, float y);
    void InsertZoneVertex(int i, float x, float y);
    void RemoveZoneVertex(int i);
    /// A vertex drag: one step of undo from its start to its end; each move brings
    /// the zone (and its quadtree) along at once.
    void StartDrag();
    void DragZoneVertex(int i, float x, float y);
    void DragMass(int i, float x, float y);
    /// Style, friction, colour, alpha, level. merge: part of the last step (a
    /// slider still held), not a step of its own; likewise SetMass and SetCon.
    void SetZone(const ZoneDoc& zone, bool merge = false);
    void ClearZone();
    int AddMass(const MassDoc& mass);
    void RemoveMass(int i);  // and its constraints and rigs
    void SetMass(int i, const MassDoc& mass, bool merge = false);
    int AddCon(int a, int b);  // -1 for a pair that cannot be linked
    void RemoveCon(int i);     // and its rigs
    void SetCon(int i, const ConDoc& con, bool merge = false);
    /// The gas's outline: mass i appended (false, with nothing done, for a mass out
    /// of range or on it already); or the whole outline, each index a mass once.
    bool AddHullMass(int i);
    void SetHull(const std::vector<int>& hull);
    void SetGas(float pressure, float restArea, bool merge = false);
    int AddRig(const RigDoc& rig);  // -1 without such a mass, constraint or picture
    void RemoveRig(int i);
    void ClearBody();
    bool Undo();
    bool Redo();
    const History& history() const { return history_; }

    // --- Finding things under the cursor (world units), -1 for nothing. ----------
    int ZoneVertexAt(float x, float y, float reach) const;
    /// The edge whose nearest point lies within reach; inserting before its end
    /// vertex puts a vertex on it.
    int ZoneEdgeAt(float x, float y, float reach) const;
    int MassAt(float x, float y, float reach) const;
    int ConAt(float x, float y, float reach) const;

    // --- The body in the world. -------------------------------------------------
    /// An advanced body made from the document (not active).
    sm::TAdvBodyPtr MakeBody() const;
    /// Puts a body made from the document into the world, or takes it out again.
    void Run();
    void Stop();
    bool running() const { return static_cast<bool>(runner_); }
    const sm::TAdvBodyPtr& runner() const { return runner_; }

    // --- Files: false with a reason. -------------------------------------------
    bool SaveZone(const std::string& path, std::string& why);
    bool LoadZone(const std::string& path, std::string& why);
    bool SaveBody(const std::string& path, std::string& why);
    bool LoadBody(const std::string& path, std::string& why);

    /// Draws the body of the document (masses, constraints, rigs as markers).
    void DrawBody(int selectedMass, int selectedCon) const;

private:
    void Edit();    // before an edit: pushes the document for undo
    void Follow();  // after one: the zone follows the document
    EditDoc doc_;
    History history_;
    sm::TZonePtr zone_;
    sm::TAdvBodyPtr runner_;
};

}  // namespace testbed
