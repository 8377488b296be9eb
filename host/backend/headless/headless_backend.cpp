// The backend with no display: it records what would be drawn and keeps the time
// the caller sets.
#include "../../backend.h"
#include "headless.h"

namespace sm {

// The recorded kinds are the shared ones, one for one.
static_assert(int(headless::PrimKind::Cls) == int(GfxPrimKind::Cls) &&
              int(headless::PrimKind::TexVerts) == int(GfxPrimKind::TexVerts) &&
              int(headless::PrimKind::Flip) == int(GfxPrimKind::Flip));

namespace headless {
namespace {

std::vector<Prim> prims;
int clockMs = 0;
int flips = 0;

Prim Record(PrimKind kind) {
    Prim p;
    p.kind = kind;
    return p;
}

bool Recording() {
    return GfxRecordFrames() != 0;
}

// Keeps the frame being drawn and the last keep - 1 presented ones (a presented
// frame ends with its Flip): everything up to the keep-th Flip from the end goes.
void DropOldFrames(int keep) {
    if (keep < 0) return;
    auto cut = prims.end();
    int flipsSeen = 0;
    while (cut != prims.begin() && flipsSeen < keep)
        if ((--cut)->kind == PrimKind::Flip) ++flipsSeen;
    if (flipsSeen == keep) prims.erase(prims.begin(), keep == 0 ? prims.end() : cut + 1);
}

}  // namespace

const std::vector<Prim>& Prims() {
    return prims;
}
void ClearPrims() {
    prims.clear();
}
void SetClock(int ms) {
    clockMs = ms;
}
int Flips() {
    return flips;
}

}  // namespace headless

namespace {

class HeadlessBackend : public GfxBackend {
public:
    bool Open(int, int, int, int, const std::string&) override { return true; }
    void Close() override {}
    bool WantsGeometry() const override { return false; }

    void Clear(int r, int g, int b) override {
        if (!headless::Recording()) return;
        headless::Prim p = headless::Record(headless::PrimKind::Cls);
        p.r = r;
        p.g = g;
        p.b = b;
        headless::prims.push_back(std::move(p));
    }

    void Draw(const GfxPrim& prim) override {
        if (!headless::Recording()) return;
        headless::Prim p = headless::Record(static_cast<headless::PrimKind>(prim.kind));
        if (prim.kind == GfxPrimKind::TexVerts) {
            p.pts.reserve(4 * prim.vertCount);
            for (int i = 0; i < prim.vertCount; ++i) {
                const GfxTexVertex& v = prim.verts[i];
                p.pts.insert(p.pts.end(), {v.x, v.y, v.u, v.v});
            }
        } else {
            p.pts.assign(prim.points, prim.points + 2 * prim.pointCount);
        }
        if (prim.text) p.text = *prim.text;
        p.r = prim.paint.r;
        p.g = prim.paint.g;
        p.b = prim.paint.b;
        p.alpha = prim.paint.alpha;
        p.blend = prim.paint.blend;
        p.lineWidth = prim.paint.lineWidth;
        p.rotation = prim.paint.rotation;
        p.image = prim.image;
        p.frame = prim.frame;
        p.fan = prim.fan;
        headless::prims.push_back(std::move(p));
    }

    void Present() override {
        ++headless::flips;
        if (headless::Recording())
            headless::prims.push_back(headless::Record(headless::PrimKind::Flip));
        headless::DropOldFrames(GfxRecordFrames());
    }

    void PollEvents() override {}
    int Millis() override { return headless::clockMs; }
    void Sleep(int) override {}

    uint32_t CreateTexture(const Pixmap&, int, int, int) override { return ++lastTexture_; }
    void DestroyTexture(uint32_t) override {}
    Pixmap GrabScreen() override { return Pixmap(); }
    void SetMouseVisible(bool) override {}

private:
    uint32_t lastTexture_ = 0;
};

}  // namespace

std::unique_ptr<GfxBackend> MakeHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace sm
