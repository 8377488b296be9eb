// libFuzzer target: reading a replay from arbitrary bytes in a memory stream. Any
// input may be refused, with a message; nothing may crash, read out of bounds, hang
// or allocate without bound. A replay that reads holds one frame per whole record
// and encodes back to the very bytes it was read from.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    auto in = std::make_shared<sm::MemoryStream>(bytes);
    orb::Replay replay;
    std::string error;
    if (!orb::ReplayRead(sm::StreamSource(in), replay, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (size < size_t(orb::kReplayHeaderSize) ||
        replay.frames.size() != (size - orb::kReplayHeaderSize) / orb::kReplayRecordSize ||
        orb::ReplayEncode(replay) != bytes)
        std::abort();
    for (const orb::ReplayFrame& f : replay.frames) {
        const orb::ReplayFrame back = orb::ReplayCapture(orb::ReplayInput(f), f.clock);
        if (back.down != f.down || back.hitUp != f.hitUp || back.hitSpace != f.hitSpace ||
            back.hitEscape != f.hitEscape || back.hitMouse != f.hitMouse)
            std::abort();
    }
    return 0;
}
