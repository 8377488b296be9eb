#include "replay.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file.h"

namespace orb {

namespace {

const char kMagic[4] = {'S', 'Q', 'R', 'P'};
const char kEndMagic[4] = {'S', 'Q', 'R', 'E'};

uint32_t Crc(uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Every part of the file goes through the stream layer's little-endian writer and
// reader; the writer's file takes finished bytes, since each record is flushed (and
// the whole synced) as it is written.

void PutHeader(sm::LEStream& out, int version, int mode, int renderer) {
    out.WriteBytes(kMagic, 4);
    out.WriteInt(version);
    out.WriteInt(mode);
    out.WriteInt(renderer);
}

void PutRecord(sm::LEStream& out, const ReplayFrame& f) {
    out.WriteInt(f.clock);
    const uint8_t rest[8] = {f.down, f.hitUp, f.hitSpace, f.hitEscape, f.hitMouse, 0, 0, 0};
    out.WriteBytes(rest, sizeof rest);
}

void PutEnd(sm::LEStream& out, int32_t frames, uint32_t crc) {
    out.WriteBytes(kEndMagic, 4);
    out.WriteInt(frames);
    out.WriteInt(static_cast<int32_t>(crc));
}

/// What put writes, as bytes.
template <class Put>
std::vector<uint8_t> Encoded(const Put& put) {
    auto mem = std::make_shared<sm::MemoryStream>();
    sm::LEStream out(mem);
    put(out);
    return mem->Bytes();
}

}  // namespace

ReplayFrame ReplayCapture(const sm::InputState& s, int clock) {
    ReplayFrame f;
    f.clock = clock;
    if (s.down[sm::KEY_LEFT]) f.down |= REPLAY_DOWN_LEFT;
    if (s.down[sm::KEY_RIGHT]) f.down |= REPLAY_DOWN_RIGHT;
    if (s.down[sm::KEY_UP]) f.down |= REPLAY_DOWN_UP;
    if (s.down[sm::KEY_SPACE]) f.down |= REPLAY_DOWN_SPACE;
    f.hitUp = Clamp8(s.hits[sm::KEY_UP]);
    f.hitSpace = Clamp8(s.hits[sm::KEY_SPACE]);
    f.hitEscape = Clamp8(s.hits[sm::KEY_ESCAPE]);
    f.hitMouse = Clamp8(s.buttonHits[sm::MOUSE_LEFT]);
    return f;
}

sm::InputState ReplayInput(const ReplayFrame& f) {
    sm::InputState s;
    s.down[sm::KEY_LEFT] = (f.down & REPLAY_DOWN_LEFT) ? 1 : 0;
    s.down[sm::KEY_RIGHT] = (f.down & REPLAY_DOWN_RIGHT) ? 1 : 0;
    s.down[sm::KEY_UP] = (f.down & REPLAY_DOWN_UP) ? 1 : 0;
    s.down[sm::KEY_SPACE] = (f.down & REPLAY_DOWN_SPACE) ? 1 : 0;
    s.hits[sm::KEY_UP] = f.hitUp;
    s.hits[sm::KEY_SPACE] = f.hitSpace;
    s.hits[sm::KEY_ESCAPE] = f.hitEscape;
    s.buttonHits[sm::MOUSE_LEFT] = f.hitMouse;
    return s;
}

namespace {

std::vector<uint8_t> Encode(const Replay& r, int version) {
    auto mem = std::make_shared<sm::MemoryStream>();
    sm::LEStream out(mem);
    PutHeader(out, version, r.mode, r.renderer);
    for (const ReplayFrame& f : r.frames) PutRecord(out, f);
    if (version >= 2) {
        const std::vector<uint8_t>& bytes = mem->Bytes();
        PutEnd(out, static_cast<int32_t>(r.frames.size()), Crc(0, bytes.data(), bytes.size()));
    }
    return mem->Bytes();
}

}  // namespace

std::vector<uint8_t> ReplayEncode(const Replay& r) {
    return Encode(r, kReplayVersion);
}

std::vector<uint8_t> ReplayEncodeVersion1(const Replay& r) {
    return Encode(r, 1);
}

namespace {

std::string TooLong() {
    return "replay longer than " + std::to_string(kReplayMaxFrames) + " frames";
}

std::string Truncated(size_t stray) {
    return "truncated replay file (" + std::to_string(stray) +
           " stray bytes after the last whole frame)";
}

/// The largest file a replay may be: the header, the most frames, the end record.
constexpr uint64_t kMaxBytes =
    kReplayHeaderSize + uint64_t(kReplayMaxFrames) * kReplayRecordSize + kReplayEndSize;

struct Header {
    int32_t version = 0, mode = 0, renderer = 0;
};

/// Reads a header; false with a message when it is no replay's or of a version not
/// read here (its mode and renderer are the decoder's to check).
bool ReadHeader(sm::LEStream& in, Header& h, std::string& error) {
    char magic[4];
    try {
        in.ReadBytes(magic, sizeof magic);
        h.version = in.ReadInt();
        h.mode = in.ReadInt();
        h.renderer = in.ReadInt();
    } catch (const sm::StreamError&) {
        error = "not a replay file (no SQRP header)";
        return false;
    }
    if (std::memcmp(magic, kMagic, 4) != 0) {
        error = "not a replay file (no SQRP header)";
        return false;
    }
    if (h.version != 1 && h.version != kReplayVersion) {
        error = "unsupported replay version " + std::to_string(h.version);
        return false;
    }
    return true;
}

/// Decodes a whole file held in memory. Every fault is named: the header, a cut (in a
/// record or on a record's boundary), a wrong count, a changed byte, a bad record.
/// Sizes are checked before anything past the header is read, so no read fails.
bool Decode(const std::shared_ptr<sm::MemoryStream>& mem, Replay& out, std::string& error) {
    const std::vector<uint8_t>& bytes = mem->Bytes();
    mem->Seek(0);
    sm::LEStream in(mem);
    Header head;
    if (!ReadHeader(in, head, error)) return false;
    const int version = head.version;
    Replay r;
    r.mode = head.mode;
    r.renderer = head.renderer;
    if (r.mode < 1 || r.mode > 4) {
        error = "bad graphics mode " + std::to_string(r.mode) + " in replay header";
        return false;
    }
    if (r.renderer != 0 && r.renderer != 1) {
        error = "bad renderer " + std::to_string(r.renderer) + " in replay header";
        return false;
    }
    const size_t body = bytes.size() - kReplayHeaderSize;
    if (body % kReplayRecordSize != 0) {
        error = Truncated(body % kReplayRecordSize);
        return false;
    }
    size_t records = body / kReplayRecordSize;
    if (version >= 2) {
        char endMagic[4] = {};
        if (records > 0) {
            mem->Seek(bytes.size() - kReplayEndSize);
            in.ReadBytes(endMagic, sizeof endMagic);
        }
        if (records == 0 || std::memcmp(endMagic, kEndMagic, 4) != 0) {
            error = "replay file cut short (no end record)";
            return false;
        }
        --records;
        const int32_t counted = in.ReadInt();
        if (counted < 0 || size_t(counted) != records) {
            error = "replay end record counts " + std::to_string(counted) +
                    " frames, the file holds " + std::to_string(records);
            return false;
        }
        const uint32_t crc = static_cast<uint32_t>(in.ReadInt());
        if (Crc(0, bytes.data(), bytes.size() - kReplayEndSize) != crc) {
            error = "replay file damaged (checksum mismatch)";
            return false;
        }
        mem->Seek(kReplayHeaderSize);
    }
    if (records > kReplayMaxFrames) {
        error = TooLong();
        return false;
    }
    r.frames.reserve(records);
    for (size_t k = 0; k < records; ++k) {
        ReplayFrame f;
        f.clock = in.ReadInt();
        uint8_t rest[8];
        in.ReadBytes(rest, sizeof rest);
        f.down = rest[0];
        f.hitUp = rest[1];
        f.hitSpace = rest[2];
        f.hitEscape = rest[3];
        f.hitMouse = rest[4];
        if ((f.down & ~0x0F) != 0 || rest[5] != 0 || rest[6] != 0 || rest[7] != 0) {
            error = "bad frame record " + std::to_string(k);
            return false;
        }
        r.frames.push_back(f);
    }
    out = std::move(r);
    return true;
}

/// Reads the header, refusing what is no replay before anything else is read, then
/// the rest up to the largest replay (one byte more tells a longer one).
bool ReadStream(sm::Stream& in, Replay& out, std::string& error) {
    auto mem = std::make_shared<sm::MemoryStream>();
    sm::LEStream bytes(mem);
    uint8_t chunk[64 * 1024];
    bytes.WriteBytes(chunk, in.Read(chunk, kReplayHeaderSize));
    mem->Seek(0);
    Header head;
    if (!ReadHeader(bytes, head, error)) return false;
    // The header read leaves the position at the end: the rest is appended there.
    for (;;) {
        const size_t got = in.Read(chunk, sizeof chunk);
        bytes.WriteBytes(chunk, got);
        if (mem->Bytes().size() > kMaxBytes) {
            error = TooLong();
            return false;
        }
        if (got < sizeof chunk) break;
    }
    return Decode(mem, out, error);
}

// What a path names is checked before it is read: a device or a FIFO would never
// end, and a file's size bounds what is read.
bool ReadFile(const std::string& path, Replay& out, std::string& error) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot open replay file " + path;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return false;
    }
    sm::StreamPtr in = sm::StreamOpenRead(path);
    if (!in) {
        error = "cannot open replay file " + path;
        return false;
    }
    std::string why;
    bool ok;
    if (uint64_t(st.st_size) > kMaxBytes) {
        // Refused by its size, unread, unless it is no replay at all.
        sm::LEStream le(in);
        Header head;
        ok = ReadHeader(le, head, why);
        if (ok) {
            why = TooLong();
            ok = false;
        }
    } else {
        ok = ReadStream(*in, out, why);
    }
    sm::StreamClose(in);
    if (!ok) error = path + ": " + why;
    return ok;
}

}  // namespace

bool ReplayDecode(const std::vector<uint8_t>& bytes, Replay& out, std::string& error) {
    return Decode(std::make_shared<sm::MemoryStream>(bytes), out, error);
}

bool ReplayRead(const sm::StreamSource& source, Replay& out, std::string& error) {
    if (!source.IsStream()) return ReadFile(source.path, out, error);
    sm::StreamPtr in = sm::StreamOpenRead(source);
    bool ok = in && ReadStream(*in, out, error);
    sm::StreamClose(in);
    return ok;
}

ReplayWriter::~ReplayWriter() {
    Abandon();
}

bool ReplayWriter::Open(const std::string& path) {
    Abandon();
    error_.clear();
    target_ = path;
    // A link names the file it points to; that file is the one replaced.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
    }
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Fail("not a regular file");
        if (::access(target_.c_str(), W_OK) != 0) return Fail(std::strerror(errno));
    } else if (errno != ENOENT) {
        return Fail(std::strerror(errno));
    }
    // The recording goes to a file of its own beside the target, made for it under a
    // name drawn at random: nothing already there (a user's file, a link, a pipe) is
    // opened, truncated or removed.
    const int fd = sm::FileCreateBeside(target_, part_, 0666);
    if (fd < 0) return Fail(std::strerror(errno));
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        return Fail(std::strerror(errno));
    }
    return true;
}

bool ReplayWriter::Begin(int mode, int renderer) {
    crc_ = Crc(0, nullptr, 0);
    frames_ = 0;
    return Put(Encoded([&](sm::LEStream& out) { PutHeader(out, kReplayVersion, mode, renderer); }));
}

bool ReplayWriter::Write(const ReplayFrame& frame) {
    if (!Put(Encoded([&](sm::LEStream& out) { PutRecord(out, frame); }))) return false;
    ++frames_;
    return true;
}

bool ReplayWriter::Put(const std::vector<uint8_t>& bytes) {
    if (!file_) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0)
        return Fail(std::strerror(errno));
    crc_ = Crc(crc_, bytes.data(), bytes.size());
    return true;
}

bool ReplayWriter::Close() {
    if (!file_) return false;
    if (!Put(Encoded([&](sm::LEStream& out) { PutEnd(out, frames_, crc_); }))) return false;
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) return Fail(std::strerror(errno));
    int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) return Fail(std::strerror(errno));
    if (std::rename(part_.c_str(), target_.c_str()) != 0) return Fail(std::strerror(errno));
    part_.clear();
    return true;
}

bool ReplayWriter::Fail(const std::string& what) {
    error_ = what;
    Abandon();
    return false;
}

void ReplayWriter::Abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!part_.empty()) ::unlink(part_.c_str());
    part_.clear();
}

}  // namespace orb
