#include "course.h"

#include <vector>

#include "course_data.h"
#include "level.h"

namespace orb {

void BuildCourse() {
    for (const sm::scenes::LiftDef& d : sm::scenes::kLifts) {
        TLift::Create({0, 0, 100, 0, 100, d.h, 0, d.h}, d.x, d.y, d.rate, d.range, d.style);
    }
    TBridge::Create(1030, 705, 7);
    TPlatform::Create(1250, 145, 5, 0.05f, 100, 0);
    TPlatform::Create(880, 145, 5, -0.05f, 100, 0);
    for (const auto& area : sm::scenes::kScenery) TScenery::Create(area);
}

}  // namespace orb
