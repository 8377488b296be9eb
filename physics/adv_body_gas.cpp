// An advanced body's gas: its outline, pressure and rest area. The step's side is
// in step_extras.cpp.
#include <cmath>

#include "adv_body.h"
#include "mass.h"
#include "internal/physics_internal.h"
#include "internal/step_extras.h"

namespace sm {

int TAdvBody::SetHull(const std::vector<int>& massSlots) {
    if (massSlots.size() < 3) {
        hull.clear();
        return 0;
    }
    // An outline through a slot that holds nothing is no outline: the whole list is
    // refused and the outline stays as it was.
    for (int slot : massSlots) {
        if (!MassAt(slot)) return -1;
    }
    hull = massSlots;
    if (pressure != 0.0f) detail::ExtrasMayRun();
    return 1;
}

std::vector<TMass*> TAdvBody::HullMasses() const {
    std::vector<TMass*> ring;
    ring.reserve(hull.size());
    for (int slot : hull) ring.push_back(MassAt(slot));
    return ring;
}

void TAdvBody::HullFollow(const std::vector<TMass*>& ring) {
    hull.clear();
    for (TMass* m : ring) {
        if (m && MassAt(m->index) == m) hull.push_back(m->index);
    }
    if (hull.size() < 3) hull.clear();
}

std::vector<int> TAdvBody::GetHull() {
    return hull;
}

int TAdvBody::SetPressure(float p) {
    pressure = p;
    if (pressure != 0.0f) detail::ExtrasMayRun();
    restArea = GetHullArea();
    return 0;
}

float TAdvBody::GetPressure() {
    return pressure;
}

float TAdvBody::GetHullArea() {
    if (hull.size() < 3) return 0.0f;
    std::vector<TMass*> ring;
    for (int slot : hull) {
        TMass* m = MassAt(slot);
        if (!m) return 0.0f;
        ring.push_back(m);
    }
    double area;
    return detail::OutlineArea(ring, area) ? static_cast<float>(std::fabs(area)) : 0.0f;
}

int TAdvBody::SetRestArea(float a) {
    restArea = a;
    return 0;
}

float TAdvBody::GetRestArea() {
    return restArea;
}

}  // namespace sm
