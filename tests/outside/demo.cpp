// An outside program: finds the installed library with find_package, links
// SpryMesh::sprymesh, includes <sprymesh.h>, and runs a small world.
#include <sprymesh.h>

#include <cstdio>

using namespace sm;

int main() {
    HostStart(HOST_BACKEND_HEADLESS);
    LibraryStart();
    TPhysics::Create(800, 600, 0.1f, 0, 2);
    auto a = TMass::Create(100, 100, 1, 5, 0.5f, -1);
    auto b = TMass::Create(140, 100, 1, 5, 0.5f, -1);
    auto body = std::make_shared<TBody>();
    TConstraint::Create(a, b, -1, 1)->Assign(*body);
    for (int s = 0; s < 100; ++s) TPhysics::Update();
    int bounds = 0;
    while (auto e = TColEvent::Poll()) bounds += e->GetID() == TColEvent::MASS_BOUNDS;
    const bool ok = TMass::CountActive() == 2 && a->GetY() == 595 && bounds == 2;
    std::printf("%s: y=%g events=%d\n", ok ? "ok" : "FAILED", a->GetY(), bounds);
    body->Clear();
    TPhysics::Free();
    return ok ? 0 : 1;
}
