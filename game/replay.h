#pragma once
/// Replay files: the graphics mode of a run and, per frame, the clock value the
/// frame used and the input it read.
///
/// Format (all integers little-endian):
///
///     offset  size  field
///     0       4     magic "SQRP"
///     4       4     version, 2 (version 1 files, without the end record, are read too)
///     8       4     graphics mode, 1..4 (as in the start-up menu)
///     12      4     renderer, 0 or 1
///     16      12*n  n frame records
///     16+12n  12    end record (version 2): "SQRE", n (int32), CRC-32 of every byte
///                   before the end record (uint32)
///
/// The end record is written last, when the recording is complete, so a file cut
/// anywhere (on a record boundary too) or changed in any byte is told apart from a
/// shorter run.
///
/// Frame record (12 bytes):
///
///     0   4   clock: the millisecond value the frame's level update read (int32)
///     4   1   keys held at the start of the frame: bit 0 Left, 1 Right, 2 Up, 3 Space
///     5   1   pending presses of Up      (0..255)
///     6   1   pending presses of Space   (0..255)
///     7   1   pending presses of Escape  (0..255)
///     8   1   pending clicks of the left mouse button (0..255)
///     9   3   zero
///
/// Only the keys the game reads are stored; playing a record back loads an input
/// state holding exactly these.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input.h"
#include "stream.h"

namespace orb {

struct ReplayFrame {
    int32_t clock = 0;
    uint8_t down = 0;
    uint8_t hitUp = 0, hitSpace = 0, hitEscape = 0, hitMouse = 0;
};

enum { REPLAY_DOWN_LEFT = 1, REPLAY_DOWN_RIGHT = 2, REPLAY_DOWN_UP = 4, REPLAY_DOWN_SPACE = 8 };

struct Replay {
    int mode = 3;
    int renderer = 0;
    std::vector<ReplayFrame> frames;
};

constexpr int kReplayVersion = 2;
constexpr int kReplayHeaderSize = 16;
constexpr int kReplayRecordSize = 12;
constexpr int kReplayEndSize = 12;

/// The record of an input state (the keys the game reads) and a clock value.
ReplayFrame ReplayCapture(const sm::InputState& state, int clock);
/// The input state a record stands for.
sm::InputState ReplayInput(const ReplayFrame& frame);

/// The longest replay read: a day of frames at 60 a second (about 62 MB of records).
constexpr size_t kReplayMaxFrames = size_t(24) * 60 * 60 * 60;

/// Encodes and decodes whole files held in memory (Encode writes the current
/// version; EncodeVersion1 the old one, without the end record). Decode returns false with a
/// message naming what is wrong; it never reads outside the bytes.
std::vector<uint8_t> ReplayEncode(const Replay& replay);
std::vector<uint8_t> ReplayEncodeVersion1(const Replay& replay);
bool ReplayDecode(const std::vector<uint8_t>& bytes, Replay& out, std::string& error);

/// Reads a replay, its header first; false with a message when it cannot be read or
/// is not a valid replay. From a path, only a regular file is opened (a device, a
/// FIFO or a folder is refused unread) and no more records are read than its size
/// holds; from a stream, records are read to the stream's end. Either way a replay
/// of more than kReplayMaxFrames frames is refused.
bool ReplayRead(const sm::StreamSource& source, Replay& out, std::string& error);

/// Writes a replay as the run goes, into a file of its own beside the target (the
/// target's name, a dot, six random characters and ".tmp", created exclusively:
/// no file already there is touched), which is renamed over the target only when
/// the recording is complete: an existing recording is never lost to one that fails. Every record
/// is flushed as it is written, so a full disk shows in the frame it happens.
class ReplayWriter {
public:
    /// Abandons an unfinished recording: the partial file goes, the target stays.
    ~ReplayWriter();
    /// Checks the target and creates the file the recording goes to. False (and Error()) when the
    /// target exists and is not a regular file (a device, a folder) or cannot be
    /// written; nothing is then created.
    bool Open(const std::string& path);
    /// Writes the header.
    bool Begin(int mode, int renderer);
    /// Appends one record. False (and Error()) from the first write that fails on;
    /// the recording is then abandoned.
    bool Write(const ReplayFrame& frame);
    /// Writes the end record, finishes the file and renames it over the target; false (and Error())
    /// when anything failed, the target then untouched.
    bool Close();
    /// Why the last call failed.
    const std::string& Error() const { return error_; }

private:
    bool Put(const std::vector<uint8_t>& bytes);
    bool Fail(const std::string& what);
    void Abandon();

    std::string target_, part_;
    std::FILE* file_ = nullptr;
    uint32_t crc_ = 0;    // of every byte written so far
    int32_t frames_ = 0;  // records written so far
    std::string error_;
};

}  // namespace orb
