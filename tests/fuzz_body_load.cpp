// libFuzzer target: loading an advanced body from arbitrary bytes. Any input may
// be refused (null); nothing may crash, read out of bounds, hang or allocate
// without bound. A body that loads is exercised, and saving it, loading that and
// saving again gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "backend/headless/headless.h"
#include "sprymesh.h"

using namespace sm;

namespace {

std::vector<uint8_t> SaveToMemory(TAdvBody& b) {
    auto mem = std::make_shared<MemoryStream>();
    if (b.Save(StreamSource(mem), 0, 1) != 0) std::abort();
    return mem->Bytes();
}

/// Loads with automatic groups numbered from the same start each time, so that
/// equal files load to equal bodies.
TAdvBodyPtr LoadFromMemory(std::vector<uint8_t> bytes, int activate) {
    nextColGroup = -2;
    return TAdvBody::Load(StreamSource(std::make_shared<MemoryStream>(std::move(bytes))), activate);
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
    TAdvBodyPtr b = LoadFromMemory(std::vector<uint8_t>(data, data + size), 1);
    if (!b) return 0;
    TPhysics::Update();
    b->CollideBounds();
    b->Draw();
    b->MassDrawAll();
    b->ConDrawAll();
    headless::ClearPrims();  // keeps every run's allocations balanced
    b->DeActivate();
    b->CleanIndex();
    // One save settles what loading normalises (velocities, clamped values).
    const std::vector<uint8_t> once = SaveToMemory(*b);
    b->Free();
    TAdvBodyPtr again = LoadFromMemory(once, 0);
    if (!again) std::abort();
    const std::vector<uint8_t> twice = SaveToMemory(*again);
    TAdvBodyPtr third = LoadFromMemory(twice, 0);
    if (!third || SaveToMemory(*third) != twice) std::abort();
    again->Free();
    third->Free();
    TColEvent::Flush();
    return 0;
}
