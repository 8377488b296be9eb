// The scene of examples/c/ring_drop.c through the C++ interface: its output is the
// reference the C example and the Python module must match line for line, bit for bit.
#include <sprymesh.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace sm;

int main() {
    constexpr int rimCount = 12;
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    TPhysics::Create(800, 600, 0.1f, 0, 2);
    auto ground = TZone::Create(std::make_shared<std::vector<float>>(
                                    std::vector<float>{0, 500, 800, 440, 800, 600, 0, 600}),
                                TZone::FILL, 0.5f, 2, 4);
    std::vector<TMassPtr> rim;
    for (int k = 0; k < rimCount; ++k) {
        const double a = 2 * 3.14159265358979323846 * k / rimCount;
        rim.push_back(TMass::Create(static_cast<float>(400 + 40 * std::cos(a)),
                                    static_cast<float>(150 + 40 * std::sin(a)), 1, 6, 0.5f, 1));
    }
    auto body = std::make_shared<TBody>();
    for (int k = 0; k < rimCount; ++k) {
        TConstraint::Create(rim[k], rim[(k + 1) % rimCount], -1, 0.5f)->Assign(*body);
        TConstraint::Create(rim[k], rim[(k + 4) % rimCount], -1, 0.5f)->Assign(*body);
    }
    for (int step = 1; step <= 400; ++step) {
        TPhysics::Update();
        if (step % 40 == 0) {
            double cx = 0, cy = 0;
            for (auto& m : rim) {
                cx += m->GetX();
                cy += m->GetY();
            }
            std::printf("step %d centre %.17g %.17g\n", step, cx / rimCount, cy / rimCount);
        }
    }
    for (int k = 0; k < rimCount; ++k)
        std::printf("mass %d %.9g %.9g\n", k, rim[k]->GetX(), rim[k]->GetY());
    body->Clear();
    TPhysics::Free();
    return 0;
}
