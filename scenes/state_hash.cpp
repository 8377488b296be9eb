#include "state_hash.h"

#include <cstring>

namespace sm::scenes {

namespace {

constexpr uint64_t kFnvOffset = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint32_t Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

uint64_t StateHash(const std::vector<TMassPtr>& masses, StateHashForm form) {
    uint64_t h = kFnvOffset;
    auto mix = [&h](uint32_t unit) { h = (h ^ unit) * kFnvPrime; };
    for (const TMassPtr& m : masses) {
        if (form == StateHashForm::Verlet) {
            for (float v : {m->posX, m->posY, m->oldPosX, m->oldPosY}) mix(Bits(v));
        } else {
            for (float v : {m->posX, m->posY}) {
                const uint32_t bits = Bits(v);
                for (int i = 0; i < 4; ++i) mix((bits >> (8 * i)) & 0xFF);
            }
        }
    }
    return h;
}

std::vector<TMassPtr> ActiveMasses() {
    std::vector<TMassPtr> out;
    out.reserve(static_cast<size_t>(TMass::CountActive()));
    TMass::ApplyToActive([&out](const TMassPtr& m) {
        out.push_back(m);
        return 0;
    });
    return out;
}

}  // namespace sm::scenes
