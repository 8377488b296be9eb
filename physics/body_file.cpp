// Body files (".smb"): little-endian records of the body's name, masses,
// constraints, images and rigs, each under its slot index.
//
//     "B112"  name line
//     mass count        { index x y mass radius friction group name frozen vx vy }  -1
//     constraint count  { index mass1 mass2 restLength stiffness name }          -1
//     images-inside flag (version > 110)
//     image count       { index maskR maskG maskB flags handleX handleY [PNG] }   -1
//     rig count         { index image mass con angle [scale colour alpha blend] name } -1
//
// Older versions: "BODY" is 103; "Bnnn" is nnn. The flag exists above 110, the rig's
// scale, colour, alpha and blend from 110 on; every version but 113 ends with the
// rigs, so "B114" or "B999" reads as "B112". Images are inside the file as PNG
// data, or beside it as <path without extension>_img<N>.png.
//
// "B113" is "B112" and, after the rigs, what a body of gas and damped or breakable
// constraints adds (written only by a body that uses any of it; every other body is
// written as "B112", to the byte as before; a "B113" that ends with its rigs reads
// as "B112"):
//
//     outline count { mass slot }  pressure restArea
//     { constraint index damping breakStress }  -1
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "adv_body.h"
#include "constraint.h"
#include "internal/image_record.h"
#include "internal/load_fault.h"
#include "mass.h"
#include "rig.h"

namespace sm {

namespace {

constexpr int kVersion = 112;
/// With the gas and the constraints' damping and break stress.
constexpr int kVersionExtras = 113;

/// The largest count of any family a file may declare: far beyond any real body,
/// small enough that the slot arrays it asks for (16 bytes a slot) stay modest.
constexpr int32_t kMaxSlots = 1 << 20;

using detail::Malformed;

/// Why the last load on this thread failed; empty after one that succeeded.
thread_local std::string lastLoadError;

std::string ImagePath(const std::string& base, int slot) {
    return base + "_img" + std::to_string(slot) + ".png";
}

int Version(const std::string& header) {
    if (header == "BODY") return 103;
    if (header.empty() || header[0] != 'B') return -1;
    return std::atoi(header.substr(1).c_str());  // no number reads as 0
}

// --- Reading: the whole file is read and checked before a body is made --------

struct MassRec {
    float x, y, mass, radius, friction;
    int32_t group;
    std::string name;
    bool frozen;
    float vx, vy;
};
struct ConRec {
    int32_t mass1, mass2;
    float restLength, stiffness;
    std::string name;
};
struct RigRec {
    int32_t image, mass, con;
    float angle;
    bool styled;  // version 110 on: scale, colour, alpha and blend follow
    float scaleX, scaleY;
    int red, green, blue;
    float alpha;
    int blend;
    std::string name;
};

/// A family's slots as the file fills them.
template <class R>
struct Slots {
    explicit Slots(const char* family) : family(family) {}
    const char* family;  // for the reasons a file is refused
    int32_t count = 0;
    std::vector<std::unique_ptr<R>> at;

    void ReadCount(LEStream& in) {
        count = in.ReadInt();
        if (count < 0 || count > kMaxSlots) Malformed(std::string("bad ") + family + " count");
        at.resize(static_cast<size_t>(count));
    }
    /// The next record's slot, or -1 at the end of the list.
    int32_t Next(LEStream& in) {
        const int32_t i = in.ReadInt();
        if (i == -1) return -1;
        // Outside the count, or named twice.
        if (i < 0 || i >= count || at[i]) Malformed(std::string("bad ") + family + " slot");
        return i;
    }
    bool Filled(int32_t i) const { return i >= 0 && i < count && at[i]; }
};

struct ExtrasRec {
    std::vector<int> hull;
    float pressure = 0, restArea = 0;
    std::vector<std::pair<int32_t, std::pair<float, float>>> cons;  // index, damping, break
};

struct BodyRec {
    std::string name;
    Slots<MassRec> masses{"mass"};
    Slots<ConRec> cons{"constraint"};
    Slots<Image> images{"image"};
    Slots<RigRec> rigs{"rig"};
    /// The mask colour of the last image record, which a successful load leaves as
    /// the host's.
    bool masked = false;
    int maskR = 0, maskG = 0, maskB = 0;
    ExtrasRec extras;
};

void ReadExtras(LEStream& in, BodyRec& b) {
    // A "B113" that ends with its rigs has the plain layout (a file of that header
    // written without the trailer): nothing more to read.
    uint8_t first[4];
    const size_t got = in.Base().Read(first, sizeof first);
    if (got == 0) return;
    if (got < sizeof first) StreamReadError();
    const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(first[0]) |
                                           static_cast<uint32_t>(first[1]) << 8 |
                                           static_cast<uint32_t>(first[2]) << 16 |
                                           static_cast<uint32_t>(first[3]) << 24);
    if (n < 0 || n > kMaxSlots) Malformed("bad outline count");
    for (int32_t k = 0; k < n; ++k) {
        const int32_t slot = in.ReadInt();
        if (!b.masses.Filled(slot)) Malformed("an outline names a mass that is not there");
        b.extras.hull.push_back(slot);
    }
    b.extras.pressure = in.ReadFloat();
    b.extras.restArea = in.ReadFloat();
    std::vector<bool> seen(static_cast<size_t>(b.cons.count), false);
    for (int32_t i; (i = in.ReadInt()) != -1;) {
        if (!b.cons.Filled(i) || seen[i]) Malformed("bad constraint setting");
        seen[i] = true;
        const float damping = in.ReadFloat();
        b.extras.cons.push_back({i, {damping, in.ReadFloat()}});
    }
}

void ReadBody(LEStream& in, int version, const std::string& imageBase, BodyRec& b) {
    b.name = in.ReadLine();

    b.masses.ReadCount(in);
    for (int32_t i; (i = b.masses.Next(in)) != -1;) {
        auto m = std::make_unique<MassRec>();
        m->x = in.ReadFloat();
        m->y = in.ReadFloat();
        m->mass = in.ReadFloat();
        m->radius = in.ReadFloat();
        m->friction = in.ReadFloat();
        m->group = in.ReadInt();
        m->name = in.ReadLine();
        m->frozen = in.ReadByte() != 0;
        m->vx = in.ReadFloat();
        m->vy = in.ReadFloat();
        b.masses.at[i] = std::move(m);
    }

    b.cons.ReadCount(in);
    for (int32_t i; (i = b.cons.Next(in)) != -1;) {
        auto c = std::make_unique<ConRec>();
        c->mass1 = in.ReadInt();
        c->mass2 = in.ReadInt();
        if (!b.masses.Filled(c->mass1) || !b.masses.Filled(c->mass2))
            Malformed("a constraint joins a mass that is not there");
        c->restLength = in.ReadFloat();
        c->stiffness = in.ReadFloat();
        c->name = in.ReadLine();
        b.cons.at[i] = std::move(c);
    }

    const bool inside = version > 110 && in.ReadByte() != 0;
    b.images.ReadCount(in);
    int64_t pixelsLeft = detail::kFilePixels;
    for (int32_t i; (i = b.images.Next(in)) != -1;) {
        const detail::ImageTraits t = detail::ReadImageTraits(in);
        b.masked = true;
        b.maskR = t.maskR;
        b.maskG = t.maskG;
        b.maskB = t.maskB;
        bool tooLarge = false;
        // An image that does not load leaves its slot empty; one past what the
        // file's pictures may hold together refuses the file.
        Image img = detail::ReadImage(
            inside ? StreamSource(in.Ptr()) : StreamSource(ImagePath(imageBase, i)), t, pixelsLeft,
            tooLarge);
        if (tooLarge) Malformed("pictures too large");
        b.images.at[i] = std::make_unique<Image>(std::move(img));
    }

    b.rigs.ReadCount(in);
    for (int32_t i; (i = b.rigs.Next(in)) != -1;) {
        auto r = std::make_unique<RigRec>();
        r->image = in.ReadInt();
        r->mass = in.ReadInt();
        r->con = in.ReadInt();
        // -1: an image the body did not hold when saved.
        if ((r->image != -1 && (r->image < 0 || r->image >= b.images.count)) ||
            !b.masses.Filled(r->mass) || r->con >= b.cons.count)
            Malformed("a rig names a member that is not there");
        r->angle = in.ReadFloat();
        r->styled = version >= 110;
        if (r->styled) {
            r->scaleX = in.ReadFloat();
            r->scaleY = in.ReadFloat();
            r->red = in.ReadByte();
            r->green = in.ReadByte();
            r->blue = in.ReadByte();
            r->alpha = in.ReadFloat();
            r->blend = in.ReadByte();
        }
        r->name = in.ReadLine();
        b.rigs.at[i] = std::move(r);
    }
    // Only "B113" carries the trailer: any other header of "B" and three characters
    // (a "B999" included) has the layout above and nothing after its rigs.
    if (version == kVersionExtras) ReadExtras(in, b);
}

// --- Writing -----------------------------------------------------------------

/// Whether Load takes back what WriteBody writes of the body. Not for a body that
/// reaches outside itself (a constraint or rig on a mass, or a rig turned by a
/// constraint, that is no member of it; an outline through a slot that holds no
/// mass), nor for one past what a file may declare (slots in a family, the
/// pictures' pixels together): a file Load refuses is never written.
bool Loadable(TAdvBody& b) {
    for (int count : {b.mIndex, b.cIndex, b.iIndex, b.rIndex}) {
        if (count < 0 || count > kMaxSlots) return false;
    }
    auto member = [&b](const TMassPtr& m) { return m && b.MassGet(m->index) == m; };
    for (int i = 0; i < b.cIndex; ++i) {
        const TConstraintPtr c = b.ConGet(i);
        if (c && !(member(c->GetMass1()) && member(c->GetMass2()))) return false;
    }
    for (int i = 0; i < b.rIndex; ++i) {
        const TRigPtr r = b.RigGet(i);
        if (!r) continue;
        const TConstraintPtr c = r->GetConstraint();
        if (!member(r->GetMass()) || (c && b.ConGet(c->index) != c)) return false;
    }
    const std::vector<int> hull = b.GetHull();
    if (hull.size() > static_cast<size_t>(kMaxSlots)) return false;
    for (int slot : hull) {
        if (!b.MassExists(slot)) return false;
    }
    // The pictures a file may hold together, counted as Load counts them: a picture
    // past the bounds of any single one counts nothing (it loads as no picture).
    int64_t pixels = 0;
    for (int i = 0; i < b.iIndex; ++i) {
        const Image img = b.ImageGet(i);
        if (!img || img->frames.empty()) continue;
        const int64_t w = img->frames[0].width, h = img->frames[0].height;
        if (w <= kPngMaxSide && h <= kPngMaxSide && w * h <= kPngMaxPixels) pixels += w * h;
    }
    return pixels <= detail::kFilePixels;
}

bool UsesExtras(TAdvBody& b) {
    if (!b.GetHull().empty() || b.GetPressure() != 0.0f || b.GetRestArea() != 0.0f) return true;
    for (int i = 0; i < b.cIndex; ++i) {
        TConstraint* c = b.ConGet(i).get();
        if (c && (c->GetDamping() != 0.0f || c->GetBreakStress() != 0.0f)) return true;
    }
    return false;
}

void WriteExtras(TAdvBody& b, LEStream& out) {
    const std::vector<int> hull = b.GetHull();
    out.WriteInt(static_cast<int32_t>(hull.size()));
    for (int slot : hull) out.WriteInt(slot);
    out.WriteFloat(b.GetPressure());
    out.WriteFloat(b.GetRestArea());
    for (int i = 0; i < b.cIndex; ++i) {
        TConstraint* c = b.ConGet(i).get();
        if (!c || (c->GetDamping() == 0.0f && c->GetBreakStress() == 0.0f)) continue;
        out.WriteInt(i);
        out.WriteFloat(c->GetDamping());
        out.WriteFloat(c->GetBreakStress());
    }
    out.WriteInt(-1);
}

void ApplyExtras(const ExtrasRec& e, TAdvBody& b) {
    for (const auto& c : e.cons) {
        b.ConGet(c.first)->SetDamping(c.second.first);
        b.ConGet(c.first)->SetBreakStress(c.second.second);
    }
    b.SetHull(e.hull);
    b.SetPressure(e.pressure);
    b.SetRestArea(e.restArea);
}

/// images: when not inside, the stream of each image slot's separate file.
void WriteBody(TAdvBody& b, LEStream& out, bool inside, const std::vector<StreamPtr>& images) {
    const bool extras = UsesExtras(b);
    out.WriteText("B" + std::to_string(extras ? kVersionExtras : kVersion));
    out.WriteLine(b.GetName());

    out.WriteInt(b.mIndex);
    for (int i = 0; i < b.mIndex; ++i) {
        TMass* m = b.MassGet(i).get();
        if (!m) continue;
        out.WriteInt(i);
        out.WriteFloat(m->GetX());
        out.WriteFloat(m->GetY());
        out.WriteFloat(m->GetMass());
        out.WriteFloat(m->GetRadius());
        out.WriteFloat(m->friction);
        out.WriteInt(m->GetColGroup());
        out.WriteLine(m->GetName());
        out.WriteByte(m->IsFrozen() ? 1 : 0);
        out.WriteFloat(m->GetVX());
        out.WriteFloat(m->GetVY());
    }
    out.WriteInt(-1);

    out.WriteInt(b.cIndex);
    for (int i = 0; i < b.cIndex; ++i) {
        TConstraint* c = b.ConGet(i).get();
        if (!c) continue;
        out.WriteInt(i);
        out.WriteInt(c->GetMass1()->index);
        out.WriteInt(c->GetMass2()->index);
        out.WriteFloat(c->GetRestLength());
        out.WriteFloat(c->GetStiffness());
        out.WriteLine(c->GetName());
    }
    out.WriteInt(-1);

    out.WriteByte(inside ? 1 : 0);
    out.WriteInt(b.iIndex);
    for (int i = 0; i < b.iIndex; ++i) {
        const Image img = b.ImageGet(i);
        if (!img) continue;
        out.WriteInt(i);
        detail::WriteImageTraits(out, *img);
        detail::WriteImagePixels(*img, out, inside, inside ? nullptr : images[i]);
    }
    out.WriteInt(-1);

    out.WriteInt(b.rIndex);
    for (int i = 0; i < b.rIndex; ++i) {
        TRig* r = b.RigGet(i).get();
        if (!r) continue;
        out.WriteInt(i);
        out.WriteInt(b.RigGetImage(i));
        out.WriteInt(b.RigGetMass(i));
        out.WriteInt(b.RigGetConstraint(i));
        out.WriteFloat(r->angle);
        out.WriteFloat(r->scaleX);
        out.WriteFloat(r->scaleY);
        int red, green, blue;
        r->GetColor(red, green, blue);
        out.WriteByte(static_cast<uint8_t>(red));
        out.WriteByte(static_cast<uint8_t>(green));
        out.WriteByte(static_cast<uint8_t>(blue));
        out.WriteFloat(r->alpha);
        out.WriteByte(static_cast<uint8_t>(r->blend));
        out.WriteLine(r->GetName());
    }
    out.WriteInt(-1);
    if (extras) WriteExtras(b, out);
}

}  // namespace

std::string TAdvBody::LastLoadError() {
    return lastLoadError;
}

TAdvBodyPtr TAdvBody::Load(const StreamSource& source, int activate) {
    StreamGuard guard{detail::OpenToLoad(source, lastLoadError)};
    if (!guard.s) return nullptr;
    LEStream in(guard.s);

    // The whole file is read into rec before anything of the library or the host
    // changes: a file refused on the way leaves no trace.
    BodyRec rec;
    try {
        const int version = Version(in.ReadText(4));
        if (version < 0) Malformed("not a body file");
        const std::string base = source.IsStream() ? "" : PathStripExt(PathAbsolute(source.path));
        ReadBody(in, version, base, rec);
    } catch (const StreamError& e) {
        lastLoadError = detail::FaultReason(e, in.Base().Pos());
        return nullptr;
    }

    TAdvBodyPtr b = Create();
    b->SetName(rec.name);
    b->mIndex = rec.masses.count;
    b->mArray.resize(static_cast<size_t>(b->mIndex));
    std::vector<std::pair<int32_t, int>> renewed;  // file group -> fresh group
    for (int i = 0; i < b->mIndex; ++i) {
        const MassRec* r = rec.masses.at[i].get();
        if (!r) continue;
        TMassPtr m = TMass::Create(r->x, r->y, r->mass, r->radius, r->friction, r->group);
        if (r->group < 0) {
            auto found = renewed.begin();
            while (found != renewed.end() && found->first != r->group) ++found;
            if (found != renewed.end()) {
                m->SetColGroup(found->second);
            } else {
                m->SetColGroup(-1);
                renewed.emplace_back(r->group, m->GetColGroup());
            }
        }
        m->SetName(r->name);
        if (r->frozen) m->Freeze();
        m->SetVelocity(r->vx, r->vy);  // nothing for a frozen mass: it loads at rest
        m->abID = b->aIndex;
        m->index = i;
        b->mArray[i] = std::move(m);
    }
    b->cIndex = rec.cons.count;
    b->cArray.resize(static_cast<size_t>(b->cIndex));
    for (int i = 0; i < b->cIndex; ++i) {
        const ConRec* r = rec.cons.at[i].get();
        if (!r) continue;
        TConstraintPtr c = TConstraint::Create(b->mArray[r->mass1], b->mArray[r->mass2],
                                               r->restLength, r->stiffness);
        c->SetName(r->name);
        c->abID = b->aIndex;
        c->index = i;
        b->cArray[i] = std::move(c);
    }
    b->iIndex = rec.images.count;
    b->iArray.resize(static_cast<size_t>(b->iIndex));
    for (int i = 0; i < b->iIndex; ++i) {
        if (rec.images.at[i]) b->iArray[i] = std::move(*rec.images.at[i]);
    }
    b->rIndex = rec.rigs.count;
    b->rArray.resize(static_cast<size_t>(b->rIndex));
    for (int i = 0; i < b->rIndex; ++i) {
        const RigRec* r = rec.rigs.at[i].get();
        if (!r) continue;
        TRigPtr rig = TRig::Create(r->image < 0 ? nullptr : b->iArray[r->image], b->mArray[r->mass],
                                   r->con < 0 ? nullptr : b->cArray[r->con], r->angle);
        if (r->styled) {
            rig->SetScale(r->scaleX, r->scaleY);
            rig->SetColor(r->red, r->green, r->blue);
            rig->SetAlpha(r->alpha);
            rig->SetBlend(r->blend);
        }
        rig->SetName(r->name);
        rig->abID = b->aIndex;
        rig->index = i;
        b->rArray[i] = std::move(rig);
    }
    if (rec.masked) GfxSetMaskColor(rec.maskR, rec.maskG, rec.maskB);
    ApplyExtras(rec.extras, *b);
    if (activate) b->Activate();
    return b;
}

int TAdvBody::Save(const StreamSource& destination, int backup, int inside) {
    if (!Loadable(*this)) return -1;
    if (destination.IsStream()) {
        return SaveToStream(destination,
                            [this](LEStream& out) { WriteBody(*this, out, true, {}); });
    }
    const std::string path = SavePath(destination.path, "smb");
    if (path.empty()) return -1;

    // Every file is written beside its target and renamed over it only when all are
    // complete; whatever is refused is refused before anything is written.
    SafeSave bodyFile(path);
    if (!bodyFile.Allowed()) return -1;
    std::vector<std::unique_ptr<SafeSave>> imageFiles(static_cast<size_t>(iIndex));
    std::vector<StreamPtr> imageOut(static_cast<size_t>(iIndex));
    if (!inside) {
        const std::string base = PathStripExt(path);
        for (int i = 0; i < iIndex; ++i) {
            if (!ImageGet(i)) continue;
            imageFiles[i] = std::make_unique<SafeSave>(ImagePath(base, i));
            if (!imageFiles[i]->Allowed() || imageFiles[i]->Target() == bodyFile.Target())
                return -1;
        }
    }
    if (backup && FileKind(path) == FILE_FILE && !FileBackup(path)) return -1;

    const StreamPtr bodyOut = bodyFile.Open();
    if (!bodyOut) return -1;
    for (int i = 0; i < iIndex; ++i) {
        if (imageFiles[i] && !(imageOut[i] = imageFiles[i]->Open())) return -1;
    }
    try {
        LEStream out(bodyOut);
        WriteBody(*this, out, inside != 0, imageOut);
        // Everything written out before the first rename: a file that cannot be
        // completed must not leave the others replaced.
        StreamClose(bodyOut);
        for (const StreamPtr& s : imageOut) {
            if (s) StreamClose(s);
        }
    } catch (const StreamError&) {
        return -1;
    }
    // The pictures go first: a reader that finds the new body finds its pictures.
    for (const auto& f : imageFiles) {
        if (f && !f->Commit()) return -1;
    }
    return bodyFile.Commit() ? 0 : -1;
}

}  // namespace sm
