// libFuzzer target: reading a replay from arbitrary bytes in a memory stream. Any
// input may be refused, with a message; nothing may crash, read out of bounds, hang
// or allocate without bound. A replay that reads holds one frame per whole record
// and encodes back (in its version) to the very bytes it was read from. The same bytes in a file,
// whose reader goes by the file's size, give the same replay or the same message.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "replay.h"

namespace {

std::string FilePath() {
    static const std::string path = "fuzz_replay_" + std::to_string(getpid()) + ".replay";
    return path;
}

// Reads the bytes back from a file; the reader must agree with the stream's.
void CheckFile(const std::vector<uint8_t>& bytes, bool ok, const orb::Replay& replay,
               const std::string& error) {
    std::FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f) std::abort();
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        std::abort();
    orb::Replay fromFile;
    std::string fileError;
    const bool fileOk = orb::ReplayRead(FilePath(), fromFile, fileError);
    std::remove(FilePath().c_str());
    if (fileOk != ok) std::abort();
    if (ok ? orb::ReplayEncode(fromFile) != orb::ReplayEncode(replay)
           : fileError != FilePath() + ": " + error)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    auto in = std::make_shared<sm::MemoryStream>(bytes);
    orb::Replay replay;
    std::string error;
    const bool ok = orb::ReplayRead(sm::StreamSource(in), replay, error);
    CheckFile(bytes, ok, replay, error);
    if (!ok) {
        if (error.empty()) std::abort();
        return 0;
    }
    // A version 1 file has no end record.
    const bool first = size >= 8 && bytes[4] == 1;
    const size_t end = first ? 0 : size_t(orb::kReplayEndSize);
    if (size < size_t(orb::kReplayHeaderSize) + end ||
        replay.frames.size() != (size - orb::kReplayHeaderSize - end) / orb::kReplayRecordSize ||
        (first ? orb::ReplayEncodeVersion1(replay) : orb::ReplayEncode(replay)) != bytes)
        std::abort();
    for (const orb::ReplayFrame& f : replay.frames) {
        const orb::ReplayFrame back = orb::ReplayCapture(orb::ReplayInput(f), f.clock);
        if (back.down != f.down || back.hitUp != f.hitUp || back.hitSpace != f.hitSpace ||
            back.hitEscape != f.hitEscape || back.hitMouse != f.hitMouse)
            std::abort();
    }
    return 0;
}
