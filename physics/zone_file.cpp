#include <algorithm>
#include <memory>
#include <string>

#include "internal/image_record.h"
#include "internal/load_fault.h"
#include "quadtree.h"
#include "zone.h"

namespace sm {

namespace {

constexpr uint8_t kFormat = 112;

// The record, image included; imageOut takes the separate PNG when not embedding.
void WriteRecord(TZone& z, LEStream& out, bool embed, const StreamPtr& imageOut) {
    out.WriteText("ZONE");
    out.WriteByte(kFormat);
    out.WriteLine(z.name);
    const std::vector<float>& o = *z.origArea;
    out.WriteInt(static_cast<int32_t>(o.size()));
    for (float v : o) out.WriteFloat(v);
    out.WriteInt(z.style);
    for (float v : {z.friction, z.offsetX, z.offsetY, z.angle, z.scaleX, z.scaleY, z.red, z.green,
                    z.blue, z.alpha})
        out.WriteFloat(v);
    out.WriteInt(z.blend);
    // Automatic groups are handed out afresh on loading.
    out.WriteInt(std::max(z.colGroup, -1));
    out.WriteInt(z.qtLevel);
    out.WriteFloat(z.imgScaleX);
    out.WriteFloat(z.imgScaleY);
    if (const TQuadTreePtr& tree = z.QuadTree()) {
        tree->Write(out);
    } else {
        // A polygon without a needed cell: an empty leaf keeps the file readable.
        TQuadTree().Write(out);
    }

    const Image& img = z.image;
    if (!img) {
        out.WriteByte(0);
        return;
    }
    out.WriteByte(1);
    detail::WriteImageTraits(out, *img);
    out.WriteByte(embed ? 1 : 0);
    detail::WriteImagePixels(*img, out, embed, imageOut);
}

/// Why the last load on this thread failed; empty after one that succeeded.
thread_local std::string lastLoadError;

/// The zone of a file, read whole before anything outside it changes (the
/// automatic group it may draw, the host's mask colour), so a file that fails on
/// the way leaves no trace. Null when the file is no zone file.
TZonePtr ReadZone(LEStream& in, const StreamSource& source) {
    const std::string tag = in.ReadText(4);
    in.ReadByte();  // the format byte is not examined
    if (tag != "ZONE") {
        lastLoadError = "not a zone file";
        return nullptr;
    }

    auto z = std::make_shared<TZone>();
    z->name = in.ReadLine();
    const int32_t n = in.ReadInt();
    if (n < 0 || n % 2 != 0) detail::Malformed("bad vertex count");
    // Grown as values arrive, so a count the file cannot back ends at the end of
    // the stream with little allocated.
    std::vector<float>& o = *z->origArea;
    o.reserve(std::min<int32_t>(n, 4096));
    for (int32_t k = 0; k < n; ++k) o.push_back(in.ReadFloat());
    z->area->assign(o.size(), 0.0f);

    z->style = in.ReadInt();
    float* floats[] = {&z->friction, &z->offsetX, &z->offsetY, &z->angle, &z->scaleX,
                       &z->scaleY,   &z->red,     &z->green,   &z->blue,  &z->alpha};
    for (float* f : floats) *f = in.ReadFloat();
    z->blend = in.ReadInt();
    const int32_t group = in.ReadInt();
    // The level later rebuilds use: within what CalcQuadTree builds.
    z->qtLevel = std::clamp(in.ReadInt(), 0, TQuadTree::MAX_LEVEL);
    z->imgScaleX = in.ReadFloat();
    z->imgScaleY = in.ReadFloat();
    z->quadTree = TQuadTree::Read(in);

    bool masked = false;
    detail::ImageTraits t;
    if (in.ReadByte()) {
        masked = true;
        t = detail::ReadImageTraits(in);
        const bool embedded = in.ReadByte() != 0;
        int64_t pixelsLeft = detail::kFilePixels;
        bool tooLarge = false;
        if (embedded) {
            z->image = detail::ReadImage(StreamSource(in.Ptr()), t, pixelsLeft, tooLarge);
        } else if (!source.IsStream()) {
            z->image = detail::ReadImage(PathStripExt(PathAbsolute(source.path)) + "_img.png", t,
                                         pixelsLeft, tooLarge);
        }
        if (tooLarge) detail::Malformed("pictures too large");
    }

    // Read whole: now what the zone changes outside itself.
    z->SetColGroup(group);  // -1 draws a fresh automatic group
    if (masked) GfxSetMaskColor(t.maskR, t.maskG, t.maskB);
    z->UpdateArea();
    z->Activate();
    return z;
}

}  // namespace

int TZone::Save(const StreamSource& destination, int backup, int embed) {
    if (destination.IsStream()) {
        return SaveToStream(destination,
                            [this](LEStream& out) { WriteRecord(*this, out, true, nullptr); });
    }
    const std::string path = SavePath(destination.path, "smz");
    if (path.empty()) return -1;

    // Both files are written beside their targets and renamed over them only when
    // complete (SafeSave). Whatever is refused is refused before anything is written.
    SafeSave zoneFile(path);
    std::unique_ptr<SafeSave> imageFile;
    if (image && !embed) {
        imageFile = std::make_unique<SafeSave>(PathStripExt(path) + "_img.png");
        if (!imageFile->Allowed() || imageFile->Target() == zoneFile.Target()) return -1;
    }
    if (!zoneFile.Allowed()) return -1;
    if (backup && FileKind(path) == FILE_FILE && !FileBackup(path)) return -1;

    const StreamPtr zoneOut = zoneFile.Open();
    if (!zoneOut) return -1;
    const StreamPtr imageOut = imageFile ? imageFile->Open() : nullptr;
    if (imageFile && !imageOut) return -1;
    try {
        LEStream out(zoneOut);
        WriteRecord(*this, out, embed != 0, imageOut);
        // Both written out before the first rename: a zone file that cannot be
        // completed must not leave its new picture in place.
        StreamClose(zoneOut);
        if (imageOut) StreamClose(imageOut);
    } catch (const StreamError&) {
        return -1;
    }
    // Two names cannot be replaced at once. The picture goes first: a reader that
    // finds the new zone finds its picture beside it, and a save cut off between
    // the two renames leaves the old zone whole, whose picture (if it had one
    // beside it) is then the new one until the save is made again.
    if (imageFile && !imageFile->Commit()) return -1;
    return zoneFile.Commit() ? 0 : -1;
}

std::string TZone::LastLoadError() {
    return lastLoadError;
}

TZonePtr TZone::Load(const StreamSource& source, int /*flags*/) {
    StreamGuard guard{detail::OpenToLoad(source, lastLoadError)};
    if (!guard.s) return nullptr;
    LEStream in(guard.s);
    try {
        return ReadZone(in, source);
    } catch (const StreamError& e) {
        // Cut short or malformed: the read error goes on to the caller.
        lastLoadError = detail::FaultReason(e, in.Base().Pos());
        StreamReadError();
    }
}

}  // namespace sm
