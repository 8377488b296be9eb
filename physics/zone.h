#pragma once
/// Polygon collision zones of four styles, with quadtree, response and file form.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "appearance.h"
#include "physics.h"

namespace sm {

struct QuadTreeChange;

/// A zone's quadTree field: it reads as the tree over the zone's present polygon,
/// wherever it is read from. Vertex edits only note the box they changed; the first
/// read after them brings the tree up to date once for all of them (the cells the
/// edits reached tested again, or the tree built whole where the root cell moved),
/// so that a polygon grown one vertex at a time costs one build, not one a vertex.
/// Reads as a TQuadTreePtr; assigning a tree puts that tree in place as it is.
class ZoneQuadTree {
public:
    explicit ZoneQuadTree(TZone& zone) : zone_(&zone) {}
    ZoneQuadTree(const ZoneQuadTree&) = delete;
    ZoneQuadTree& operator=(TQuadTreePtr tree);
    /// The other zone's present tree.
    ZoneQuadTree& operator=(const ZoneQuadTree& other) { return *this = other.Get(); }

    /// The tree, brought up to date first when vertex edits are pending.
    const TQuadTreePtr& Get() const;
    operator const TQuadTreePtr&() const { return Get(); }
    TQuadTree* get() const { return Get().get(); }
    TQuadTree* operator->() const { return get(); }
    TQuadTree& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = nullptr; }

    friend bool operator==(const ZoneQuadTree& a, const ZoneQuadTree& b) {
        return a.get() == b.get();
    }
    friend bool operator!=(const ZoneQuadTree& a, const ZoneQuadTree& b) { return !(a == b); }
    friend bool operator==(const ZoneQuadTree& a, const TQuadTreePtr& b) {
        return a.get() == b.get();
    }
    friend bool operator!=(const ZoneQuadTree& a, const TQuadTreePtr& b) { return !(a == b); }
    friend bool operator==(const TQuadTreePtr& a, const ZoneQuadTree& b) { return b == a; }
    friend bool operator!=(const TQuadTreePtr& a, const ZoneQuadTree& b) { return !(b == a); }
    friend bool operator==(const ZoneQuadTree& a, std::nullptr_t) { return !a; }
    friend bool operator!=(const ZoneQuadTree& a, std::nullptr_t) { return !!a; }

private:
    friend class TZone;
    TZone* zone_;
    TQuadTreePtr tree_;
};

/// The collision response: (zone, mass, nx, ny, depth); the result is ignored.
using ZoneResponse = std::function<int(TZone& zone, TMass& mass, float nx, float ny, float depth)>;

class TZone : public Object, public Appearance {
public:
    enum { LINE = 0, LOOP = 1, FILL = 2, HOLE = 3 };

    std::string name;
    FloatArray origArea = std::make_shared<std::vector<float>>();
    FloatArray area = std::make_shared<std::vector<float>>();
    int style = 0;
    float friction = 0;
    float offsetX = 0, offsetY = 0;
    float angle = 0;
    float scaleX = 1, scaleY = 1;
    // Colour factors, alpha (stored as given) and blend mode: Appearance.
    int colGroup = -1;
    ZoneResponse ColResponse;  // empty = TZone::ColDefault
    /// The tree over area, up to date whenever it is read: after vertex edits,
    /// rotation and scaling (SetStyle alone leaves it as built, UpdateArea over the
    /// polygon before). See ZoneQuadTree.
    ZoneQuadTree quadTree{*this};
    int qtLevel = 0;
    Image image;
    float imgScaleX = 1, imgScaleY = 1;
    int aIndex = -1;

    /// Null when area holds fewer than 4 values or an odd number; otherwise a new,
    /// active zone that keeps area itself as its untransformed vertices.
    static TZonePtr Create(const FloatArray& area, int style, float friction, int colGroup,
                           int qtLevel);
    /// Reads a zone file from a path or an open stream; null when it cannot be
    /// opened, is no regular file (a FIFO is never waited on) or is no zone file.
    /// A truncated or malformed file raises StreamError and changes nothing, the
    /// host's mask colour and the automatic groups included. A stored quadtree
    /// level is kept within 0 .. TQuadTree::MAX_LEVEL. A picture beside the file
    /// that is no regular file counts as missing.
    static TZonePtr Load(const StreamSource& source, int flags = 0);
    /// Why the last Load on this thread failed ("not a zone file", "cut short at
    /// byte 57", ...); empty after a load that succeeded.
    static std::string LastLoadError();
    static int CountActive();
    static int ApplyToActive(const std::function<int(const TZonePtr&)>& fn);
    /// The default response: push out along (nx, ny) and apply friction.
    static int ColDefault(TZone& zone, TMass& mass, float nx, float ny, float depth);

    /// Writes the zone to a path or an open stream. 0 when written, -1 when nothing
    /// could be written.
    virtual int Save(const StreamSource& destination, int backup, int embed);
    virtual TZonePtr Copy();
    virtual int Activate();
    virtual int DeActivate();
    virtual int Free();
    virtual int SetName(const std::string& n);
    virtual std::string GetName();
    virtual int SetFriction(float f);
    virtual float GetFriction();
    virtual int SetStyle(int s);
    virtual int GetStyle();
    virtual int Position(float x, float y);
    virtual int Move(float dx, float dy);
    virtual float GetPositionX();
    virtual float GetPositionY();
    virtual float GetX();
    virtual float GetY();
    virtual int Rotate(float a);
    virtual int Turn(float d);
    virtual float GetRotation();
    virtual int SetScale(float sx, float sy);
    virtual int GetScale(float& sx, float& sy);
    virtual int SetColor(int r, int g, int b);
    virtual int GetColor(int& r, int& g, int& b);
    virtual int SetAlpha(float a);
    virtual float GetAlpha();
    virtual int SetBlend(int mode);
    virtual int GetBlend();
    virtual int VertCount();
    virtual int VertAddLast(float x, float y);
    virtual int VertAddFirst(float x, float y);
    virtual int VertInsert(int i, float x, float y);
    virtual int VertRemoveLast();
    virtual int VertRemoveFirst();
    virtual int VertRemove(int i);
    virtual int VertPosition(int i, float x, float y);
    virtual int VertGetPosition(int i, float& x, float& y);
    virtual float VertGetX(int i);
    virtual float VertGetY(int i);
    /// Rebuilds the tree over area with level min(level, TQuadTree::MAX_LEVEL).
    virtual int CalcQuadTree(int level);
    /// The quadtree over the current polygon (the quadTree field).
    const TQuadTreePtr& QuadTree() const { return quadTree.Get(); }
    /// The level the tree was built with (never above TQuadTree::MAX_LEVEL).
    virtual int GetQTLevel();
    /// A copy of the transformed vertices (without the offset).
    virtual FloatArray GetArea();
    virtual int SetColGroup(int g);
    virtual int GetColGroup();
    virtual int ImageSet(const Image& img);
    virtual Image ImageGet();
    virtual int ImageSetScale(float sx, float sy);
    virtual int ImageGetScale(float& sx, float& sy);
    virtual int Draw();
    virtual int DrawQuadTree(int filled);
    /// Installs another response; an empty one restores ColDefault.
    virtual int OverrideCollision(ZoneResponse fn);
    virtual int UpdateArea();
    /// Resolves contact with a mass: response, then a MASS_ZONE event.
    virtual int Collide(TMass& mass);

private:
    friend class ZoneQuadTree;
    // The tree CalcQuadTree last built and the style it was built for. A vertex edit
    // updates only the cells it reaches while quadTree is still that tree (not one
    // loaded or set by a caller, and not left over an area UpdateArea changed).
    const TQuadTree* builtTree_ = nullptr;
    int builtStyle_ = 0;
    // Vertex edits since the tree was last brought up to date, and the box holding
    // all they changed (zone-local).
    bool treeStale_ = false;
    float staleMinX_ = 0, staleMinY_ = 0, staleMaxX_ = 0, staleMaxY_ = 0;
    uint64_t treeTests_ = 0;  // see ZoneTreeTests
    friend uint64_t ZoneTreeTests(const TZone& zone);
    /// Notes an edit within change; the next read of the tree takes it in.
    void TreeAfterEdit(const QuadTreeChange& change);
    /// Brings the tree up to date with the edits noted, when there are any.
    void SettleTree();
    bool RootCell(float& x, float& y, float& w, float& h) const;
    static void Grow(QuadTreeChange& change, float x, float y);
    void AddNeighbours(QuadTreeChange& change, int i) const;
    void TransformAll();
};

}  // namespace sm
