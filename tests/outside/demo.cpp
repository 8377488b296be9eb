// An outside program: finds the installed library with find_package, links
// SpryMesh::sprymesh, includes <sprymesh.h>, and runs a small world. It uses libpng
// itself too: <png.h> must be libpng's, whatever the library installs.
#include <png.h>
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
    // An advanced body through the free functions, round-tripped through memory.
    TAdvBodyPtr wheel = AdvBodyCreate();
    for (int k = 0; k < 4; ++k) AdvBodyMassAdd(wheel, 300.0f + 10 * k, 100.0f, 1.0f, 4.0f, 0.5f, 7);
    AdvBodyConAddAll(wheel, 1.0f);
    auto mem = std::make_shared<MemoryStream>();
    const int saved = AdvBodySave(wheel, StreamSource(mem), 0, 1);
    mem->Seek(0);
    TAdvBodyPtr copy = AdvBodyLoad(StreamSource(mem), 1);
    const bool bodyOk =
        saved == 0 && copy && AdvBodyConMaxIndex(copy) == 5 && TConstraint::CountActive() == 7;
    const bool pngOk = png_access_version_number() == PNG_LIBPNG_VER;
    const bool ok = bodyOk && pngOk && a->GetY() == 595 && bounds == 2;
    std::printf("%s: y=%g events=%d body=%d libpng=%u\n", ok ? "ok" : "FAILED", a->GetY(), bounds,
                bodyOk, static_cast<unsigned>(png_access_version_number()));
    body->Clear();
    TPhysics::Free();
    return ok ? 0 : 1;
}
