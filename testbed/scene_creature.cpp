// An advanced body with rigs: a jelly creature of masses and constraints wearing a
// face and a hat (pictures drawn at a mass and turned with a constraint). Keys copy,
// move, rotate, spin, freeze, thaw, save and load it.
#include <cstdio>

#include "files.h"
#include "scene.h"

namespace testbed {
namespace {

using namespace sm;

constexpr int kRim = 12;
constexpr float kRadius = 48;

struct Creature : Scene {
    TAdvBodyPtr selected;
    TZonePtr step;
    TAdvBodyPtr balloon;
    void Draw() override;
    bool Keyboard(int key, int mods, SceneSettings& settings) override;
};

// A balloon: a rim of 24 masses with no spokes, held round by the gas inside it.
// Squeeze it with the mouse; at rest it keeps its area within a few percent.
TAdvBodyPtr MakeBalloon(float cx, float cy) {
    TAdvBodyPtr b = TAdvBody::Create();
    const int group = TakeAutoColGroup();
    std::vector<int> hull;
    for (int k = 0; k < 24; ++k) {
        const double a = 15.0 * k;
        hull.push_back(b->MassAdd(cx + static_cast<float>(24 * CosDeg(a)),
                                  cy + static_cast<float>(24 * SinDeg(a)), 1, 2, 0.5f, group));
    }
    // The rim even links, then odd ones: relaxed in that order, it carries no
    // direction round.
    for (int k = 0; k < 24; k += 2) b->ConAdd(k, k + 1, 0, 1);
    for (int k = 1; k < 24; k += 2) b->ConAdd(k, (k + 1) % 24, 0, 1);
    b->SetHull(hull);
    b->SetPressure(0.05f);
    b->Activate();
    return b;
}

// Slot 0 is the centre mass (the body's position and pivot), slots 1..12 the rim
// from the top clockwise; constraint 0, from the centre to the top of the rim, is the
// body's rotation, and turns both pictures.
TAdvBodyPtr MakeCreature(float cx, float cy) {
    TAdvBodyPtr b = TAdvBody::Create();
    const int group = TakeAutoColGroup();  // its masses never collide with one another
    b->MassAdd(cx, cy, 2, 6, 0.6f, group);
    for (int k = 0; k < kRim; ++k) {
        const double a = -90.0 + 360.0 * k / kRim;
        b->MassAdd(cx + static_cast<float>(kRadius * CosDeg(a)),
                   cy + static_cast<float>(kRadius * SinDeg(a)), 1, 6, 0.8f, group);
    }
    b->ConAdd(0, 1, 0, 0.3f);
    for (int k = 2; k <= kRim; ++k) b->ConAdd(0, k, 0, 0.3f);
    // The rim even links, then odd ones (kRim is even).
    for (int k = 1; k <= kRim; k += 2) b->ConAdd(k, k % kRim + 1, 0, 1);
    for (int k = 2; k <= kRim; k += 2) b->ConAdd(k, k % kRim + 1, 0, 1);
    b->ImageAdd(MakePicture(0));
    b->ImageAdd(MakePicture(1));
    // Constraint 0 points up (-90 degrees) at rest: +90 stands the pictures upright.
    const int face = b->RigAdd(0, 0, 0, 90);
    b->RigSetScale(face, 2.2f, 2.2f);
    const int hat = b->RigAdd(1, 1, 0, 90);
    b->RigSetScale(hat, 1.6f, 1.6f);
    b->RigSetColor(hat, 255, 200, 200);
    b->Activate();
    return b;
}

std::unique_ptr<Scene> Create(SceneSettings&) {
    auto s = std::make_unique<Creature>();
    NewWorld(*s, 1024, 768, 3);
    s->step =
        TZone::Create(Floats({640, 768, 640, 660, 1024, 660, 1024, 768}), TZone::FILL, 0.8f, 10, 5);
    // Two copies beside the first, one of them turned: the keys act on the first.
    TAdvBodyPtr first = MakeCreature(512, 700);
    first->Copy(1)->Translate(-300, -150);
    TAdvBodyPtr turned = first->Copy(1);
    turned->Translate(-150, -350);
    turned->Rotate(turned->GetRotation() + 60);
    s->selected = first;
    s->balloon = MakeBalloon(200, 730);
    return s;
}

void Creature::Draw() {
    Creature& s = *this;
    if (s.balloon && s.balloon->GetRestArea() > 0 &&
        (s.status.empty() || s.status.rfind("balloon", 0) == 0)) {
        char line[64];
        std::snprintf(line, sizeof line, "balloon: %.0f%% of its rest area",
                      100.0 * s.balloon->GetHullArea() / s.balloon->GetRestArea());
        s.status = line;
    }
    if (!s.selected || !s.selected->MassExists(0)) return;
    // A marker over the body the keys act on.
    const GfxStateScope scope;
    GfxSetColor(255, 220, 0);
    const float x = s.selected->GetX(), y = s.selected->GetY() - kRadius - 30;
    TPhysics::DrawLine(x - 8, y - 8, x, y);
    TPhysics::DrawLine(x, y, x + 8, y - 8);
}

bool Creature::Keyboard(int key, int, SceneSettings& settings) {
    Creature& s = *this;
    if (!s.selected) return false;
    TAdvBody& b = *s.selected;
    if (key == Key('C')) {
        // The copy stands beside its original: to the right, or to the left near the
        // world's right side.
        float minX, minY, maxX, maxY;
        TPhysics::GetBounds(minX, minY, maxX, maxY);
        const float gap = 2.5f * kRadius;
        s.selected = b.Copy(1);
        s.selected->Translate(b.GetX() + gap + kRadius < maxX ? gap : -gap, 0);
        s.status = "copied: " + std::to_string(TAdvBody::CountAll()) + " bodies";
    }
    if (key == KEY_LEFT) b.Move(-4, 0);
    if (key == KEY_RIGHT) b.Move(4, 0);
    if (key == KEY_UP) b.Move(0, -8);
    if (key == Key('Q')) b.Rotate(b.GetRotation() - 30);
    if (key == Key('E')) b.Rotate(b.GetRotation() + 30);
    if (key == Key('S')) b.Spin(12);
    if (key == Key('F')) {
        b.Freeze();
        s.status = "frozen";
    }
    if (key == Key('T')) {
        b.Thaw();
        s.status = "thawed";
    }
    if (key == Key('V')) {
        // The next body in the registry after the selected one, round to the first.
        TAdvBodyPtr first, next;
        bool passed = false;
        TAdvBody::ApplyToAll([&](const TAdvBodyPtr& o) {
            if (!first) first = o;
            if (passed && !next) next = o;
            if (o == s.selected) passed = true;
            return 0;
        });
        s.selected = next ? next : first;
    }
    const std::string path = DataPath(settings.savePath);
    if (key == Key('W')) {
        const bool ok = b.Save(path, 0, 1) == 0;
        s.status = (ok ? "saved to " : "could not save to ") + path;
    }
    if (key == Key('L')) {
        TAdvBodyPtr loaded;
        std::string thrown;
        try {
            loaded = TAdvBody::Load(path, 1);
        } catch (const StreamError& e) {
            thrown = e.what();
        }
        if (loaded) {
            loaded->Position(512, 200);
            s.selected = loaded;
            s.status = "loaded " + path;
        } else {
            s.status = "cannot load " + path + ": " + LoadFailure(path, LoadKind::Body, thrown);
        }
    }
    if (key == Key('D') && TAdvBody::CountAll() > 1) {
        s.selected->Free();
        s.selected.reset();
        TAdvBody::ApplyToAll([&](const TAdvBodyPtr& o) {
            s.selected = o;
            return 0;
        });
        s.status = "removed: " + std::to_string(TAdvBody::CountAll()) + " left";
    }
    return false;
}

}  // namespace

const SceneRegistrar kRegistered(
    {4, "creature",
     "An advanced body with rigs: copied, moved, rotated, spun, frozen, saved and loaded",
     "C copy, arrows move, Q/E rotate, S spin, F/T freeze/thaw, W/L save/load, V next, D remove",
     Create});

}  // namespace testbed
