#include "replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orb {

namespace {

const char kMagic[4] = {'S', 'Q', 'R', 'P'};
const char kEndMagic[4] = {'S', 'Q', 'R', 'E'};

uint32_t Crc(uint32_t crc, const uint8_t* p, size_t n) {
    return static_cast<uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

void PutInt(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

int32_t GetInt(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

void PutRecord(std::vector<uint8_t>& out, const ReplayFrame& f) {
    PutInt(out, f.clock);
    out.insert(out.end(), {f.down, f.hitUp, f.hitSpace, f.hitEscape, f.hitMouse, 0, 0, 0});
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

std::vector<uint8_t> EncodeHeaderAndFrames(const Replay& r, int version) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    PutInt(out, version);
    PutInt(out, r.mode);
    PutInt(out, r.renderer);
    for (const ReplayFrame& f : r.frames) PutRecord(out, f);
    return out;
}

void PutEnd(std::vector<uint8_t>& out, int32_t frames, uint32_t crc) {
    out.insert(out.end(), kEndMagic, kEndMagic + 4);
    PutInt(out, frames);
    PutInt(out, static_cast<int32_t>(crc));
}

}  // namespace

std::vector<uint8_t> ReplayEncode(const Replay& r) {
    std::vector<uint8_t> out = EncodeHeaderAndFrames(r, kReplayVersion);
    PutEnd(out, static_cast<int32_t>(r.frames.size()), Crc(0, out.data(), out.size()));
    return out;
}

std::vector<uint8_t> ReplayEncodeVersion1(const Replay& r) {
    return EncodeHeaderAndFrames(r, 1);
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

/// The version of a header, or 0 with a message.
int CheckHeader(const uint8_t* head, size_t size, std::string& error) {
    if (size < size_t(kReplayHeaderSize) || std::memcmp(head, kMagic, 4) != 0) {
        error = "not a replay file (no SQRP header)";
        return 0;
    }
    const int version = GetInt(&head[4]);
    if (version != 1 && version != kReplayVersion) {
        error = "unsupported replay version " + std::to_string(version);
        return 0;
    }
    return version;
}

/// Decodes a whole file. Every fault is named: the header, a cut (in a record or on
/// a record's boundary), a wrong count, a changed byte, a bad record.
bool Decode(const std::vector<uint8_t>& bytes, Replay& out, std::string& error) {
    const int version = CheckHeader(bytes.data(), bytes.size(), error);
    if (!version) return false;
    Replay r;
    r.mode = GetInt(&bytes[8]);
    r.renderer = GetInt(&bytes[12]);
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
        const uint8_t* end = bytes.data() + bytes.size() - kReplayEndSize;
        if (records == 0 || std::memcmp(end, kEndMagic, 4) != 0) {
            error = "replay file cut short (no end record)";
            return false;
        }
        --records;
        const int32_t counted = GetInt(end + 4);
        if (counted < 0 || size_t(counted) != records) {
            error = "replay end record counts " + std::to_string(counted) +
                    " frames, the file holds " + std::to_string(records);
            return false;
        }
        const uint32_t crc = static_cast<uint32_t>(GetInt(end + 8));
        if (Crc(0, bytes.data(), bytes.size() - kReplayEndSize) != crc) {
            error = "replay file damaged (checksum mismatch)";
            return false;
        }
    }
    if (records > kReplayMaxFrames) {
        error = TooLong();
        return false;
    }
    r.frames.reserve(records);
    for (size_t k = 0; k < records; ++k) {
        const uint8_t* p = &bytes[kReplayHeaderSize + k * kReplayRecordSize];
        ReplayFrame f;
        f.clock = GetInt(p);
        f.down = p[4];
        f.hitUp = p[5];
        f.hitSpace = p[6];
        f.hitEscape = p[7];
        f.hitMouse = p[8];
        if ((f.down & ~0x0F) != 0 || p[9] != 0 || p[10] != 0 || p[11] != 0) {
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
    std::vector<uint8_t> bytes(kReplayHeaderSize);
    bytes.resize(in.Read(bytes.data(), bytes.size()));
    if (!CheckHeader(bytes.data(), bytes.size(), error)) return false;
    uint8_t chunk[64 * 1024];
    for (;;) {
        const size_t got = in.Read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > kMaxBytes) {
            error = TooLong();
            return false;
        }
        if (got < sizeof chunk) break;
    }
    return Decode(bytes, out, error);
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
        uint8_t head[kReplayHeaderSize];
        const size_t got = in->Read(head, sizeof head);
        ok = CheckHeader(head, got, why) != 0;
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
    return Decode(bytes, out, error);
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
    part_ = target_ + ".part";
    // Never through a link, never into a device or a pipe left in the way.
    int fd = ::open(part_.c_str(),
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::string why = std::strerror(errno);
        part_.clear();
        return Fail(why);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        part_.clear();
        return Fail(target_ + ".part is in the way and not a regular file");
    }
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        return Fail(std::strerror(errno));
    }
    return true;
}

bool ReplayWriter::Begin(int mode, int renderer) {
    Replay header;
    header.mode = mode;
    header.renderer = renderer;
    crc_ = Crc(0, nullptr, 0);
    frames_ = 0;
    return Put(EncodeHeaderAndFrames(header, kReplayVersion));
}

bool ReplayWriter::Write(const ReplayFrame& frame) {
    std::vector<uint8_t> bytes;
    PutRecord(bytes, frame);
    if (!Put(bytes)) return false;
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
    std::vector<uint8_t> end;
    PutEnd(end, frames_, crc_);
    if (!Put(end)) return false;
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
