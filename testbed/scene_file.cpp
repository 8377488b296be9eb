// A body file (".smb") or zone file (".smz"), opened from the panel or with --load: a
// body drops into a box; a zone gets a world around it and rain falling onto it.
#include <algorithm>
#include <cctype>
#include <limits>

#include "files.h"
#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

struct File : Scene {
    TAdvBodyPtr body;
    TZonePtr zone;
    std::unique_ptr<Rain> rain;
    void Step() override;
};

bool IsZoneFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".smz";
}

// The loaders, with the reason when they give nothing.
TZonePtr LoadZone(const std::string& path, std::string& why) {
    try {
        if (TZonePtr z = TZone::Load(path)) return z;
        why = LoadFailure(path, LoadKind::Zone);
    } catch (const StreamError& e) {
        why = LoadFailure(path, LoadKind::Zone, e.what());
    }
    return nullptr;
}

TAdvBodyPtr LoadBody(const std::string& path, std::string& why) {
    try {
        if (TAdvBodyPtr b = TAdvBody::Load(path, 1)) return b;
        why = LoadFailure(path, LoadKind::Body);
    } catch (const StreamError& e) {
        why = LoadFailure(path, LoadKind::Body, e.what());
    }
    return nullptr;
}

// A world around the zone's outline with room above it for the rain.
void WorldAround(File& s) {
    const FloatArray area = s.zone->GetArea();
    const std::vector<float>& a = *area;
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    float x1 = std::numeric_limits<float>::lowest(), y1 = x1;
    for (size_t k = 0; k + 1 < a.size(); k += 2) {
        x0 = std::min(x0, a[k] + s.zone->GetPositionX());
        x1 = std::max(x1, a[k] + s.zone->GetPositionX());
        y0 = std::min(y0, a[k + 1] + s.zone->GetPositionY());
        y1 = std::max(y1, a[k + 1] + s.zone->GetPositionY());
    }
    const float margin = std::max(64.0f, 0.1f * std::max(x1 - x0, y1 - y0));
    x0 -= margin;
    x1 += margin;
    y0 -= margin + 200;
    y1 += margin;
    NewWorld(s, x1 - x0, y1 - y0, 2);
    TPhysics::SetBounds(x0, y0, x1, y1);
    s.viewX = (x0 + x1) / 2;
    s.viewY = (y0 + y1) / 2;
    s.rain = std::make_unique<Rain>(x0 + margin, x1 - margin, y0 + 20, 400, 3);
}

std::unique_ptr<Scene> Create(SceneSettings& settings) {
    auto s = std::make_unique<File>();
    const std::string& path = settings.loadPath;
    if (path.empty()) {
        NewWorld(*s, 1024, 768, 2);
        s->status = "no file yet: pick one in the panel's Files tab (or start with --load FILE)";
        return s;
    }
    if (IsZoneFile(path)) {
        // The zone is read first, for the size of the world around it; it leaves the
        // world it was read into and joins the new one.
        std::string why;
        s->zone = LoadZone(path, why);
        if (!s->zone) {
            settings.error = "cannot load the zone file " + path + ": " + why;
            return nullptr;
        }
        s->zone->DeActivate();
        WorldAround(*s);
        s->zone->Activate();
        s->status = "zone " + s->zone->GetName() + " from " + path;
        return s;
    }
    NewWorld(*s, 1024, 768, 3);
    std::string why;
    s->body = LoadBody(path, why);
    if (!s->body) {
        settings.error = "cannot load the body file " + path + ": " + why;
        return nullptr;
    }
    s->body->Position(512, 200);
    int count = 0;  // the filled slots (MassMaxIndex is the last one's)
    for (int i = 0; i <= s->body->MassMaxIndex(); ++i) count += s->body->MassExists(i) != 0;
    s->status = "body from " + path + ": " + std::to_string(count) + " masses";
    return s;
}

void File::Step() {
    File& s = *this;
    if (s.rain) s.rain->Step();
}

}  // namespace

const SceneRegistrar kRegistered({7, "file",
                                  "A body (.smb) or zone (.smz) file, from the Files tab or --load",
                                  "(no keys of its own)", Create, SceneDef::OPENS_FILES});

}  // namespace testbed
