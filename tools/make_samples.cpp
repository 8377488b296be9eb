// Writes the testbed's sample files into media/samples: bodies (".smb") and zones
// (".smz") made with the editor's own edits, the ones its mouse tools and panel make.
// The editor writes a body's links in its link order (testbed::LinkOrder): a rim
// linked round here is written even links, then odd ones.
// Run from the repository root: build/.../tools/make_samples
#include <sprymesh.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor.h"

using namespace sm;
using testbed::Editor;

namespace {

const std::string kDir = "media/samples/";

bool Check(bool ok, const std::string& what, const std::string& why) {
    std::printf("%s %s%s\n", ok ? "wrote" : "FAILED", what.c_str(), ok ? "" : (": " + why).c_str());
    return ok;
}

// A zone from its vertices, with the panel's properties.
bool Zone(const std::string& name, const std::vector<float>& xy, int style, int r, int g, int b,
          float friction, int level) {
    Editor e;
    for (size_t k = 0; k + 1 < xy.size(); k += 2) e.AddZoneVertex(xy[k], xy[k + 1]);
    testbed::ZoneDoc z = e.doc().zone;
    z.style = style;
    z.color[0] = r;
    z.color[1] = g;
    z.color[2] = b;
    z.friction = friction;
    z.qtLevel = level;
    e.SetZone(z);
    std::string why;
    return Check(e.SaveZone(kDir + name, why), name, why);
}

bool Save(Editor& e, const std::string& name) {
    std::string why;
    return Check(e.SaveBody(kDir + name, why), name, why);
}

// A wheel: a hub and a rim of n masses, spokes and rim links, a face on the hub.
bool Wheel() {
    Editor e;
    const int n = 10;
    const float cx = 400, cy = 200, r = 50;
    e.AddMass({cx, cy, 2, 8, 0.6f, -1});
    for (int k = 0; k < n; ++k) {
        const double a = -90.0 + 360.0 * k / n;
        e.AddMass({cx + r * static_cast<float>(CosDeg(a)), cy + r * static_cast<float>(SinDeg(a)),
                   1, 7, 0.8f, -1});
    }
    for (int k = 1; k <= n; ++k) e.AddCon(0, k);
    for (int k = 1; k <= n; ++k) e.AddCon(k, k % n + 1);
    for (int k = 0; k < n; ++k) {
        testbed::ConDoc c = e.doc().body.cons[k];
        c.stiffness = 0.3f;
        e.SetCon(k, c);
    }
    e.AddRig({0, 0, 0, 90, 2.4f});
    return Save(e, "wheel.smb");
}

// A crate: four corners, their sides and diagonals, a hat on top.
bool Crate() {
    Editor e;
    const float x = 300, y = 150, s = 70;
    e.AddMass({x, y, 1, 6, 0.5f, -1});
    e.AddMass({x + s, y, 1, 6, 0.5f, -1});
    e.AddMass({x + s, y + s, 1, 6, 0.5f, -1});
    e.AddMass({x, y + s, 1, 6, 0.5f, -1});
    for (int k = 0; k < 4; ++k) e.AddCon(k, (k + 1) % 4);
    e.AddCon(0, 2);
    e.AddCon(1, 3);
    e.AddRig({1, 0, 0, 0, 1.5f});
    return Save(e, "crate.smb");
}

// A rope of twelve links with a heavy ball at its end.
bool Rope() {
    Editor e;
    const int n = 12;
    for (int k = 0; k < n; ++k)
        e.AddMass(
            {300 + 22.0f * k, 120, k == n - 1 ? 6.0f : 0.5f, k == n - 1 ? 16.0f : 5.0f, 0.5f, -1});
    for (int k = 1; k < n; ++k) e.AddCon(k - 1, k);
    return Save(e, "rope.smb");
}

// A balloon: a rim of sixteen masses whose links are damped, holding a gas (the hull:
// every mass in placing order). A gas stronger than its limit (step_extras.h) at the
// testbed's iterations pumps the rim round and rolls it away: this one keeps within it
// from two iterations on, and the stiff, well damped rim rests.
bool Balloon() {
    Editor e;
    const int n = 16;
    const float cx = 500, cy = 200, r = 60;
    for (int k = 0; k < n; ++k) {
        const double a = 360.0 * k / n;
        e.AddMass({cx + r * static_cast<float>(CosDeg(a)), cy + r * static_cast<float>(SinDeg(a)),
                   0.5f, 6, 0.6f, -1});
    }
    for (int k = 0; k < n; ++k) {
        e.AddCon(k, (k + 1) % n);
        testbed::ConDoc c = e.doc().body.cons[k];
        c.stiffness = 1.0f;
        c.damping = 0.5f;
        e.SetCon(k, c);
    }
    std::vector<int> hull;
    for (int k = 0; k < n; ++k) hull.push_back(k);
    e.SetHull(hull);
    e.SetGas(0.01f, 0);
    return Save(e, "balloon.smb");
}

}  // namespace

int main() {
    HostStart(HOST_BACKEND_HEADLESS);
    GfxOpen(1024, 768, 0, 60);
    LibraryStart();
    TPhysics::Create(1024, 768, 0.1f, 0, 3);
    bool ok = true;
    ok &= Wheel();
    ok &= Crate();
    ok &= Rope();
    ok &= Balloon();
    // A valley of hills, filled; a cave to fall about in; a ramp of a line.
    std::vector<float> valley = {0, 768, 0, 520};
    for (int k = 0; k <= 16; ++k) {
        const float x = 64.0f * k;
        valley.push_back(x);
        valley.push_back(600 - 90 * static_cast<float>(std::cos(k * 0.45)) + (k % 3) * 12.0f);
    }
    valley.insert(valley.end(), {1024, 520, 1024, 768});
    ok &= Zone("valley.smz", valley, TZone::FILL, 90, 150, 90, 0.8f, 6);
    std::vector<float> cave;
    for (int k = 0; k < 24; ++k) {
        const double a = 360.0 * k / 24;
        const double r = 300 + 50 * SinDeg(a * 3) + (k % 4 == 1 ? 40 : 0);
        cave.push_back(512 + static_cast<float>(r * CosDeg(a)));
        cave.push_back(384 + static_cast<float>(0.85 * r * SinDeg(a)));
    }
    ok &= Zone("cave.smz", cave, TZone::HOLE, 160, 120, 90, 0.6f, 6);
    ok &= Zone("ramp.smz", {100, 200, 400, 330, 700, 380, 900, 360}, TZone::LINE, 220, 200, 120,
               0.3f, 5);
    TPhysics::Free();
    return ok ? 0 : 1;
}
