#include "level.h"

#include "constraint.h"
#include "draw.h"
#include "game.h"

namespace orb {

int TLevel::Reset() {
    for (auto& obj : objList) obj->Reset();
    return 0;
}

int TLevel::Update() {
    gameTime = sm::ClockMillis();
    for (auto& obj : objList) obj->Update();
    return 0;
}

int TLevel::Draw() {
    for (auto& obj : objList) obj->Draw();
    return 0;
}

float LevelWave(int gameTime, float rate, int style) {
    float t = static_cast<float>(gameTime) * rate;
    return static_cast<float>(style != 0 ? sm::CosDeg(t) : sm::SinDeg(t));
}

namespace {

sm::TZonePtr MakeZone(const std::vector<float>& area, int group) {
    return sm::TZone::Create(std::make_shared<std::vector<float>>(area), sm::TZone::FILL, 1, group,
                             1);
}

void DrawZone(const sm::TZonePtr& zone, int r, int g, int b) {
    if (!zone) return;
    sm::FloatArray area = zone->GetArea();
    float x = zone->GetPositionX(), y = zone->GetPositionY();
    sm::GfxSetColor(r, g, b);
    DrawPolygon(*area, 1, x, y);
    sm::GfxSetColor(0, 0, 0);
    DrawPolygon(*area, 0, x, y);
}

// Black discs of radius 20, then orange discs of radius 19. With each=true they
// alternate ball by ball; otherwise all black ones come first.
void DrawBalls(const std::vector<sm::TMassPtr>& balls, bool each) {
    auto black = [](const sm::TMassPtr& m) {
        sm::GfxSetColor(0, 0, 0);
        sm::GfxDrawOval(m->GetX() - 20, m->GetY() - 20, 40, 40);
    };
    auto orange = [](const sm::TMassPtr& m) {
        sm::GfxSetColor(191, 95, 0);
        sm::GfxDrawOval(m->GetX() - 19, m->GetY() - 19, 38, 38);
    };
    if (each) {
        for (auto& m : balls) {
            black(m);
            orange(m);
        }
    } else {
        for (auto& m : balls) black(m);
        for (auto& m : balls) orange(m);
    }
}

}  // namespace

std::shared_ptr<TScenery> TScenery::Create(const std::vector<float>& area) {
    auto s = std::make_shared<TScenery>();
    s->zone = MakeZone(area, GROUP_SCENERY);
    level->objList.push_back(s);
    return s;
}

int TScenery::Draw() {
    DrawZone(zone, 0, 127, 127);
    return 0;
}

std::shared_ptr<TLift> TLift::Create(const std::vector<float>& area, float x, float y, float rate,
                                     float range, int style) {
    auto l = std::make_shared<TLift>();
    l->zone = MakeZone(area, GROUP_LIFT);
    l->posX = x;
    l->posY = y;
    l->rate = rate;
    l->range = range;
    l->style = style;
    level->objList.push_back(l);
    return l;
}

int TLift::Update() {
    if (zone) zone->Position(posX, posY + range * LevelWave(level->gameTime, rate, style));
    return 0;
}

int TLift::Draw() {
    DrawZone(zone, 191, 95, 0);
    return 0;
}

std::shared_ptr<TBridge> TBridge::Create(float x, float y, int n) {
    auto br = std::make_shared<TBridge>();
    br->body = std::make_shared<sm::TBody>();
    br->mass.resize(n);
    for (int i = 0; i < n; ++i) br->mass[i] = sm::TMass::Create(x + 40.0f * i, y, 4, 20, 1, -1);
    for (int i = 0; i + 1 < n; ++i) {
        sm::TConstraint::Create(br->mass[i], br->mass[i + 1], -1, 0.5f)->Assign(*br->body);
    }
    br->mass[0]->Freeze();
    br->mass[n - 1]->Freeze();
    level->objList.push_back(br);
    return br;
}

int TBridge::Draw() {
    DrawBalls(mass, true);
    return 0;
}

std::shared_ptr<TPlatform> TPlatform::Create(float x, float y, int n, float rate, float range,
                                             int style) {
    auto p = std::make_shared<TPlatform>();
    p->body = std::make_shared<sm::TBody>();
    p->mass.resize(n);
    for (int i = 0; i < n; ++i) {
        p->mass[i] = sm::TMass::Create(x + 20.0f * i, y, 4, 20, 1, GROUP_PLATFORM);
        p->mass[i]->Freeze();
    }
    for (int i = 0; i + 1 < n; ++i) {
        sm::TConstraint::Create(p->mass[i], p->mass[i + 1], -1, 0.5f)->Assign(*p->body);
    }
    p->posX = x;
    p->posY = y;
    p->rate = rate;
    p->range = range;
    p->style = style;
    p->oldX = 0;
    level->objList.push_back(p);
    return p;
}

int TPlatform::Update() {
    // Position sets the previous position too, so the balls carry no velocity.
    float px = posX + range * LevelWave(level->gameTime, rate, style);
    for (size_t i = 0; i < mass.size(); ++i) mass[i]->Position(px + 20.0f * i, posY);
    return 0;
}

int TPlatform::Draw() {
    DrawBalls(mass, false);
    return 0;
}

}  // namespace orb
