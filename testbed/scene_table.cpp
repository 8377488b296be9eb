// The list of scenes and the helpers the scenes share.
#include <algorithm>
#include <deque>

#include "scene.h"

namespace testbed {

using namespace sm;

namespace {

// The registered scenes (their definitions copied, at addresses that stay), and the
// list of them in their order. Reached through a function, so that it exists before
// the first registrar (in whichever file) runs.
struct Registry {
    std::deque<SceneDef> defs;
    std::vector<const SceneDef*> table;
};

Registry& Scenes() {
    static Registry registry;
    return registry;
}

}  // namespace

SceneRegistrar::SceneRegistrar(const SceneDef& def) {
    Registry& r = Scenes();
    r.defs.push_back(def);
    const SceneDef* added = &r.defs.back();
    r.table.insert(
        std::upper_bound(r.table.begin(), r.table.end(), added,
                         [](const SceneDef* a, const SceneDef* b) { return a->order < b->order; }),
        added);
}

const std::vector<const SceneDef*>& SceneTable() {
    return Scenes().table;
}

const SceneDef* FindScene(const std::string& name) {
    for (const SceneDef* def : SceneTable())
        if (name == def->name) return def;
    return nullptr;
}

const SceneDef* FileScene() {
    for (const SceneDef* def : SceneTable())
        if (def->files == SceneDef::OPENS_FILES) return def;
    return nullptr;
}

FloatArray Floats(std::vector<float> v) {
    return std::make_shared<std::vector<float>>(std::move(v));
}

void NewWorld(Scene& scene, float width, float height, int iterations) {
    TPhysics::Create(width, height, 0.1f, 0, iterations);
    FitView(scene, width, height);
    scene.gridSize = 8;  // the library's default
    scene.gridOn = false;
}

void FitView(Scene& scene, float width, float height) {
    // Before a window is open the view fits the testbed's usual window.
    const float w = (GfxWidth() > 0 ? static_cast<float>(GfxWidth()) : 1024) - kPanelWidth;
    const float h = (GfxHeight() > 0 ? static_cast<float>(GfxHeight()) : 768) - kOverlayHeight;
    scene.viewX = width / 2;
    scene.viewY = height / 2;
    scene.viewZoom = 0.98f * std::min(w / width, h / height);
}

void Activate(const TMassPtr& mass, TBody& body) {
    TConstraint::Create(mass, mass, 1, 0)->Assign(body);
}

std::vector<TMassPtr> Chain(float x0, float y0, float x1, float y1, int count, float mass,
                            float radius, float stiffness, int group, TBody& body) {
    std::vector<TMassPtr> out;
    for (int k = 0; k < count; ++k) {
        const float t = count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) : 0;
        out.push_back(
            TMass::Create(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, mass, radius, 0.5f, group));
        if (k > 0) TConstraint::Create(out[k - 1], out[k], 0, stiffness)->Assign(body);
    }
    return out;
}

float Rain::Next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void Rain::Step() {
    if (steps_++ % every_) return;
    if (Count() >= limit_) {
        drops_.front()->Free(body_);
        drops_.pop_front();
    }
    const float x = left_ + (right_ - left_) * Next();
    TMassPtr m = TMass::Create(x, top_, 1, 4 + 3 * Next(), 0.3f, -1);
    drops_.push_back(TConstraint::Create(m, m, 1, 0));
    drops_.back()->Assign(body_);
}

Image MakePicture(int kind) {
    const int size = 32;
    Pixmap p;
    p.width = p.height = size;
    p.rgba.assign(size * size * 4, 0);
    auto put = [&](int x, int y, int r, int g, int b) {
        uint8_t* px = &p.rgba[(y * size + x) * 4];
        px[0] = static_cast<uint8_t>(r);
        px[1] = static_cast<uint8_t>(g);
        px[2] = static_cast<uint8_t>(b);
        px[3] = 255;
    };
    auto inDisc = [](int x, int y, float cx, float cy, float r) {
        const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
        return dx * dx + dy * dy <= r * r;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (kind == 0) {
                // A face: two eyes with pupils and a smile, on a clear ground.
                if (inDisc(x, y, 10, 12, 5) || inDisc(x, y, 22, 12, 5)) put(x, y, 255, 255, 255);
                if (inDisc(x, y, 11, 13, 2.5f) || inDisc(x, y, 23, 13, 2.5f)) put(x, y, 20, 20, 60);
                if (inDisc(x, y, 16, 18, 8) && !inDisc(x, y, 16, 16, 8) && y > 20)
                    put(x, y, 120, 20, 40);
            } else {
                // A hat: a brim and a crown with a band.
                if (y >= 24 && y < 28 && x >= 2 && x < 30) put(x, y, 40, 40, 90);
                if (y >= 6 && y < 24 && x >= 9 && x < 23)
                    put(x, y, y >= 18 && y < 21 ? 220 : 40, y >= 18 && y < 21 ? 60 : 40,
                        y >= 18 && y < 21 ? 60 : 90);
            }
        }
    }
    Image image = GfxCreateImage(p, IMAGE_MASKED | IMAGE_FILTERED);
    if (image) GfxSetImageHandle(image, size / 2.0f, size / 2.0f);
    return image;
}

}  // namespace testbed
