#include "rest_bodies.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sm::scenes {

const char* Name(RestBody body) {
    switch (body) {
        case RestBody::RingEvenThenOdd:
            return "ring even-odd";
        case RestBody::RingInOrder:
            return "ring in order";
        case RestBody::RingReversed:
            return "ring reversed";
        case RestBody::Blob:
            return "blob";
        case RestBody::BoxStack:
            return "box stack";
    }
    return "?";
}

const char* Name(RestFloor floor) {
    return floor == RestFloor::Box ? "box floor" : "zone";
}

std::vector<TMassPtr> AddBlob(TBody& body, float cx, float cy) {
    constexpr int kSeg = 24;
    std::vector<TMassPtr> ms;
    for (int i = 0; i < kSeg; ++i) {
        const double a = 15.0 * i;
        ms.push_back(TMass::Create(cx + 24.0f * static_cast<float>(CosDeg(a)),
                                   cy + 24.0f * static_cast<float>(SinDeg(a)), 2, 0, 2, 2));
    }
    // Rim link k joins mass k and k + 1; the game assigns them from both ends of the
    // ring inward.
    std::vector<TConstraintPtr> rim, spokes;
    for (int k = 0; k < kSeg; ++k)
        rim.push_back(TConstraint::Create(ms[k], ms[(k + 1) % kSeg], -1, 1));
    for (int i = 0; i <= 5; ++i) {
        rim[i]->Assign(body);
        rim[23 - i]->Assign(body);
        rim[11 - i]->Assign(body);
        rim[12 + i]->Assign(body);
    }
    for (int i = 0; i < kSeg / 2; ++i) {
        spokes.push_back(TConstraint::Create(ms[i], ms[i + kSeg / 2], -1, 0.1f));
        spokes.back()->Assign(body);
    }
    // What the game sets before every step while no key is held.
    constexpr double kPi = 3.14159265358979323846;
    for (const TConstraintPtr& c : spokes) {
        c->SetStiffness(0.8f);
        c->SetRestLength(48.0f);
    }
    for (const TConstraintPtr& c : rim) c->SetRestLength(static_cast<float>(48.0f * kPi / 24.0));
    return ms;
}

std::vector<TMassPtr> AddBoxStack(TBody& body, float x, float floorY, int boxes, int group,
                                  float lift) {
    // Boxes wider than tall, of few masses, so that two iterations hold their shape;
    // the masses closer than they are wide, so that the sides are nearly flat.
    constexpr int kCols = 5, kRows = 3;
    constexpr float kRadius = 6, kGap = 8;
    // A box's lowest row nests between the highest row of the one below: half a gap
    // sideways, and as high as two touching masses reach.
    const float nest = std::sqrt(4 * kRadius * kRadius - kGap * kGap / 4);
    std::vector<TMassPtr> out;
    for (int b = 0; b < boxes; ++b) {
        const float left = x - kGap * (kCols - 1) * 0.5f + (b % 2 ? 0.25f : -0.25f) * kGap;
        const float bottom = floorY - kRadius - lift - b * (kGap * (kRows - 1) + nest);
        std::vector<TMassPtr> ms;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                ms.push_back(
                    TMass::Create(left + kGap * c, bottom - kGap * r, 1, kRadius, 0.5f, group + b));
            }
        }
        const auto at = [&](int r, int c) { return ms[static_cast<size_t>(r * kCols + c)]; };
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                if (c + 1 < kCols) TConstraint::Create(at(r, c), at(r, c + 1), 0, 1)->Assign(body);
                if (r + 1 < kRows) TConstraint::Create(at(r, c), at(r + 1, c), 0, 1)->Assign(body);
                if (r + 1 < kRows && c + 1 < kCols) {
                    TConstraint::Create(at(r, c), at(r + 1, c + 1), 0, 1)->Assign(body);
                    TConstraint::Create(at(r, c + 1), at(r + 1, c), 0, 1)->Assign(body);
                }
            }
        }
        out.insert(out.end(), ms.begin(), ms.end());
    }
    return out;
}

TZonePtr AddFloorZone(float x0, float x1, float y) {
    auto area = std::make_shared<std::vector<float>>(
        std::vector<float>{x0, y, x1, y, x1, y + 80, x0, y + 80});
    return TZone::Create(area, TZone::FILL, 1.0f, 10, 2);
}

RestWatch::RestWatch(std::vector<TMassPtr> masses) : ms(std::move(masses)) {
    Centre(x, y);
    for (const TMassPtr& m : ms) angle.push_back(std::atan2(m->posY - y, m->posX - x));
}

void RestWatch::Centre(double& cx, double& cy) const {
    cx = cy = 0;
    for (const TMassPtr& m : ms) {
        cx += m->posX;
        cy += m->posY;
    }
    cx /= static_cast<double>(ms.size());
    cy /= static_cast<double>(ms.size());
}

void RestWatch::Mean(int back, int count, double (&out)[3]) const {
    out[0] = out[1] = out[2] = 0;
    for (int k = back; k < back + count; ++k) {
        const double* at = &past[3 * static_cast<size_t>((updates - 1 - k) % kMean)];
        for (int c = 0; c < 3; ++c) out[c] += at[c] / count;
    }
}

void RestWatch::Update() {
    Centre(x, y);
    constexpr double kPi = 3.14159265358979323846;
    double sum = 0;
    for (size_t k = 0; k < ms.size(); ++k) {
        const double a = std::atan2(ms[k]->posY - y, ms[k]->posX - x);
        double d = a - angle[k];
        d -= 2 * kPi * std::floor((d + kPi) / (2 * kPi));  // into [-pi, pi)
        sum += d;
        angle[k] = a;
    }
    turn += sum / static_cast<double>(ms.size()) * 180.0 / kPi;
    past.resize(3 * kMean);
    double* at = &past[3 * static_cast<size_t>(updates % kMean)];
    at[0] = x;
    at[1] = y;
    at[2] = turn;
    ++updates;
    double m[3];
    if (Rested()) {
        // From the window it came to rest over, growing to kMean.
        Mean(0, std::min(kMean, updates - restStep + kSettle), m);
        meanX = m[0];
        meanY = m[1];
        meanTurn = m[2];
        return;
    }
    if (updates < 2 * kSettle) return;
    double before[3];
    Mean(0, kSettle, m);
    Mean(kSettle, kSettle, before);
    if (std::hypot(m[0] - before[0], m[1] - before[1]) < kRestMove &&
        std::fabs(m[2] - before[2]) < kRestTurn) {
        restStep = updates;
        meanX = restX = m[0];
        meanY = restY = m[1];
        meanTurn = restTurn = m[2];
    }
}

void RestScene::World(RestFloor floor) {
    TPhysics::Create(kWidth, kHeight, 0.1f, 0, 2);
    TPhysics::UseShiftedGrid(1);
    if (floor == RestFloor::Zone) zone = AddFloorZone(0, kWidth, kZoneTop);
    body = std::make_unique<TBody>();
}

RestScene::RestScene(const std::string& bodyFile, RestFloor floor, float drop) {
    World(floor);
    const float floorY = floor == RestFloor::Box ? kHeight : kZoneTop;
    fileBody = TAdvBody::Load(bodyFile, 0);
    std::vector<TMassPtr> ms;
    if (fileBody) {
        float x0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (int i = 0; i <= fileBody->MassMaxIndex(); ++i) {
            const TMassPtr m = fileBody->MassExists(i) ? fileBody->MassGet(i) : nullptr;
            if (!m) continue;
            ms.push_back(m);
            x0 = std::min(x0, m->posX - m->radius);
            x1 = std::max(x1, m->posX + m->radius);
            y1 = std::max(y1, m->posY + m->radius);
        }
        fileBody->Translate(kWidth / 2 - (x0 + x1) / 2, floorY - drop - y1);
        fileBody->Activate();
    }
    loaded = !ms.empty();
    watch = std::make_unique<RestWatch>(std::move(ms));
}

RestScene::RestScene(RestBody what, RestFloor floor, float drop) {
    World(floor);
    const float floorY = floor == RestFloor::Box ? kHeight : kZoneTop;
    const float x = kWidth / 2;
    std::vector<TMassPtr> ms;
    switch (what) {
        case RestBody::RingEvenThenOdd:
        case RestBody::RingInOrder:
        case RestBody::RingReversed: {
            const RimOrder order = what == RestBody::RingInOrder    ? RimOrder::InOrder
                                   : what == RestBody::RingReversed ? RimOrder::Reversed
                                                                    : RimOrder::EvenThenOdd;
            ms = AddRing(*body, x, floorY - 28 - drop, 2, order);
            break;
        }
        case RestBody::Blob:
            ms = AddBlob(*body, x, floorY - 24 - drop);
            break;
        case RestBody::BoxStack:
            ms = AddBoxStack(*body, x, floorY, 3, 3, 2);  // dropped, a stack falls apart
            break;
    }
    watch = std::make_unique<RestWatch>(std::move(ms));
}

RestScene::~RestScene() {
    watch.reset();
    body.reset();
    if (fileBody) fileBody->Free();
    fileBody.reset();
    TPhysics::Free();
    zone.reset();
}

void RestScene::Step() {
    TPhysics::Update();
    watch->Update();
}

namespace {

RestDrift Measure(RestScene& scene, int solver, int threads) {
    TPhysics::SetSolver(solver);
    TPhysics::SetThreads(threads);
    double sum[2][3] = {};  // window, (x, y, turn)
    double far = 0, farTurn = 0;
    for (int step = 0; step < 3400; ++step) {
        scene.Step();
        const int window = step >= 400 && step < 1400 ? 0 : (step >= 2400 ? 1 : -1);
        if (window < 0) continue;
        sum[window][0] += scene.Watch().X();
        sum[window][1] += scene.Watch().Y();
        sum[window][2] += scene.Watch().Turn();
        far = std::max(far, scene.Watch().DriftSinceRest());
        farTurn = std::max(farTurn, std::fabs(scene.Watch().TurnSinceRest()));
    }
    RestDrift d;
    d.restStep = scene.Watch().RestStep();
    d.sinceRest = far;
    d.turnSinceRest = farTurn;
    d.loaded = scene.loaded;
    d.drift = std::hypot(sum[1][0] - sum[0][0], sum[1][1] - sum[0][1]) / 1000.0;
    d.turn = std::fabs(sum[1][2] - sum[0][2]) / 1000.0;
    return d;
}

}  // namespace

RestDrift MeasureRest(RestBody what, RestFloor floor, int solver, int threads) {
    RestScene scene(what, floor);
    return Measure(scene, solver, threads);
}

RestDrift MeasureRest(const std::string& bodyFile, RestFloor floor, int solver, int threads) {
    RestScene scene(bodyFile, floor);
    return Measure(scene, solver, threads);
}

}  // namespace sm::scenes
