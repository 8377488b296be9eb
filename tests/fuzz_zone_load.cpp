// libFuzzer target: loading a zone from arbitrary bytes. Any input may be
// refused (null) or raise the stream read error; nothing may crash, read out of
// bounds or hang. A zone that loads is exercised and must save back to a file
// that loads to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "backend/headless/headless.h"
#include "sprymesh.h"

using namespace sm;

namespace {

std::vector<uint8_t> SaveToMemory(TZone& z) {
    auto mem = std::make_shared<MemoryStream>();
    if (z.Save(StreamSource(mem), 0, 1) != 0) std::abort();
    return mem->Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    HostStart(HOST_BACKEND_HEADLESS);
    GfxOpen(800, 600, 0, 60);
    LibraryStart();
    TPhysics::Create(2048, 1024, 0.1f, 0, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto in = std::make_shared<MemoryStream>(std::vector<uint8_t>(data, data + size));
    try {
        TZonePtr z = TZone::Load(StreamSource(in));
        if (!z) return 0;
        TMassPtr m = TMass::Create(z->GetX(), z->GetY(), 1, 8, 0.5f, 2);
        z->Collide(*m);
        z->Draw();
        headless::ClearPrims();  // keeps every run's allocations balanced
        const std::vector<uint8_t> once = SaveToMemory(*z);
        z->Free();
        TZonePtr again = TZone::Load(StreamSource(std::make_shared<MemoryStream>(once)));
        if (!again || SaveToMemory(*again) != once) std::abort();
        again->Free();
    } catch (const StreamError&) {
    }
    TColEvent::Flush();
    return 0;
}
